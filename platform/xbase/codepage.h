// Code pages of table text: the bytes on disk are in the table's code page,
// the engine's API speaks UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/xbase/status.h"

namespace gardalis::xbase {

enum class CodePage { k437, k850, k1252 };

// Code page mark (table header byte 29) written on new tables: Windows-1252.
constexpr uint8_t kMark1252 = 0x03;

// The code page of a header mark; a mark we cannot read is refused with a
// message naming the file, never read as wrong text.
Result<CodePage> codePageFromMark(uint8_t mark, const std::string& path);
uint8_t markOf(CodePage cp);
const char* nameOf(CodePage cp);

// Appends the UTF-8 form of `bytes` to `out`. Every byte has a meaning.
void decodeText(CodePage cp, std::string_view bytes, std::string& out);
std::string decodeText(CodePage cp, std::string_view bytes);
// Writes the UTF-8 form of `n` bytes at `out`, which has room for 3 * n + 4
// bytes (a byte of a code page is at most three bytes of UTF-8, and each is
// stored four bytes at a time); returns the length written.
size_t decodeTextTo(CodePage cp, const char* bytes, size_t n, char* out);
// Per byte of the code page, its UTF-8 form: up to three bytes, then the
// length in the fourth.
const std::array<char, 4>* utf8Forms(CodePage cp);

// Appends the code-page bytes of UTF-8 `text` to `out`. Fails with kCodePage
// on a character the code page cannot hold, and kInvalidArgument on bytes
// that are not UTF-8.
Status encodeText(CodePage cp, std::string_view text, std::string& out);

// Number of characters of a UTF-8 text (code points).
size_t utf8Length(std::string_view text);

}  // namespace gardalis::xbase
