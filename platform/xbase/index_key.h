// Index keys: the bytes a compound index file compares. They are built from
// a field's stored bytes so that unsigned byte order is the sort order, and
// never translated between code pages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/xbase/codepage.h"
#include "platform/xbase/format.h"
#include "platform/xbase/status.h"
#include "platform/xbase/value.h"

namespace gardalis::xbase {

constexpr int kMaxKeyLength = 240;      // longest key a tag can hold
constexpr int kNumericKeyLength = 8;    // N, F, B and D keys: a transformed double
constexpr int kIntegerKeyLength = 4;    // I keys: a transformed 32-bit integer
constexpr int kLogicalKeyLength = 1;    // L keys: 'T' or 'F'
constexpr uint8_t kCharacterFill = 0x20;  // trailing byte the leaves drop from C keys
constexpr uint8_t kBinaryFill = 0x00;     // ... and from every other kind of key

// Whether a field of this type can have a tag (C N F B D L I).
bool isIndexableType(char type);
// Key length of a tag on a field of this type and width; 0 when the type
// has no key. C keys longer than kMaxKeyLength are not indexable either.
int keyLength(char type, int width);
// The fill byte of a tag on a field of this type.
uint8_t keyFillByte(char type);

// The key of a field from its stored bytes (the field's slice of the record).
//   C     the bytes as stored, padded with spaces (or cut) to the width
//   N F   the double of the decimal text; blank or unreadable text is 0
//   B     the stored little-endian double
//   D     the Julian day of YYYYMMDD as a double; blank or impossible is day 0
//   L     'T' for T t Y y, else 'F' (space and '?' included)
//   I     the stored little-endian int32
// `decimals` does not change a key (the text carries its own decimals); it is
// taken so that callers pass the field description whole.
std::string makeKey(char type, int width, int decimals, std::string_view stored);
// As makeKey, writing keyLength(type, width) bytes at `out` (bulk builds).
void writeKey(char type, int width, std::string_view stored, char* out);

// The key of a typed value, for seeks: C takes a std::string of bytes in the
// table's code page (the caller encodes), padded with spaces; N F B take a
// Decimal, int32_t or double; D a Date; L a bool; I an int32_t (or a Decimal
// without decimals). A C value longer than the width is refused.
// A prefix seek on a C tag uses the raw prefix bytes as they are.
Result<std::string> keyFromValue(char type, int width, const Value& value);

// The key encodings themselves (3.8.2 - 3.8.4).
std::string numericKey(double value);
std::string dateKey(int32_t julianDay);
std::string integerKey(int32_t value);
double decodeNumericKey(std::string_view key);
int32_t decodeIntegerKey(std::string_view key);

// Readable text of a key for messages: C keys decoded from the code page
// without their trailing spaces, numbers as "12.5", dates as "YYYY-MM-DD"
// ("date vide" for day 0). type 0 shows the bytes in hexadecimal.
std::string keyDisplayText(char type, std::string_view key, CodePage codePage = CodePage::k1252);

}  // namespace gardalis::xbase
