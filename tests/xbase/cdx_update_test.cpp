// Incremental maintenance of a compound index file: inserts and removes
// against a model, cursors across changes, two openers of one file, and
// writes cut short.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "platform/xbase/cdx.h"
#include "platform/xbase/index_key.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"
#include "tests/xbase/cdx_test_support.h"

using namespace gardalis::xbase;
namespace cdx = gardalis::test::cdx;
using gardalis::test::FaultyFileSystem;
using gardalis::test::TempDir;
using Pair = std::pair<std::string, uint32_t>;
using Model = std::set<Pair>;  // (key, recno) pairs are unique; keys repeat

namespace {

struct Shape {
    const char* name;
    TagKeySpec spec;
    int distinct;  // how many different values the keys take
};

std::string valueFor(const Shape& s, int v) {
    char buf[64];
    switch (s.spec.type) {
        case 'C': {
            // Shared prefixes and trailing blanks, to exercise the compression.
            std::snprintf(buf, sizeof buf, "K%0*d", s.spec.width > 6 ? 5 : s.spec.width - 1, v);
            std::string t = buf;
            if (v % 3 == 0) t += " \xe9";
            return t;
        }
        case 'N':
            std::snprintf(buf, sizeof buf, "%10.2f", (v - s.distinct / 2) / 4.0);
            return buf;
        case 'D':
            std::snprintf(buf, sizeof buf, "%04d%02d%02d", 1990 + v % 30, 1 + v % 12, 1 + v % 28);
            return v % 17 == 0 ? "        " : buf;
        default:
            return v % 2 ? "T" : "F";
    }
}

KeyList toKeyList(const Model& m, int keyLength) {
    KeyList k(keyLength);
    for (const auto& [key, recno] : m) k.add(key, recno);
    return k;
}

std::vector<Pair> asVector(const Model& m) { return {m.begin(), m.end()}; }

std::unique_ptr<CompoundIndex> buildAndOpen(const std::string& path, const Shape& shape, const Model& model,
                                            CachePolicy policy) {
    std::vector<TagBuild> tags(1);
    tags[0].name = shape.name;
    tags[0].key = shape.spec;
    tags[0].keys = toKeyList(model, keyLength(shape.spec.type, shape.spec.width));
    Status st = CompoundIndex::rebuild(FileSystem::local(), path, tags);
    EXPECT_TRUE(st.isOk()) << st.message();
    IndexOpenOptions o;
    o.cache = policy;
    o.keySpecOf = [shape](const TagInfo&) { return shape.spec; };
    auto ix = CompoundIndex::open(FileSystem::local(), path, o);
    EXPECT_TRUE(ix.isOk()) << ix.status().message();
    return ix.isOk() ? std::move(*ix) : nullptr;
}

void expectMatches(CompoundIndex& ix, const Model& model, int keyLength) {
    KeyList want = toKeyList(model, keyLength);
    std::vector<const KeyList*> expected = {&want};
    auto reports = ix.check(&expected);
    ASSERT_TRUE(reports.isOk()) << reports.status().message();
    auto all = cdx::readAll(ix, 0);
    ASSERT_TRUE(all.isOk()) << all.status().message();
    EXPECT_EQ(*all, asVector(model));
    auto back = cdx::readAllBackward(ix, 0);
    ASSERT_TRUE(back.isOk()) << back.status().message();
    std::reverse(back->begin(), back->end());
    EXPECT_EQ(*back, asVector(model));
}

// Thousands of random inserts and removes on several key shapes, starting
// from a built file, compared with the model at checkpoints.
TEST(CdxUpdate, RandomInsertsAndRemovesMatchModel) {
    const Shape shapes[] = {
        {"REFMAT", {'C', 4, 0}, 300},     // short keys, many duplicates
        {"DESIGNMAT", {'C', 50, 0}, 5000},  // long keys: few per page, deep trees
        {"PXMAT", {'N', 10, 2}, 2000},
        {"DACHAT", {'D', 8, 0}, 800},
        {"PANNE", {'L', 1, 0}, 2},         // two keys, thousands of records
    };
    int round = 0;
    for (const auto& shape : shapes) {
        for (auto policy : {CachePolicy::kReloadEachCall, CachePolicy::kKeep}) {
            SCOPED_TRACE(std::string(shape.name) + (policy == CachePolicy::kKeep ? " keep" : " reload"));
            TempDir dir;
            std::mt19937 rng(1000 + round++);
            int kl = keyLength(shape.spec.type, shape.spec.width);
            Model model;
            uint32_t nextRecno = 1;
            std::uniform_int_distribution<int> value(0, shape.distinct - 1);
            auto keyOf = [&](int v) { return makeKey(shape.spec.type, shape.spec.width, 2, valueFor(shape, v)); };
            for (int i = 0; i < 1500; ++i) model.insert({keyOf(value(rng)), nextRecno++});
            auto ix = buildAndOpen(dir.file("t.cdx"), shape, model, policy);
            ASSERT_TRUE(ix);
            expectMatches(*ix, model, kl);
            const int ops = 6000;
            for (int op = 0; op < ops; ++op) {
                // Grow, then shrink to nearly nothing, then grow again.
                int phase = op * 3 / ops;
                bool insert = model.empty() || (phase == 1 ? rng() % 10 < 2 : rng() % 10 < 7);
                if (insert) {
                    Pair p{keyOf(value(rng)), rng() % 4 == 0 ? static_cast<uint32_t>(rng() % 200000 + 1) : nextRecno++};
                    Status st = ix->insert(0, p.first, p.second);
                    ASSERT_TRUE(st.isOk()) << st.message();
                    model.insert(p);
                } else {
                    auto it = model.begin();
                    std::advance(it, static_cast<long>(rng() % model.size()));
                    Status st = ix->remove(0, it->first, it->second);
                    ASSERT_TRUE(st.isOk()) << st.message();
                    model.erase(it);
                }
                if (op % 1500 == 1499) expectMatches(*ix, model, kl);
            }
            expectMatches(*ix, model, kl);
            // The file stays readable by a fresh opener.
            auto again = CompoundIndex::open(FileSystem::local(), dir.file("t.cdx"),
                                             {.keySpecOf = [&](const TagInfo&) { return shape.spec; }});
            ASSERT_TRUE(again.isOk());
            expectMatches(**again, model, kl);
        }
    }
}

TEST(CdxUpdate, EdgeCases) {
    TempDir dir;
    Shape shape{"NOM", {'C', 8, 0}, 0};
    Model model;
    auto ix = buildAndOpen(dir.file("t.cdx"), shape, model, CachePolicy::kReloadEachCall);
    ASSERT_TRUE(ix);
    auto k = [](const char* s) { return cdx::ckey(s, 8); };
    // Into an empty tag, twice the same pair (no change), then out again.
    ASSERT_TRUE(ix->insert(0, k("B"), 2).isOk());
    ASSERT_TRUE(ix->insert(0, k("B"), 2).isOk());
    ASSERT_TRUE(ix->insert(0, k("A"), 9).isOk());
    expectMatches(*ix, {{k("A"), 9}, {k("B"), 2}}, 8);
    EXPECT_EQ(ix->remove(0, k("B"), 3).code(), Code::kNotFound);
    EXPECT_EQ(ix->remove(0, k("C"), 2).code(), Code::kNotFound);
    ASSERT_TRUE(ix->remove(0, k("B"), 2).isOk());
    ASSERT_TRUE(ix->remove(0, k("A"), 9).isOk());
    expectMatches(*ix, {}, 8);
    // Replace moves a record; equal keys change nothing.
    ASSERT_TRUE(ix->insert(0, k("X"), 1).isOk());
    ASSERT_TRUE(ix->replace(0, k("X"), k("Y"), 1).isOk());
    ASSERT_TRUE(ix->replace(0, k("Y"), k("Y"), 1).isOk());
    expectMatches(*ix, {{k("Y"), 1}}, 8);
    // Wrong arguments.
    EXPECT_EQ(ix->insert(0, "short", 1).code(), Code::kInvalidArgument);
    EXPECT_EQ(ix->insert(0, k("Z"), 0).code(), Code::kInvalidArgument);
    EXPECT_EQ(ix->insert(5, k("Z"), 1).code(), Code::kInvalidArgument);
    // Large record numbers need wider leaf entries.
    ASSERT_TRUE(ix->insert(0, k("Z"), 0xFFFFFFFFu).isOk());
    ASSERT_TRUE(ix->insert(0, k("Z"), 70000).isOk());
    expectMatches(*ix, {{k("Y"), 1}, {k("Z"), 70000}, {k("Z"), 0xFFFFFFFFu}}, 8);

    // Read only: every change refused.
    auto ro = CompoundIndex::open(FileSystem::local(), dir.file("t.cdx"), {.readOnly = true});
    ASSERT_TRUE(ro.isOk());
    EXPECT_EQ((*ro)->insert(0, k("Q"), 1).code(), Code::kAccessDenied);
    EXPECT_EQ((*ro)->remove(0, k("Y"), 1).code(), Code::kAccessDenied);
}

// Appends in key order (new references) fill pages well instead of leaving
// half-empty ones behind.
TEST(CdxUpdate, AppendsInOrderPackPages) {
    TempDir dir;
    Shape shape{"REFMAT", {'C', 4, 0}, 0};
    auto ix = buildAndOpen(dir.file("t.cdx"), shape, {}, CachePolicy::kKeep);
    ASSERT_TRUE(ix);
    Model model;
    for (uint32_t r = 1; r <= 9999; ++r) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04u", r);
        ASSERT_TRUE(ix->insert(0, buf, r).isOk());
        model.insert({buf, r});
    }
    expectMatches(*ix, model, 4);
    auto report = ix->checkTag(0);
    ASSERT_TRUE(report.isOk());
    // A full leaf of these keys holds about 100 entries: no more than ~1.2x
    // the leaves of a fresh build.
    EXPECT_LT(report->leaves, 130u);
}

// A cursor keeps its place while entries come and go around it.
TEST(CdxUpdate, CursorFollowsChanges) {
    TempDir dir;
    Shape shape{"NUM", {'C', 6, 0}, 0};
    Model model;
    auto key = [](int v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%06d", v);
        return std::string(buf);
    };
    for (int v = 0; v < 3000; v += 2) model.insert({key(v), static_cast<uint32_t>(v + 1)});
    for (auto policy : {CachePolicy::kReloadEachCall, CachePolicy::kKeep}) {
        auto ix = buildAndOpen(dir.file("t.cdx"), shape, model, policy);
        ASSERT_TRUE(ix);
        IndexCursor c(*ix, 0);
        ASSERT_TRUE(*c.seek(key(1000)));
        // Remove the current entry and its neighbours, insert odd ones: the
        // cursor moves on to the next entry that is still there.
        ASSERT_TRUE(ix->remove(0, key(1000), 1001).isOk());
        ASSERT_TRUE(ix->remove(0, key(1002), 1003).isOk());
        ASSERT_TRUE(ix->insert(0, key(1001), 1002).isOk());
        ASSERT_TRUE(*c.next());
        EXPECT_EQ(c.key(), key(1001));
        ASSERT_TRUE(*c.next());
        EXPECT_EQ(c.key(), key(1004));
        ASSERT_TRUE(ix->remove(0, key(1004), 1005).isOk());
        ASSERT_TRUE(*c.prev());
        EXPECT_EQ(c.key(), key(1001));
        // Many changes splitting and merging pages under the cursor.
        for (int v = 1003; v < 2000; v += 2) ASSERT_TRUE(ix->insert(0, key(v), static_cast<uint32_t>(v + 1)).isOk());
        ASSERT_TRUE(*c.next());
        EXPECT_EQ(c.key(), key(1003));
        ASSERT_TRUE(ix->check().isOk());
    }
}

// Another opener's changes are seen (reload each call), or after reload().
TEST(CdxUpdate, TwoOpenersOfOneFile) {
    TempDir dir;
    Shape shape{"REF", {'C', 4, 0}, 0};
    Model model;
    for (uint32_t r = 1; r <= 2000; ++r) model.insert({cdx::ckey(std::to_string(r % 500), 4), r});
    auto writer = buildAndOpen(dir.file("t.cdx"), shape, model, CachePolicy::kReloadEachCall);
    ASSERT_TRUE(writer);
    IndexOpenOptions o{.keySpecOf = [&](const TagInfo&) { return shape.spec; }};
    auto shared = CompoundIndex::open(FileSystem::local(), dir.file("t.cdx"), o);
    o.cache = CachePolicy::kKeep;
    auto cached = CompoundIndex::open(FileSystem::local(), dir.file("t.cdx"), o);
    ASSERT_TRUE(shared.isOk() && cached.isOk());
    ASSERT_TRUE(cdx::readAll(**cached, 0).isOk());  // fills its cache
    expectMatches(**shared, model, 4);        // so does this one, to be validated later
    IndexCursor cur(**shared, 0);
    ASSERT_TRUE(*cur.seek(cdx::ckey("499", 4)));
    for (uint32_t r = 2001; r <= 4000; ++r) {
        std::string k = cdx::ckey("N" + std::to_string(r), 4);
        ASSERT_TRUE(writer->insert(0, k, r).isOk());
        model.insert({k, r});
    }
    for (uint32_t r = 1; r <= 1000; ++r) {
        std::string k = cdx::ckey(std::to_string(r % 500), 4);
        ASSERT_TRUE(writer->remove(0, k, r).isOk());
        model.erase({k, r});
    }
    expectMatches(**shared, model, 4);
    // The cursor of the shared opener finds its place in the changed pages.
    // It stood on (499, 499), removed since: next is (499, 1499).
    ASSERT_TRUE(*cur.next());
    EXPECT_EQ(cur.key(), cdx::ckey("499", 4));
    EXPECT_EQ(cur.recno(), 1499u);
    ASSERT_TRUE(*cur.next());
    EXPECT_EQ(cur.recno(), 1999u);
    ASSERT_TRUE(*cur.next());
    EXPECT_EQ(cur.key(), cdx::ckey("5", 4));
    EXPECT_EQ(cur.recno(), 1005u);
    // Without reload() the keeping opener still sees its old pages...
    auto stale = cdx::readAll(**cached, 0);
    ASSERT_TRUE(stale.isOk());
    EXPECT_NE(*stale, asVector(model));
    ASSERT_TRUE((*cached)->reload().isOk());
    expectMatches(**cached, model, 4);
}

// A write cut short leaves a file that reads with a clear status (or whole),
// never a hang; a rebuild mends it.
TEST(CdxUpdate, WritesCutShort) {
    Shape shape{"DESIGN", {'C', 30, 0}, 0};
    int damagedSeen = 0;
    for (int64_t budget : {0, 100, 512, 700, 1024, 1600, 2048, 3000, 5000, 9000}) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        TempDir dir;
        Model model;
        for (uint32_t r = 1; r <= 3000; ++r) model.insert({cdx::ckey("D" + std::to_string(r * 7919 % 3001), 30), r});
        auto built = buildAndOpen(dir.file("t.cdx"), shape, model, CachePolicy::kReloadEachCall);
        ASSERT_TRUE(built);
        built.reset();
        FaultyFileSystem faulty(FileSystem::local());
        IndexOpenOptions o{.keySpecOf = [&](const TagInfo&) { return shape.spec; }};
        auto ix = CompoundIndex::open(faulty, dir.file("t.cdx"), o);
        ASSERT_TRUE(ix.isOk());
        faulty.failWritesAfter(budget);
        Status st;
        for (uint32_t r = 3001; r <= 3400 && st.isOk(); ++r) st = (*ix)->insert(0, cdx::ckey("E" + std::to_string(r), 30), r);
        for (uint32_t r = 1; r <= 400 && st.isOk(); ++r)
            st = (*ix)->remove(0, cdx::ckey("D" + std::to_string(r * 7919 % 3001), 30), r);
        EXPECT_EQ(st.code(), Code::kIo) << st.message();
        ix->reset();
        auto reopened = CompoundIndex::open(FileSystem::local(), dir.file("t.cdx"), o);
        if (reopened.isOk()) {
            auto check = (*reopened)->check();
            if (!check.isOk()) {
                ++damagedSeen;
                EXPECT_EQ(check.status().code(), Code::kDamaged);
                EXPECT_NE(check.status().message().find("t.cdx"), std::string::npos);
            }
        }
        // The rebuild from the table's data mends it whatever state it is in.
        std::vector<TagBuild> tags(1);
        tags[0].name = shape.name;
        tags[0].key = shape.spec;
        tags[0].keys = toKeyList(model, 30);
        ASSERT_TRUE(CompoundIndex::rebuild(FileSystem::local(), dir.file("t.cdx"), tags).isOk());
        auto mended = CompoundIndex::open(FileSystem::local(), dir.file("t.cdx"), o);
        ASSERT_TRUE(mended.isOk());
        expectMatches(**mended, model, 30);
    }
    EXPECT_GT(damagedSeen, 0);  // the cuts did land inside updates
}

}  // namespace
