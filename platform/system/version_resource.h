// The version resource of a Windows executable (PE, 32 or 64 bits), read
// from its bytes alone: the strings of its string table and the language
// of its translation. Any file may be given: a truncated, looping or lying
// file gives "no version information", never a read out of bounds.
// Standard library only, so that it can be fuzzed on its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gardalis::system {

// The elements a version resource gives, in the order the probe shows them.
enum class VersionElement : int {
    kComments = 0,
    kCompanyName,
    kFileDescription,
    kFileVersion,
    kInternalName,
    kLegalCopyright,
    kLegalTrademarks,
    kOriginalFilename,
    kPrivateBuild,
    kProductName,
    kProductVersion,
    kSpecialBuild,
    kOleSelfRegister,
    kLanguage,     // the French name of the translation's language
    kTranslation,  // the translation code, eight hex digits ("040C04E4")
};
inline constexpr int kVersionElementCount = 15;

struct VersionInfo {
    // UTF-8, control characters removed; empty for what the file lacks.
    std::array<std::string, kVersionElementCount> elements;
    const std::string& operator[](VersionElement e) const {
        return elements[static_cast<size_t>(e)];
    }
    std::string& operator[](VersionElement e) { return elements[static_cast<size_t>(e)]; }
};

// The key of a string element in the resource ("CompanyName"); empty for
// the two elements that are not strings.
std::string_view versionKey(VersionElement e);

// The version information of the executable image `bytes`, or nullopt
// when it carries none (or is no executable image at all).
std::optional<VersionInfo> readVersionResource(std::string_view bytes);

// The same for a file; files larger than kMaxExecutableBytes, unreadable
// or missing files give nullopt.
inline constexpr uint64_t kMaxExecutableBytes = 256ull * 1024 * 1024;
std::optional<VersionInfo> readVersionResourceOfFile(const std::string& path);

// A French name for a language id (0x040C "Français (France)"); an id
// the table lacks gives its four hex digits ("Langue 0x0C1A").
std::string languageName(uint16_t languageId);

}  // namespace gardalis::system
