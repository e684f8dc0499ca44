// Index key encodings and the leaf layout, against the worked examples of
// the format description.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "platform/xbase/cdx.h"
#include "platform/xbase/index_key.h"
#include "tests/xbase/cdx_test_support.h"

using namespace gardalis::xbase;
namespace cdx = gardalis::test::cdx;

namespace {

// Bytes are given as ints so that values above 0x7f need no cast in the lists, and are appended
// one by one so that zero bytes are kept instead of ending the string.
std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s += static_cast<char>(b);
    return s;
}

// Walks the text as unsigned char: with a signed char, a byte such as 0xe9 would be negative and
// index outside the digit table.
std::string hex(std::string_view s) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        if (!out.empty()) out += ' ';
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

// Numeric keys are the big-endian double with its sign bit flipped when it is not negative, and
// with all bits inverted when it is. So 1 (3f f0 ...) becomes bf f0 ..., and -1 (bf f0 ...)
// becomes 40 0f ff .... Integers go from little-endian to big-endian with the sign bit flipped: 08
// 28 00 00 is 10248 and gives 80 00 28 08. Dates are encoded as the double of their day number.
TEST(CdxKey, NumericAndDateExamples) {
    struct Case {
        char type;
        int width;
        std::string stored;
        std::string key;
    } cases[] = {
        {'N', 10, "         0", bytes({0x80, 0, 0, 0, 0, 0, 0, 0})},
        {'N', 10, "          ", bytes({0x80, 0, 0, 0, 0, 0, 0, 0})},  // blank reads as 0
        {'N', 10, "     0.000", bytes({0x80, 0, 0, 0, 0, 0, 0, 0})},
        {'N', 10, "        -0", bytes({0x80, 0, 0, 0, 0, 0, 0, 0})},  // -0 sorts with 0
        {'N', 10, "         1", bytes({0xbf, 0xf0, 0, 0, 0, 0, 0, 0})},
        {'N', 10, "        -1", bytes({0x40, 0x0f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff})},
        {'N', 10, "        45", bytes({0xc0, 0x46, 0x80, 0, 0, 0, 0, 0})},
        {'F', 10, "     45.00", bytes({0xc0, 0x46, 0x80, 0, 0, 0, 0, 0})},
        {'N', 4, "****", bytes({0x80, 0, 0, 0, 0, 0, 0, 0})},  // a value that did not fit
        {'D', 8, "19960704", bytes({0xc1, 0x42, 0xb1, 0xae, 0x80, 0, 0, 0})},
        {'D', 8, "        ", bytes({0x80, 0, 0, 0, 0, 0, 0, 0})},  // empty date: day 0
        {'D', 8, "19960231", bytes({0x80, 0, 0, 0, 0, 0, 0, 0})},  // impossible date
        {'I', 4, bytes({0x08, 0x28, 0, 0}), bytes({0x80, 0x00, 0x28, 0x08})},
        {'I', 4, bytes({0xff, 0xff, 0xff, 0xff}), bytes({0x7f, 0xff, 0xff, 0xff})},
        {'L', 1, "T", "T"},
        {'L', 1, "t", "T"},
        {'L', 1, "Y", "T"},
        {'L', 1, "F", "F"},
        {'L', 1, " ", "F"},
        {'L', 1, "?", "F"},
        {'C', 6, "Aé", std::string("Aé") + std::string(6 - std::string("Aé").size(), ' ')},
        {'C', 3, "abcdef", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.type) + " « " + c.stored + " »");
        // The same 2 decimals are passed for every type. They do not scale the value: "         1"
        // still gives the key of 1, not of 0.01.
        EXPECT_EQ(hex(makeKey(c.type, c.width, 2, c.stored)), hex(c.key));
        EXPECT_EQ(static_cast<size_t>(keyLength(c.type, c.width)), c.key.size());
    }
    // A length of 0 is the answer for a type or width that has no key.
    EXPECT_EQ(keyLength('M', 4), 0);
    EXPECT_EQ(keyLength('C', 241), 0);
    EXPECT_EQ(keyFillByte('C'), 0x20);
    EXPECT_EQ(keyFillByte('N'), 0x00);
    EXPECT_EQ(keyFillByte('D'), 0x00);
}

// A number's key is that of the double nearest to its text, whatever the
// form: plain texts (read at once), texts near the limits of a double's
// digits, and the unusual forms.
TEST(CdxKey, NumberKeysHoldTheNearestDouble) {
    // 9007199254740993 is 2^53 + 1, which no double holds; it lies halfway between two and goes to
    // the even one, 9007199254740992.
    const char* const texts[] = {
        "0.1",      "  0.10", "-0.30",  "1.",      ".5",      "  12  ",  "3.14159", "-2.675",
        "999999999999999",    "123456789012.345",  "0.000000000000001",  "9007199254740993",
        "1234567890123456.7", "6470832125744.2331", "1,5",    "  - 12.5", "+4",     "1e3",     "-.25",    "0.3000000000000000166",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::string_view t(text);
        std::string forStrtod;
        for (char c : t) forStrtod += c == ',' ? '.' : c;
        // strtod stops at a space after the sign, so "  - 12.5" must lose its inner space to be
        // read as -12.5. The reference also needs a locale whose decimal point is a dot.
        forStrtod.erase(std::remove(forStrtod.begin(), forStrtod.end(), ' '), forStrtod.end());
        EXPECT_EQ(hex(makeKey('N', 20, 0, t)), hex(numericKey(std::strtod(forStrtod.c_str(), nullptr))));
    }
}

// Byte order of keys must be the order of the values, for every encoding.
TEST(CdxKey, ByteOrderIsValueOrder) {
    std::mt19937 rng(7);
    // With 2 decimals the extremes are -9999.99 and 9999.99, at most 8 characters, so format
    // always has room in a width of 10.
    std::uniform_int_distribution<int> units(-999999, 999999);
    std::vector<std::pair<double, std::string>> nums;
    for (int i = 0; i < 2000; ++i) {
        auto d = Decimal::fromUnits(units(rng), 2);
        auto text = d.format(10, 2);
        ASSERT_TRUE(text.isOk());
        nums.emplace_back(d.toDouble(), makeKey('N', 10, 2, *text));
    }
    // Sorted on the key bytes alone, which std::string compares as unsigned. The values must then
    // come out in order; the check allows equality because the same number can be drawn twice.
    std::sort(nums.begin(), nums.end(), [](auto& a, auto& b) { return a.second < b.second; });
    for (size_t i = 1; i < nums.size(); ++i) EXPECT_LE(nums[i - 1].first, nums[i].first);

    std::vector<std::pair<int32_t, std::string>> ints;
    std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
    for (int i = 0; i < 2000; ++i) {
        int32_t v = any(rng);
        std::string stored(4, '\0');
        // Stored integers are little-endian, lowest byte first. The cast to unsigned comes before
        // the shift so that negative values are split by their bit pattern.
        for (int k = 0; k < 4; ++k) stored[static_cast<size_t>(k)] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * k));
        ints.emplace_back(v, makeKey('I', 4, 0, stored));
        EXPECT_EQ(decodeIntegerKey(ints.back().second), v);
    }
    std::sort(ints.begin(), ints.end(), [](auto& a, auto& b) { return a.second < b.second; });
    for (size_t i = 1; i < ints.size(); ++i) EXPECT_LE(ints[i - 1].first, ints[i].first);

    // Dates: the empty date first, then by day.
    std::vector<std::string> dates = {"        ", "18991231", "19000101", "19691126", "20000101", "20240229"};
    // The dates are distinct and ascending, so each neighbouring pair must be strictly less; that
    // orders the whole list.
    for (size_t i = 1; i < dates.size(); ++i)
        EXPECT_LT(makeKey('D', 8, 0, dates[i - 1]), makeKey('D', 8, 0, dates[i])) << dates[i];
    // Windows-1252 'é' (0xE9) sorts after 'z': byte order, no collation.
    EXPECT_LT(makeKey('C', 4, 0, "zzzz"), makeKey('C', 4, 0, "\xe9t\xe9 "));
}

// Keys made from typed values must equal those made from the stored text, or a search by value
// would miss the entries built from records.
TEST(CdxKey, FromTypedValues) {
    auto n = keyFromValue('N', 10, Decimal::fromUnits(1250, 2));
    ASSERT_TRUE(n.isOk());
    EXPECT_EQ(*n, makeKey('N', 10, 2, "     12.50"));
    EXPECT_EQ(*keyFromValue('N', 10, int32_t(45)), makeKey('N', 10, 0, "45"));
    EXPECT_EQ(*keyFromValue('D', 8, *Date::fromYmd(1996, 7, 4)), makeKey('D', 8, 0, "19960704"));
    EXPECT_EQ(*keyFromValue('D', 8, Date()), makeKey('D', 8, 0, "        "));
    EXPECT_EQ(*keyFromValue('L', 1, true), "T");
    EXPECT_EQ(*keyFromValue('C', 6, std::string("AB")), "AB    ");
    EXPECT_EQ(*keyFromValue('I', 4, int32_t(10248)), bytes({0x80, 0x00, 0x28, 0x08}));

    // A typed text longer than the key is refused, while makeKey cuts a stored one ("abcdef" to
    // "abc"). A value of the wrong type and a field type without keys are refused with the same
    // code.
    EXPECT_EQ(keyFromValue('C', 3, std::string("ABCD")).status().code(), Code::kInvalidArgument);
    EXPECT_EQ(keyFromValue('N', 10, std::string("12")).status().code(), Code::kInvalidArgument);
    EXPECT_EQ(keyFromValue('M', 4, std::string("x")).status().code(), Code::kInvalidArgument);

    // Display text comes from the key alone, so the field's decimals are lost: "-12.50" shows as
    // -12.5.
    EXPECT_EQ(keyDisplayText('N', makeKey('N', 10, 2, "  -12.50")), "-12.5");
    EXPECT_EQ(keyDisplayText('D', makeKey('D', 8, 0, "19960704")), "1996-07-04");
    EXPECT_EQ(keyDisplayText('D', makeKey('D', 8, 0, "        ")), "date vide");
    EXPECT_EQ(keyDisplayText('C', "\xe9t\xe9  "), "été");
}

// The worked leaf example of the format description, byte for byte: key
// length 8, fill 0x20, ABBE/5 ABEL/2 ABEL/7 BRUN/1 give S = 2, R = 8.
TEST(CdxKey, WorkedLeafExample) {
    std::vector<TagBuild> tags(1);
    tags[0].name = "NOM";
    tags[0].key = {'C', 8, 0};
    tags[0].keys = KeyList(8);
    // Given out of order: the build sorts.
    tags[0].keys.add("BRUN    ", 1);
    // ABEL is given with record 7 before record 2, so equal keys must also be put in record number
    // order.
    tags[0].keys.add("ABEL    ", 7);
    tags[0].keys.add("ABBE    ", 5);
    tags[0].keys.add("ABEL    ", 2);
    auto image = CompoundIndex::buildImage(tags);
    ASSERT_TRUE(image.isOk()) << image.status().message();
    // File header 0-1023, directory leaf 1024, tag header 1536-2559, its root leaf 2560.
    ASSERT_EQ(image->size(), 3072u);
    std::string leaf = image->substr(2560, 512);
    std::string expected(512, '\0');
    // The free byte count 0x01d6 is 470: 512 less the 24-byte header, 8 bytes of entries and 10
    // bytes of key text.
    std::string head = bytes({0x03, 0x00, 0x04, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                              0xd6, 0x01, 0xff, 0x00, 0x00, 0x00, 0x0f, 0x0f, 0x08, 0x04, 0x04, 0x02});
    // Each entry is two bytes: the record number, then the count of trailing fill bytes in the
    // high half and of bytes shared with the previous key in the low half. ABEL/2 shares "AB" and
    // drops 4 spaces, hence 02 42; ABEL/7 shares all 4 letters, hence 07 44.
    std::string entries = bytes({0x05, 0x40, 0x02, 0x42, 0x07, 0x44, 0x01, 0x40});
    expected.replace(0, head.size(), head);
    expected.replace(24, entries.size(), entries);
    // Key text is laid from the end of the page backwards, without shared or fill bytes: ABBE
    // last, before it EL, nothing for the second ABEL, then BRUN.
    std::string tail = "BRUNELABBE";
    expected.replace(512 - tail.size(), tail.size(), tail);
    EXPECT_EQ(hex(leaf), hex(expected));

    // And it reads back.
    auto index = cdx::openBytes(*image, {.keySpecOf = [](const TagInfo&) { return TagKeySpec{'C', 8, 0}; }});
    ASSERT_TRUE(index.isOk()) << index.status().message();
    auto all = cdx::readAll(**index, 0);
    ASSERT_TRUE(all.isOk());
    std::vector<std::pair<std::string, uint32_t>> want = {
        {"ABBE    ", 5}, {"ABEL    ", 2}, {"ABEL    ", 7}, {"BRUN    ", 1}};
    // Reading must rebuild the full 8-byte keys, shared starts and trailing spaces included.
    EXPECT_EQ(*all, want);
}

}  // namespace
