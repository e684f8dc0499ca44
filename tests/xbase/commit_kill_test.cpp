// A process killed at any point of a commit (new rows, changed rows, memo
// texts of several blocks, several rows at once) leaves the table, its memo
// file and its index whole: the next process finds exactly the rows of
// before (putting back what the journal holds) or of after, the integrity
// check passes, an independent reader agrees, and a key the commit wrote
// cannot be written twice. Readers wait for a commit in progress.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

#include "tests/support/counting_file_system.h"
#include "tests/support/temp_dir.h"
#include "tests/xbase/commit_cases.h"
#include "tests/xbase/referee.h"

using namespace gardalis::xbase;
using namespace gardalis::test;

namespace {

// The local file system, calling `onWait` once before the first lock that waits.
class WaitNotice : public FileSystem {
public:
    explicit WaitNotice(std::function<void()> onWait) : m_onWait(std::move(onWait)) {}

    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override {
        auto f = FileSystem::local().open(path, mode);
        if (!f) return f.status();
        return std::unique_ptr<File>(new Noticing(std::move(*f), *this));
    }
    bool exists(const std::string& path) override { return FileSystem::local().exists(path); }
    Status remove(const std::string& path) override { return FileSystem::local().remove(path); }
    Status rename(const std::string& a, const std::string& b) override { return FileSystem::local().rename(a, b); }
    Result<std::vector<std::string>> list(const std::string& dir) override { return FileSystem::local().list(dir); }
    Status syncDir(const std::string& dir) override { return FileSystem::local().syncDir(dir); }

private:
    class Noticing : public File {
    public:
        Noticing(std::unique_ptr<File> base, WaitNotice& fs) : m_base(std::move(base)), m_fs(fs) {}
        const std::string& path() const override { return m_base->path(); }
        Status read(uint64_t o, void* b, size_t n, size_t* got) override { return m_base->read(o, b, n, got); }
        Status write(uint64_t o, const void* b, size_t n) override { return m_base->write(o, b, n); }
        Result<uint64_t> size() override { return m_base->size(); }
        Status truncate(uint64_t n) override { return m_base->truncate(n); }
        Status sync() override { return m_base->sync(); }
        Status lock(uint64_t o, uint64_t n, LockKind kind, bool wait) override {
            if (wait && m_fs.m_onWait) std::exchange(m_fs.m_onWait, nullptr)();
            return m_base->lock(o, n, kind, wait);
        }
        Status unlock(uint64_t o, uint64_t n) override { return m_base->unlock(o, n); }
        const char* map(uint64_t n) override { return m_base->map(n); }

    private:
        std::unique_ptr<File> m_base;
        WaitNotice& m_fs;
    };
    std::function<void()> m_onWait;
};

bool liveJournal(const std::string& path) {
    return fileBytes(journalPathOf(path)).compare(0, 7, "GRDJNL0") == 0;
}

class CommitKills : public CommitTableTest {
protected:

    // Runs the case in a child that dies at change `killAt`; returns its wait status.
    static int runInChild(const std::string& path, const CommitCase& c, int killAt, bool torn) {
        pid_t pid = ::fork();
        if (pid == 0) {
            CountingFileSystem fs(FileSystem::local());
            fs.killAt(killAt, torn);
            ::_exit(runCommitCase(fs, path, c).isOk() ? 0 : 3);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }

};

// The keys of the table's rows can none of them be appended again.
testing::AssertionResult keysRefused(const std::string& path) {
    auto t = Table::open(FileSystem::local(), path);
    if (!t) return testing::AssertionFailure() << t.status().message();
    std::vector<std::string> keys;
    Status st = (*t)->scan([&](const Record& r) {
        keys.emplace_back((*t)->rawField(r, 0));
        return true;
    });
    if (!st) return testing::AssertionFailure() << st.message();
    for (const auto& k : keys) {
        Record r = (*t)->blankRecord();
        if (!(*t)->setValue(r, 0, k)) return testing::AssertionFailure() << "set " << k;
        Status added = (*t)->appendRecord(r);
        if (added.code() != Code::kDuplicateKey)
            return testing::AssertionFailure() << "key " << k << " appended again: " << added.message();
    }
    return testing::AssertionSuccess();
}

}  // namespace

TEST_F(CommitKills, KilledAtEveryWriteTheTableIsBeforeOrAfter) {
    const bool referee = haveSystemPythonModule("dbfread");
    TableState before;
    ASSERT_TRUE(readState(freshCopy(), before).isOk());
    for (const CommitCase& c : commitCases()) {
        SCOPED_TRACE(c.name);
        TableState after;
        int total = 0;
        {
            std::string path = freshCopy();
            CountingFileSystem fs(FileSystem::local());
            ASSERT_TRUE(runCommitCase(fs, path, c).isOk());
            total = fs.changes();
            ASSERT_TRUE(readState(path, after).isOk());
        }
        ASSERT_GT(total, 3);
        int rolledBack = 0, refereed = 0;
        for (int n = 0; n <= total; ++n) {
            for (bool torn : {false, true}) {
                std::string where = "killed at change " + std::to_string(n) + (torn ? " (torn write)" : "");
                std::string path = freshCopy();
                int status = runInChild(path, c, n, torn);
                if (n < total) {
                    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << where;
                } else {
                    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << where;
                }
                // What the killed writer left, before anyone opens the table.
                const bool live = liveJournal(path);
                TableState left = rawState(path);
                TableState got;
                Status st = readState(path, got);
                ASSERT_TRUE(st.isOk()) << where << ": " << st.message();
                bool wasBefore = false;
                ASSERT_TRUE(beforeOrAfter(got, before, after, &wasBefore)) << where;
                ASSERT_TRUE(wholeIndex(path)) << where;
                EXPECT_FALSE(liveJournal(path)) << where;
                if (live) {
                    // The next process put back the original bytes.
                    EXPECT_TRUE(wasBefore) << where;
                    if (left.table != got.table || left.memo != got.memo || left.index != got.index) ++rolledBack;
                }
                if (referee && (live || n == total) && refereed < 4) {
                    ++refereed;
                    auto t = Table::open(FileSystem::local(), path, {Access::kShared, true});
                    ASSERT_TRUE(t.isOk());
                    auto diffs = compareWithTool(**t, dbfreadDump(path, "cp1252"));
                    EXPECT_TRUE(diffs.empty()) << where << ":\n" << joinLines(diffs);
                }
                if (n % 3 == 0 || live) {
                    ASSERT_TRUE(keysRefused(path)) << where;
                }
            }
        }
        // Some kills fell between the first in-place write and the commit point.
        EXPECT_GT(rolledBack, 0);
    }
}

// A commit over two tables of one folder (a new row with its memo in one,
// a changed row in the other), its writer killed at any point: the next
// process finds both tables before it, or both after, never one of each,
// and no journal of the commit is left in the folder.
TEST_F(CommitKills, TwoTablesKilledAtEveryWriteGoTogether) {
    auto commitBoth = [](FileSystem& fs, const std::string& a, const std::string& b) {
        Session s(fs);
        auto va = s.open(a, "materiel");
        auto vb = s.open(b, "autre");
        if (!va || !vb) return Status{Code::kIo, "open"};
        GARDALIS_RETURN_IF_ERROR((*va)->insert({{"refmat", std::string("0400")}, {"divers", memoOf(400, 200)}}));
        GARDALIS_RETURN_IF_ERROR((*vb)->goTo(4));
        GARDALIS_RETURN_IF_ERROR((*vb)->set("designmat", std::string("Deux tables")));
        return s.commit({*va, *vb});
    };
    auto [a0, b0] = freshPair();
    TableState beforeA, beforeB, afterA, afterB;
    ASSERT_TRUE(readState(a0, beforeA).isOk());
    ASSERT_TRUE(readState(b0, beforeB).isOk());
    int total = 0;
    {
        CountingFileSystem fs(FileSystem::local());
        ASSERT_TRUE(commitBoth(fs, a0, b0).isOk());
        total = fs.changes();
        ASSERT_TRUE(readState(a0, afterA).isOk());
        ASSERT_TRUE(readState(b0, afterB).isOk());
    }
    int between = 0;  // kills after the first table's changes, before the commit point
    for (int n = 0; n <= total; ++n) {
        std::string where = "killed at change " + std::to_string(n);
        auto [a, b] = freshPair();
        pid_t pid = ::fork();
        if (pid == 0) {
            CountingFileSystem fs(FileSystem::local());
            fs.killAt(n, false);
            ::_exit(commitBoth(fs, a, b).isOk() ? 0 : 3);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(n < total ? WIFSIGNALED(status) : WIFEXITED(status) && WEXITSTATUS(status) == 0) << where;
        const bool changedA = rawState(a).table != beforeA.table;
        TableState gotA, gotB;
        ASSERT_TRUE(readState(b, gotB).isOk()) << where;  // the other table's process first
        ASSERT_TRUE(readState(a, gotA).isOk()) << where;
        bool aBefore = false, bBefore = false;
        ASSERT_TRUE(beforeOrAfter(gotA, beforeA, afterA, &aBefore)) << where;
        ASSERT_TRUE(beforeOrAfter(gotB, beforeB, afterB, &bBefore)) << where;
        EXPECT_EQ(aBefore, bBefore) << where;
        if (changedA && aBefore) ++between;
        EXPECT_FALSE(liveJournal(a) || liveJournal(b)) << where;
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(a).parent_path()))
            EXPECT_NE(e.path().extension(), ".mjn") << where << ": " << e.path();
        ASSERT_TRUE(wholeIndex(a) && wholeIndex(b)) << where;
    }
    EXPECT_GT(between, 0);
}

// A reader that meets a commit in progress waits for its end and sees it
// whole; a writer killed with its journal live is rolled back by the next
// process, which a read-only user cannot be.
TEST_F(CommitKills, ReadersWaitForACommitAndRefuseADeadOne) {
    const CommitCase rows = commitCases()[3];
    TableState before, after;
    ASSERT_TRUE(readState(freshCopy(), before).isOk());
    {
        std::string path = freshCopy();
        ASSERT_TRUE(runCommitCase(FileSystem::local(), path, rows).isOk());
        ASSERT_TRUE(readState(path, after).isOk());
    }
    std::string path = freshCopy();
    // Count the changes up to the last in-place write (the journal's first
    // commit: its creation, its write, the writes, the commit point).
    int total = 0;
    {
        std::string probe = freshCopy();
        CountingFileSystem fs(FileSystem::local());
        ASSERT_TRUE(runCommitCase(fs, probe, rows).isOk());
        total = fs.changes();
    }
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        CountingFileSystem fs(FileSystem::local());
        fs.pauseAt(total - 2, ready[1], go[0]);  // journal written, some rows in place
        ::_exit(runCommitCase(fs, path, rows).isOk() ? 0 : 3);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_TRUE(liveJournal(path));
    // Meanwhile a reader opens the table: it meets the journal, and once it
    // waits for the writer's lock the writer goes on.
    WaitNotice notice([&] { ASSERT_EQ(::write(go[1], &c, 1), 1); });
    TableState seen;
    Status read = readState(path, seen, notice);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(read.isOk()) << read.message();
    EXPECT_EQ(seen.rows, after.rows);

    // Killed at the same point: the journal stays live.
    path = freshCopy();
    ASSERT_TRUE(WIFSIGNALED(runInChild(path, rows, total - 2, false)));
    ASSERT_TRUE(liveJournal(path));
    auto ro = Table::open(FileSystem::local(), path, {Access::kShared, true});
    ASSERT_FALSE(ro.isOk());
    EXPECT_EQ(ro.status().code(), Code::kCrashRecovery) << ro.status().message();
    EXPECT_NE(ro.status().message().find(path), std::string::npos);
    TableState got;
    ASSERT_TRUE(readState(path, got).isOk());
    EXPECT_TRUE(beforeOrAfter(got, before, after));
    EXPECT_EQ(got.rows, before.rows);
    EXPECT_TRUE(Table::open(FileSystem::local(), path, {Access::kShared, true}).isOk());
}

// A table held open by a reader when another process dies in a commit:
// the reader's next look at the table puts the bytes back first.
TEST_F(CommitKills, AnOpenTableSeesTheRollbackAtItsNextRead) {
    const CommitCase append = commitCases()[0];
    std::string path = freshCopy();
    Session s(FileSystem::local());
    View* v = *s.open(path, "materiel");
    ASSERT_TRUE(v->setOrder("refmat").isOk());
    int total = 0;
    {
        std::string probe = freshCopy();
        CountingFileSystem fs(FileSystem::local());
        ASSERT_TRUE(runCommitCase(fs, probe, append).isOk());
        total = fs.changes();
    }
    ASSERT_TRUE(WIFSIGNALED(runInChild(path, append, total - 1, false)));  // all written, not committed
    ASSERT_TRUE(liveJournal(path));
    ASSERT_TRUE(v->seek(std::string("0100")).isOk());
    EXPECT_TRUE(v->eof());
    EXPECT_FALSE(liveJournal(path));
    auto count = v->count();
    ASSERT_TRUE(count.isOk());
    EXPECT_EQ(*count, static_cast<uint32_t>(kCommitRows - 3));  // rows 13, 26, 39 are deleted
    ASSERT_TRUE(wholeIndex(path));
}
