// The byte order of every stored integer comes from bytes.h: each width
// read from, and written as, known bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/xbase/bytes.h"

using namespace gardalis::xbase;

namespace {

// Bytes 0x01 0x02 ... 0x08 (then 0xF1.. for the high-bit case) read each way.
const unsigned char kRising[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
const unsigned char kHigh[8] = {0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8};

TEST(Bytes, ReadsEachWidthInEachOrder) {
    EXPECT_EQ(le16(kRising), 0x0201u);
    EXPECT_EQ(le32(kRising), 0x04030201u);
    EXPECT_EQ(le64(kRising), 0x0807060504030201u);
    EXPECT_EQ(be16(kRising), 0x0102u);
    EXPECT_EQ(be32(kRising), 0x01020304u);
    EXPECT_EQ(be64(kRising), 0x0102030405060708u);
    // High bytes do not sign-extend.
    EXPECT_EQ(le16(kHigh), 0xF2F1u);
    EXPECT_EQ(le32(kHigh), 0xF4F3F2F1u);
    EXPECT_EQ(be32(kHigh), 0xF1F2F3F4u);
    EXPECT_EQ(be64(kHigh), 0xF1F2F3F4F5F6F7F8u);
    // Any byte type, any alignment.
    const std::string text("\x7F\x01\x02\x03\x04", 5);
    EXPECT_EQ(le32(text.data() + 1), 0x04030201u);
}

TEST(Bytes, WritesOnlyTheirWidth) {
    struct Case {
        void (*put)(unsigned char*);
        std::string bytes;  // the eight bytes after the write, from 0xEE everywhere
    };
    const Case cases[] = {
        {[](unsigned char* p) { putLe16(p, 0xAB0102); }, std::string("\x02\x01\xEE\xEE\xEE\xEE\xEE\xEE", 8)},
        {[](unsigned char* p) { putBe16(p, 0xAB0102); }, std::string("\x01\x02\xEE\xEE\xEE\xEE\xEE\xEE", 8)},
        {[](unsigned char* p) { putLe32(p, 0x01020304); }, std::string("\x04\x03\x02\x01\xEE\xEE\xEE\xEE", 8)},
        {[](unsigned char* p) { putBe32(p, 0x01020304); }, std::string("\x01\x02\x03\x04\xEE\xEE\xEE\xEE", 8)},
        {[](unsigned char* p) { putLe64(p, 0x0102030405060708); }, std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8)},
        {[](unsigned char* p) { putBe64(p, 0x0102030405060708); }, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        {[](unsigned char* p) { putLeN(p, 3, 0xFF010203); }, std::string("\x03\x02\x01\xEE\xEE\xEE\xEE\xEE", 8)},
    };
    for (const Case& c : cases) {
        unsigned char b[8];
        std::fill(b, b + 8, 0xEE);
        c.put(b);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 8), c.bytes);
    }
}

TEST(Bytes, VariableWidthsRoundTrip) {
    // Leaf entries of an index are 1 to 8 bytes wide.
    for (size_t n = 1; n <= 8; ++n) {
        const uint64_t mask = n == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * n)) - 1;
        const uint64_t v = 0x8877665544332211u & mask;
        unsigned char b[8] = {};
        putLeN(b, n, v);
        EXPECT_EQ(leN(b, n), v) << n;
        EXPECT_EQ(leN(b, n), le64(b)) << n;  // the bytes past n were left 0
    }
}

}  // namespace
