// Random kills of writers of `materiel` (its 20 fields, 19 tags, memo
// file), several writers at once: appends, changes of indexed fields and of
// memo texts of up to some twenty blocks, and commits of several rows. Each
// writer tells the harness what a commit is about to write, and that it
// committed. In rounds, writers are killed at random moments (and started
// again) until the round's count of kills; then the last ones are killed,
// and a fresh process checks the table: every committed row there as
// committed, the commit each kill cut short whole or absent, no key twice,
// every tag whole (the integrity check), a key already there refused.
//
//   commit_kills [kills=1000] [writers=4] [rows=2000] [none]
//
// "none" commits without the journal (Durability::kNone), to see what the
// checks find then.
// Prints the counts; exits 1 when anything is lost, doubled or damaged.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/definitions.h"
#include "platform/xbase/session.h"
#include "platform/xbase/table_index.h"

using namespace gardalis;
using namespace gardalis::xbase;

namespace {

// -- Rows: row `id` at version `v` holds designmat "R<id> v<v>", pxmat v
// and a memo text of (id, v): a commit cut short shows as fields that disagree.

constexpr uint32_t kAppendedBase = 100000;  // ids of appended rows: base + writer * span + seq
constexpr uint32_t kWriterSpan = 100000;

std::string code36(uint32_t i) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string s(4, '0');
    for (int p = 3; p >= 0 && i > 0; --p, i /= 36) s[static_cast<size_t>(p)] = digits[i % 36];
    return s;
}

std::string designation(uint32_t id, uint32_t v) { return "R" + std::to_string(id) + " v" + std::to_string(v); }

std::string memoText(uint32_t id, uint32_t v) {
    const size_t length = (id * 7 + v * 131) % 1300;
    std::string s = "Fiche " + std::to_string(id) + " version " + std::to_string(v) + " : ";
    while (s.size() < length) s += static_cast<char>('a' + (s.size() + id + v) % 26);
    return s;
}

NamedValues rowValues(uint32_t id, uint32_t v) {
    return {{"refmat", code36(id)},
            {"designmat", designation(id, v)},
            {"pxmat", Decimal::fromInt(static_cast<int32_t>(v))},
            {"divers", memoText(id, v)}};
}

// -- What a writer tells the harness, one message per write (atomic in a pipe).
enum : uint32_t { kIntent = 1, kDone = 2 };
struct Message {
    uint32_t kind;
    uint32_t op;  // the commit, numbered by the writer
    uint32_t id;
    uint32_t version;
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "commit_kills: %s\n", what.c_str());
    std::exit(2);
}

void send(int fd, const Message& m) {
    if (::write(fd, &m, sizeof m) != static_cast<ssize_t>(sizeof m)) ::_exit(40);
}

// -- A writer: owns the initial rows id = w (mod writers) and the rows it
// appends; commits until killed.
struct WriterPlan {
    int writer;
    int writers;
    uint32_t initialRows;
    uint32_t nextSeq;                      // first sequence number not used yet
    std::map<uint32_t, uint32_t> versions;  // its rows and their committed versions
};

Durability g_durability = Durability::kProcessDeath;

// The rows of the next commit: one new row, a change of one of its rows,
// or both kinds at once (two new rows and a change).
std::vector<std::pair<uint32_t, uint32_t>> nextCommit(std::mt19937& rng, WriterPlan& plan,
                                                      const std::vector<uint32_t>& ids) {
    std::vector<std::pair<uint32_t, uint32_t>> rows;  // (id, new version)
    auto append = [&] {
        uint32_t id = kAppendedBase + static_cast<uint32_t>(plan.writer) * kWriterSpan + plan.nextSeq++;
        rows.emplace_back(id, 1);
    };
    auto change = [&] {
        if (ids.empty()) return append();
        uint32_t id = ids[rng() % ids.size()];
        for (const auto& r : rows)
            if (r.first == id) return;
        rows.emplace_back(id, plan.versions[id] + 1);
    };
    switch (rng() % 3) {
        case 0: append(); break;
        case 1: change(); break;
        default:
            append();
            append();
            change();
    }
    return rows;
}

Status stage(View& v, uint32_t id, uint32_t version) {
    if (version == 1 && id >= kAppendedBase) return v.insert(rowValues(id, version));
    GARDALIS_RETURN_IF_ERROR(v.setOrder("refmat"));
    GARDALIS_RETURN_IF_ERROR(v.seek(code36(id)));
    if (v.eof()) return {Code::kNotFound, "row " + std::to_string(id)};
    return v.gather(rowValues(id, version));
}

[[noreturn]] void runWriter(const std::string& path, WriterPlan plan, int out, uint32_t seed) {
    std::mt19937 rng(seed);
    Session s(FileSystem::local());
    auto opened = s.open(path, "materiel", {.durability = g_durability});
    if (!opened) ::_exit(41);
    View& v = **opened;
    std::vector<uint32_t> ids;
    for (const auto& [id, ver] : plan.versions) ids.push_back(id);
    for (uint32_t op = 1;; ++op) {
        const auto rows = nextCommit(rng, plan, ids);
        for (const auto& [id, ver] : rows) send(out, {kIntent, op, id, ver});
        for (const auto& [id, ver] : rows)
            if (!stage(v, id, ver)) ::_exit(42);
        if (!v.commit()) ::_exit(43);
        send(out, {kDone, op, 0, 0});
        for (const auto& [id, ver] : rows) {
            if (!plan.versions.count(id)) ids.push_back(id);
            plan.versions[id] = ver;
        }
    }
}

// -- The harness's account of every row.
struct Commit {
    std::vector<std::pair<uint32_t, uint32_t>> rows;
    bool done = false;
};

struct Live {
    pid_t pid = 0;
    int fd = -1;
    std::string pending;           // bytes of a message not whole yet
    std::map<uint32_t, Commit> ops;
};

struct Counts {
    int kills = 0;
    long commitsChecked = 0;
    int inFlightWhole = 0, inFlightAbsent = 0, halfCommits = 0;
    int rowsLost = 0, duplicateKeys = 0, duplicatesAccepted = 0, damagedIndexes = 0, phantomRows = 0;
    int liveJournals = 0;  // kills that left a live journal, as seen just after
};

class Harness {
public:
    Harness(std::string path, int writers, uint32_t rows) : m_path(std::move(path)), m_writers(writers), m_rows(rows) {
        for (uint32_t id = 1; id <= rows; ++id) m_version[id] = 0;
        m_live.resize(static_cast<size_t>(writers));
        m_nextSeq.assign(static_cast<size_t>(writers), 0);
    }

    void run(int kills, uint32_t seed);
    const Counts& counts() const { return m_counts; }

private:
    void start(int w, uint32_t seed);
    void kill(int w);
    void drain(int w, bool toEnd);
    void absorb(int w, const Message& m);
    void settleOps(int w);
    void check();
    void checkRows(Table& t, std::map<uint32_t, uint32_t>& found);
    void settleCutShort(const std::map<uint32_t, uint32_t>& found);
    // Whether the table's journal is live: its writer died in a commit
    // (the next process to come puts its bytes back).
    bool liveJournal() const {
        std::FILE* f = std::fopen(journalPathOf(m_path).c_str(), "rb");
        char head[8] = {};
        bool is = f && std::fread(head, 1, 8, f) == 8 && std::string(head, 8) == "GRDJNL01";
        if (f) std::fclose(f);
        return is;
    }

    std::string m_path;
    int m_writers;
    uint32_t m_rows;
    std::map<uint32_t, uint32_t> m_version;  // committed version of every row
    std::vector<Live> m_live;
    std::vector<uint32_t> m_nextSeq;
    std::vector<Commit> m_cutShort;  // commits a kill left without their report
    Counts m_counts;
};

void Harness::start(int w, uint32_t seed) {
    WriterPlan plan{w, m_writers, m_rows, m_nextSeq[static_cast<size_t>(w)], {}};
    // Rows of a commit a kill cut short stay as they are until the check tells what it left.
    std::set<uint32_t> unsettled;
    for (const Commit& c : m_cutShort)
        for (const auto& r : c.rows) unsettled.insert(r.first);
    for (const auto& [id, ver] : m_version) {
        if (unsettled.count(id)) continue;
        bool mine = id < kAppendedBase ? static_cast<int>(id % static_cast<uint32_t>(m_writers)) == w
                                       : static_cast<int>((id - kAppendedBase) / kWriterSpan) == w;
        if (mine) plan.versions[id] = ver;
    }
    int fds[2];
    if (::pipe(fds) != 0) fail("pipe");
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        runWriter(m_path, plan, fds[1], seed);
    }
    ::close(fds[1]);
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    m_live[static_cast<size_t>(w)] = Live{pid, fds[0], {}, {}};
}

void Harness::absorb(int w, const Message& m) {
    Live& l = m_live[static_cast<size_t>(w)];
    if (m.kind == kIntent) {
        l.ops[m.op].rows.emplace_back(m.id, m.version);
        uint32_t seq = m.id >= kAppendedBase ? (m.id - kAppendedBase) % kWriterSpan : 0;
        if (m.id >= kAppendedBase && seq + 1 > m_nextSeq[static_cast<size_t>(w)]) m_nextSeq[static_cast<size_t>(w)] = seq + 1;
        return;
    }
    for (const auto& [id, ver] : l.ops[m.op].rows) m_version[id] = ver;
    ++m_counts.commitsChecked;
    l.ops.erase(m.op);
}

void Harness::drain(int w, bool toEnd) {
    Live& l = m_live[static_cast<size_t>(w)];
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(l.fd, buf, sizeof buf);
        if (n > 0) {
            l.pending.append(buf, static_cast<size_t>(n));
            while (l.pending.size() >= sizeof(Message)) {
                Message m;
                std::memcpy(&m, l.pending.data(), sizeof m);
                l.pending.erase(0, sizeof m);
                absorb(w, m);
            }
            continue;
        }
        if (n == 0 || !toEnd) return;  // end of a dead writer's pipe, or nothing more for now
        if (errno != EAGAIN && errno != EINTR) return;
        ::poll(nullptr, 0, 1);
    }
}

void Harness::kill(int w) {
    Live& l = m_live[static_cast<size_t>(w)];
    ::kill(l.pid, SIGKILL);
    int status = 0;
    ::waitpid(l.pid, &status, 0);
    if (!WIFSIGNALED(status)) fail("writer " + std::to_string(w) + " ended by itself (" + std::to_string(WEXITSTATUS(status)) + ")");
    drain(w, true);
    ::close(l.fd);
    ++m_counts.kills;
    if (liveJournal()) ++m_counts.liveJournals;
    settleOps(w);
}

// The commit the kill cut short waits for the check.
void Harness::settleOps(int w) {
    for (auto& [op, c] : m_live[static_cast<size_t>(w)].ops) m_cutShort.push_back(std::move(c));
    m_live[static_cast<size_t>(w)].ops.clear();
}

void Harness::checkRows(Table& t, std::map<uint32_t, uint32_t>& found) {
    std::map<std::string, int> keys;
    std::vector<Value> values;
    Status st = t.scan([&](const Record& r) {
        if (!t.decodeRow(r, values)) fail("a row cannot be read");
        const std::string key = std::get<std::string>(values[0]);
        ++keys[key];
        const std::string des = std::get<std::string>(values[2]);
        uint32_t id = 0, ver = 0;
        if (std::sscanf(des.c_str(), "R%u v%u", &id, &ver) != 2) {
            found[static_cast<uint32_t>(r.recno) + 0x40000000u] = 0;  // not a row of ours: a phantom
            return true;
        }
        const bool whole = key == code36(id) && std::get<Decimal>(values[7]) == Decimal::fromInt(static_cast<int32_t>(ver)) &&
                           std::get<std::string>(values[19]) == memoText(id, ver);
        if (!whole) ++m_counts.halfCommits;
        found[id] = ver;
        return true;
    });
    if (!st) fail("scan: " + st.message());
    for (const auto& [k, n] : keys)
        if (n > 1) m_counts.duplicateKeys += n - 1;
}

// Each commit cut short: all its rows at their new version, or none.
void Harness::settleCutShort(const std::map<uint32_t, uint32_t>& found) {
    for (const Commit& c : m_cutShort) {
        size_t there = 0;
        for (const auto& [id, ver] : c.rows) {
            auto it = found.find(id);
            if (it != found.end() && it->second == ver) ++there;
        }
        if (there == c.rows.size()) {
            ++m_counts.inFlightWhole;
            ++m_counts.commitsChecked;
            for (const auto& [id, ver] : c.rows) m_version[id] = ver;
        } else if (there == 0) {
            ++m_counts.inFlightAbsent;
        } else {
            ++m_counts.halfCommits;
        }
    }
    m_cutShort.clear();
}

// With every writer dead: the table as a new process finds it.
void Harness::check() {
    auto t = Table::open(FileSystem::local(), m_path);
    if (!t) fail("open: " + t.status().message());
    auto integrity = checkTableIndex(**t);
    if (!integrity || !integrity->status.isOk()) {
        ++m_counts.damagedIndexes;
        // Rebuilt, so that the next rounds count their own damage.
        t->reset();
        auto alone = Table::open(FileSystem::local(), m_path, {Access::kExclusive});
        if (!alone || !(*alone)->buildIndex(true)) fail("rebuild");
        alone->reset();
        t = Table::open(FileSystem::local(), m_path);
        if (!t) fail("open: " + t.status().message());
    }
    std::map<uint32_t, uint32_t> found;
    checkRows(**t, found);
    settleCutShort(found);
    for (const auto& [id, ver] : m_version) {
        auto it = found.find(id);
        if (it == found.end() || it->second != ver) ++m_counts.rowsLost;
    }
    for (const auto& [id, ver] : found)
        if (!m_version.count(id)) ++m_counts.phantomRows;
    // A key already there goes in no more.
    Record r = (*t)->blankRecord();
    auto last = m_version.rbegin();
    if (!(*t)->setValue(r, 0, code36(last->first))) fail("setValue");
    if ((*t)->appendRecord(r).code() != Code::kDuplicateKey) ++m_counts.duplicatesAccepted;
}

void Harness::run(int kills, uint32_t seed) {
    std::mt19937 rng(seed);
    constexpr int kKillsPerRound = 25;
    while (m_counts.kills < kills) {
        for (int w = 0; w < m_writers; ++w) start(w, static_cast<uint32_t>(rng()));
        for (int k = 0; k < kKillsPerRound - m_writers; ++k) {
            // A random moment: up to 12 ms of commits, the pipes read meanwhile.
            int wait = static_cast<int>(rng() % 12000);
            while (wait > 0) {
                ::usleep(static_cast<useconds_t>(std::min(wait, 1000)));
                wait -= 1000;
                for (int w = 0; w < m_writers; ++w) drain(w, false);
            }
            int w = static_cast<int>(rng() % static_cast<uint32_t>(m_writers));
            kill(w);
            start(w, static_cast<uint32_t>(rng()));
        }
        ::usleep(static_cast<useconds_t>(rng() % 5000));
        for (int w = 0; w < m_writers; ++w) kill(w);
        check();
    }
}

// The data folder's `materiel`: its fields, `rows` rows, its index.
void makeTable(const std::string& path, uint32_t rows) {
    const auto* def = core::findTable("materiel");
    if (!Table::create(FileSystem::local(), path, def->fields)) fail("create");
    Session s(FileSystem::local());
    auto v = s.open(path, "materiel", {.buffering = Buffering::kNone, .access = Access::kExclusive});
    if (!v) fail("open: " + v.status().message());
    for (uint32_t id = 1; id <= rows; ++id)
        if (!(*v)->insert(rowValues(id, 0))) fail("insert");
    s.closeAll();
    auto t = Table::open(FileSystem::local(), path, {Access::kExclusive});
    if (!t || !(*t)->buildIndex(def->keyed)) fail("buildIndex");
}

}  // namespace

int main(int argc, char** argv) {
    const int kills = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int writers = argc > 2 ? std::atoi(argv[2]) : 4;
    const uint32_t rows = argc > 3 ? static_cast<uint32_t>(std::atoi(argv[3])) : 2000;
    if (argc > 4 && std::string(argv[4]) == "none") g_durability = Durability::kNone;
    if (kills < 1 || writers < 1 || writers > 9 || rows < static_cast<uint32_t>(writers))
        fail("usage: commit_kills [kills] [writers] [rows] [none]");
    const auto dir = std::filesystem::temp_directory_path() / ("gardalis-kills-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "materiel.dbf").string();
    makeTable(path, rows);
    Harness h(path, writers, rows);
    h.run(kills, 20261227);
    const Counts& c = h.counts();
    std::printf("kills %d, writers %d, commits checked %ld (in flight at a kill: %d whole, %d absent), "
                "kills leaving a live journal (rolled back by the next process) %d\n",
                c.kills, writers, c.commitsChecked, c.inFlightWhole, c.inFlightAbsent, c.liveJournals);
    std::printf("rows lost %d, duplicate keys %d, duplicates accepted %d, damaged indexes %d, half commits %d, "
                "rows from nowhere %d\n",
                c.rowsLost, c.duplicateKeys, c.duplicatesAccepted, c.damagedIndexes, c.halfCommits, c.phantomRows);
    std::filesystem::remove_all(dir);
    const bool clean = c.rowsLost + c.duplicateKeys + c.duplicatesAccepted + c.damagedIndexes + c.halfCommits +
                           c.phantomRows == 0;
    return clean ? 0 : 1;
}
