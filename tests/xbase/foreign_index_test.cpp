// Files written by other programs: an index file holding a tag the engine
// cannot keep up to date (a FOR condition, an expression key, a collation,
// a bitmap) refuses the table's writes, naming the table, every such tag
// and why; the table still reads through orders built in memory. Tables
// with fields the engine only reads (variable-length, auto-increment)
// refuse writes. The integrity check types every tag from the table's
// fields and reports each one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/xbase/index_key.h"
#include "platform/xbase/session.h"
#include "platform/xbase/table_index.h"
#include "tests/support/temp_dir.h"
#include "tests/xbase/cdx_test_support.h"
#include "tests/xbase/commit_cases.h"

using namespace gardalis::xbase;
using gardalis::test::fileBytes;
using gardalis::test::TempDir;
namespace cdx = gardalis::test::cdx;

namespace {

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Three rows: refmat C(4) "A", "AB", "ABC" (trailing blanks in their keys),
// designmat C(8).
std::string makeTable(TempDir& dir) {
    std::string path = dir.file("materiel.dbf");
    EXPECT_TRUE(Table::create(FileSystem::local(), path, {{"refmat", 'C', 4}, {"designmat", 'C', 8}}).isOk());
    auto t = Table::open(FileSystem::local(), path, {Access::kExclusive, false, false});
    for (const char* ref : {"A", "AB", "ABC"}) {
        Record r = t->get()->blankRecord();
        EXPECT_TRUE((*t)->setValue(r, 0, std::string(ref)).isOk());
        EXPECT_TRUE((*t)->setValue(r, 1, std::string("Poste ") + ref[0]).isOk());
        EXPECT_TRUE((*t)->appendRecord(r).isOk());
    }
    // The header says an index goes with the table, as other programs set it.
    std::string bytes = fileBytes(path);
    bytes[28] = static_cast<char>(bytes[28] | 0x01);
    t->reset();
    writeFile(path, bytes);
    return path;
}

// Bits of the duplicate and trailing counts of a key length (XBASE.md 3.6.2).
int countBits(int keyLength) {
    int b = 0;
    while ((1 << b) <= keyLength) ++b;
    return b;
}

// A tag another program wrote, beside REFMAT.
struct OddTag {
    const char* name;
    std::string expression;
    int keyLength;
    uint8_t options;
    uint8_t signature;
    std::string collation;
    std::string forExpression;
    const char* reason;  // what the refusal must say
};

std::vector<OddTag> oddTags() {
    return {
        {"DESIGNMAT", "designmat", 8, 0x68, 0x01, "", ".NOT.DELETED()", "FOR"},
        {"NOM", "UPPER(designmat)", 8, 0x60, 0x01, "", "", "UPPER(designmat)"},
        {"DESIGNGEN", "designmat", 16, 0x60, 0x02, "GENERAL", "", "GENERAL"},
        {"BITMAP", "designmat", 8, 0x60, 0x05, "", "", "bitmap"},
    };
}

// An index file laid out byte by byte: a directory leaf, REFMAT (a candidate
// tag whose leaf holds the three keys, each ending in blanks) and the odd
// tags, each with an empty root leaf. Pages: 0 file header, 2 directory,
// then two header pages and a root page per tag.
std::string indexFile(const std::vector<OddTag>& odd) {
    const uint32_t refHeader = 1536, refRoot = refHeader + 1024;
    cdx::Image img(3 + 3 + 3 * odd.size());
    img.tagHeader(0, 1024, 10, 0xE0, "");
    std::vector<cdx::Image::Item> dir;
    std::vector<std::pair<std::string, uint32_t>> names = {{"REFMAT", refHeader}};
    for (size_t i = 0; i < odd.size(); ++i) names.emplace_back(odd[i].name, refRoot + 512 + uint32_t(i) * 1536);
    std::sort(names.begin(), names.end());
    for (const auto& [name, at] : names) dir.push_back({name, at, 0, static_cast<int>(10 - name.size())});
    img.leaf(1024, 0x03, cdx::kNone, cdx::kNone, 4, 24, 4, dir);
    img.tagHeader(refHeader, refRoot, 4, 0x64, "refmat");
    // Keys "A   ", "AB  ", "ABC ": key length 4, three count bits, S = 3.
    img.leaf(refRoot, 0x03, cdx::kNone, cdx::kNone, 3, 18, 3, {{"A", 1, 0, 3}, {"B", 2, 1, 2}, {"C", 3, 2, 1}});
    for (size_t i = 0; i < odd.size(); ++i) {
        const OddTag& t = odd[i];
        const uint32_t header = refRoot + 512 + uint32_t(i) * 1536;
        img.tagHeader(header, header + 1024, t.keyLength, t.options, t.expression, false, t.signature, t.collation,
                      t.forExpression);
        const int bits = countBits(t.keyLength);
        img.leaf(header + 1024, 0x03, cdx::kNone, cdx::kNone, 3, 24 - 2 * bits, bits, {});
    }
    return img.bytes();
}

}  // namespace

// Our own layout, by hand: the table opens with it, writes and keeps it whole.
TEST(ForeignIndex, APlainFieldTagIsKeptUpToDate) {
    TempDir dir;
    std::string path = makeTable(dir);
    writeFile(indexPathOf(path), indexFile({}));
    auto t = Table::open(FileSystem::local(), path);
    ASSERT_TRUE(t.isOk());
    ASSERT_TRUE((*t)->indexStatus().isOk()) << (*t)->indexStatus().message();
    Record r = (*t)->blankRecord();
    ASSERT_TRUE((*t)->setValue(r, 0, std::string("AB")).isOk());
    EXPECT_EQ((*t)->appendRecord(r).code(), Code::kDuplicateKey);
    ASSERT_TRUE((*t)->setValue(r, 0, std::string("B")).isOk());
    ASSERT_TRUE((*t)->appendRecord(r).isOk());
    t->reset();
    EXPECT_TRUE(gardalis::test::wholeIndex(path));
}

// Each tag of another program's making: writes refused, naming the table,
// the tag and why; reads through orders built in memory.
TEST(ForeignIndex, ATagThatCannotBeKeptUpToDateRefusesWrites) {
    for (const OddTag& odd : oddTags()) {
        SCOPED_TRACE(odd.name);
        TempDir dir;
        std::string path = makeTable(dir);
        writeFile(indexPathOf(path), indexFile({odd}));
        const std::string before = fileBytes(path);
        auto t = Table::open(FileSystem::local(), path);
        ASSERT_TRUE(t.isOk()) << t.status().message();
        Status why = (*t)->writeRefusal();
        EXPECT_EQ(why.code(), Code::kUnsupported);
        for (const std::string& part : {path, indexPathOf(path), std::string(odd.name), std::string(odd.reason)})
            EXPECT_NE(why.message().find(part), std::string::npos) << part << " not in: " << why.message();
        Record r = (*t)->blankRecord();
        ASSERT_TRUE((*t)->setValue(r, 0, std::string("Z")).isOk());
        EXPECT_EQ((*t)->appendRecord(r).message(), why.message());
        EXPECT_EQ((*t)->setDeleted(1, true).code(), Code::kUnsupported);
        t->reset();
        EXPECT_EQ(fileBytes(path), before);
        // Reading goes on, in memory.
        Session s(FileSystem::local());
        View* v = *s.open(path, "materiel");
        ASSERT_TRUE(v->setOrder("refmat", true).isOk());
        ASSERT_TRUE(v->top().isOk());
        EXPECT_EQ(std::get<std::string>(*v->get("refmat")), "ABC");
    }
}

// Several such tags: the refusal and the integrity check name each one.
TEST(ForeignIndex, EveryRefusedTagIsNamedWithItsReason) {
    TempDir dir;
    std::string path = makeTable(dir);
    const auto odd = oddTags();
    writeFile(indexPathOf(path), indexFile(odd));
    auto t = Table::open(FileSystem::local(), path);
    ASSERT_TRUE(t.isOk());
    Status why = (*t)->writeRefusal();
    for (const OddTag& o : odd) {
        EXPECT_NE(why.message().find(std::string("étiquette ") + o.name), std::string::npos) << why.message();
        EXPECT_NE(why.message().find(o.reason), std::string::npos) << why.message();
    }
    auto check = checkTableIndex(**t);
    ASSERT_TRUE(check.isOk()) << check.status().message();
    ASSERT_EQ(check->tags.size(), odd.size() + 1);
    for (const TagCheck& tag : check->tags) {
        if (tag.tag == "REFMAT") {
            EXPECT_TRUE(tag.status.isOk()) << tag.status.message();
            EXPECT_EQ(tag.entries, 3u);
            continue;
        }
        EXPECT_EQ(tag.status.code(), Code::kUnsupported) << tag.tag;
        EXPECT_NE(check->status.message().find(tag.tag), std::string::npos) << check->status.message();
    }
    EXPECT_EQ(check->status.code(), Code::kUnsupported);
}

// Keys of four and eight bytes ending in blanks are texts to the check (it
// knows them from the fields), not numbers or dates: a healthy index passes.
TEST(ForeignIndex, TheIntegrityCheckTypesItsTagsFromTheFields) {
    TempDir dir;
    std::string path = makeTable(dir);
    {
        auto t = Table::open(FileSystem::local(), path, {Access::kExclusive});
        ASSERT_TRUE((*t)->buildIndex(true).isOk());
    }
    auto t = Table::open(FileSystem::local(), path, {Access::kShared, true});
    auto check = checkTableIndex(**t);
    ASSERT_TRUE(check.isOk());
    EXPECT_TRUE(check->status.isOk()) << check->status.message();
    ASSERT_EQ(check->tags.size(), 2u);
    for (const TagCheck& tag : check->tags) EXPECT_EQ(tag.entries, 3u) << tag.tag;
    // Damage in a tag is named with the tag and the table.
    std::string bytes = fileBytes(indexPathOf(path));
    auto index = CompoundIndex::open(FileSystem::local(), indexPathOf(path), {true});
    const uint32_t header = (*index)->tag((*index)->findTag("designmat")).headerOffset;
    index->reset();
    bytes[header + 1024 + 24 + 1] = '\x7f';  // the first entry's record number
    writeFile(indexPathOf(path), bytes);
    check = checkTableIndex(**t);
    ASSERT_TRUE(check.isOk());
    EXPECT_EQ(check->status.code(), Code::kDamaged);
    EXPECT_NE(check->status.message().find("DESIGNMAT"), std::string::npos) << check->status.message();
    EXPECT_NE(check->status.message().find(path), std::string::npos) << check->status.message();
}

// Field types the engine reads but does not write: the table refuses every write.
TEST(ForeignTable, FieldsReadButNotWrittenRefuseWrites) {
    struct Case {
        char type;
        const char* reason;
    } cases[] = {{'V', "longueur variable"}, {'Q', "longueur variable"}, {'W', "longueur variable"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.type));
        TempDir dir;
        std::string path = dir.file("materiel.dbf");
        ASSERT_TRUE(Table::create(FileSystem::local(), path, {{"refmat", 'C', 4}, {"divers", 'M'}}).isOk());
        std::string bytes = fileBytes(path);
        bytes[32 + 32 + 11] = c.type;  // the second field's type letter
        writeFile(path, bytes);
        auto t = Table::open(FileSystem::local(), path);
        ASSERT_TRUE(t.isOk()) << t.status().message();
        Record r = (*t)->blankRecord();
        Status st = (*t)->appendRecord(r);
        EXPECT_EQ(st.code(), Code::kUnsupported);
        EXPECT_NE(st.message().find("divers"), std::string::npos) << st.message();
        EXPECT_NE(st.message().find(c.reason), std::string::npos) << st.message();
        EXPECT_EQ(fileBytes(path), bytes);
    }
}

TEST(ForeignTable, AnAutoIncrementFieldRefusesWrites) {
    TempDir dir;
    std::string path = dir.file("dbase_31.dbf");
    std::filesystem::copy_file(std::string(GARDALIS_FIXTURES_DIR) + "/dbase_31.dbf", path);
    const std::string before = fileBytes(path);
    auto t = Table::open(FileSystem::local(), path, {Access::kShared, false, false});
    ASSERT_TRUE(t.isOk()) << t.status().message();
    Record r = (*t)->blankRecord();
    Status st = (*t)->appendRecord(r);
    EXPECT_EQ(st.code(), Code::kUnsupported);
    EXPECT_NE(st.message().find("incrémentation automatique"), std::string::npos) << st.message();
    EXPECT_EQ((*t)->setDeleted(1, true).code(), Code::kUnsupported);
    t->reset();
    EXPECT_EQ(fileBytes(path), before);
}
