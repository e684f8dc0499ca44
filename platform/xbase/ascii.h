// Case of the ASCII letters only, as stored names (fields, tags,
// variables) are compared: bytes above 0x7F are left as they are.
#pragma once

#include <string>
#include <string_view>

namespace gardalis::xbase {

inline char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline char upperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Lower-case ASCII copy of a name.
inline std::string lowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = lowerChar(c);
    return r;
}

// Upper-case ASCII copy of a name.
inline std::string upperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = upperChar(c);
    return r;
}

}  // namespace gardalis::xbase
