// A process killed while it commits rows, or while it builds the index
// file, leaves a table that keeps every committed row, an index that
// matches it, and a key that goes in once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <thread>

#include "platform/xbase/cdx.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/session.h"
#include "platform/xbase/table_index.h"
#include "tests/support/temp_dir.h"
#include "tests/xbase/index_check.h"

using namespace gardalis::xbase;
using gardalis::test::indexMatchesTable;
using gardalis::test::TempDir;

namespace {

const std::vector<FieldSpec> kFields = {
    {"refmat", 'C', 4}, {"designmat", 'C', 30}, {"pxmat", 'N', 10, 2}, {"dachat", 'D'}, {"divers", 'M'}};

std::string ref(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d", n % 10000);
    return b;
}


// The child commits new rows one by one and tells the parent each one that
// committed; it changes an indexed field of an older row between them.
[[noreturn]] void committer(const std::string& path, int first, int out) {
    Session s(FileSystem::local());
    auto v = s.open(path, "materiel");
    if (!v) _exit(10);
    for (int i = first;; ++i) {
        if (!(*v)->appendBlank() || !(*v)->set("refmat", ref(i)) ||
            !(*v)->set("designmat", "Machine " + std::to_string(i)) ||
            !(*v)->set("divers", std::string(static_cast<size_t>(i % 200), 'm')))
            _exit(11);
        if (!(*v)->commit()) _exit(12);
        int32_t done = i;
        if (write(out, &done, sizeof done) != sizeof done) _exit(13);
        if (!(*v)->goTo(static_cast<uint32_t>(1 + i % 50)) || !(*v)->set("pxmat", Decimal::fromInt(i)) ||
            !(*v)->commit())
            _exit(14);
    }
}

}  // namespace

TEST(IndexCrash, KilledDuringCommitsOrBulkBuild) {
    std::mt19937 rng(20261227);
    TempDir dir;
    std::string path = dir.file("materiel.dbf");
    ASSERT_TRUE(Table::create(FileSystem::local(), path, kFields).isOk());
    {
        auto t = Table::open(FileSystem::local(), path, {Access::kExclusive});
        for (int i = 1; i <= 50; ++i) {
            Record r = (*t)->blankRecord();
            ASSERT_TRUE((*t)->setValue(r, 0, ref(i)).isOk());
            ASSERT_TRUE((*t)->appendRecord(r).isOk());
        }
        ASSERT_TRUE((*t)->buildIndex(true).isOk());
    }
    std::set<std::string> committed;
    int next = 100;
    for (int round = 0; round < 24; ++round) {
        bool bulk = round % 4 == 3;
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            if (bulk) {
                auto t = Table::open(FileSystem::local(), path, {Access::kExclusive});
                if (!t) _exit(20);
                for (;;)
                    if (!(*t)->buildIndex(true)) _exit(21);
            }
            committer(path, next, fds[1]);
        }
        close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + rng() % 40000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        int32_t done;
        while (read(fds[0], &done, sizeof done) == sizeof done) committed.insert(ref(done)), next = done + 1;
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": child ended with " << WEXITSTATUS(status);
        next += 1;  // a row may have been written without its report

        // Every committed row is there; a damaged index is found and rebuilt.
        {
            auto t = Table::open(FileSystem::local(), path);
            ASSERT_TRUE(t.isOk()) << t.status().message();
            std::set<std::string> present;
            ASSERT_TRUE((*t)->scan([&](const Record& r) {
                present.insert(std::string((*t)->rawField(r, 0)));
                return true;
            }).isOk());
            for (const auto& k : committed) ASSERT_TRUE(present.count(k)) << "lost row " << k;
        }
        Status whole = indexMatchesTable(path);
        ASSERT_TRUE(whole.isOk()) << "round " << round << ": " << whole.message();
        // The key of the commit the kill cut short, if it went in, goes in once.
        auto t = Table::open(FileSystem::local(), path);
        ASSERT_TRUE(t.isOk()) << t.status().message();
        Record r = (*t)->blankRecord();
        ASSERT_TRUE((*t)->setValue(r, 0, ref(next - 1)).isOk());
        Status again = (*t)->appendRecord(r);
        ASSERT_TRUE(again.isOk() || again.code() == Code::kDuplicateKey) << again.message();
        if (again.isOk()) committed.insert(ref(next - 1));
        ASSERT_EQ((*t)->appendRecord(r).code(), Code::kDuplicateKey) << "round " << round;
    }
    EXPECT_GT(committed.size(), 0u);
}
