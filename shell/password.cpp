/*
 * Turns password entries into their stored form and checks entries against it, or against an old
 * clear password. Both ways trim the entry first, so spaces around it never decide a match. Salts
 * and keys travel as hex text and are turned back into bytes for deriving and comparing. A failed
 * derivation gives an empty text, which the check refuses by its length.
 */
#include "shell/password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <vector>

namespace gardalis::shell {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

std::string toHex(const unsigned char* bytes, size_t size) {
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += kHexDigits[bytes[i] >> 4];
        out += kHexDigits[bytes[i] & 0x0F];
    }
    return out;
}

// Both letter cases are accepted, though toHex writes lower case; -1 marks any other character.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// False when the text is not an even run of hex digits.
bool fromHex(std::string_view hex, std::vector<unsigned char>* out) {
    if (hex.size() % 2 != 0) return false;
    out->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexValue(hex[i]);
        const int low = hexValue(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        // The first digit is the high half: "a7" gives 10 * 16 + 7 = 167.
        out->push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return true;
}

}  // namespace

std::string trimmedEntry(std::string_view entry) {
    const size_t first = entry.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    // Only the space character is trimmed; tabs stay. For "  AB " the first kept position is 2 and
    // the last is 3, so 3 + 1 - 2 = 2 characters remain.
    return std::string(entry.substr(first, entry.find_last_not_of(' ') + 1 - first));
}

xbase::Result<std::string> newSalt() {
    unsigned char salt[kSaltBytes];
    if (RAND_bytes(salt, static_cast<int>(kSaltBytes)) != 1)
        return xbase::Status{xbase::Code::kIo,
                             "La source aléatoire du système n'a pas pu fournir de sel pour le "
                             "mot de passe."};
    // The 16 bytes become 32 hex digits.
    return toHex(salt, kSaltBytes);
}

// The password is used exactly as given; trimming is left to hashEntry. An empty result also means
// that OpenSSL refused the derivation.
std::string pbkdf2Sha256Hex(std::string_view password, std::string_view saltHex, int iterations,
                            size_t keyBytes) {
    std::vector<unsigned char> salt;
    if (!fromHex(saltHex, &salt)) return {};
    std::vector<unsigned char> key(keyBytes);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(keyBytes), key.data()) != 1)
        return {};
    return toHex(key.data(), key.size());
}

std::string hashEntry(std::string_view entry, std::string_view saltHex) {
    return pbkdf2Sha256Hex(trimmedEntry(entry), saltHex, kPasswordIterations, kKeyBytes);
}

bool entryMatchesHash(std::string_view entry, std::string_view saltHex,
                      std::string_view empreinteHex) {
    std::vector<unsigned char> stored;
    std::vector<unsigned char> computed;
    // The length is checked because empty text counts as valid hex of zero bytes; the same test
    // below catches a failed derivation.
    if (!fromHex(empreinteHex, &stored) || stored.size() != kKeyBytes) return false;
    if (!fromHex(hashEntry(entry, saltHex), &computed) || computed.size() != kKeyBytes)
        return false;
    // Bytes are compared, not text, so the letter case of the stored hex does not matter.
    return CRYPTO_memcmp(stored.data(), computed.data(), kKeyBytes) == 0;
}

bool entryMatchesClear(std::string_view entry, std::string_view passe) {
    const std::string typed = trimmedEntry(entry);
    const std::string stored = trimmedEntry(passe);
    // The sizes have to be equal before the comparison, which reads the same number of bytes from
    // both texts.
    return typed.size() == stored.size() &&
           CRYPTO_memcmp(typed.data(), stored.data(), typed.size()) == 0;
}

}  // namespace gardalis::shell
