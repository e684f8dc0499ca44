// Reading compound index files laid out by hand, byte by byte, in shapes our
// writer never makes: a three-level tree, S = 3 leaves where 2 would do,
// duplicate and trailing counts at their limits, node attribute 0x04 with
// garbage in the free gap, orphan pages, a free-list pointer of -1, wider
// entries than needed, bitmap and collated tags.
#include <gtest/gtest.h>

#include "platform/xbase/cdx.h"
#include "platform/xbase/index_key.h"
#include "tests/xbase/cdx_test_support.h"

using namespace gardalis::xbase;
namespace cdx = gardalis::test::cdx;
using Pairs = std::vector<std::pair<std::string, uint32_t>>;
using Image = cdx::Image;

namespace {

// Page offsets of the hand-built file.
constexpr uint32_t kDirLeaf = 1024;
constexpr uint32_t kCodeHeader = 1536;
constexpr uint32_t kCodeRoot = 2560;
constexpr uint32_t kInteriorA = 3072;
constexpr uint32_t kInteriorB = 3584;
constexpr uint32_t kLeaf1 = 4096, kLeaf2 = 4608, kLeaf3 = 5120, kLeaf4 = 5632;
constexpr uint32_t kOrphan = 6144;
constexpr uint32_t kNumHeader = 6656;
constexpr uint32_t kNumRoot = 7680;
constexpr uint32_t kBitmapHeader = 8192;
constexpr uint32_t kGenHeader = 9216;
constexpr uint32_t kFilePages = 21;  // up to 10752

const Pairs& codeEntries() {
    static const Pairs p = {
        {"      ", 3}, {"A     ", 1}, {"AB    ", 2}, {"ABC   ", 7},
        {"ABCDEF", 4}, {"ABCDEF", 5}, {"ABCDEG", 6},
        {"B     ", 8}, {"BA    ", 9}, {"BAAAAA", 10},
        {"Z\xe9    ", 11}, {"Z\xe9\xe9\xe9\xe9\xe9", 12},
    };
    return p;
}

Pairs numEntries() {
    return {{numericKey(-1), 100000}, {numericKey(0), 1}, {numericKey(0), 70000}, {numericKey(45), 4000000000u}};
}

// The whole file. Key length 6 gives 3 count bits; S = 3 leaves have R = 18.
std::string handBuiltFile() {
    Image img(kFilePages);
    std::string& b = img.bytes();
    // File header; free list -1 (the "none" of the public notes).
    img.tagHeader(0, kDirLeaf, 10, 0xE0, "");
    cdx::le32(b, 4, 0xFFFFFFFF);
    // Directory: one leaf with 4-byte entries (3 would do), attribute 0x04 set.
    img.leaf(kDirLeaf, 0x07, cdx::kNone, cdx::kNone, 4, 24, 4,
             {{"BITMAP", kBitmapHeader, 0, 4},
              {"CODE", kCodeHeader, 0, 6},
              {"GEN", kGenHeader, 0, 7},
              {"NUM", kNumHeader, 0, 7}},
             0xAB);
    // CODE: C(6), three levels.
    img.tagHeader(kCodeHeader, kCodeRoot, 6, 0x60, "code");
    img.interior(kCodeRoot, 0x05, cdx::kNone, cdx::kNone,
                 {{"ABCDEG", 6, kInteriorA}, {"Z\xe9\xe9\xe9\xe9\xe9", 12, kInteriorB}});
    img.interior(kInteriorA, 0x04, cdx::kNone, kInteriorB, {{"ABC   ", 7, kLeaf1}, {"ABCDEG", 6, kLeaf2}});
    img.interior(kInteriorB, 0x00, kInteriorA, cdx::kNone,
                 {{"BAAAAA", 10, kLeaf3}, {"Z\xe9\xe9\xe9\xe9\xe9", 12, kLeaf4}});
    // Garbage after the entries of an interior node.
    for (uint32_t p = kInteriorB + 12 + 2 * 14; p < kInteriorB + 512; ++p) b[p] = static_cast<char>(p * 7);
    // Leaf 1: the blank key is all trailing fill (trl = keylen); the next
    // key may share nothing with it (cap keylen - max(trl, previous trl)).
    img.leaf(kLeaf1, 0x06, cdx::kNone, kLeaf2, 3, 18, 3,
             {{"", 3, 0, 6}, {"A", 1, 0, 5}, {"B", 2, 1, 4}, {"C", 7, 2, 3}}, 0x5A);
    // Leaf 2: a duplicate count of the whole key (m = 0).
    img.leaf(kLeaf2, 0x02, kLeaf1, kLeaf3, 3, 18, 3, {{"ABCDEF", 4, 0, 0}, {"", 5, 6, 0}, {"G", 6, 5, 0}});
    img.leaf(kLeaf3, 0x06, kLeaf2, kLeaf4, 3, 18, 3, {{"B", 8, 0, 5}, {"A", 9, 1, 4}, {"AAAA", 10, 2, 0}});
    // Leaf 4: S = 2 here, as the reference writer does for small records.
    img.leaf(kLeaf4, 0x02, kLeaf3, cdx::kNone, 2, 10, 3,
             {{"Z\xe9", 11, 0, 4}, {"\xe9\xe9\xe9\xe9", 12, 2, 0}});
    // An orphan page that looks like a leaf of other keys: never reached.
    img.leaf(kOrphan, 0x03, cdx::kNone, cdx::kNone, 3, 18, 3, {{"QQQQQQ", 99, 0, 0}});
    // NUM: N, a single root leaf with 6-byte entries (R + D + T = 40 < 48),
    // descending, free list pointer -1.
    img.tagHeader(kNumHeader, kNumRoot, 8, 0x60, "num", true);
    cdx::le32(b, kNumHeader + 4, 0xFFFFFFFF);
    auto nums = numEntries();
    // numericKey(0) = 80 00 .. 00: seven trailing fill bytes (fill 0x00).
    img.leaf(kNumRoot, 0x03, cdx::kNone, cdx::kNone, 6, 32, 4,
             {{nums[0].first, nums[0].second, 0, 0},
              {std::string(1, '\x80'), 1, 0, 7},
              {"", 70000, 1, 7},
              {nums[3].first.substr(0, 3), nums[3].second, 0, 5}});
    // A bitmap tag and a collated one: listed, not usable.
    img.tagHeader(kBitmapHeader, kNumRoot, 1, 0x60, "panne", false, 0x05);
    img.tagHeader(kGenHeader, kNumRoot, 12, 0x60, "nom", false, 0x02, "GENERAL");
    return b;
}

IndexOpenOptions typed(CachePolicy policy = CachePolicy::kReloadEachCall) {
    IndexOpenOptions o;
    o.cache = policy;
    o.keySpecOf = [](const TagInfo& t) {
        if (t.keyExpression == "code") return TagKeySpec{'C', 6, 0};
        if (t.keyExpression == "num") return TagKeySpec{'N', 10, 2};
        return TagKeySpec{};
    };
    return o;
}

TEST(CdxRead, HandBuiltShapes) {
    for (auto policy : {CachePolicy::kReloadEachCall, CachePolicy::kKeep}) {
        auto index = cdx::openBytes(handBuiltFile(), typed(policy));
        ASSERT_TRUE(index.isOk()) << index.status().message();
        auto& ix = **index;
        ASSERT_EQ(ix.tags().size(), 4u);
        EXPECT_EQ(ix.tag(0).name, "BITMAP");
        EXPECT_EQ(ix.tag(0).status.code(), Code::kUnsupported);
        EXPECT_NE(ix.tag(0).status.message().find("essai.cdx"), std::string::npos);
        EXPECT_EQ(ix.tag(2).status.code(), Code::kUnsupported);
        EXPECT_EQ(ix.tag(2).collation, "GENERAL");
        EXPECT_EQ(ix.allTagsUsable().code(), Code::kUnsupported);
        EXPECT_EQ(ix.check().status().code(), Code::kUnsupported);
        EXPECT_EQ(cdx::readAll(ix, 0).status().code(), Code::kUnsupported);

        int code = ix.findTag("code");
        ASSERT_EQ(code, 1);
        EXPECT_EQ(ix.tag(code).keyLength, 6);
        auto all = cdx::readAll(ix, code);
        ASSERT_TRUE(all.isOk()) << all.status().message();
        EXPECT_EQ(*all, codeEntries());
        auto back = cdx::readAllBackward(ix, code);
        ASSERT_TRUE(back.isOk()) << back.status().message();
        std::reverse(back->begin(), back->end());
        EXPECT_EQ(*back, codeEntries());
        auto report = ix.checkTag(code);
        ASSERT_TRUE(report.isOk()) << report.status().message();
        EXPECT_EQ(report->depth, 3);
        EXPECT_EQ(report->leaves, 4u);
        IndexCursor c(ix, code);
        EXPECT_TRUE(*c.seek("ABCDEF"));
        EXPECT_EQ(c.recno(), 4u);
        EXPECT_TRUE(*c.seekPrefix("BA"));
        EXPECT_EQ(c.recno(), 9u);
        EXPECT_TRUE(*c.seekLastPrefix("Z"));
        EXPECT_EQ(c.recno(), 12u);

        int num = ix.findTag("NUM");
        EXPECT_TRUE(ix.tag(num).descending);
        auto nums = cdx::readAll(ix, num);
        ASSERT_TRUE(nums.isOk()) << nums.status().message();
        EXPECT_EQ(*nums, numEntries());
        EXPECT_TRUE(ix.checkTag(num).isOk());
        EXPECT_TRUE(*ix.contains(num, numericKey(0), 1));
        EXPECT_FALSE(*ix.contains(num, numericKey(1)));
    }
}

// Changes to a tree of foreign shape keep it valid.
TEST(CdxRead, UpdatesHandBuiltTree) {
    auto index = cdx::openBytes(handBuiltFile(), typed());
    ASSERT_TRUE(index.isOk());
    auto& ix = **index;
    int code = ix.findTag("CODE");
    Pairs want = codeEntries();
    for (int i = 0; i < 300; ++i) {
        std::string k = cdx::ckey("M" + std::to_string(i), 6);
        ASSERT_TRUE(ix.insert(code, k, static_cast<uint32_t>(100 + i)).isOk());
        want.emplace_back(k, 100 + i);
    }
    for (const auto& [k, r] : codeEntries()) ASSERT_TRUE(ix.remove(code, k, r).isOk()) << k;
    want.erase(want.begin(), want.begin() + static_cast<long>(codeEntries().size()));
    std::sort(want.begin(), want.end());
    KeyList expected(6);
    for (const auto& [k, r] : want) expected.add(k, r);
    auto report = ix.checkTag(code, &expected);
    ASSERT_TRUE(report.isOk()) << report.status().message();
    EXPECT_EQ(*cdx::readAll(ix, code), want);
    // The unreachable page is still there, untouched.
    EXPECT_TRUE(ix.insert(ix.findTag("NUM"), numericKey(2), 5).isOk());
    EXPECT_TRUE(ix.checkTag(ix.findTag("NUM")).isOk());
}

// What the caller says a key is made of must agree with the file.
TEST(CdxRead, KeySpecMismatch) {
    IndexOpenOptions o;
    o.keySpecOf = [](const TagInfo& t) {
        return t.keyExpression == "code" ? TagKeySpec{'C', 5, 0} : TagKeySpec{'D', 8, 0};
    };
    auto index = cdx::openBytes(handBuiltFile(), o);
    ASSERT_TRUE(index.isOk());
    const auto& code = (*index)->tag((*index)->findTag("CODE"));
    EXPECT_EQ(code.status.code(), Code::kDamaged);
    EXPECT_NE(code.status.message().find("longueur de clé 6 au lieu de 5"), std::string::npos)
        << code.status.message();
    EXPECT_TRUE((*index)->tag((*index)->findTag("NUM")).usable());
}

}  // namespace
