// Two processes on one table: shared and exclusive opens, record locks,
// appends at the same time.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>

#include "platform/xbase/table.h"
#include "tests/support/temp_dir.h"
#include "tests/xbase/table_rows.h"

using namespace gardalis::xbase;
using gardalis::test::TempDir;

namespace {

// A child process driven step by step: it runs `body`, which calls
// `step()` to tell the parent it reached a point and wait for its go-ahead.
class Peer {
public:
    using Step = std::function<void()>;
    explicit Peer(const std::function<int(const Step&)>& body) {
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0) std::abort();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(up[0]);
            ::close(down[1]);
            int upFd = up[1], downFd = down[0];
            Step step = [&] {
                char c = 's';
                if (::write(upFd, &c, 1) != 1) ::_exit(90);
                if (::read(downFd, &c, 1) != 1) ::_exit(91);
            };
            ::_exit(body(step));
        }
        ::close(up[1]);
        ::close(down[0]);
        m_up = up[0];
        m_down = down[1];
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    ~Peer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_up);
        ::close(m_down);
    }
    // Waits until the child reached its next step.
    bool reached() {
        char c;
        return ::read(m_up, &c, 1) == 1;
    }
    void goOn() {
        char c = 'g';
        if (::write(m_down, &c, 1) != 1) std::abort();
    }
    // Exit code of the child (-1: killed).
    int finish() {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_up = -1;
    int m_down = -1;
};

std::vector<FieldSpec> fields() { return {{"tag", 'C', 1}, {"seq", 'N', 6, 0}, {"divers", 'M'}}; }

class TwoProcesses : public testing::Test {
protected:
    void SetUp() override {
        m_path = m_dir.file("materiel.dbf");
        ASSERT_TRUE(Table::create(FileSystem::local(), m_path, fields()).isOk());
        auto t = Table::open(FileSystem::local(), m_path);
        ASSERT_TRUE(t.isOk());
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(gardalis::test::appendRow(**t).isOk());
    }
    // A child that holds the table open (`access`) until told to close it, then waits once more.
    Peer holder(Access access) {
        std::string path = m_path;
        return Peer([path, access](const Peer::Step& step) {
            {
                auto t = Table::open(FileSystem::local(), path, {access});
                if (!t) return 1;
                step();  // holding
            }
            step();  // closed
            return 0;
        });
    }
    Result<std::unique_ptr<Table>> open(Access access) {
        return Table::open(FileSystem::local(), m_path, {access});
    }

    TempDir m_dir;
    std::string m_path;
};

TEST_F(TwoProcesses, OpenModesConflictUntilTheOtherCloses) {
    struct Case {
        Access held;
        Access wanted;
        bool refused;
    } cases[] = {
        {Access::kShared, Access::kExclusive, true},
        {Access::kExclusive, Access::kShared, true},
        {Access::kExclusive, Access::kExclusive, true},
        {Access::kShared, Access::kShared, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "held " << int(c.held) << ", wanted " << int(c.wanted));
        Peer peer = holder(c.held);
        ASSERT_TRUE(peer.reached());
        auto t = open(c.wanted);
        if (c.refused) {
            ASSERT_FALSE(t.isOk());
            EXPECT_EQ(t.status().code(), Code::kAccessDenied);
            EXPECT_EQ(t.status().number(), 1705);
            EXPECT_NE(t.status().message().find(m_path), std::string::npos) << t.status().message();
            // A read-only open is a shared one.
            auto ro = Table::open(FileSystem::local(), m_path, {c.wanted, true});
            EXPECT_EQ(ro.isOk(), c.held == Access::kShared);
        } else {
            ASSERT_TRUE(t.isOk()) << t.status().message();
        }
        t = Status();
        peer.goOn();
        ASSERT_TRUE(peer.reached());  // closed
        auto after = open(c.wanted);
        EXPECT_TRUE(after.isOk()) << after.status().message();
        peer.goOn();
        EXPECT_EQ(peer.finish(), 0);
    }
}

// Another program of the family holding the table as it does: classic
// record locks at its own offsets (XBASE.md section 6), the whole-file
// range or the header byte, without our sentinel.
Peer familyHolder(const std::string& path, uint64_t from, uint64_t length) {
    return Peer([path, from, length](const Peer::Step& step) {
        int fd = ::open(path.c_str(), O_RDWR);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(from);
        fl.l_len = static_cast<off_t>(length);
        if (fd < 0 || ::fcntl(fd, F_SETLK, &fl) != 0) return 1;
        step();  // holding
        ::close(fd);
        step();  // let go
        return 0;
    });
}

// Whether a program of the family could take that range now.
bool familyCouldLock(const std::string& path, uint64_t from, uint64_t length) {
    Peer probe([path, from, length](const Peer::Step&) {
        int fd = ::open(path.c_str(), O_RDWR);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(from);
        fl.l_len = static_cast<off_t>(length);
        return fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0 ? 0 : 1;
    });
    return probe.finish() == 0;
}

// An exclusive open takes the family's whole-file and header locks, or is
// refused with 1705 while another program holds either; it keeps them
// until the table closes, also once an index changes where they lie.
TEST_F(TwoProcesses, AnExclusiveOpenHoldsTheFamilysLocks) {
    struct Case {
        bool indexed;
        uint64_t from, length;
    } cases[] = {
        {true, 0x7FFFFFFE - 0x07FFFFFF, 0x07FFFFFF},  // whole file, table with an index
        {true, 0x7FFFFFFE, 1},                        // its header
        {false, 0x40000001, 0x3FFFFFFD},              // whole file, table without an index
        {false, 0x40000000, 1},                       // its header
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.from << "+" << c.length);
        TempDir dir;
        std::string path = dir.file("materiel.dbf");
        ASSERT_TRUE(Table::create(FileSystem::local(), path, fields()).isOk());
        if (c.indexed) {
            ASSERT_TRUE((*Table::open(FileSystem::local(), path, {Access::kExclusive}))->buildIndex(false).isOk());
        }
        {
            Peer family = familyHolder(path, c.from, c.length);
            ASSERT_TRUE(family.reached());
            auto t = Table::open(FileSystem::local(), path, {Access::kExclusive});
            ASSERT_FALSE(t.isOk());
            EXPECT_EQ(t.status().number(), 1705) << t.status().message();
            EXPECT_NE(t.status().message().find(path), std::string::npos) << t.status().message();
            family.goOn();
            ASSERT_TRUE(family.reached());
            family.goOn();
            EXPECT_EQ(family.finish(), 0);
        }
        auto t = Table::open(FileSystem::local(), path, {Access::kExclusive});
        ASSERT_TRUE(t.isOk()) << t.status().message();
        EXPECT_FALSE(familyCouldLock(path, c.from, c.length));
        if (!c.indexed) {
            // Indexed now: the family's locks of an indexed table are held instead.
            ASSERT_TRUE((*t)->buildIndex(false).isOk());
            EXPECT_FALSE(familyCouldLock(path, 0x7FFFFFFE - 0x07FFFFFF, 0x07FFFFFF));
            EXPECT_FALSE(familyCouldLock(path, 0x7FFFFFFE, 1));
        }
        t->reset();
        EXPECT_TRUE(familyCouldLock(path, c.from, c.length));
    }
}

// The journal file stays while another user may write through it: an
// exclusive open refused leaves it; the last exclusive user takes it away.
TEST_F(TwoProcesses, TheJournalFileGoesOnlyWithTheLastUser) {
    {
        auto t = open(Access::kShared);
        ASSERT_TRUE(t.isOk());
        ASSERT_TRUE(gardalis::test::appendRow(**t).isOk());
    }
    const std::string journal = journalPathOf(m_path);
    ASSERT_TRUE(FileSystem::local().exists(journal));
    Peer peer = holder(Access::kShared);
    ASSERT_TRUE(peer.reached());
    EXPECT_FALSE(open(Access::kExclusive).isOk());
    EXPECT_TRUE(FileSystem::local().exists(journal));
    peer.goOn();
    ASSERT_TRUE(peer.reached());
    EXPECT_TRUE(open(Access::kExclusive).isOk());
    EXPECT_FALSE(FileSystem::local().exists(journal));
    peer.goOn();
    EXPECT_EQ(peer.finish(), 0);
}

TEST_F(TwoProcesses, ALockedRowIsRefusedAtOnce) {
    std::string path = m_path;
    Peer peer([path](const Peer::Step& step) {
        auto t = Table::open(FileSystem::local(), path);
        if (!t || !(*t)->lockRecord(2)) return 1;
        step();  // row 2 locked
        if (!(*t)->unlockRecord(2)) return 2;
        step();  // unlocked
        if (!(*t)->lockRecord(3)) return 3;
        step();  // row 3 locked, then the process dies holding it
        ::raise(SIGKILL);
        return 4;
    });
    auto t = open(Access::kShared);
    ASSERT_TRUE(t.isOk());
    ASSERT_TRUE(peer.reached());
    auto start = std::chrono::steady_clock::now();
    Status st = (*t)->lockRecord(2);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(st.code(), Code::kAccessDenied) << st.message();
    EXPECT_NE(st.message().find(m_path), std::string::npos) << st.message();
    EXPECT_LT(waited, std::chrono::milliseconds(200));
    EXPECT_TRUE((*t)->lockRecord(1).isOk());  // other rows are free
    EXPECT_TRUE((*t)->unlockRecord(1).isOk());
    // Appending takes the header lock, which a row lock does not hold.
    ASSERT_TRUE(gardalis::test::appendRow(**t).isOk());
    peer.goOn();
    ASSERT_TRUE(peer.reached());
    EXPECT_TRUE((*t)->lockRecord(2).isOk());
    EXPECT_TRUE((*t)->unlockRecord(2).isOk());
    peer.goOn();
    ASSERT_TRUE(peer.reached());
    EXPECT_EQ((*t)->lockRecord(3).code(), Code::kAccessDenied);
    peer.goOn();
    EXPECT_EQ(peer.finish(), -1);
    EXPECT_TRUE((*t)->lockRecord(3).isOk());  // a dead process holds nothing
}

TEST_F(TwoProcesses, ConcurrentAppendsLoseNothing) {
    constexpr int kEach = 500;
    auto appender = [this](char tag) {
        std::string path = m_path;
        return Peer([path, tag](const Peer::Step& step) {
            auto t = Table::open(FileSystem::local(), path);
            if (!t) return 1;
            step();  // both open: start together
            for (int i = 1; i <= kEach; ++i) {
                Record r = (*t)->blankRecord();
                if (!(*t)->setValue(r, 0, std::string(1, tag))) return 2;
                if (!(*t)->setValue(r, 1, Decimal::fromInt(i))) return 3;
                if (i % 10 == 0 && !(*t)->setValue(r, 2, std::string(1, tag) + "-" + std::to_string(i) +
                                                              std::string(static_cast<size_t>(i % 150), '.')))
                    return 4;
                if (!(*t)->appendRecord(r)) return 5;
            }
            return 0;
        });
    };
    Peer a = appender('A');
    Peer b = appender('B');
    ASSERT_TRUE(a.reached());
    ASSERT_TRUE(b.reached());
    a.goOn();
    b.goOn();
    EXPECT_EQ(a.finish(), 0);
    EXPECT_EQ(b.finish(), 0);

    auto t = open(Access::kShared);
    ASSERT_TRUE(t.isOk());
    EXPECT_EQ((*t)->recordCount(), 3u + 2 * kEach);
    std::set<std::pair<std::string, int64_t>> seen;
    int memos = 0;
    int switches = 0;  // how often the writer changes from one row to the next
    std::string lastTag;
    Status failed;
    Status st = (*t)->scan([&](const Record& rec) {
        if (rec.recno <= 3) return true;
        auto tag = (*t)->value(rec, 0);
        auto seq = (*t)->value(rec, 1);
        auto memo = (*t)->value(rec, 2);
        if (!tag || !seq || !memo) {
            failed = !tag ? tag.status() : !seq ? seq.status() : memo.status();
            return false;
        }
        int64_t n = std::get<Decimal>(*seq).units();
        const std::string& text = std::get<std::string>(*memo);
        if (n % 10 == 0) {
            ++memos;
            EXPECT_EQ(text, std::get<std::string>(*tag) + "-" + std::to_string(n) +
                                std::string(static_cast<size_t>(n % 150), '.'));
        } else {
            EXPECT_EQ(text, "");
        }
        EXPECT_TRUE(seen.insert({std::get<std::string>(*tag), n}).second) << "twice: " << n;
        if (!lastTag.empty() && lastTag != std::get<std::string>(*tag)) ++switches;
        lastTag = std::get<std::string>(*tag);
        return true;
    });
    ASSERT_TRUE(st.isOk()) << st.message();
    ASSERT_TRUE(failed.isOk()) << failed.message();
    EXPECT_EQ(seen.size(), size_t(2 * kEach));
    EXPECT_EQ(memos, 2 * kEach / 10);
    RecordProperty("writer_switches", switches);
}

}  // namespace
