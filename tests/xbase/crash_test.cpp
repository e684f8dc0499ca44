// Rewrites (pack, schema changes) killed at any point: the table opens
// afterwards and holds every row, in the old layout or the new one. Write
// and rename failures leave the table whole and unchanged.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/xbase/table.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/counting_file_system.h"
#include "tests/support/temp_dir.h"
#include "tests/xbase/index_check.h"

using namespace gardalis::xbase;
using gardalis::test::FaultyFileSystem;
using gardalis::test::CountingFileSystem;
using gardalis::test::TempDir;
namespace fsys = std::filesystem;

namespace {

constexpr int kRows = 300;

// -- What a table holds, compared field by field as text.

struct Column {
    std::string name;
    char type;
    int width;
    bool operator==(const Column&) const = default;
};

struct Row {
    bool deleted = false;
    std::map<std::string, std::string> values;
    bool operator==(const Row&) const = default;
};

struct Snapshot {
    std::vector<Column> layout;
    std::vector<Row> rows;
};

Status snapshotOf(Table& t, Snapshot& out) {
    out = {};
    for (const auto& f : t.fields()) out.layout.push_back({f.name, f.type, f.width});
    Status failed;
    Value v;
    Status st = t.scan([&](const Record& rec) {
        Row row;
        row.deleted = rec.deleted();
        for (int i = 0; i < t.fieldCount(); ++i) {
            failed = t.valueInto(rec, i, v);
            if (!failed) return false;
            row.values[t.field(i).name] = toDisplayText(v);
        }
        out.rows.push_back(std::move(row));
        return true;
    });
    return st.isOk() ? failed : st;
}

// Opens the table as any user would (finishing an interrupted rewrite) and reads it all.
Status snapshotOfFile(const std::string& path, Snapshot& out) {
    auto t = Table::open(FileSystem::local(), path);
    if (!t) return t.status();
    return snapshotOf(**t, out);
}

// -- The table the rewrites run on: a few hundred rows, memos of one to
// several blocks (and none), deleted rows.

std::vector<FieldSpec> fieldsOf(bool withMemo) {
    std::vector<FieldSpec> f = {{"refmat", 'C', 4}, {"designmat", 'C', 30}, {"pxmat", 'N', 10, 2},
                                {"dachat", 'D'},    {"panne", 'L'}};
    if (withMemo) f.push_back({"divers", 'M'});
    return f;
}

std::string memoText(int i) {
    if (i % 4 != 0) return {};
    std::string s = "Intervention n°" + std::to_string(i) + " : ";
    for (int k = 0; k < (i * 37) % 260; ++k) s += static_cast<char>('a' + (i + k) % 26);
    return s + " — fin";
}

void fillTable(const std::string& path, bool withMemo, uint8_t typeByte, bool indexed) {
    CreateOptions co;
    co.typeByte = typeByte;
    ASSERT_TRUE(Table::create(FileSystem::local(), path, fieldsOf(withMemo), co).isOk());
    auto t = Table::open(FileSystem::local(), path, {Access::kExclusive});
    ASSERT_TRUE(t.isOk()) << t.status().message();
    for (int i = 1; i <= kRows; ++i) {
        Record r = (*t)->blankRecord();
        char ref[8];
        std::snprintf(ref, sizeof ref, "%04d", i);
        ASSERT_TRUE((*t)->setValue(r, 0, std::string(ref)).isOk());
        ASSERT_TRUE((*t)->setValue(r, 1, "Écran déporté " + std::to_string(i * 7)).isOk());
        ASSERT_TRUE((*t)->setValue(r, 2, Decimal::fromUnits((i % 5 == 0 ? -1 : 1) * i * 1373, 2)).isOk());
        if (i % 6 != 0) {
            ASSERT_TRUE((*t)->setValue(r, 3, *Date::fromYmd(1995 + i % 30, 1 + i % 12, 1 + i % 28)).isOk());
        }
        ASSERT_TRUE((*t)->setValue(r, 4, i % 3 == 0).isOk());
        if (withMemo && !memoText(i).empty()) {
            ASSERT_TRUE((*t)->setValue(r, 5, memoText(i)).isOk());
        }
        ASSERT_TRUE((*t)->appendRecord(r).isOk());
        if (i % 7 == 0) {
            ASSERT_TRUE((*t)->setDeleted(r.recno, true).isOk());
        }
    }
    // A memo changed after the fact leaves dead blocks, as in real files.
    if (withMemo) {
        Record r;
        ASSERT_TRUE((*t)->readRecord(8, r).isOk());
        ASSERT_TRUE((*t)->setValue(r, 5, std::string(500, 'z')).isOk());
        ASSERT_TRUE((*t)->writeRecord(r).isOk());
    }
    if (indexed) {
        ASSERT_TRUE((*t)->buildIndex(true).isOk());
    }
}

// -- The rewrites and what each must leave in the new layout.

struct Operation {
    const char* name;
    bool withMemo;
    uint8_t typeByte;
    std::function<Status(Table&)> run;
    std::function<Snapshot(const Snapshot&)> expected;
    bool indexed = false;  // the table has its index file, which the rewrite replaces with it
};

Snapshot packed(const Snapshot& s) {
    Snapshot e{s.layout, {}};
    for (const auto& r : s.rows)
        if (!r.deleted) e.rows.push_back(r);
    return e;
}

std::vector<Operation> operations() {
    return {
        {"pack", true, kTypeFox, [](Table& t) { return t.pack(); }, packed},
        {"packIndexed", true, kTypeFox, [](Table& t) { return t.pack(); }, packed, true},
        {"addField", true, kTypeFox, [](Table& t) { return t.addField({"note", 'C', 10}); },
         [](const Snapshot& s) {
             Snapshot e = s;
             e.layout.push_back({"note", 'C', 10});
             for (auto& r : e.rows) r.values["note"] = "";
             return e;
         }},
        {"addMemoField", false, kTypeFox, [](Table& t) { return t.addField({"divers", 'M'}); },
         [](const Snapshot& s) {
             Snapshot e = s;
             e.layout.push_back({"divers", 'M', 4});
             for (auto& r : e.rows) r.values["divers"] = "";
             return e;
         }},
        {"addMemoFieldClassic", false, kTypeClassic, [](Table& t) { return t.addField({"divers", 'M'}); },
         [](const Snapshot& s) {
             Snapshot e = s;
             e.layout.push_back({"divers", 'M', 10});
             for (auto& r : e.rows) r.values["divers"] = "";
             return e;
         }},
        {"renameField", true, kTypeFox, [](Table& t) { return t.renameField("designmat", "libelle"); },
         [](const Snapshot& s) {
             Snapshot e = s;
             e.layout[1].name = "libelle";
             for (auto& r : e.rows) {
                 r.values["libelle"] = r.values["designmat"];
                 r.values.erase("designmat");
             }
             return e;
         }},
        {"alterToChar", true, kTypeFox, [](Table& t) { return t.alterToChar("pxmat", 12); },
         [](const Snapshot& s) {
             Snapshot e = s;  // the text of an N(10,2) value is what the C(12) field holds
             e.layout[2] = {"pxmat", 'C', 12};
             return e;
         }},
    };
}

// Whether `got` is `want` exactly; explains the first difference.
testing::AssertionResult sameTable(const Snapshot& got, const Snapshot& want) {
    if (!(got.layout == want.layout)) return testing::AssertionFailure() << "other layout";
    if (got.rows.size() != want.rows.size())
        return testing::AssertionFailure() << got.rows.size() << " rows, " << want.rows.size() << " expected";
    for (size_t i = 0; i < got.rows.size(); ++i)
        if (!(got.rows[i] == want.rows[i])) {
            auto f = testing::AssertionFailure() << "row " << i + 1 << " differs:";
            for (const auto& [k, v] : want.rows[i].values) {
                auto it = got.rows[i].values.find(k);
                if (it == got.rows[i].values.end() || it->second != v)
                    f << " " << k << "=[" << (it == got.rows[i].values.end() ? "?" : it->second)
                      << "] expected [" << v << "]";
            }
            return f;
        }
    return testing::AssertionSuccess();
}

// The old table or the new one, whole.
testing::AssertionResult oldOrNew(const Snapshot& got, const Snapshot& before, const Snapshot& after) {
    if (got.layout == before.layout && got.rows.size() == before.rows.size()) return sameTable(got, before);
    return sameTable(got, after);
}

class Rewrites : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_pristine = new TempDir;
        for (const auto& op : operations()) {
            std::string dir = s_pristine->file(op.name);
            fsys::create_directory(dir);
            fillTable(dir + "/materiel.dbf", op.withMemo, op.typeByte, op.indexed);
        }
    }
    static void TearDownTestSuite() {
        delete s_pristine;
        s_pristine = nullptr;
    }

    // A fresh copy of the operation's table in its own folder; returns the table's path.
    std::string freshCopy(const Operation& op) {
        std::string dir = m_work.file(op.name);
        std::error_code ec;
        fsys::remove_all(dir, ec);
        fsys::create_directory(dir);
        for (const auto& e : fsys::directory_iterator(s_pristine->file(op.name)))
            fsys::copy_file(e.path(), dir + "/" + e.path().filename().string());
        return dir + "/materiel.dbf";
    }

    static std::vector<std::string> namesIn(const std::string& dir) {
        std::vector<std::string> names;
        for (const auto& e : fsys::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Before and after of an operation, from an uninterrupted run.
    void beforeAndAfter(const Operation& op, Snapshot& before, Snapshot& after) {
        std::string path = freshCopy(op);
        ASSERT_TRUE(snapshotOfFile(path, before).isOk());
        ASSERT_EQ(before.rows.size(), size_t(kRows));
        after = op.expected(before);
        auto t = Table::open(FileSystem::local(), path, {Access::kExclusive});
        ASSERT_TRUE(t.isOk());
        Status st = op.run(**t);
        ASSERT_TRUE(st.isOk()) << st.message();
        Snapshot done;
        ASSERT_TRUE(snapshotOf(**t, done).isOk());
        ASSERT_TRUE(sameTable(done, after)) << op.name;
    }

    // Runs the operation in a child that dies at change `killAt` (never when
    // negative); returns the child's wait status.
    static int runInChild(const std::string& path, const Operation& op, int killAt, bool torn) {
        pid_t pid = ::fork();
        if (pid == 0) {
            CountingFileSystem fs(FileSystem::local());
            fs.killAt(killAt, torn);
            auto t = Table::open(fs, path, {Access::kExclusive});
            if (!t) ::_exit(2);
            ::_exit(op.run(**t).isOk() ? 0 : 3);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }

    // After a crash: the table opens, holds the old or the new rows, and
    // (still old) the rewrite can run again.
    void checkAfterCrash(const std::string& path, const Operation& op, const Snapshot& before,
                         const Snapshot& after, const std::string& where) {
        Snapshot got;
        Status st = snapshotOfFile(path, got);
        ASSERT_TRUE(st.isOk()) << where << ": " << st.message();
        ASSERT_TRUE(oldOrNew(got, before, after)) << where;
        EXPECT_FALSE(fsys::exists(path + ".journal")) << where;
        if (op.indexed) {
            // Never an index of the other records: the new one came with the new table.
            Status whole = gardalis::test::indexMatchesTable(path);
            ASSERT_TRUE(whole.isOk()) << where << ": " << whole.message();
        }
        if (got.layout == before.layout && got.rows.size() == before.rows.size()) {
            auto t = Table::open(FileSystem::local(), path, {Access::kExclusive});
            ASSERT_TRUE(t.isOk()) << where << ": " << t.status().message();
            st = op.run(**t);
            ASSERT_TRUE(st.isOk()) << where << ": rewrite again: " << st.message();
            ASSERT_TRUE(snapshotOf(**t, got).isOk());
            ASSERT_TRUE(sameTable(got, after)) << where << ": rewrite again";
        }
    }

    TempDir m_work;
    static TempDir* s_pristine;
};

TempDir* Rewrites::s_pristine = nullptr;

// Every change a rewrite makes is a kill point, before it and (writes)
// halfway through it; a crash during the recovery of such a crash too.
TEST_F(Rewrites, KilledAtEveryChangeTheTableStaysWhole) {
    for (const auto& op : operations()) {
        SCOPED_TRACE(op.name);
        Snapshot before, after;
        ASSERT_NO_FATAL_FAILURE(beforeAndAfter(op, before, after));
        int total = 0;
        {
            std::string path = freshCopy(op);
            CountingFileSystem fs(FileSystem::local());
            auto t = Table::open(fs, path, {Access::kExclusive});
            ASSERT_TRUE(t.isOk());
            ASSERT_TRUE(op.run(**t).isOk());
            total = fs.changes();
        }
        ASSERT_GT(total, 3);
        int interruptedReplacements = 0;
        for (int n = 0; n <= total; ++n) {
            for (bool torn : {false, true}) {
                // A torn write of the index's temporary file is one of a temporary: the pack's cases show it.
                if (torn && op.indexed) continue;
                std::string where = std::string(op.name) + " killed at change " + std::to_string(n) +
                                    (torn ? " (torn write)" : "");
                std::string path = freshCopy(op);
                int status = runInChild(path, op, n, torn);
                if (n < total) {
                    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << where;
                } else {
                    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << where;
                }
                if (!torn && fsys::exists(path + ".journal")) {
                    // Kill the recovery itself at each of its changes.
                    ++interruptedReplacements;
                    std::string saved = m_work.file("saved");
                    std::error_code ec;
                    fsys::remove_all(saved, ec);
                    fsys::copy(fsys::path(path).parent_path(), saved);
                    for (int m = 0;; ++m) {
                        std::string dir = fsys::path(path).parent_path().string();
                        fsys::remove_all(dir);
                        fsys::copy(saved, dir);
                        pid_t pid = ::fork();
                        if (pid == 0) {
                            CountingFileSystem cfs(FileSystem::local());
                            cfs.killAt(m, false);
                            auto t = Table::open(cfs, path);
                            ::_exit(t.isOk() ? 0 : 2);
                        }
                        int rs = 0;
                        ::waitpid(pid, &rs, 0);
                        ASSERT_NO_FATAL_FAILURE(checkAfterCrash(
                            path, op, before, after, where + ", recovery killed at change " + std::to_string(m)));
                        if (WIFEXITED(rs)) {
                            ASSERT_EQ(WEXITSTATUS(rs), 0) << where;
                            break;
                        }
                        ASSERT_LT(m, 20) << where;
                    }
                    continue;
                }
                ASSERT_NO_FATAL_FAILURE(checkAfterCrash(path, op, before, after, where));
            }
        }
        // The commit point is among the kill points: some crashes leave a journal to finish.
        EXPECT_GT(interruptedReplacements, 0);
    }
}

// SIGKILL from outside after a random delay, spread over the rewrite's run time.
TEST_F(Rewrites, KilledAfterRandomDelaysTheTableStaysWhole) {
    std::mt19937 rng(20240611);
    auto ops = operations();
    std::vector<Snapshot> before(ops.size()), after(ops.size());
    std::vector<double> micros(ops.size());
    for (size_t k = 0; k < ops.size(); ++k) {
        ASSERT_NO_FATAL_FAILURE(beforeAndAfter(ops[k], before[k], after[k]));
        auto start = std::chrono::steady_clock::now();
        int status = runInChild(freshCopy(ops[k]), ops[k], -1, false);
        micros[k] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int killed = 0;
    constexpr int kRuns = 48;
    for (int run = 0; run < kRuns; ++run) {
        size_t k = static_cast<size_t>(run) % ops.size();
        const Operation& op = ops[k];
        std::string path = freshCopy(op);
        long delay = std::uniform_int_distribution<long>(0, static_cast<long>(micros[k] * 1.2))(rng);
        std::string where = std::string(op.name) + " killed after " + std::to_string(delay) + " µs";
        pid_t pid = ::fork();
        if (pid == 0) {
            auto t = Table::open(FileSystem::local(), path, {Access::kExclusive});
            if (!t) ::_exit(2);
            ::_exit(op.run(**t).isOk() ? 0 : 3);
        }
        timespec ts{0, delay * 1000};
        ::nanosleep(&ts, nullptr);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFSIGNALED(status)) ++killed;
        else ASSERT_EQ(WEXITSTATUS(status), 0) << where;
        ASSERT_NO_FATAL_FAILURE(checkAfterCrash(path, op, before[k], after[k], where));
    }
    EXPECT_GT(killed, kRuns / 4);
}

// A disk that fills up at any write, or a rename that fails: the call says
// so, the table is unchanged, the open table still reads, nothing is left behind.
TEST_F(Rewrites, WriteAndRenameFailuresLeaveTheTableUnchanged) {
    for (const auto& op : operations()) {
        SCOPED_TRACE(op.name);
        Snapshot before, after;
        ASSERT_NO_FATAL_FAILURE(beforeAndAfter(op, before, after));
        std::vector<size_t> sizes;
        int renames = 0;
        std::vector<std::string> files;
        {
            std::string path = freshCopy(op);
            files = namesIn(fsys::path(path).parent_path().string());
            CountingFileSystem fs(FileSystem::local());
            auto t = Table::open(fs, path, {Access::kExclusive});
            ASSERT_TRUE(t.isOk());
            ASSERT_TRUE(op.run(**t).isOk());
            sizes = fs.writeSizes();
            renames = fs.renames();
        }
        // Budgets that stop each write before its first byte and halfway.
        std::vector<int64_t> budgets;
        int64_t total = 0;
        for (size_t s : sizes) {
            budgets.push_back(total);
            if (s > 1) budgets.push_back(total + static_cast<int64_t>(s / 2));
            total += static_cast<int64_t>(s);
        }
        struct Fault {
            bool rename;
            int64_t budget;
        };
        std::vector<Fault> faults;
        for (int64_t b : budgets) faults.push_back({false, b});
        // The first renames: the journal's, then the first file's. A rename
        // that fails later, once files are replaced, is finished at the next open.
        for (int n = 0; n < std::min(renames, 2); ++n) faults.push_back({true, n});
        for (const Fault& fault : faults) {
            std::string where = std::string(op.name) + (fault.rename ? ": rename " : ": write budget ") +
                                std::to_string(fault.budget);
            std::string path = freshCopy(op);
            {
                FaultyFileSystem fs(FileSystem::local());
                auto t = Table::open(fs, path, {Access::kExclusive});
                ASSERT_TRUE(t.isOk());
                if (fault.rename) fs.failRenamesAfter(static_cast<int>(fault.budget));
                else fs.failWritesAfter(fault.budget);
                Status st = op.run(**t);
                ASSERT_FALSE(st.isOk()) << where;
                EXPECT_EQ(st.code(), Code::kIo) << where << ": " << st.message();
                EXPECT_FALSE(st.message().empty());
                fs.failWritesAfter(-1);
                fs.failRenamesAfter(-1);
                Snapshot still;
                ASSERT_TRUE(snapshotOf(**t, still).isOk()) << where;
                ASSERT_TRUE(sameTable(still, before)) << where << " (table still open)";
            }
            EXPECT_EQ(namesIn(fsys::path(path).parent_path().string()), files) << where;
            Snapshot got;
            Status st = snapshotOfFile(path, got);
            ASSERT_TRUE(st.isOk()) << where << ": " << st.message();
            ASSERT_TRUE(sameTable(got, before)) << where;
        }
    }
}

// A rename that fails after the first file was replaced cannot be undone:
// the open table then works on the new files, and the next open finishes.
TEST_F(Rewrites, RenameFailureAfterTheCommitIsFinishedAtTheNextOpen) {
    for (const auto& op : operations()) {
        if (!op.withMemo) continue;
        SCOPED_TRACE(op.name);
        Snapshot before, after;
        ASSERT_NO_FATAL_FAILURE(beforeAndAfter(op, before, after));
        std::string path = freshCopy(op);
        {
            FaultyFileSystem fs(FileSystem::local());
            auto t = Table::open(fs, path, {Access::kExclusive});
            ASSERT_TRUE(t.isOk());
            fs.failRenamesAfter(2);  // journal and table renamed, memo file not
            Status st = op.run(**t);
            EXPECT_FALSE(st.isOk());
            fs.failRenamesAfter(-1);
            Snapshot still;
            ASSERT_TRUE(snapshotOf(**t, still).isOk());
            ASSERT_TRUE(sameTable(still, after));
            // A change made now is not lost when the replacement is finished.
            Record r;
            ASSERT_TRUE((*t)->readRecord(1, r).isOk());
            ASSERT_TRUE((*t)->setValue(r, 0, std::string("ZZZZ")).isOk());
            ASSERT_TRUE((*t)->setValue(r, (*t)->fieldIndex("divers"), std::string("après")).isOk());
            ASSERT_TRUE((*t)->writeRecord(r).isOk());
            after.rows[0].values["refmat"] = "ZZZZ";
            after.rows[0].values["divers"] = "après";
        }
        Snapshot got;
        ASSERT_TRUE(snapshotOfFile(path, got).isOk());
        ASSERT_TRUE(sameTable(got, after));
        EXPECT_FALSE(fsys::exists(path + ".journal"));
    }
}

// A read-only user must not read the new table with the old memo file.
TEST_F(Rewrites, ReadOnlyOpenRefusesAnInterruptedReplacement) {
    const Operation op = operations()[0];  // pack: memo blocks move
    Snapshot before, after;
    ASSERT_NO_FATAL_FAILURE(beforeAndAfter(op, before, after));
    // Find the kill point where the table is replaced and its memo file not yet.
    for (int n = 0;; ++n) {
        ASSERT_LT(n, 1000);
        std::string path = freshCopy(op);
        int status = runInChild(path, op, n, false);
        ASSERT_TRUE(WIFSIGNALED(status));
        if (!fsys::exists(path + ".journal") || fsys::exists(path + ".tmp")) continue;
        auto ro = Table::open(FileSystem::local(), path, {Access::kShared, true});
        ASSERT_FALSE(ro.isOk());
        EXPECT_EQ(ro.status().code(), Code::kCrashRecovery) << ro.status().message();
        EXPECT_NE(ro.status().message().find(path), std::string::npos) << ro.status().message();
        Snapshot got;
        ASSERT_TRUE(snapshotOfFile(path, got).isOk());  // a writable open finishes it
        ASSERT_TRUE(sameTable(got, after));
        auto again = Table::open(FileSystem::local(), path, {Access::kShared, true});
        EXPECT_TRUE(again.isOk());
        break;
    }
}

}  // namespace
