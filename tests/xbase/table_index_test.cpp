// The compound index file seen through the table: built, opened with the
// table, kept in step with every write, refused keys, fallbacks.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>

#include "platform/xbase/cdx.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/session.h"
#include "platform/xbase/table_index.h"
#include "tests/support/temp_dir.h"
#include "tests/xbase/index_check.h"

using namespace gardalis::xbase;
using gardalis::test::TempDir;

namespace {

const std::vector<FieldSpec> kFields = {{"refmat", 'C', 4},  {"designmat", 'C', 20}, {"pxmat", 'N', 10, 2},
                                        {"dachat", 'D'},      {"panne", 'L'},         {"divers", 'M'}};

// Padding with zeros makes byte order equal to number order up to 9999, so the highest ref is also
// the last one in the refmat tag.
std::string ref(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%04d", n);
    return b;
}

// Fills every field but the memo, with values computed from i so that each run builds the same
// table. On an empty table starting at 1, record i has ref i. A failed ASSERT leaves this function
// only, not the calling test.
void fill(Table& t, int first, int last) {
    for (int i = first; i <= last; ++i) {
        Record r = t.blankRecord();
        ASSERT_TRUE(t.setValue(r, 0, ref(i)).isOk());
        // Parity and i % 7 give just 14 different texts, so the tag holds many equal keys and
        // their order by record matters.
        ASSERT_TRUE(t.setValue(r, 1, std::string(i % 2 ? "Écran " : "Poste ") + std::to_string(i % 7)).isOk());
        // Prices lie between -300.00 and 699.99 and are not in record order: i = 1 gives 7919 -
        // 30000 units, or -220.81.
        ASSERT_TRUE(t.setValue(r, 2, Decimal::fromUnits((i * 7919) % 100000 - 30000, 2)).isOk());
        // Every fifth row has an empty date. The day stays within 1 to 28, so the date is valid in
        // any month and parse results can be dereferenced.
        ASSERT_TRUE(t.setValue(r, 3, i % 5 ? *Date::fromYmd(2000 + i % 20, 1 + i % 12, 1 + i % 28) : Date()).isOk());
        ASSERT_TRUE(t.setValue(r, 4, i % 3 == 0).isOk());
        ASSERT_TRUE(t.appendRecord(r).isOk());
    }
}

// Every tag of the table's index file holds exactly the keys of the table.
void expectIndexMatchesTable(const std::string& path) {
    Status st = gardalis::test::indexMatchesTable(path);
    EXPECT_TRUE(st.isOk()) << st.message();
}

class TableIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("materiel.dbf");
        ASSERT_TRUE(Table::create(FileSystem::local(), path, kFields).isOk());
        // The index is built under exclusive access. The table closes at the end of SetUp, and
        // each test then opens it in its own way.
        auto t = Table::open(FileSystem::local(), path, {Access::kExclusive});
        ASSERT_TRUE(t.isOk());
        fill(**t, 1, 300);
        ASSERT_TRUE((*t)->buildIndex(true).isOk());
        EXPECT_EQ((*t)->tableFlags() & 0x01, 0x01);
    }
    TempDir dir;
    std::string path;
};

}  // namespace

TEST_F(TableIndexTest, OpensWithTheTableAndKeepsInStep) {
    {
        Session s(FileSystem::local());
        View* v = *s.open(path, "materiel");
        ASSERT_TRUE(v->description().indexPersistent());
        EXPECT_EQ(v->description().tagNames().size(), 5u);  // the memo has no tag
        // One commit carries an added row, a row with three changed keys and a deleted row, so
        // several tags have to follow at once.
        ASSERT_TRUE(v->appendBlank().isOk());
        ASSERT_TRUE(v->set("refmat", std::string("0301")).isOk());
        ASSERT_TRUE(v->set("designmat", std::string("Zèbre")).isOk());
        ASSERT_TRUE(v->goTo(10).isOk());
        ASSERT_TRUE(v->set("pxmat", *Decimal::parse("-99999.99")).isOk());
        ASSERT_TRUE(v->set("dachat", Date()).isOk());
        ASSERT_TRUE(v->set("panne", true).isOk());
        ASSERT_TRUE(v->goTo(11).isOk());
        ASSERT_TRUE(v->setDeleted(true).isOk());
        ASSERT_TRUE(v->commit().isOk());
        ASSERT_TRUE(v->setOrder("pxmat").isOk());
        ASSERT_TRUE(v->top().isOk());
        // -99999.99 is below every price that fill makes, so record 10 leads only if its old key
        // has been replaced.
        EXPECT_EQ(v->recno(), 10u);
        // Descending by bytes: "É" (0xC9 in 1252) after "Z"; ties by record, reversed.
        ASSERT_TRUE(v->setOrder("designmat", true).isOk());
        ASSERT_TRUE(v->top().isOk());
        // "Écran 6" is the greatest text. It belongs to odd records with i % 7 equal to 6, that is
        // 13, 27 and so on up to 293, and the reversed ties put the last of them first.
        EXPECT_EQ(std::get<std::string>(*v->get("refmat")), "0293");
        ASSERT_TRUE(v->seek(std::string("Zè")).isOk());
        EXPECT_EQ(std::get<std::string>(*v->get("refmat")), "0301");
        ASSERT_TRUE(v->setOrder("refmat").isOk());
        ASSERT_TRUE(v->bottom().isOk());
        EXPECT_EQ(std::get<std::string>(*v->get("refmat")), "0301");
    }
    // The session has closed by now, so the check reads the files as the commit left them.
    expectIndexMatchesTable(path);
}

TEST_F(TableIndexTest, CandidateKeyRefusedWith1884) {
    auto t = Table::open(FileSystem::local(), path);
    ASSERT_TRUE(t.isOk());
    Record r = (*t)->blankRecord();
    ASSERT_TRUE((*t)->setValue(r, 0, std::string("0007")).isOk());
    // Record 7 already holds this key. The count checked next shows that the refused record was
    // not added to the table either.
    EXPECT_EQ((*t)->appendRecord(r).code(), Code::kDuplicateKey);
    EXPECT_EQ((*t)->recordCount(), 300u);
    // A deleted, unpacked row keeps its key.
    ASSERT_TRUE((*t)->setDeleted(8, true).isOk());
    // Reading record 9 into r also ties r to that record, since writeRecord is given no record
    // number.
    ASSERT_TRUE((*t)->readRecord(9, r).isOk());
    ASSERT_TRUE((*t)->setValue(r, 0, std::string("0008")).isOk());
    EXPECT_EQ((*t)->writeRecord(r).code(), Code::kDuplicateKey);
    // Read again into a fresh record, because r still holds the refused key.
    Record stored;
    ASSERT_TRUE((*t)->readRecord(9, stored).isOk());
    EXPECT_EQ(std::get<std::string>(*(*t)->value(stored, 0)), "0009");
    // Closes the table before its index is compared with it.
    t->reset();
    expectIndexMatchesTable(path);
}

// A missing index: orders in memory, writes go on (nothing can go stale).
// An unreadable one: orders in memory, writes refused until it is rebuilt.
TEST_F(TableIndexTest, MissingOrDamagedIndexFallsBackToMemory) {
    std::remove(indexPathOf(path).c_str());
    {
        auto t = Table::open(FileSystem::local(), path);
        ASSERT_TRUE(t.isOk());
        // The open itself succeeds; the state of the index is reported apart, so callers can still
        // read the table.
        EXPECT_EQ((*t)->indexStatus().code(), Code::kNotFound);
        EXPECT_NE((*t)->indexStatus().message().find("materiel.dbf"), std::string::npos);
        EXPECT_TRUE((*t)->writeRefusal().isOk());
        Session s(FileSystem::local());
        View* v = *s.open(path, "materiel", {.keyedFirstField = true});
        ASSERT_FALSE(v->description().indexPersistent());
        ASSERT_TRUE(v->appendBlank().isOk());
        ASSERT_TRUE(v->set("refmat", std::string("0042")).isOk());
        // Record 42 has this key. With no index file to consult, the view must still find the
        // duplicate.
        EXPECT_EQ(v->commit().code(), Code::kDuplicateKey);
    }
    FILE* f = std::fopen(indexPathOf(path).c_str(), "wb");
    // A file that exists but cannot be read as an index, unlike the missing one above.
    std::string junk(1024, '\x7f');
    std::fwrite(junk.data(), 1, junk.size(), f);
    std::fclose(f);
    auto t = Table::open(FileSystem::local(), path);
    ASSERT_TRUE(t.isOk());
    EXPECT_EQ((*t)->indexStatus().code(), Code::kDamaged) << (*t)->indexStatus().message();
    Session s(FileSystem::local());
    View* v = *s.open(path, "materiel", {.keyedFirstField = true});
    ASSERT_FALSE(v->description().indexPersistent());
    ASSERT_TRUE(v->setOrder("refmat", true).isOk());
    ASSERT_TRUE(v->top().isOk());
    // The order is built from the table's rows, so the highest ref comes first although the index
    // file is unusable.
    EXPECT_EQ(std::get<std::string>(*v->get("refmat")), "0300");
    ASSERT_TRUE(v->appendBlank().isOk());
    // No row has this key, so the refusal below comes from the damaged index and not from a
    // duplicate.
    ASSERT_TRUE(v->set("refmat", std::string("0999")).isOk());
    Status refused = v->commit();
    EXPECT_EQ(refused.code(), Code::kDamaged);
    EXPECT_NE(refused.message().find(path), std::string::npos) << refused.message();
    EXPECT_NE(refused.message().find("materiel.cdx"), std::string::npos) << refused.message();
    EXPECT_EQ(v->description().writeRefusal().code(), Code::kDamaged);
    t->reset();
    EXPECT_EQ((*Table::open(FileSystem::local(), path))->recordCount(), 300u);
}

TEST_F(TableIndexTest, TwoProcessesCommitAtOnce) {
    constexpr int kPerProcess = 500;
    // Runs in a forked child and ends in _exit on every path, so the child never goes on into the
    // rest of the test. Each exit code names the step that failed.
    auto worker = [&](int base) {
        Session s(FileSystem::local());
        auto v = s.open(path, "materiel");
        if (!v) _exit(10);
        for (int i = 0; i < kPerProcess; ++i) {
            // The bases give refs 1000 to 1499 and 5000 to 5499, which meet neither each other nor
            // 0001 to 0300. A duplicate key error would therefore be a real failure.
            if (!(*v)->appendBlank() || !(*v)->set("refmat", ref(base + i)) ||
                !(*v)->set("designmat", std::string("Ajout ") + std::to_string(base + i)))
                _exit(11);
            if (!(*v)->commit()) _exit(12);
            // Change an indexed field of a shared row too: locks make the turns.
            for (;;) {
                // Both processes walk the same rows: i = 299 gives row 300 and i = 300 starts
                // again at row 1. Going to the row again on each try also reloads it after the
                // other process has changed it.
                if (!(*v)->goTo(static_cast<uint32_t>(1 + i % 300))) _exit(13);
                Status st = (*v)->set("pxmat", Decimal::fromInt(base + i));
                // A refusal means that the other process holds the row, so the loop tries again.
                // Any other error ends the child.
                if (st.code() == Code::kAccessDenied) continue;
                if (!st || !(*v)->commit()) _exit(14);
                break;
            }
        }
        _exit(0);
    };
    // The parent opens the table only after both children have ended, so they inherit no open
    // table or lock from it.
    pid_t a = fork();
    if (a == 0) worker(1000);
    pid_t b = fork();
    if (b == 0) worker(5000);
    int sa = 0, sb = 0;
    waitpid(a, &sa, 0);
    waitpid(b, &sb, 0);
    ASSERT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0) << WEXITSTATUS(sa);
    ASSERT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0) << WEXITSTATUS(sb);
    auto t = Table::open(FileSystem::local(), path);
    ASSERT_TRUE(t.isOk());
    // 300 rows from the setup and 500 from each process make 1300. The number of distinct keys
    // must be the same, which shows that no append overwrote another.
    EXPECT_EQ((*t)->recordCount(), 300u + 2 * kPerProcess);
    std::set<std::string> keys;
    ASSERT_TRUE((*t)->scan([&](const Record& r) {
        keys.insert(std::string((*t)->rawField(r, 0)));
        return true;
    }).isOk());
    EXPECT_EQ(keys.size(), 300u + 2 * kPerProcess);
    t->reset();
    expectIndexMatchesTable(path);
}
