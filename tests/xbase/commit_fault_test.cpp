// A commit that fails for any reason changes nothing: refused keys and
// damaged tags before the first write, a write that fails at any point of
// a commit (new rows, changed rows, memo texts) rolled back from the
// journal. The view keeps its changes, and the same commit succeeds once
// the fault is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "tests/support/counting_file_system.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"
#include "tests/xbase/commit_cases.h"

using namespace gardalis::xbase;
using namespace gardalis::test;

namespace {

class CommitFaults : public CommitTableTest {
protected:

    // The state after an uninterrupted run, and the sizes of its writes.
    void afterRun(const CommitCase& c, TableState& after, std::vector<size_t>& writes) {
        std::string path = freshCopy();
        CountingFileSystem fs(FileSystem::local());
        Status st = runCommitCase(fs, path, c);
        ASSERT_TRUE(st.isOk()) << st.message();
        writes = fs.writeSizes();
        ASSERT_TRUE(readState(path, after).isOk());
    }

};

// Budgets that stop each write of a commit before its first byte and halfway.
std::vector<int64_t> budgetsOf(const std::vector<size_t>& writes) {
    std::vector<int64_t> budgets;
    int64_t total = 0;
    for (size_t s : writes) {
        budgets.push_back(total);
        if (s > 1) budgets.push_back(total + static_cast<int64_t>(s / 2));
        total += static_cast<int64_t>(s);
    }
    return budgets;
}

// The shared journals of commits over several tables left in the table's folder.
int sharedJournalsBeside(const std::string& table) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(table).parent_path()))
        if (e.path().extension() == ".mjn") ++n;
    return n;
}

}  // namespace

// The disk refuses every write from some point on (full): the commit fails,
// and the next user finds the table, memo and index as they were, whatever
// the commit had written; once there is room the view commits the same rows.
// A fault that passes (one write refused) is undone by the commit itself.
TEST_F(CommitFaults, AWriteFailingAtAnyPointChangesNothing) {
    TableState before;
    ASSERT_TRUE(readState(freshCopy(), before).isOk());
    for (const CommitCase& c : commitCases()) {
        SCOPED_TRACE(c.name);
        TableState after;
        std::vector<size_t> writes;
        ASSERT_NO_FATAL_FAILURE(afterRun(c, after, writes));
        ASSERT_GT(writes.size(), 2u);
        int64_t total = 0;
        for (size_t w : writes) total += static_cast<int64_t>(w);
        for (bool passing : {false, true}) {
            for (int64_t budget : budgetsOf(writes)) {
                std::string where = std::string(passing ? "one write refused" : "disk full") + " after " +
                                    std::to_string(budget) + " bytes";
                std::string path = freshCopy();
                FaultyFileSystem fs(FileSystem::local());
                Session s(fs);
                auto v = s.open(path, "materiel");
                ASSERT_TRUE(v.isOk()) << where;
                if (passing) fs.failOneWriteAfter(budget);
                else fs.failWritesAfter(budget);
                Status st = c.run(**v);
                fs.failWritesAfter(-1);
                if (st.isOk()) {
                    // Only the commit point, once some of it is written, is past undoing: a commit.
                    EXPECT_GT(budget, total - static_cast<int64_t>(writes.back())) << where;
                    TableState got;
                    ASSERT_TRUE(readState(path, got).isOk()) << where;
                    bool wasBefore = true;
                    ASSERT_TRUE(beforeOrAfter(got, before, after, &wasBefore)) << where;
                    EXPECT_FALSE(wasBefore) << where;
                    continue;
                }
                ASSERT_EQ(st.code(), Code::kIo) << where << ": " << st.message();
                EXPECT_TRUE((*v)->hasChanges()) << where;
                if (passing) {
                    // Undone at once: the files hold their old bytes before anyone reopens them.
                    TableState raw = rawState(path);
                    raw.rows = before.rows;
                    ASSERT_TRUE(beforeOrAfter(raw, before, after)) << where;
                }
                TableState got;
                ASSERT_TRUE(readState(path, got).isOk()) << where;
                bool wasBefore = false;
                ASSERT_TRUE(beforeOrAfter(got, before, after, &wasBefore)) << where;
                EXPECT_TRUE(wasBefore) << where;
                ASSERT_TRUE(wholeIndex(path)) << where;
                // The same changes, committed again.
                st = (*v)->commit();
                ASSERT_TRUE(st.isOk()) << where << ": " << st.message();
                ASSERT_TRUE(readState(path, got).isOk());
                ASSERT_TRUE(beforeOrAfter(got, before, after, &wasBefore)) << where << ", committed again";
                EXPECT_FALSE(wasBefore) << where;
            }
        }
    }
}

// A key another row holds, in the last row of a commit: refused (1884)
// before any byte of any file is written, the journal included.
TEST_F(CommitFaults, ARefusedKeyWritesNothing) {
    std::string path = freshCopy();
    TableState before = rawState(path);
    CountingFileSystem fs(FileSystem::local());
    Session s(fs);
    View* v = *s.open(path, "materiel");
    ASSERT_TRUE(v->insert({{"refmat", std::string("0300")}, {"divers", memoOf(300, 400)}}).isOk());
    ASSERT_TRUE(v->goTo(3).isOk());
    ASSERT_TRUE(v->set("divers", memoOf(3, 900)).isOk());
    ASSERT_TRUE(v->insert({{"refmat", std::string("0011")}}).isOk());
    Status st = v->commit();
    EXPECT_EQ(st.code(), Code::kDuplicateKey) << st.message();
    EXPECT_NE(st.message().find("0011"), std::string::npos) << st.message();
    EXPECT_EQ(fs.changes(), 0);
    TableState now = rawState(path);
    EXPECT_EQ(now.table, before.table);
    EXPECT_EQ(now.memo, before.memo);
    EXPECT_EQ(now.index, before.index);
}

// A commit of two tables' views at once: a write failing anywhere before
// the commit points puts both tables back; the same commit then goes
// through whole.
TEST_F(CommitFaults, ACommitOfTwoTablesFailsWhole) {
    auto twoTables = [&](const std::string& a, const std::string& b, Session& s, View*& va, View*& vb) {
        va = *s.open(a, "materiel");
        vb = *s.open(b, "autre");
        ASSERT_TRUE(va->insert({{"refmat", std::string("0400")}, {"divers", memoOf(400, 200)}}).isOk());
        ASSERT_TRUE(vb->goTo(4).isOk());
        ASSERT_TRUE(vb->set("designmat", std::string("Deux tables")).isOk());
    };
    // Tables of one folder commit together through a shared journal; tables
    // of two folders each at its own commit point.
    for (bool oneFolder : {true, false}) {
        SCOPED_TRACE(oneFolder ? "one folder" : "two folders");
        auto copies = [&](std::string& a, std::string& b) {
            if (oneFolder) {
                std::tie(a, b) = freshPair();
            } else {
                a = freshCopy();
                b = freshCopy();
            }
        };
        TableState beforeA, beforeB, afterA, afterB;
        std::vector<size_t> writes;
        {
            std::string a, b;
            copies(a, b);
            ASSERT_TRUE(readState(a, beforeA).isOk());
            ASSERT_TRUE(readState(b, beforeB).isOk());
            CountingFileSystem fs(FileSystem::local());
            Session s(fs);
            View *va = nullptr, *vb = nullptr;
            ASSERT_NO_FATAL_FAILURE(twoTables(a, b, s, va, vb));
            ASSERT_TRUE(s.commit({va, vb}).isOk());
            writes = fs.writeSizes();
            ASSERT_TRUE(readState(a, afterA).isOk());
            ASSERT_TRUE(readState(b, afterB).isOk());
        }
        int64_t total = 0;
        for (size_t w : writes) total += static_cast<int64_t>(w);
        for (int64_t budget : budgetsOf(writes)) {
            SCOPED_TRACE("disk full after " + std::to_string(budget) + " bytes");
            std::string a, b;
            copies(a, b);
            FaultyFileSystem fs(FileSystem::local());
            Session s(fs);
            View *va = nullptr, *vb = nullptr;
            ASSERT_NO_FATAL_FAILURE(twoTables(a, b, s, va, vb));
            fs.failWritesAfter(budget);
            Status st = s.commit({va, vb});
            fs.failWritesAfter(-1);
            TableState gotA, gotB;
            ASSERT_TRUE(readState(a, gotA).isOk());
            ASSERT_TRUE(readState(b, gotB).isOk());
            // Gone once both tables are whole again.
            EXPECT_EQ(sharedJournalsBeside(a), 0) << st.message();
            bool aBefore = false, bBefore = false;
            ASSERT_TRUE(beforeOrAfter(gotA, beforeA, afterA, &aBefore));
            ASSERT_TRUE(beforeOrAfter(gotB, beforeB, afterB, &bBefore));
            if (st.isOk()) {
                // Only the tables' own commit points (16 bytes) are past undoing;
                // in one folder the shared journal's removal came before them.
                if (oneFolder) {
                    EXPECT_GE(budget, total - 16);
                } else {
                    EXPECT_GT(budget, total - 16);
                }
                EXPECT_FALSE(aBefore || bBefore);
                continue;
            }
            if (oneFolder) {
                EXPECT_EQ(aBefore, bBefore) << st.message();
            } else if (aBefore != bBefore) {
                // A failure at a commit point after the first leaves that one committed, and says so.
                EXPECT_GT(budget, total - 16);
                EXPECT_NE(st.message().find("validées"), std::string::npos) << st.message();
                continue;
            }
            EXPECT_TRUE(aBefore) << st.message();
            ASSERT_TRUE(s.commit({va, vb}).isOk());
            ASSERT_TRUE(readState(a, gotA).isOk());
            ASSERT_TRUE(readState(b, gotB).isOk());
            EXPECT_EQ(gotA.rows, afterA.rows);
            EXPECT_EQ(gotB.rows, afterB.rows);
        }
    }
}

// What each durability syncs: nothing against kills alone; against power
// cuts the journal before the first change of a file, and every file
// changed before the commit point (the journal's last write).
TEST_F(CommitFaults, ThePowerCutSettingSyncsInOrder) {
    for (Durability d : {Durability::kProcessDeath, Durability::kPowerCut}) {
        std::string path = freshCopy();
        CountingFileSystem fs(FileSystem::local());
        Session s(fs);
        View* v = *s.open(path, "materiel", {.durability = d});
        ASSERT_TRUE(v->insert({{"refmat", std::string("0500")}, {"divers", memoOf(500, 300)}}).isOk());
        ASSERT_TRUE(v->commit().isOk());
        std::vector<std::string> ev = fs.events();
        auto at = [&](const std::string& e) { return std::find(ev.begin(), ev.end(), e) - ev.begin(); };
        auto last = [&](const std::string& e) { return ev.rend() - std::find(ev.rbegin(), ev.rend(), e) - 1; };
        const bool anySync = std::any_of(ev.begin(), ev.end(), [](const std::string& e) { return e.rfind("sync", 0) == 0; });
        if (d == Durability::kProcessDeath) {
            EXPECT_FALSE(anySync);
            continue;
        }
        const auto journalSynced = at("sync materiel.jnl");
        ASSERT_LT(journalSynced, static_cast<std::ptrdiff_t>(ev.size()));
        for (const char* file : {"materiel.dbf", "materiel.fpt", "materiel.cdx"}) {
            SCOPED_TRACE(file);
            EXPECT_LT(journalSynced, at(std::string("write ") + file));
            EXPECT_LT(at(std::string("sync ") + file), last("write materiel.jnl"));
            EXPECT_LT(last(std::string("write ") + file), at(std::string("sync ") + file));
        }
        TableState got;
        ASSERT_TRUE(readState(path, got).isOk());
        EXPECT_TRUE(wholeIndex(path));
    }
}
