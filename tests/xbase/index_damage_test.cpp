// Damage that reaches the index file anyway (another program, a disk
// fault): found when the index opens or at the first read that meets it,
// reported by one status naming the table and the tag, never written
// through: reads go on through orders built in memory, writes are refused
// until a rebuild, and a process that has the table to itself rebuilds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/xbase/cdx.h"
#include "tests/support/temp_dir.h"
#include "tests/xbase/commit_cases.h"

using namespace gardalis::xbase;
using namespace gardalis::test;

namespace {

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Breaks the root page of a tag: a key count no page can hold.
void breakRoot(const std::string& table, const char* tag) {
    const std::string path = indexPathOf(table);
    uint32_t root = 0;
    {
        auto index = CompoundIndex::open(FileSystem::local(), path, {true});
        ASSERT_TRUE(index.isOk());
        const uint32_t header = (*index)->tag((*index)->findTag(tag)).headerOffset;
        std::string bytes = fileBytes(path);
        root = static_cast<uint8_t>(bytes[header]) | static_cast<uint8_t>(bytes[header + 1]) << 8 |
               static_cast<uint8_t>(bytes[header + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[header + 3])) << 24;
    }
    std::string bytes = fileBytes(path);
    bytes[root + 2] = '\xff';
    bytes[root + 3] = '\x7f';
    writeFile(path, bytes);
}

// The designations of the rows in the order of their tag, as the table holds them.
std::vector<std::string> designationsInOrder(const std::string& path) {
    std::vector<std::pair<std::string, uint32_t>> keyed;
    auto t = Table::open(FileSystem::local(), path, {Access::kShared, true, false});
    EXPECT_TRUE((*t)->scan([&](const Record& r) {
        if (!r.deleted()) keyed.emplace_back(std::string((*t)->rawField(r, 1)), r.recno);
        return true;
    }).isOk());
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> out;
    for (auto& k : keyed) out.push_back(k.first.substr(0, k.first.find_last_not_of(' ') + 1));
    return out;
}

std::vector<std::string> listed(View& v) {
    std::vector<std::string> out;
    EXPECT_TRUE(v.top().isOk());
    while (!v.eof()) {
        out.push_back(std::get<std::string>(*v.get("designmat")));
        EXPECT_TRUE(v.next().isOk());
    }
    return out;
}

class IndexDamage : public testing::Test {
protected:
    void SetUp() override {
        m_path = m_dir.file("materiel.dbf");
        makeCommitTable(m_path);
    }
    TempDir m_dir;
    std::string m_path;
};

}  // namespace

TEST_F(IndexDamage, FoundAtTheFirstReadReadsOnInMemoryAndRefusesWrites) {
    const auto expected = designationsInOrder(m_path);
    breakRoot(m_path, "designmat");
    const TableState before = rawState(m_path);
    Session s(FileSystem::local());
    View* v = *s.open(m_path, "materiel");
    EXPECT_TRUE(v->description().indexStatus().isOk());  // nothing read of that tag yet
    ASSERT_TRUE(v->setOrder("designmat").isOk());
    EXPECT_EQ(listed(*v), expected);
    Status damage = v->description().indexStatus();
    EXPECT_EQ(damage.code(), Code::kDamaged);
    EXPECT_NE(damage.message().find(m_path), std::string::npos) << damage.message();
    EXPECT_NE(damage.message().find("DESIGNMAT"), std::string::npos) << damage.message();
    // Reported once: later reads say nothing and read the same.
    EXPECT_EQ(listed(*v), expected);
    ASSERT_TRUE(v->setOrder("refmat").isOk());
    ASSERT_TRUE(v->seek(std::string("0012")).isOk());
    EXPECT_EQ(v->recno(), 12u);
    // Never written through.
    ASSERT_TRUE(v->set("pxmat", Decimal::fromInt(7)).isOk());
    Status refused = v->commit();
    EXPECT_EQ(refused.code(), Code::kDamaged);
    EXPECT_NE(refused.message().find("DESIGNMAT"), std::string::npos) << refused.message();
    const TableState now = rawState(m_path);
    EXPECT_EQ(now.table, before.table);
    EXPECT_EQ(now.memo, before.memo);
    EXPECT_EQ(now.index, before.index);
}

// A tag read only by the commit that updates it: the commit is refused and
// writes nothing; so is the next one, before it starts.
TEST_F(IndexDamage, FoundByACommitWritesNothing) {
    breakRoot(m_path, "pxmat");
    const TableState before = rawState(m_path);
    Session s(FileSystem::local());
    View* v = *s.open(m_path, "materiel");
    ASSERT_TRUE(v->goTo(5).isOk());
    ASSERT_TRUE(v->set("designmat", std::string("Changé")).isOk());
    ASSERT_TRUE(v->set("pxmat", Decimal::fromInt(7)).isOk());
    Status refused = v->commit();
    EXPECT_EQ(refused.code(), Code::kDamaged) << refused.message();
    EXPECT_NE(refused.message().find("PXMAT"), std::string::npos) << refused.message();
    EXPECT_TRUE(v->hasChanges());
    const TableState now = rawState(m_path);
    EXPECT_EQ(now.table, before.table);
    EXPECT_EQ(now.memo, before.memo);
    EXPECT_EQ(now.index, before.index);
    EXPECT_EQ(v->description().writeRefusal().code(), Code::kDamaged);
}

// With the table to itself a process rebuilds a damaged index: at its open
// when the damage shows there, else before its first commit.
TEST_F(IndexDamage, AnExclusiveUserRebuildsIt) {
    {
        breakRoot(m_path, "designmat");
        Session s(FileSystem::local());
        View* v = *s.open(m_path, "materiel", {.access = Access::kExclusive});
        ASSERT_TRUE(v->setOrder("designmat").isOk());
        ASSERT_TRUE(v->top().isOk());
        EXPECT_EQ(v->description().indexStatus().code(), Code::kDamaged);
        ASSERT_TRUE(v->goTo(3).isOk());
        ASSERT_TRUE(v->set("designmat", std::string("Reconstruit")).isOk());
        Status st = v->commit();
        ASSERT_TRUE(st.isOk()) << st.message();
        EXPECT_TRUE(v->description().indexStatus().isOk());
    }
    EXPECT_TRUE(wholeIndex(m_path));
    // A tag header whose key length is not its field's: found at the open.
    std::string bytes = fileBytes(indexPathOf(m_path));
    {
        auto index = CompoundIndex::open(FileSystem::local(), indexPathOf(m_path), {true});
        bytes[(*index)->tag((*index)->findTag("refmat")).headerOffset + 12] = 5;
    }
    writeFile(indexPathOf(m_path), bytes);
    {
        auto shared = Table::open(FileSystem::local(), m_path);
        ASSERT_TRUE(shared.isOk());
        EXPECT_EQ((*shared)->indexStatus().code(), Code::kDamaged);
        EXPECT_NE((*shared)->indexStatus().message().find("REFMAT"), std::string::npos);
        EXPECT_EQ((*shared)->writeRefusal().code(), Code::kDamaged);
    }
    auto alone = Table::open(FileSystem::local(), m_path, {Access::kExclusive});
    ASSERT_TRUE(alone.isOk());
    EXPECT_TRUE((*alone)->indexStatus().isOk()) << (*alone)->indexStatus().message();
    Record r = (*alone)->blankRecord();
    ASSERT_TRUE((*alone)->setValue(r, 0, std::string("0003")).isOk());
    EXPECT_EQ((*alone)->appendRecord(r).code(), Code::kDuplicateKey);  // the candidate key came back
    alone->reset();
    EXPECT_TRUE(wholeIndex(m_path));
}

// A rebuild that cannot be made (a candidate key held twice) leaves the
// table open, reading in memory, with the damage and the refusal of writes.
TEST_F(IndexDamage, ARebuildThatFailsLeavesTheDamageReported) {
    {
        auto t = Table::open(FileSystem::local(), m_path, {Access::kExclusive, false, false});
        Record r;
        ASSERT_TRUE((*t)->readRecord(2, r).isOk());
        ASSERT_TRUE((*t)->setValue(r, 0, std::string("0001")).isOk());  // refmat of row 1 again
        ASSERT_TRUE((*t)->writeRecord(r).isOk());
        ASSERT_TRUE((*t)->buildIndex(false).isOk());
    }
    std::string bytes = fileBytes(indexPathOf(m_path));
    {
        // The first field's tag says candidate, as another program may have made it.
        auto index = CompoundIndex::open(FileSystem::local(), indexPathOf(m_path), {true});
        bytes[(*index)->tag((*index)->findTag("refmat")).headerOffset + 14] = 0x64;
        bytes[(*index)->tag((*index)->findTag("pxmat")).headerOffset + 12] = 5;  // and a damaged tag header
    }
    writeFile(indexPathOf(m_path), bytes);
    auto t = Table::open(FileSystem::local(), m_path, {Access::kExclusive});
    ASSERT_TRUE(t.isOk()) << t.status().message();
    Status why = (*t)->writeRefusal();
    EXPECT_EQ(why.code(), Code::kDamaged);
    EXPECT_NE(why.message().find("PXMAT"), std::string::npos) << why.message();
    EXPECT_NE(why.message().find("0001"), std::string::npos) << why.message();
    Record r = (*t)->blankRecord();
    ASSERT_TRUE((*t)->setValue(r, 0, std::string("0999")).isOk());
    EXPECT_EQ((*t)->appendRecord(r).code(), Code::kDamaged);
}
