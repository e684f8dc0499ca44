// Damaged compound index files: a clear status naming the file, never a
// crash or an endless loop. Ends with a deterministic mutation run.
#include <gtest/gtest.h>

#include <random>

#include "platform/xbase/bytes.h"
#include "platform/xbase/cdx.h"
#include "platform/xbase/index_key.h"
#include "tests/xbase/cdx_test_support.h"

using namespace gardalis::xbase;
namespace cdx = gardalis::test::cdx;

namespace {

// A valid file with a three-level tree: C(20) keys, 1200 records.
// Layout: 0 file header, 1024 directory leaf, 1536 tag header, 2560.. nodes.
const std::string& baseFile() {
    static const std::string image = [] {
        std::vector<TagBuild> tags(2);
        tags[0].name = "NOM";
        tags[0].key = {'C', 20, 0};
        tags[0].keys = KeyList(20);
        tags[1].name = "PRIX";
        tags[1].key = {'N', 10, 2};
        tags[1].keys = KeyList(8);
        std::mt19937 rng(5);
        for (uint32_t r = 1; r <= 1200; ++r) {
            std::string v = "N" + std::to_string(rng() % 100000) + "Z" + std::to_string(rng());
            tags[0].keys.add(makeKey('C', 20, 0, v), r);
            tags[1].keys.add(numericKey(static_cast<double>(rng() % 1000)), r);
        }
        auto img = CompoundIndex::buildImage(tags);
        return img.isOk() ? *img : std::string();
    }();
    return image;
}

IndexOpenOptions typed() {
    IndexOpenOptions o;
    o.cache = CachePolicy::kKeep;
    o.keySpecOf = [](const TagInfo& t) {
        return t.name == "NOM" ? TagKeySpec{'C', 20, 0} : TagKeySpec{'N', 10, 2};
    };
    return o;
}

// Opens, walks every tag both ways and checks; returns the first failure.
Status exercise(const std::string& bytes, bool tryUpdates = false) {
    auto index = cdx::openBytes(bytes, typed());
    if (!index) return index.status();
    auto& ix = **index;
    size_t bound = bytes.size() / 512 * 488 + 10;  // more entries than the file can hold
    for (size_t t = 0; t < ix.tags().size(); ++t) {
        int tag = static_cast<int>(t);
        for (int dir = 0; dir < 2; ++dir) {
            // A leaf at a time, then entry by entry.
            IndexCursor walker(ix, tag);
            auto start = dir == 0 ? walker.first() : walker.last();
            if (!start) return start.status();
            size_t visited = 0;
            Status walked = walker.forEach(dir == 0, [&](std::string_view, uint32_t) { return ++visited <= bound; });
            if (visited > bound) return {Code::kOk, "ENDLESS"};
            if (!walked) return walked;
        }
        for (int dir = 0; dir < 2; ++dir) {
            IndexCursor c(ix, tag);
            auto more = dir == 0 ? c.first() : c.last();
            size_t n = 0;
            while (more && *more) {
                if (++n > bound) return {Code::kOk, "ENDLESS"};
                more = dir == 0 ? c.next() : c.prev();
            }
            if (!more) return more.status();
        }
        if (tryUpdates && ix.tag(tag).usable()) {
            std::string k(static_cast<size_t>(ix.tag(tag).keyLength), 'M');
            for (uint32_t r = 1; r < 40; ++r) {
                Status st = ix.insert(tag, k, r * 1000);
                if (!st) return st;
            }
            auto first = ix.firstEntry(tag);
            if (!first) return first.status();
            if (first->has_value()) {
                Status st = ix.remove(tag, (*first)->key, (*first)->recno);
                if (!st && st.code() != Code::kNotFound) return st;
            }
        }
    }
    auto check = ix.check();
    return check.status();
}

void expectDamaged(const std::string& bytes, const std::string& why) {
    SCOPED_TRACE(why);
    Status st = exercise(bytes);
    EXPECT_EQ(st.code(), Code::kDamaged) << st.message();
    EXPECT_NE(st.message().find("essai.cdx"), std::string::npos) << st.message();
    EXPECT_NE(st.message(), "ENDLESS");
}

TEST(CdxDamage, BaseFileIsSound) {
    ASSERT_FALSE(baseFile().empty());
    Status st = exercise(baseFile(), true);
    EXPECT_TRUE(st.isOk()) << st.message();
    auto index = cdx::openBytes(baseFile(), typed());
    auto report = (*index)->checkTag((*index)->findTag("NOM"));
    ASSERT_TRUE(report.isOk());
    EXPECT_EQ(report->depth, 3);
}

TEST(CdxDamage, StructuralFaults) {
    const std::string& base = baseFile();
    // Pages found by following the pointers: root, its first child, that
    // child's first leaf and the leaf after it.
    uint32_t nomHeader = 1536;
    uint32_t root = le32(base.data() + nomHeader);
    uint32_t firstChild = be32(base.data() + root + 12 + 20 + 4);  // BE child of entry 0
    uint32_t firstLeaf = be32(base.data() + firstChild + 12 + 20 + 4);
    uint32_t secondLeaf = le32(base.data() + firstLeaf + 8);
    ASSERT_EQ(base[firstLeaf] & 2, 2);
    ASSERT_EQ(base[secondLeaf] & 2, 2);

    std::string b = base;
    cdx::le32(b, secondLeaf + 8, firstLeaf);  // leaf chain loops back
    expectDamaged(b, "right sibling loop");

    b = base;
    cdx::le32(b, firstLeaf + 8, firstLeaf);  // a leaf is its own right neighbour
    expectDamaged(b, "self loop");

    b = base;
    cdx::be32(b, root + 12 + 20 + 4, root);  // the root's first child is the root
    expectDamaged(b, "interior loop");

    b = base;
    cdx::be32(b, firstChild + 12 + 20 + 4, firstChild);  // an interior node points at itself
    expectDamaged(b, "interior self loop");

    b = base;
    cdx::be32(b, root + 12 + 20 + 4, 0x00100000);
    expectDamaged(b, "pointer beyond the file");

    b = base;
    cdx::be32(b, root + 12 + 20 + 4, firstChild + 100);
    expectDamaged(b, "pointer not a multiple of 512");

    b = base;
    cdx::le32(b, nomHeader, 512);
    expectDamaged(b, "root inside the file header");

    b = base;
    cdx::le16(b, firstLeaf + 2, 200);  // more entries than a page holds
    expectDamaged(b, "leaf count");

    b = base;
    cdx::le16(b, root + 2, 40);  // more interior entries than a page holds
    expectDamaged(b, "interior count");

    b = base;
    cdx::le16(b, root + 2, 0);
    expectDamaged(b, "interior without entries");

    b = base;
    cdx::le16(b, firstLeaf + 12, (uint8_t(b[firstLeaf + 12]) | uint8_t(b[firstLeaf + 13]) << 8) + 1);  // free bytes disagree
    expectDamaged(b, "free bytes");

    b = base;
    b[firstLeaf + 21] = 1;  // fewer duplicate bits: counts decode wrong
    b[firstLeaf + 18] = 1;
    expectDamaged(b, "bit counts");

    b = base;
    b[firstLeaf + 23] = 9;  // entries wider than 8 bytes
    expectDamaged(b, "entry size");

    b = base;
    cdx::le16(b, nomHeader + 12, 0);
    expectDamaged(b, "tag key length 0");

    b = base;
    cdx::le16(b, nomHeader + 12, 24);  // disagrees with the field (C(20))
    expectDamaged(b, "tag key length vs field");

    b = base;
    cdx::le16(b, 12, 8);
    expectDamaged(b, "directory key length");

    b = base;
    std::string empty(512, '\0');  // a non-root leaf emptied
    cdx::le16(empty, 0, 2);
    cdx::le16(empty, 12, 488);
    cdx::le32(empty, 4, firstLeaf);
    cdx::le32(empty, 8, secondLeaf);  // ... whose chain loops on empty pages
    b.replace(secondLeaf, 512, empty);
    cdx::le32(b, secondLeaf + 8, secondLeaf);
    expectDamaged(b, "loop of empty leaves");

    b = base;
    cdx::le16(b, root, 0);  // the root lost its root bit
    Status st = exercise(b);
    EXPECT_EQ(st.code(), Code::kDamaged) << st.message();
}

TEST(CdxDamage, TruncatedFiles) {
    const std::string& base = baseFile();
    for (size_t size : {0ul, 100ul, 1023ul, 1024ul, 1500ul, 2000ul, 2560ul, 4000ul, 8192ul, base.size() - 512,
                        base.size() - 100}) {
        expectDamaged(base.substr(0, size), "truncated to " + std::to_string(size));
    }
}

// A few thousand mutations of a valid file, fixed seed: every outcome is a
// clean status, and no walk goes on forever.
TEST(CdxDamage, MutationRun) {
    const std::string& base = baseFile();
    std::mt19937 rng(20240601);
    int damaged = 0, fine = 0;
    for (int round = 0; round < 2500; ++round) {
        std::string b = base;
        int kind = static_cast<int>(rng() % 6);
        int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits && b.size() >= 512; ++e) {
            // Node headers and the first entries are where damage bites.
            size_t page = rng() % (b.size() / 512);
            size_t at = page * 512 + (rng() % 3 == 0 ? rng() % 512 : rng() % 48);
            if (at + 4 > b.size()) continue;
            switch (kind) {
                case 0: b[at] = static_cast<char>(rng()); break;
                case 1: b[at] = static_cast<char>(b[at] ^ (1 << (rng() % 8))); break;
                case 2: cdx::le32(b, at & ~size_t(3), static_cast<uint32_t>(rng() % (b.size() / 512)) * 512); break;
                case 3: cdx::be32(b, at, static_cast<uint32_t>(rng() % (b.size() / 512)) * 512); break;
                case 4: cdx::le32(b, at & ~size_t(3), 0xFFFFFFFF); break;
                default: b.resize(rng() % b.size()); break;
            }
        }
        Status st = exercise(b, round % 4 == 0);
        ASSERT_NE(st.message(), "ENDLESS") << "round " << round;
        if (st.isOk()) {
            ++fine;
        } else {
            ++damaged;
            EXPECT_TRUE(st.code() == Code::kDamaged || st.code() == Code::kUnsupported ||
                        st.code() == Code::kInvalidArgument || st.code() == Code::kDoesNotFit)
                << "round " << round << ": " << st.message();
        }
    }
    EXPECT_GT(damaged, 500);
    EXPECT_GT(fine, 10);
}

}  // namespace
