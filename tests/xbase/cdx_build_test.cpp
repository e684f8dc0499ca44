// Building a fresh compound index file, reading it back, seeking.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/xbase/bytes.h"
#include "platform/xbase/cdx.h"
#include "platform/xbase/index_key.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"
#include "tests/xbase/cdx_test_support.h"

using namespace gardalis::xbase;
namespace cdx = gardalis::test::cdx;
using gardalis::test::FaultyFileSystem;
using gardalis::test::TempDir;
using Pairs = std::vector<std::pair<std::string, uint32_t>>;

namespace {

// The tests describe tags as TagBuild values, let CompoundIndex turn them into an image in memory
// or a file on disk, then open the result and compare it with an order worked out independently.
// Record numbers come from the position of a value in its list, starting at 1, so expected numbers
// can be counted off the test data. When an index is opened with these options, a callback looks
// up the key type and width of each tag by name. The tests of refused or failed rebuilds compare
// the file's bytes before and after.
TagKeySpec specOf(const std::vector<TagBuild>& tags, const TagInfo& info) {
    for (const auto& t : tags)
        if (info.name == t.name) return t.key;
    // A tag that is not in the list gets an empty specification rather than an error.
    return {};
}

IndexOpenOptions optionsFor(const std::vector<TagBuild>& tags, CachePolicy policy = CachePolicy::kReloadEachCall) {
    IndexOpenOptions o;
    o.cache = policy;
    // The list is captured by copy, so the callback stays usable after the caller's vector has
    // changed or gone.
    o.keySpecOf = [tags](const TagInfo& info) { return specOf(tags, info); };
    return o;
}

// The list is created with the key length that type and width call for, and makeKey turns each
// stored text into a key of that type. The key expression is left unset.
TagBuild makeTag(const std::string& name, TagKeySpec spec, const std::vector<std::string>& stored) {
    TagBuild t;
    t.name = name;
    t.key = spec;
    t.keys = KeyList(keyLength(spec.type, spec.width));
    for (size_t i = 0; i < stored.size(); ++i)
        t.keys.add(makeKey(spec.type, spec.width, spec.decimals, stored[i]), static_cast<uint32_t>(i + 1));
    return t;
}

// Pairs compare by key first and by record number second, so equal keys come out in record order.
// This is the order the index is expected to keep.
Pairs sortedPairs(const KeyList& keys) {
    Pairs p;
    for (size_t i = 0; i < keys.size(); ++i) p.emplace_back(std::string(keys.key(i)), keys.recno(i));
    std::sort(p.begin(), p.end());
    return p;
}

// The length runs from 0 to maxLen inclusive, so empty texts occur. The alphabet mixes spaces with
// bytes above 0x7F, which would sort before the letters if bytes were compared as signed.
std::string randomText(std::mt19937& rng, size_t maxLen) {
    static const std::string alphabet = "ABCDEFGHIJ abcdef0123\xe9\xe8\xe0\xe7";
    std::uniform_int_distribution<size_t> len(0, maxLen), pick(0, alphabet.size() - 1);
    std::string s(len(rng), ' ');
    for (char& c : s) c = alphabet[pick(rng)];
    return s;
}

// Several kinds of key, small and multi-level, read back in order both ways
// and checked against what was given.
TEST(CdxBuild, ReadsBackWhatItBuilt) {
    // A fixed seed gives the same data on each run, so a failure can be repeated.
    std::mt19937 rng(42);
    for (size_t rows : {0u, 1u, 7u, 300u, 20000u}) {
        SCOPED_TRACE("rows " + std::to_string(rows));
        std::vector<std::string> c4, c50, num, dates, logic;
        for (size_t i = 0; i < rows; ++i) {
            c4.push_back(randomText(rng, 4));
            c50.push_back(randomText(rng, 50));
            char buf[32];
            // The values run from -1000.00 to 999.99, which fits the ten characters of the field
            // and covers both signs.
            std::snprintf(buf, sizeof buf, "%10.2f", static_cast<double>(static_cast<int>(rng() % 200000) - 100000) / 100);
            num.push_back(buf);
            // Days stop at 28, so the date exists in whichever month is drawn.
            std::snprintf(buf, sizeof buf, "%04d%02d%02d", 1980 + static_cast<int>(rng() % 40), 1 + static_cast<int>(rng() % 12),
                          1 + static_cast<int>(rng() % 28));
            dates.push_back(rng() % 10 == 0 ? "        " : buf);
            logic.push_back(rng() % 3 == 0 ? " " : rng() % 2 ? "T" : "F");
        }
        std::vector<TagBuild> tags;
        tags.push_back(makeTag("REFMAT", {'C', 4, 0}, c4));
        tags.push_back(makeTag("DESIGNMAT", {'C', 50, 0}, c50));
        tags.push_back(makeTag("PXMAT", {'N', 10, 2}, num));
        tags.push_back(makeTag("DACHAT", {'D', 8, 0}, dates));
        tags.push_back(makeTag("PANNE", {'L', 1, 0}, logic));
        // The flag does not alter the order of reading: the expected pairs of this tag are sorted
        // ascending like the others, and both reading directions are checked against them.
        tags[1].descending = true;
        std::vector<Pairs> want;
        for (auto& t : tags) want.push_back(sortedPairs(t.keys));
        auto image = CompoundIndex::buildImage(tags);
        ASSERT_TRUE(image.isOk()) << image.status().message();
        ASSERT_EQ(image->size() % 512, 0u);
        auto index = cdx::openBytes(*image, optionsFor(tags));
        ASSERT_TRUE(index.isOk()) << index.status().message();
        auto& ix = **index;
        ASSERT_EQ(ix.tags().size(), tags.size());
        EXPECT_TRUE(ix.allTagsUsable().isOk());
        // These pointers lead into the elements of tags, so that vector must not grow or be
        // reordered before check() has used them.
        std::vector<const KeyList*> expected;  // in the order of tags(): alphabetical
        for (const auto& info : ix.tags())
            for (auto& t : tags)
                if (t.name == info.name) expected.push_back(&t.keys);
        ASSERT_EQ(expected.size(), tags.size());
        auto reports = ix.check(&expected);
        ASSERT_TRUE(reports.isOk()) << reports.status().message();
        for (size_t t = 0; t < tags.size(); ++t) {
            // The opened index lists its tags alphabetically while this test created them in
            // another order, so positions must be looked up by name and not shared between the
            // two.
            int tag = ix.findTag(tags[t].name);
            ASSERT_GE(tag, 0);
            EXPECT_EQ(ix.tag(tag).descending, tags[t].descending);
            auto all = cdx::readAll(ix, tag);
            ASSERT_TRUE(all.isOk()) << all.status().message();
            EXPECT_EQ(*all, want[t]) << tags[t].name;
            auto back = cdx::readAllBackward(ix, tag);
            ASSERT_TRUE(back.isOk()) << back.status().message();
            // Once reversed, the backward reading must equal the forward one exactly, so equal
            // keys have to come back in falling record order.
            std::reverse(back->begin(), back->end());
            EXPECT_EQ(*back, want[t]) << tags[t].name;
        }
        if (rows == 20000) {
            // The lower-case name shows that the lookup ignores case. This tag has the widest keys
            // of the five, 50 bytes, which makes it the one to ask for depth.
            int tag = ix.findTag("designmat");
            EXPECT_GE((*reports)[static_cast<size_t>(tag)].depth, 3);  // a real multi-level tree
        }
    }
}

// KeyList::sort against a plain sort of pairs: key lengths around the
// 8-byte chunks, long shared prefixes, repeated keys, record order or not,
// small and large lists.
TEST(CdxBuild, KeyListSort) {
    std::mt19937 rng(3);
    for (int kl : {1, 4, 8, 9, 16, 50}) {
        for (size_t n : {0u, 1u, 2u, 100u, 5000u, 30000u}) {
            for (bool shuffled : {false, true}) {
                SCOPED_TRACE("kl " + std::to_string(kl) + " n " + std::to_string(n) + (shuffled ? " shuffled" : ""));
                std::vector<std::pair<std::string, uint32_t>> pairs;
                for (size_t i = 0; i < n; ++i) {
                    std::string k(static_cast<size_t>(kl), 'P');  // shared start
                    // For lengths 16 and 50 the first 11 bytes stay "P", so the whole first 8-byte
                    // chunk is equal and the order is decided further on. Shorter keys vary from
                    // their first byte.
                    size_t from = static_cast<size_t>(kl) > 12 ? 11 : 0;
                    // 0xE9 is negative as a signed char and 0x01 sorts below the space, so a
                    // signed comparison, or one that takes the space for the lowest byte, would
                    // give a wrong order.
                    for (size_t j = from; j < k.size(); ++j)
                        k[j] = static_cast<char>(rng() % 4 == 0 ? ' ' : "A\xe9z\x01"[rng() % 4]);
                    // The repeated key gets a record number of its own, so the order among equal
                    // keys is tested too.
                    if (rng() % 3 == 0 && !pairs.empty()) k = pairs[rng() % pairs.size()].first;  // repeats
                    pairs.emplace_back(k, static_cast<uint32_t>(i + 1));
                }
                // Without the shuffle, record numbers are already rising and a merely stable sort
                // would pass; with it, equal keys must really be ordered by record number.
                if (shuffled) std::shuffle(pairs.begin(), pairs.end(), rng);
                KeyList list(kl);
                for (const auto& [k, r] : pairs) list.add(k, r);
                list.sort();
                EXPECT_TRUE(list.isSorted());
                std::sort(pairs.begin(), pairs.end());  // std::string compares bytes unsigned
                ASSERT_EQ(list.size(), pairs.size());
                for (size_t i = 0; i < n; ++i) {
                    ASSERT_EQ(list.key(i), pairs[i].first) << i;
                    ASSERT_EQ(list.recno(i), pairs[i].second) << i;
                }
            }
        }
    }
}

// The directory and the headers as the format describes them.
TEST(CdxBuild, HeaderLayout) {
    std::vector<TagBuild> tags;
    tags.push_back(makeTag("REFMAT", {'C', 4, 0}, {"0001", "0002"}));
    tags[0].candidate = true;
    tags.push_back(makeTag("DACHAT", {'D', 8, 0}, {}));  // an empty tag
    tags[1].descending = true;
    auto image = CompoundIndex::buildImage(tags);
    ASSERT_TRUE(image.isOk());
    const auto* b = reinterpret_cast<const uint8_t*>(image->data());
    auto u16 = [&](size_t at) { return le16(b + at); };
    auto u32 = [&](size_t at) { return le32(b + at); };
    // File header: key length 10, options 0xE0, signature 1, empty expressions.
    EXPECT_EQ(u32(0), 1024u);
    EXPECT_EQ(u32(4), 0u);
    EXPECT_EQ(u16(12), 10);
    EXPECT_EQ(b[14], 0xE0);
    EXPECT_EQ(b[15], 1);
    EXPECT_EQ(u16(504), 1);
    EXPECT_EQ(u16(506), 1);
    EXPECT_EQ(u16(508), 0);
    EXPECT_EQ(u16(510), 1);
    // Directory leaf: alphabetical, names padded with spaces, header offsets
    // (REFMAT created first, so at 1536).
    auto index = cdx::openBytes(*image, optionsFor(tags));
    ASSERT_TRUE(index.isOk()) << index.status().message();
    ASSERT_EQ((*index)->tags().size(), 2u);
    EXPECT_EQ((*index)->tag(0).name, "DACHAT");
    EXPECT_EQ((*index)->tag(1).name, "REFMAT");
    // The file header with its expression pool fills bytes 0 to 1023 and the directory page the
    // next 512, so the first tag header starts at 1024 + 512 = 1536.
    EXPECT_EQ((*index)->tag(1).headerOffset, 1536u);
    EXPECT_TRUE((*index)->tag(1).candidate());
    // makeTag gave no expression; the one found here is the tag name in lower case.
    EXPECT_EQ((*index)->tag(1).keyExpression, "refmat");
    // Being a candidate adds 0x04 to the 0x60 of a plain tag. The other tag is descending and
    // still has plain 0x60, so the direction is not kept in this byte.
    EXPECT_EQ((*index)->tag(1).options, 0x64);
    EXPECT_EQ((*index)->tag(0).options, 0x60);
    EXPECT_TRUE((*index)->tag(0).descending);
    // REFMAT header: pool "refmat\0\0", 504 = 7, 506 = 1, 508 = 0, 510 = 7.
    EXPECT_EQ(u16(1536 + 12), 4);
    // "refmat" and its closing zero take bytes 0 to 6 of the pool, so the second expression starts
    // at 7. That one is empty and has length 1, its closing zero alone.
    EXPECT_EQ(u16(1536 + 504), 7);
    EXPECT_EQ(u16(1536 + 506), 1);
    EXPECT_EQ(u16(1536 + 510), 7);
    EXPECT_EQ(std::string(image->data() + 1536 + 512, 7), std::string("refmat\0", 7));
    // The empty tag: root leaf, attributes 3, no keys, free 488, S = 3.
    uint32_t dachat = (*index)->tag(0).headerOffset;
    // A tag header begins with the offset of its root page, just as the file header begins with
    // that of the directory.
    uint32_t root = u32(dachat);
    EXPECT_EQ(u16(root), 3);
    EXPECT_EQ(u16(root + 2), 0);
    // 0xFFFFFFFF on both sides means that the page has no left or right neighbour.
    EXPECT_EQ(u32(root + 4), 0xFFFFFFFFu);
    EXPECT_EQ(u32(root + 8), 0xFFFFFFFFu);
    // A page has 512 bytes and its leaf header 24, which leaves 488 free.
    EXPECT_EQ(u16(root + 12), 488);
    EXPECT_EQ(b[root + 23], 3);
    // An entry of 3 bytes has 24 bits. The two counts of shared and trailing bytes can each reach
    // the key length of 8 and so need 4 bits each, leaving 16 bits for the record number.
    EXPECT_EQ(b[root + 20], 24 - 2 * 4);
    // Asking an empty tag for its first entry succeeds and returns no entry; it is not an error.
    auto first = (*index)->firstEntry(0);
    ASSERT_TRUE(first.isOk());
    EXPECT_FALSE(first->has_value());
}

// 70 tags (a table like `salles`): header offsets pass 65 535, so directory
// entries need wider record fields.
TEST(CdxBuild, ManyTags) {
    std::vector<TagBuild> tags;
    std::vector<std::string> values;
    for (int i = 0; i < 1500; ++i) values.push_back(i % 2 ? "T" : "F");
    for (int t = 0; t < 70; ++t) tags.push_back(makeTag("L" + std::to_string(t), {'L', 1, 0}, values));
    auto image = CompoundIndex::buildImage(tags);
    ASSERT_TRUE(image.isOk());
    auto index = cdx::openBytes(*image, optionsFor(tags));
    ASSERT_TRUE(index.isOk()) << index.status().message();
    ASSERT_EQ((*index)->tags().size(), 70u);
    uint32_t highest = 0;
    for (const auto& t : (*index)->tags()) highest = std::max(highest, t.headerOffset);
    // At 1024 bytes each, 70 tag headers alone take 71680 bytes, more than 16 bits can address.
    EXPECT_GT(highest, 65535u);
    auto reports = (*index)->check();
    EXPECT_TRUE(reports.isOk()) << reports.status().message();
    int tag = (*index)->findTag("l69");
    ASSERT_GE(tag, 0);
    auto all = cdx::readAll(**index, tag);
    ASSERT_TRUE(all.isOk());
    EXPECT_EQ(all->size(), 1500u);
}

TEST(CdxBuild, Seeks) {
    // In key order the records are 6 (blank), 7 (DU), 1 (DUPONT), 2 and 3 (DURAND), 4 (MARTIN), 8
    // (MARTINEZ) and 5 (ÉMILE). The expected record numbers below follow from this.
    std::vector<std::string> names = {"DUPONT", "DURAND", "DURAND", "MARTIN", "\xc9MILE", "", "DU", "MARTINEZ"};
    std::vector<TagBuild> tags;
    tags.push_back(makeTag("NOM", {'C', 8, 0}, names));
    tags.push_back(makeTag("PRIX", {'N', 6, 1}, {"  1.5", " -2.0", "  1.5", " 10.0", "     ", "  3.0", "  1.5", " 99.9"}));
    auto image = CompoundIndex::buildImage(tags);
    ASSERT_TRUE(image.isOk());
    // The cache policy must not change an answer, so the same searches run under both.
    for (auto policy : {CachePolicy::kReloadEachCall, CachePolicy::kKeep}) {
        auto index = cdx::openBytes(*image, optionsFor(tags, policy));
        ASSERT_TRUE(index.isOk());
        auto& ix = **index;
        int nom = ix.findTag("NOM"), prix = ix.findTag("PRIX");
        IndexCursor c(ix, nom);
        // Exact: the first of equal keys, by record number.
        EXPECT_TRUE(*c.seek(cdx::ckey("DURAND", 8)));
        EXPECT_EQ(c.recno(), 2u);
        EXPECT_TRUE(*c.next());
        EXPECT_EQ(c.recno(), 3u);
        EXPECT_TRUE(*c.next());
        EXPECT_EQ(c.key(), cdx::ckey("MARTIN", 8));
        // Soft seek: not found, standing on the next key.
        EXPECT_FALSE(*c.seek(cdx::ckey("DUR", 8)));
        // After a failed search, valid() tells a cursor standing on the next key from one that has
        // run past the end.
        EXPECT_TRUE(c.valid());
        EXPECT_EQ(c.key(), cdx::ckey("DURAND", 8));
        EXPECT_FALSE(*c.seek(cdx::ckey("ZZZ", 8)));
        EXPECT_TRUE(c.valid());  // É (0xC9) sorts after Z
        EXPECT_EQ(c.recno(), 5u);
        EXPECT_FALSE(*c.seek(std::string(8, '\xff')));
        EXPECT_FALSE(c.valid());
        // Prefix: raw bytes, no padding; "DU" also matches the key "DU".
        EXPECT_TRUE(*c.seekPrefix("DU"));
        EXPECT_EQ(c.key(), cdx::ckey("DU", 8));
        EXPECT_TRUE(*c.next());
        EXPECT_EQ(c.key(), cdx::ckey("DUPONT", 8));
        // MARTIN is padded with spaces, which sort before the E of MARTINEZ, so record 4 is the
        // first match and record 8 the last.
        EXPECT_TRUE(*c.seekPrefix("MARTIN"));
        EXPECT_EQ(c.recno(), 4u);
        EXPECT_FALSE(*c.seekPrefix("MB"));
        EXPECT_TRUE(*c.seekPrefix("\xc9"));
        EXPECT_EQ(c.recno(), 5u);
        EXPECT_TRUE(*c.seekPrefix(""));  // every key starts with nothing
        EXPECT_EQ(c.recno(), 6u);        // the blank key sorts first
        // Descending mirror images.
        EXPECT_TRUE(*c.seekLast(cdx::ckey("DURAND", 8)));
        EXPECT_EQ(c.recno(), 3u);
        // Searching from the end mirrors the soft seek: when the key is missing, the cursor stands
        // on the last key before it.
        EXPECT_FALSE(*c.seekLast(cdx::ckey("DURB", 8)));
        EXPECT_EQ(c.recno(), 3u);
        EXPECT_TRUE(*c.seekLastPrefix("MARTIN"));
        EXPECT_EQ(c.recno(), 8u);
        EXPECT_TRUE(*c.seekLastPrefix("DU"));
        EXPECT_EQ(c.recno(), 3u);
        EXPECT_FALSE(*c.seekLastPrefix("DV"));
        EXPECT_EQ(c.recno(), 3u);
        EXPECT_TRUE(*c.seekLastPrefix(" "));  // the blank key
        EXPECT_EQ(c.recno(), 6u);
        EXPECT_FALSE(*c.seekLastPrefix("A"));  // nothing: the last key before
        EXPECT_EQ(c.recno(), 6u);
        EXPECT_FALSE(*c.seekLastPrefix("\x01"));  // nothing before the blank key
        EXPECT_FALSE(c.valid());
        EXPECT_TRUE(*c.seekLastPrefix("\xc9"));
        EXPECT_EQ(c.recno(), 5u);
        EXPECT_FALSE(*c.seekLastPrefix("\xff\xff"));  // past the end: the last key of all
        EXPECT_EQ(c.recno(), 5u);
        // On a pair.
        EXPECT_TRUE(*c.seekEntry(cdx::ckey("DURAND", 8), 3));
        // The pair is searched as a whole. (DURAND, 4) would come right after (DURAND, 3), so the
        // cursor ends on the next entry, MARTIN.
        EXPECT_FALSE(*c.seekEntry(cdx::ckey("DURAND", 8), 4));
        EXPECT_EQ(c.key(), cdx::ckey("MARTIN", 8));
        // Wrong lengths are refused.
        EXPECT_EQ(c.seek("DURAND").status().code(), Code::kInvalidArgument);
        // A prefix may be shorter than the key length of 8 but not longer.
        EXPECT_EQ(c.seekPrefix(std::string(9, 'A')).status().code(), Code::kInvalidArgument);

        // Numbers: seek by a typed value; blank is 0.
        IndexCursor p(ix, prix);
        // 15 units with one decimal is 1.5, held by records 1, 3 and 7; the first of them is
        // found.
        EXPECT_TRUE(*p.seek(*keyFromValue('N', 6, Decimal::fromUnits(15, 1))));
        EXPECT_EQ(p.recno(), 1u);
        EXPECT_TRUE(*p.seek(*keyFromValue('N', 6, Decimal::fromInt(0))));
        EXPECT_EQ(p.recno(), 5u);
        EXPECT_TRUE(*p.first());
        EXPECT_EQ(p.recno(), 2u);  // -2.0
        auto last = ix.lastEntry(prix);
        ASSERT_TRUE(last.isOk() && last->has_value());
        EXPECT_EQ((*last)->recno, 8u);
        EXPECT_EQ(decodeNumericKey((*last)->key), 99.9);

        // Candidate checks before a write.
        auto key = cdx::ckey("DURAND", 8);
        EXPECT_TRUE(*ix.contains(nom, key));
        // The third argument names a record to leave out, as when a record is checked against the
        // others before being saved. Record 4 is the only MARTIN, so without it nothing is found.
        EXPECT_TRUE(*ix.contains(nom, key, 2));  // record 3 holds it too
        EXPECT_FALSE(*ix.contains(nom, cdx::ckey("MARTIN", 8), 4));
        EXPECT_FALSE(*ix.contains(nom, cdx::ckey("MART", 8)));
    }
}

TEST(CdxBuild, CandidateDuplicatesRefused) {
    TempDir dir;
    std::string path = dir.file("materiel.cdx");
    std::vector<TagBuild> good;
    good.push_back(makeTag("REFMAT", {'C', 4, 0}, {"0001", "0002"}));
    good[0].candidate = true;
    ASSERT_TRUE(CompoundIndex::rebuild(FileSystem::local(), path, good).isOk());
    auto before = readWholeFile(FileSystem::local(), path);
    ASSERT_TRUE(before.isOk());

    std::vector<TagBuild> bad;
    // Records 3 and 5 hold the same key with another between them, so comparing neighbours in
    // record order would miss the duplicate.
    bad.push_back(makeTag("REFMAT", {'C', 4, 0}, {"0001", "0002", "\xe9t\xe9 ", "0003", "\xe9t\xe9 "}));
    bad[0].candidate = true;
    Status st = CompoundIndex::rebuild(FileSystem::local(), path, bad);
    EXPECT_EQ(st.code(), Code::kDuplicateKey);
    EXPECT_NE(st.message().find(dir.file("materiel.dbf")), std::string::npos) << st.message();
    // The message shows the key as readable text: the 0xE9 bytes appear as é in UTF-8 and the
    // padding space is gone.
    EXPECT_NE(st.message().find("« été »"), std::string::npos) << st.message();
    EXPECT_NE(st.message().find("REFMAT"), std::string::npos) << st.message();
    // Nothing written: the old file is whole, no temporary is left.
    auto after = readWholeFile(FileSystem::local(), path);
    ASSERT_TRUE(after.isOk());
    EXPECT_EQ(*after, *before);
    auto names = FileSystem::local().list(dir.path());
    ASSERT_TRUE(names.isOk());
    EXPECT_EQ(names->size(), 1u);
    // The same keys on a plain tag are fine.
    bad[0].candidate = false;
    EXPECT_TRUE(CompoundIndex::rebuild(FileSystem::local(), path, bad).isOk());

    // Bad definitions.
    std::vector<TagBuild> wrong;
    // The name has 13 characters, while the directory's keys have room for 10.
    wrong.push_back(makeTag("TROP_LONG_NOM", {'C', 4, 0}, {}));
    EXPECT_EQ(CompoundIndex::buildImage(wrong).status().code(), Code::kInvalidArgument);
    wrong[0] = makeTag("A", {'C', 4, 0}, {});
    // A key of five bytes in a list made for four is refused when the image is built.
    wrong[0].keys.add("12345", 1);
    EXPECT_EQ(CompoundIndex::buildImage(wrong).status().code(), Code::kInvalidArgument);
    wrong[0] = makeTag("A", {'M', 4, 0}, {});
    EXPECT_EQ(CompoundIndex::buildImage(wrong).status().code(), Code::kInvalidArgument);
    wrong[0] = makeTag("A", {'C', 4, 0}, {});
    // "A" and "a" count as the same name, since tags are found without regard to case.
    wrong.push_back(makeTag("a", {'C', 4, 0}, {}));
    EXPECT_EQ(CompoundIndex::buildImage(wrong).status().code(), Code::kInvalidArgument);
}

// A failed replacement leaves the old file as it was.
TEST(CdxBuild, RebuildFailureKeepsOldFile) {
    TempDir dir;
    std::string path = dir.file("prets.cdx");
    std::vector<TagBuild> tags;
    tags.push_back(makeTag("NUMERO", {'C', 4, 0}, {"0001"}));
    ASSERT_TRUE(CompoundIndex::rebuild(FileSystem::local(), path, tags).isOk());
    auto before = readWholeFile(FileSystem::local(), path);
    FaultyFileSystem faulty(FileSystem::local());
    std::vector<TagBuild> bigger;
    std::vector<std::string> many(5000, "0002");
    bigger.push_back(makeTag("NUMERO", {'C', 4, 0}, many));
    faulty.failWritesAfter(10000);
    EXPECT_EQ(CompoundIndex::rebuild(faulty, path, bigger).code(), Code::kIo);
    // Lifting the write fault lets the second attempt get as far as the rename, so that the two
    // stages fail separately.
    faulty.failWritesAfter(-1);
    faulty.failRenamesAfter(0);
    EXPECT_EQ(CompoundIndex::rebuild(faulty, path, bigger).code(), Code::kIo);
    EXPECT_EQ(*readWholeFile(FileSystem::local(), path), *before);
    auto names = FileSystem::local().list(dir.path());
    EXPECT_EQ(names->size(), 1u);
    faulty.failRenamesAfter(-1);
    // The same tags now go through, which shows that the two failures came from the injected
    // faults and not from the data.
    EXPECT_TRUE(CompoundIndex::rebuild(faulty, path, bigger).isOk());
    auto index = CompoundIndex::open(FileSystem::local(), path);
    ASSERT_TRUE(index.isOk());
    EXPECT_EQ(cdx::readAll(**index, 0)->size(), 5000u);
}

}  // namespace
