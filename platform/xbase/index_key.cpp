/*
 * Builds index keys along two paths and turns them back into numbers or text. Stored field bytes
 * go through writeKey, which makeKey wraps with an allocation; typed search values go through
 * keyFromValue. For numbers, dates and integers both paths end in encodeDouble or encodeInteger,
 * and for text both end in writeKey, so a seek compares equal to what was built from the field.
 * The decoders undo those two encodings, and keyDisplayText uses them for messages. No state is
 * kept between calls.
 */
#include "platform/xbase/index_key.h"

#include <charconv>
#include <cstring>

#include "platform/xbase/bytes.h"
#include "platform/xbase/field_scan.h"

namespace gardalis::xbase {
namespace {

constexpr int kDateTextLength = 8;        // YYYYMMDD
constexpr int kStoredIntegerLength = 4;   // I fields: LE int32
constexpr int kStoredDoubleLength = 8;    // B fields: LE double
constexpr uint64_t kDoubleSignBit = 0x8000000000000000ull;
constexpr uint32_t kIntegerSignBit = 0x80000000u;
constexpr size_t kMaxNumberText = 64;     // longer numeric text is not a field value

// 3.8.2: big-endian double, sign bit flipped for values >= 0, all bits
// inverted for negative ones, so that byte order is numeric order.
void encodeDouble(double v, char* out) {
    // Without this, -0 would take the inverted branch and become 7F FF .., a different key from
    // the 80 00 .. of +0.
    if (v == 0) v = 0.0;  // -0 sorts with +0
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // For example 1.0 is 3FF0000000000000 and becomes BFF0000000000000, while -1.0 is
    // BFF0000000000000 and becomes 400FFFFFFFFFFFFF, which sorts below it. Inverting every bit
    // also puts -2 before -1, since a larger magnitude then gives smaller bytes.
    bits = (bits & kDoubleSignBit) ? ~bits : (bits | kDoubleSignBit);
    putBe64(out, bits);
}

// Flipping the sign bit moves the negatives below the positives: -1 gives 7FFFFFFF, 0 gives
// 80000000 and 1 gives 80000001. Big-endian output then makes a byte comparison agree.
void encodeInteger(int32_t v, char* out) {
    uint32_t bits = static_cast<uint32_t>(v) ^ kIntegerSignBit;
    putBe32(out, bits);
}

// The usual form of N/F text at once: blanks around, an optional minus, at
// most fifteen digits with at most one point. The units and the power of ten
// are both exact in a double, so their quotient, rounded once, is the value
// from_chars gives for the text. False for any other form.
bool plainNumber(std::string_view text, double* out) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;
    while (n > i && text[n - 1] == ' ') --n;
    // Blank text is left to the caller's slower path, which reads it as 0.
    if (i == n) return false;
    const bool negative = text[i] == '-';
    i += negative ? 1 : 0;
    uint64_t units = 0;
    int digits = 0, fraction = -1;  // digits after the point, -1 without one
    for (; i < n; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            units = units * 10 + static_cast<uint64_t>(c - '0');
            ++digits;
            // Counts only once a point has been seen: "12.50" ends with units 1250 and fraction 2,
            // so 1250 / 100 gives 12.5.
            fraction += fraction >= 0 ? 1 : 0;
        } else if (c == '.' && fraction < 0) {
            fraction = 0;
        } else {
            return false;
        }
    }
    // Checked after the loop: `units` may have wrapped on a long text, but being unsigned that is
    // well defined, and the result is dropped here. The limit also keeps `fraction` within the
    // table, whose last index is 15.
    if (digits == 0 || digits > 15) return false;
    const double v = static_cast<double>(units) / kPowersOfTen[fraction < 0 ? 0 : fraction];
    *out = negative ? -v : v;
    return true;
}

// The value of N/F text: spaces around, an optional sign (blanks may follow
// it), digits with one '.' or ',', an optional exponent. Anything else,
// including the all-'*' of a value that did not fit, reads as 0.
double numberFromText(std::string_view text) {
    double plain = 0;
    if (plainNumber(text, &plain)) return plain;
    size_t i = 0, n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\0')) ++i;
    while (n > i && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
    // This bound is what lets the copy below go without checks: at most 64 characters are written
    // to a buffer of 66.
    if (i == n || n - i > kMaxNumberText) return 0;
    char buf[kMaxNumberText + 2];
    size_t len = 0;
    // from_chars accepts neither a leading '+' nor blanks after the sign, so the plus is dropped
    // and "-  5" is copied as "-5".
    if (text[i] == '-' || text[i] == '+') {
        if (text[i] == '-') buf[len++] = '-';
        ++i;
        while (i < n && text[i] == ' ') ++i;
    }
    bool digits = false;
    for (; i < n; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') digits = true;
        else if (c == ',') c = '.';
        else if (c != '.' && c != 'e' && c != 'E' && c != '-' && c != '+') return 0;
        buf[len++] = c;
    }
    if (!digits) return 0;
    double v = 0;
    auto [end, ec] = std::from_chars(buf, buf + len, v);
    // The whole text must be consumed: "1.2.3" stops after 1.2 and reads as 0, as does a value out
    // of a double's range such as "1e999".
    if (ec != std::errc() || end != buf + len) return 0;
    return v;
}

// Day 0 stands for blank or impossible dates. The length test has to come first, because the quick
// scan receives a bare pointer and no size.
int32_t julianDayFromText(std::string_view text) {
    if (text.size() != kDateTextLength) return 0;
    int32_t jdn = 0;
    if (fieldscan::julianDay(text.data(), &jdn)) return jdn;  // the usual form at once
    auto d = Date::parseDbf(text);
    return d ? d->julianDay() : 0;
}

std::string hexText(std::string_view bytes) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ' ';
        // Unsigned, so that a byte of 0x80 or more does not become a negative index into the
        // digits.
        auto b = static_cast<unsigned char>(bytes[i]);
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

}  // namespace

bool isIndexableType(char type) {
    switch (type) {
        // These are the types keyLength can give a length to; the two lists have to change
        // together.
        case FieldType::kCharacter: case FieldType::kNumeric: case FieldType::kFloat: case FieldType::kDouble: case FieldType::kDate: case FieldType::kLogical: case FieldType::kInteger: return true;
        default: return false;
    }
}

int keyLength(char type, int width) {
    switch (type) {
        case FieldType::kCharacter: return width >= 1 && width <= kMaxKeyLength ? width : 0;
        case FieldType::kNumeric: case FieldType::kFloat: case FieldType::kDouble: case FieldType::kDate: return kNumericKeyLength;
        case FieldType::kInteger: return kIntegerKeyLength;
        case FieldType::kLogical: return kLogicalKeyLength;
        default: return 0;
    }
}

uint8_t keyFillByte(char type) { return type == FieldType::kCharacter ? kCharacterFill : kBinaryFill; }

// The caller provides the room at `out`, as keyLength gives it; nothing is checked here. A type
// without a key leaves `out` untouched.
void writeKey(char type, int width, std::string_view stored, char* out) {
    switch (type) {
        case FieldType::kCharacter: {
            size_t w = static_cast<size_t>(width);
            // With a width of 5, "AB" copies two bytes and adds three spaces, while "ABCDEFG" is
            // cut to "ABCDE".
            size_t n = stored.size() < w ? stored.size() : w;
            std::memcpy(out, stored.data(), n);
            std::memset(out + n, ' ', w - n);
            return;
        }
        case FieldType::kNumeric:
        case FieldType::kFloat:
            encodeDouble(numberFromText(stored), out);
            return;
        case FieldType::kDouble: {
            double v = 0;
            // A slice that is too short keeps v at 0 rather than reading past its end.
            if (stored.size() >= kStoredDoubleLength) std::memcpy(&v, stored.data(), sizeof v);
            if (v != v) v = 0;  // a NaN has no place in the order
            encodeDouble(v, out);
            return;
        }
        case FieldType::kDate:
            // Any int32 day is exact in a double, so distinct days keep distinct keys.
            encodeDouble(julianDayFromText(stored), out);
            return;
        case FieldType::kLogical: {
            char c = stored.empty() ? ' ' : stored[0];
            out[0] = logicalTrue(c) ? kLogicalTrue : kLogicalFalse;
            return;
        }
        case FieldType::kInteger: {
            int32_t v = 0;
            if (stored.size() >= kStoredIntegerLength) v = static_cast<int32_t>(le32(stored.data()));
            encodeInteger(v, out);
            return;
        }
        default:
            return;
    }
}

std::string makeKey(char type, int width, int /*decimals*/, std::string_view stored) {
    std::string key(static_cast<size_t>(keyLength(type, width)), '\0');
    // Empty when keyLength found no key for the type or width; writeKey must then not run, as
    // there is no room to write.
    if (!key.empty()) writeKey(type, width, stored, key.data());
    return key;
}

std::string numericKey(double value) {
    std::string key(kNumericKeyLength, '\0');
    encodeDouble(value, key.data());
    return key;
}

std::string dateKey(int32_t julianDay) { return numericKey(static_cast<double>(julianDay)); }

std::string integerKey(int32_t value) {
    std::string key(kIntegerKeyLength, '\0');
    encodeInteger(value, key.data());
    return key;
}

double decodeNumericKey(std::string_view key) {
    if (key.size() != kNumericKeyLength) return 0;
    uint64_t bits = be64(key.data());
    // A set top bit in the key means the value was zero or more, the reverse of a double's own
    // sign bit: BFF0000000000000 has only that bit cleared and gives 1.0 back.
    bits = (bits & kDoubleSignBit) ? (bits & ~kDoubleSignBit) : ~bits;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

int32_t decodeIntegerKey(std::string_view key) {
    if (key.size() != kIntegerKeyLength) return 0;
    uint32_t bits = be32(key.data());
    return static_cast<int32_t>(bits ^ kIntegerSignBit);
}

// A value of another type, or one the field cannot hold exactly as asked, comes back as an error
// status rather than as a nearby key.
Result<std::string> keyFromValue(char type, int width, const Value& value) {
    auto wrongType = [&]() {
        return Status{Code::kInvalidArgument,
                      std::string("Valeur de recherche d'un autre type que le champ (") + type + ")"};
    };
    switch (type) {
        case FieldType::kCharacter: {
            const auto* s = std::get_if<std::string>(&value);
            if (!s) return wrongType();
            // The keyLength test refuses widths outside 1 to kMaxKeyLength: "AB" fits a width of
            // 300, but such a field has no key.
            if (s->size() > static_cast<size_t>(width) || keyLength(type, width) == 0)
                return Status{Code::kInvalidArgument,
                              "Valeur de recherche plus longue que le champ (" + std::to_string(width) +
                                  " caractères)"};
            return makeKey(type, width, 0, *s);
        }
        case FieldType::kNumeric:
        case FieldType::kFloat:
        case FieldType::kDouble: {
            if (const auto* d = std::get_if<Decimal>(&value)) {
                // Through the decimal text, as the stored text is read: the
                // same value gives the same double.
                std::string text = d->toString();
                return numericKey(numberFromText(text));
            }
            if (const auto* i = std::get_if<int32_t>(&value)) return numericKey(*i);
            if (const auto* f = std::get_if<double>(&value)) return numericKey(*f);
            return wrongType();
        }
        case FieldType::kDate: {
            const auto* d = std::get_if<Date>(&value);
            if (!d) return wrongType();
            return dateKey(d->julianDay());
        }
        case FieldType::kLogical: {
            const auto* b = std::get_if<bool>(&value);
            if (!b) return wrongType();
            return std::string(1, *b ? 'T' : 'F');
        }
        case FieldType::kInteger: {
            if (const auto* i = std::get_if<int32_t>(&value)) return integerKey(*i);
            if (const auto* d = std::get_if<Decimal>(&value)) {
                // Only scale 0 passes: 5.0 held as 50 units with scale 1 is refused although it is
                // whole. The range is tested before the narrowing cast, and a failure falls
                // through to wrongType.
                if (d->scale() == 0 && d->units() >= INT32_MIN && d->units() <= INT32_MAX)
                    return integerKey(static_cast<int32_t>(d->units()));
            }
            return wrongType();
        }
        default:
            return Status{Code::kInvalidArgument,
                          std::string("Un champ de type ") + type + " n'a pas de clé d'index"};
    }
}

// A key whose length does not suit its type leaves the switch by `break` and is shown in
// hexadecimal, so a damaged key still gives a message.
std::string keyDisplayText(char type, std::string_view key, CodePage codePage) {
    switch (type) {
        case FieldType::kCharacter: {
            size_t n = key.size();
            while (n > 0 && key[n - 1] == ' ') --n;
            return decodeText(codePage, key.substr(0, n));
        }
        case FieldType::kNumeric:
        case FieldType::kFloat:
        case FieldType::kDouble: {
            if (key.size() != kNumericKeyLength) break;
            char buf[64];
            // Without a precision, to_chars writes the shortest text that reads back as the same
            // double. It adds no terminator, hence the string built up to `end`.
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, decodeNumericKey(key));
            if (ec != std::errc()) break;
            return std::string(buf, end);
        }
        case FieldType::kDate: {
            if (key.size() != kNumericKeyLength) break;
            double jdn = decodeNumericKey(key);
            if (jdn == 0) return "date vide";
            // Tested before the cast, since converting a double outside the int32 range is
            // undefined.
            if (jdn < 1 || jdn > INT32_MAX) break;
            return Date::fromJulianDay(static_cast<int32_t>(jdn)).toIso();
        }
        case FieldType::kLogical:
            if (key.size() == kLogicalKeyLength) return key[0] == 'T' ? "T" : "F";
            break;
        case FieldType::kInteger:
            if (key.size() == kIntegerKeyLength) return std::to_string(decodeIntegerKey(key));
            break;
        default:
            break;
    }
    return hexText(key);
}

}  // namespace gardalis::xbase
