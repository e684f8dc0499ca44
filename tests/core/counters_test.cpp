// The reference counters: the counter rule, what a refused advance leaves,
// and two processes advancing one counter at once.
#include "core/counters.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "platform/xbase/memvars.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

namespace gardalis::core {
namespace {

using test::readBytes;

using xbase::Code;
using xbase::FileSystem;
using xbase::MemVar;

// Gives each test a counters file in a temporary folder of its own, since the test framework
// builds a new fixture object for each test.
class CountersTest : public ::testing::Test {
protected:
    std::string path() const { return dir.file("compteurs.mem"); }
    // A failed assertion here ends only this helper, not the test that called it; the failure is
    // still recorded.
    void write(const std::vector<MemVar>& vars) {
        ASSERT_TRUE(xbase::writeMemVars(FileSystem::local(), path(), vars).isOk());
    }
    // The seven counters, nbmat holding `nbmat`.
    void writeCounters(const std::string& nbmat) {
        // nbcomp is left blank on purpose: a counter that has not yet given a number must come
        // through the rewriting of the file like the others.
        write({MemVar::ofText("nbmat", nbmat), MemVar::ofText("nblog", "0007"),
               MemVar::ofText("nbcomp", "    "), MemVar::ofText("nbpan", "0100"),
               MemVar::ofText("nbfour", "0003"), MemVar::ofText("nbutil", "0002"),
               MemVar::ofText("nbres", "0001")});
    }
    std::vector<MemVar> read() {
        // Reads through the plain local file system, so what is checked is what reached the disk,
        // not what advanceCounter returned.
        auto vars = xbase::readMemVars(FileSystem::local(), path());
        EXPECT_TRUE(vars.isOk()) << vars.status().message();
        return vars ? *vars : std::vector<MemVar>{};
    }

    test::TempDir dir;
};

struct RuleCase {
    const char* current;
    const char* next;
};

// Blank and empty counters start at 0001, as 0000 does. 0009 and 0999 test the carry, and 9999
// wraps to 0000 in place of growing to five digits.
TEST_F(CountersTest, EachAdvanceFollowsTheCounterRuleAndKeepsTheOtherVariables) {
    const std::vector<RuleCase> cases = {
        {"0123", "0124"}, {"    ", "0001"}, {"", "0001"},     {"0009", "0010"},
        {"0999", "1000"}, {"9999", "0000"}, {"0000", "0001"},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(std::string("« ") + c.current + " »");
        writeCounters(c.current);
        auto next = advanceCounter(FileSystem::local(), path(), "nbmat");
        ASSERT_TRUE(next.isOk()) << next.status().message();
        EXPECT_EQ(*next, c.next);
        std::vector<MemVar> after = read();
        ASSERT_EQ(after.size(), 7u);
        EXPECT_EQ(after[0], MemVar::ofText("nbmat", c.next));
        // The expected file is written over the result and read back. Comparing the two lists
        // proves in one step that the six other variables kept their order, type and text.
        writeCounters(c.next);
        EXPECT_EQ(after, read());
    }
}

TEST_F(CountersTest, NineThousandNineHundredNinetyNineWrapsToZeroThenOne) {
    writeCounters("9999");
    EXPECT_EQ(*advanceCounter(FileSystem::local(), path(), "nbmat"), "0000");
    EXPECT_EQ(*advanceCounter(FileSystem::local(), path(), "nbmat"), "0001");
    // The counter is asked for in upper case and goes on from 0001 to 0002, so the case of its
    // name does not matter and no second variable is made.
    EXPECT_EQ(*advanceCounter(FileSystem::local(), path(), "NBMAT"), "0002");
}

// One counters file that cannot be advanced, with the status code and the piece of text the
// refusal must give.
struct RefusedCase {
    const char* name;
    std::string bytes;  // the file; empty: none
    const char* counter;
    Code code;
    const char* said;  // part of the message
};

TEST_F(CountersTest, AnAdvanceThatCannotBeMadeWritesNothingAndSaysWhy) {
    // Encodes the variables in memory, so that each case holds the exact bytes the file must still
    // have afterwards.
    auto vars = [](std::vector<MemVar> v) { return *xbase::encodeMemVars(v, "compteurs.mem"); };
    const std::vector<RefusedCase> cases = {
        {"letters", vars({MemVar::ofText("nbmat", "A001")}), "nbmat", Code::kDamaged, "« A001 »"},
        {"too short", vars({MemVar::ofText("nbmat", "42")}), "nbmat", Code::kDamaged,
         "quatre chiffres"},
        {"too long", vars({MemVar::ofText("nbmat", "00042")}), "nbmat", Code::kDamaged,
         "quatre chiffres"},
        {"spaces inside", vars({MemVar::ofText("nbmat", " 42 ")}), "nbmat", Code::kDamaged,
         "quatre chiffres"},
        {"a number", vars({MemVar::ofNumber("nbmat", 42)}), "nbmat", Code::kDamaged, "nbmat"},
        {"no such counter", vars({MemVar::ofText("nblog", "0001")}), "nbmat", Code::kNotFound,
         "nbmat"},
        {"damaged file", std::string(40, '\x7f'), "nbmat", Code::kDamaged, "compteurs.mem"},
        {"no file", "", "nbmat", Code::kNotFound, "compteurs.mem"},
    };
    // The cases share one path. Each starts by removing the file of the case before, or "no file"
    // would find the damaged one; the first removal finds nothing, and its result is ignored.
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(path().c_str());
        if (!c.bytes.empty()) std::ofstream(path(), std::ios::binary) << c.bytes;
        auto next = advanceCounter(FileSystem::local(), path(), c.counter);
        ASSERT_FALSE(next.isOk());
        EXPECT_EQ(next.status().code(), c.code);
        const std::string& message = next.status().message();
        EXPECT_NE(message.find("La référence suivante du compteur « nbmat »"), std::string::npos)
            << message;
        // The sentence about the counter is common to all the refusals; this part tells them
        // apart, by the bad value, the rule broken, or the file concerned.
        EXPECT_NE(message.find(c.said), std::string::npos) << message;
        // For "no file" the expected bytes are empty, so this also checks that a refused advance
        // does not create the file.
        EXPECT_EQ(readBytes(path()), c.bytes);
    }
}

TEST_F(CountersTest, AFolderThatRefusesWritesLeavesTheCounterAsItWas) {
    writeCounters("0041");
    const std::string before = readBytes(path());
    test::FaultyFileSystem fs(FileSystem::local());
    // The refusal has to come as a status with the access code, with the stored bytes unchanged.
    fs.setReadOnly(true);
    auto next = advanceCounter(fs, path(), "nbmat");
    ASSERT_FALSE(next.isOk());
    EXPECT_EQ(next.status().code(), Code::kAccessDenied);
    EXPECT_EQ(readBytes(path()), before);
    // A write cut short leaves the old file whole.
    fs.setReadOnly(false);
    // Ten bytes are far too few for seven variables, so the write starts and then fails. Writing
    // in place would leave a truncated file here.
    fs.failWritesAfter(10);
    EXPECT_FALSE(advanceCounter(fs, path(), "nbmat").isOk());
    EXPECT_EQ(readBytes(path()), before);
}

TEST_F(CountersTest, ALocatedCopyGivesTheReferenceAndIsWrittenBackToTheDataFolder) {
    writeCounters("0041");
    const std::string copy = dir.file("copie.mem");
    // After the rename the data folder has no counters file, and the only one is under another
    // name. That is the state in which advanceCounterFrom has to read the copy.
    ASSERT_EQ(std::rename(path().c_str(), copy.c_str()), 0);
    const std::string before = readBytes(copy);
    auto next = advanceCounterFrom(FileSystem::local(), copy, path(), "nbmat");
    ASSERT_TRUE(next.isOk()) << next.status().message();
    EXPECT_EQ(*next, "0042");
    EXPECT_EQ(read()[0], MemVar::ofText("nbmat", "0042"));
    EXPECT_EQ(read().size(), 7u);
    // The copy stays at 0041 while the data folder gets 0042. The next call gives 0043; had it
    // read the copy again, it would have given 0042 a second time.
    EXPECT_EQ(readBytes(copy), before);
    // Once the data folder has its file again, the copy is not read.
    EXPECT_EQ(*advanceCounterFrom(FileSystem::local(), copy, path(), "nbmat"), "0043");
}

TEST_F(CountersTest, TheFileIsFoundWhateverTheCaseOfItsName) {
    // No file exists yet, so the result is the lower-case path, the one a new file would be
    // written to.
    EXPECT_EQ(countersFileOf(FileSystem::local(), dir.path()), path());
    std::ofstream(dir.file("COMPTEURS.MEM")) << "x";
    EXPECT_EQ(countersFileOf(FileSystem::local(), dir.path()), dir.file("COMPTEURS.MEM"));
}

// Runs in a child: advances nbmat `times` times once the parent says go,
// and writes each reference it got (four bytes) to `out`.
[[noreturn]] void advanceInChild(const std::string& path, int go, int out, int times) {
    // Blocks until the parent writes to the pipe. The child leaves through _exit in each case, so
    // that it does not run the exit handlers or flush the buffers it inherited from the test
    // process. Status 2 means no start signal, 3 a failed advance or write.
    char start = 0;
    if (::read(go, &start, 1) != 1) ::_exit(2);
    for (int i = 0; i < times; ++i) {
        auto next = advanceCounter(FileSystem::local(), path, "nbmat");
        if (!next || ::write(out, next->data(), next->size()) != 4) ::_exit(3);
    }
    ::_exit(0);
}

TEST_F(CountersTest, TwoProcessesAdvancingOneCounterNeverGetTheSameReference) {
    // Each child sends 1000 references of four bytes, 4000 bytes in all. That fits in a pipe's
    // usual buffer, so the second child does not wait while the parent is still reading the first.
    constexpr int kTimes = 1000;
    writeCounters("    ");
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    std::vector<int> outputs;
    for (int child = 0; child < 2; ++child) {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(go[1]);
            ::close(out[0]);
            advanceInChild(path(), go[0], out[1], kTimes);
        }
        ::close(out[1]);
        // The parent closed its write end above, before the next fork. Otherwise the second child
        // would inherit it, and the parent's read of the first pipe would not end until both
        // children were gone.
        children.push_back(pid);
        outputs.push_back(out[0]);
    }
    // Two bytes, one for each child: each reads a single one, so neither can take the other's
    // signal.
    ASSERT_EQ(::write(go[1], "gg", 2), 2);  // both start together
    std::set<std::string> given;
    size_t received = 0;
    for (int out : outputs) {
        char reference[4];
        // Ends at the end of the pipe, when the child has exited and its write end is closed.
        while (::read(out, reference, sizeof reference) == 4) {
            given.insert(std::string(reference, 4));
            ++received;
        }
        ::close(out);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ::close(go[0]);
    ::close(go[1]);
    EXPECT_EQ(received, 2u * kTimes);
    // The set drops repeats, so a reference given to both children makes it smaller than the
    // number received.
    EXPECT_EQ(given.size(), 2u * kTimes) << "a reference was given twice";
    // 2000 different values from 0001 to 2000 leave no room for a gap. Four-digit texts sort as
    // their numbers do, so the ends of the set are the lowest and the highest.
    EXPECT_EQ(*given.begin(), "0001");
    EXPECT_EQ(*given.rbegin(), "2000");
    EXPECT_EQ(read()[0], MemVar::ofText("nbmat", "2000"));
}

}  // namespace
}  // namespace gardalis::core
