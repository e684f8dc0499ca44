// The stored form of the administrator password: PBKDF2 with HMAC-SHA-256
// over the UTF-8 bytes of the trimmed entry, a random salt per password,
// hex digits in the settings file, compared in constant time. Entries are
// UTF-8 text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/xbase/status.h"

namespace gardalis::shell {

// One iteration count for every installation, every definition and every
// check: changing it makes every stored password unusable.
inline constexpr int kPasswordIterations = 600'000;
inline constexpr size_t kSaltBytes = 16;
inline constexpr size_t kKeyBytes = 32;

// The entry as the check takes it: the spaces before and after removed.
std::string trimmedEntry(std::string_view entry);

// A new salt from the operating system's secure random source, as lower-case
// hex; an error when the source fails.
xbase::Result<std::string> newSalt();

// Lower-case hex of PBKDF2-HMAC-SHA-256(password, salt, iterations, keyBytes).
// An empty text when the salt is not hex.
std::string pbkdf2Sha256Hex(std::string_view password, std::string_view saltHex, int iterations,
                            size_t keyBytes);
// empreinte of an entry with a salt.
std::string hashEntry(std::string_view entry, std::string_view saltHex);

// Whether the entry matches the stored form (sel, empreinte).
bool entryMatchesHash(std::string_view entry, std::string_view saltHex,
                      std::string_view empreinteHex);
// Whether the entry matches an old clear password: both trimmed, equal.
bool entryMatchesClear(std::string_view entry, std::string_view passe);

}  // namespace gardalis::shell
