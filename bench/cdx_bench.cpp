// Compound index file against SQLite indexes, on 100,000 rows shaped like
// `materiel` (its 19 non-memo fields, one tag each, the candidate on refmat):
//   build:  keys of all 19 tags from the stored bytes + writing the file
//           (temporary, fsync, rename) vs 19 CREATE INDEX;
//   seek:   100,000 exact seeks on refmat vs indexed point queries;
//   update: 10,000 remove+insert pairs on two tags (numsalle, utilisateu:
//           a machine changes room and user) vs UPDATEs of the two columns.
// SQLite runs with journal_mode=WAL and synchronous=NORMAL: a commit is not
// flushed to disk, like our updates (written, not fsynced: the table layer
// flushes at its own points); our build does fsync before its rename, so the
// build comparison leans in SQLite's favour. Our index is measured with both
// cache policies: reload (pages read again on each call, as under a shared
// open) and keep (exclusive open).
// Prints the SQLite/ours time ratios at the end (above 1: we are faster).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/xbase/cdx.h"
#include "platform/xbase/file.h"
#include "platform/xbase/index_key.h"

namespace {

using namespace gardalis::xbase;

// Row numbers have to stay below 36^4 = 1,679,616, the count of different four-digit refmat codes,
// or the candidate key would meet duplicates.
constexpr uint32_t kRows = 100'000;
constexpr int kSeeks = 100'000;
constexpr int kUpdates = 10'000;

// One column as stored: the type is C for text, N for number, D for date or L for logical, and the
// width counts bytes.
struct Field {
    const char* name;
    char type;
    int width;
    int decimals;
    size_t offset = 0;  // in the record, deletion byte at 0
};

// The 19 non-memo fields of `materiel` (the memo `divers` has no tag).
std::vector<Field>& fields() {
    static std::vector<Field> f = [] {
        std::vector<Field> v = {
            {"refmat", 'C', 4, 0},     {"typemat", 'C', 4, 0},   {"designmat", 'C', 50, 0}, {"marque", 'C', 4, 0},
            {"refconstr", 'C', 20, 0}, {"reffour", 'C', 4, 0},   {"dachat", 'D', 8, 0},     {"pxmat", 'N', 10, 2},
            {"pxeuro", 'N', 10, 2},    {"amortis", 'N', 2, 0},   {"fingar", 'D', 8, 0},     {"refmaint", 'C', 20, 0},
            {"numsalle", 'C', 6, 0},   {"utilisateu", 'C', 4, 0}, {"panne", 'L', 1, 0},     {"ram", 'N', 6, 0},
            {"typram", 'C', 20, 0},    {"barrettes", 'N', 2, 0}, {"sysexpl", 'C', 50, 0},
        };
        // Offsets follow from the widths, starting after the deletion byte: refmat is at 1,
        // typemat at 5, designmat at 9, marque at 59. Changing a width therefore moves the fields
        // behind it without further edits.
        size_t at = 1;
        for (auto& f : v) {
            f.offset = at;
            at += static_cast<size_t>(f.width);
        }
        return v;
    }();
    return f;
}
// Positions in the list of fields(). The bare case numbers of storedField count the same way, so
// reordering the list means changing both.
constexpr int kRefmat = 0, kNumsalle = 12, kUtilisateu = 13;

// The last field ends the record: sysexpl starts at 184 and is 50 wide, which gives 234 bytes.
size_t recordLength() { return fields().back().offset + static_cast<size_t>(fields().back().width); }

using gardalis::bench::fail;
using gardalis::bench::must;

std::string pad(std::string s, int width) {
    // resize also cuts, so a value longer than the width is shortened rather than pushing the next
    // fields along.
    s.resize(static_cast<size_t>(width), ' ');
    return s;
}

std::string roomOf(uint32_t h) {
    char b[16];
    // A letter A to F and a number 000 to 119 make at most 720 rooms, so the index holds many
    // equal keys. For h = 27 the letter is D (27 % 6 = 3) and the number 27 >> 3 = 3, giving
    // "BD003". That is five characters, which callers pad to the field's six.
    std::snprintf(b, sizeof b, "B%c%03u", 'A' + static_cast<char>(h % 6), (h >> 3) % 120);
    return b;
}
std::string userOf(uint32_t h) {
    char b[16];
    // U000 to U899 fills the four bytes exactly, so no padding is needed.
    std::snprintf(b, sizeof b, "U%03u", h % 900);
    return b;
}

// Stored bytes of one field of row i, as a user's inventory would hold them.
std::string storedField(int f, uint32_t i) {
    static const char* types[] = {"micr", "mach", "comp", "logi", "impr", "ecra", "rout", "scan"};
    static const char* marques[] = {"DELL", "HP", "LENO", "ACER", "ASUS", "APPL", "SAMS", "BROT", "EPSO", "CISC"};
    // Accented letters are single bytes, so that the length in bytes is the width on disk. The
    // capital in the third text is written in octal because a hexadecimal escape would swallow the
    // "c" that follows it as one more digit.
    static const char* designs[] = {"Poste bureautique", "Portable de pr\xeat", "\311cran 24 pouces",
                                    "Imprimante laser r\xe9seau", "Serveur de fichiers", "Station graphique",
                                    "Routeur d'\xe9tage", "Scanner de documents"};
    static const char* rams[] = {"DDR3 PC3-12800", "DDR4 PC4-21300", "DDR4 PC4-25600", "DDR5 PC5-38400", ""};
    static const char* systems[] = {"Windows 10 Professionnel", "Windows 11 Professionnel", "Debian 12",
                                    "Ubuntu 22.04 LTS", "macOS 14", ""};
    // Both numbers depend on i alone, so a row has the same content in every run. The
    // multiplication wraps at 32 bits by design; its factor is odd, so different rows get
    // different h. g mixes the bits again, so that fields drawn from g do not simply follow those
    // drawn from h.
    uint32_t h = (i + 1) * 2654435761u;
    uint32_t g = (h >> 16) ^ (h * 40503u);
    char b[64];
    const Field& fd = fields()[static_cast<size_t>(f)];
    switch (f) {
        case kRefmat: {  // unique: base 36
            static const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
            std::string s(4, '0');
            uint32_t v = i;
            // Digits are filled from the right: row 37 gives 1, then 1, then zeros, so "0011". The
            // digit characters ascend in byte order, so the codes sort in row order.
            for (int k = 3; k >= 0; --k) {
                s[static_cast<size_t>(k)] = digits[v % 36];
                v /= 36;
            }
            return s;
        }
        case 1: return pad(types[h % 8], 4);
        case 2:
            std::snprintf(b, sizeof b, "%s %s n\xb0%u", designs[g % 8], marques[h % 10], i % 5000);
            return pad(b, 50);
        case 3: return pad(marques[h % 10], 4);
        case 4:
            std::snprintf(b, sizeof b, "SN%010u", g);
            return pad(b, 20);
        case 5:
            std::snprintf(b, sizeof b, "F%03u", (h >> 7) % 300);
            return b;
        case 6:
        case 10: {
            // Purchase years run from 1995 to 2024 and warranty years from 1998 to 2027, each from
            // its own bits of g, so the two dates are not a fixed distance apart.
            int y = 1995 + static_cast<int>((g >> (f == 6 ? 3 : 5)) % 30) + (f == 10 ? 3 : 0);
            // About one warranty date in seven is blank, which gives the tag a run of equal empty
            // keys.
            if (f == 10 && g % 7 == 0) return std::string(8, ' ');
            // The day stops at 28, so it exists in whichever month is drawn.
            std::snprintf(b, sizeof b, "%04d%02u%02u", y, 1 + (h >> 4) % 12, 1 + (g >> 9) % 28);
            return b;
        }
        case 7:
        case 8: {
            // Prices go from 10.00 to 20009.99. Both price fields start from the same amount, so
            // the second is the first one converted.
            double francs = static_cast<double>((g % 2000000) + 1000) / 100;
            double v = f == 7 ? francs : francs / 6.55957;
            // The test reads g alone, so the two prices of a row are blank together.
            if (g % 13 == 0) return std::string(10, ' ');
            std::snprintf(b, sizeof b, "%10.2f", v);
            return b;
        }
        case 9:
            std::snprintf(b, sizeof b, "%2u", 3 + h % 3);
            return b;
        case 11:
            // Three rows in four have no contract text, a long run of duplicates in this tag.
            if (h % 4) return std::string(20, ' ');
            std::snprintf(b, sizeof b, "CT-%06u", g % 100000);
            return pad(b, 20);
        case kNumsalle: return pad(roomOf(g), 6);
        case kUtilisateu: return userOf(h);
        // The remainder picks a character of the literal: 0 a blank, 1 "T", 2 "F".
        case 14: return std::string(1, " TF"[g % 3]);
        case 15:
            // Doubling from 512 up to 512 << 7 = 65536, right-aligned in six characters as numbers
            // are stored.
            std::snprintf(b, sizeof b, "%6u", 512u << (h % 8));
            return b;
        case 16: return pad(rams[g % 5], 20);
        case 17:
            std::snprintf(b, sizeof b, "%2u", 1 + g % 4);
            return b;
        case 18: return pad(systems[h % 6], 50);
        // Reached just by a field without a case of its own; blanks of the full width keep the
        // record length right.
        default: return std::string(static_cast<size_t>(fd.width), ' ');
    }
}

struct Dataset {
    std::string dir;
    std::string cdx;
    std::string sqlite;
    std::vector<std::string> records;  // stored bytes, deletion byte first
};

std::string_view fieldBytes(const std::string& rec, int f) {
    // The result is a view into rec, valid while that string lives unchanged.
    const Field& fd = fields()[static_cast<size_t>(f)];
    return std::string_view(rec).substr(fd.offset, static_cast<size_t>(fd.width));
}

// Makes one list of keys per field, in record order; putting them in key order is left to the
// index build. Nothing is shared between calls, so a timed pass pays for its keys in full.
std::vector<TagBuild> tagsFrom(const std::vector<std::string>& records) {
    std::vector<TagBuild> tags(fields().size());
    for (size_t f = 0; f < fields().size(); ++f) {
        const Field& fd = fields()[f];
        TagBuild& t = tags[f];
        t.name = fd.name;
        t.key = {fd.type, fd.width, fd.decimals};
        t.candidate = f == kRefmat;
        // The length of a key is asked for by type and width, since it need not equal the field's
        // width.
        t.keys = KeyList(keyLength(fd.type, fd.width));
        t.keys.reserve(records.size());
        // Record numbers start at 1, so element r of the vector is record r + 1. The key is
        // written straight into its slot, without a string in between.
        for (size_t r = 0; r < records.size(); ++r)
            writeKey(fd.type, fd.width, fieldBytes(records[r], static_cast<int>(f)),
                     t.keys.addSlot(static_cast<uint32_t>(r + 1)));
    }
    return tags;
}

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) fail(std::string(sql) + ": " + (err ? err : ""));
}

// WAL mode stays with the database file, but synchronous and cache_size belong to the connection,
// so they are set again at each opening.
sqlite3* openSqlite(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) fail("sqlite open");
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=NORMAL");
    // A negative cache size counts KiB rather than pages.
    exec(db, "PRAGMA cache_size=-65536");  // 64 MB: the whole database stays cached
    return db;
}

// SQLite value of a stored field: trimmed text, number, Julian day, 0/1.
void bindField(sqlite3_stmt* st, int column, int f, std::string_view bytes) {
    const Field& fd = fields()[static_cast<size_t>(f)];
    switch (fd.type) {
        case 'C': {
            size_t n = bytes.size();
            while (n > 0 && bytes[n - 1] == ' ') --n;
            // A blank field ends up as an empty text, not as NULL.
            sqlite3_bind_text(st, column, bytes.data(), static_cast<int>(n), SQLITE_TRANSIENT);
            return;
        }
        // The view has no terminating zero, which atof needs, hence the copy. A blank number reads
        // as 0.
        case 'N': sqlite3_bind_double(st, column, std::atof(std::string(bytes).c_str())); return;
        case 'D': {
            auto d = Date::parseDbf(bytes);
            // A blank or unreadable date is stored as 0.
            sqlite3_bind_int(st, column, d ? d->julianDay() : 0);
            return;
        }
        // Both "F" and a blank become 0.
        default: sqlite3_bind_int(st, column, bytes[0] == 'T'); return;
    }
}

Dataset& dataset() {
    // Built once, by whichever benchmark asks first: the records in memory and the SQLite table
    // filled from them. The indexes of either side are made later. The process number in the
    // folder name keeps two runs at the same time apart.
    static Dataset d = [] {
        Dataset ds;
        ds.dir = (std::filesystem::temp_directory_path() / ("gardalis-cdx-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(ds.dir);
        ds.cdx = ds.dir + "/materiel.cdx";
        ds.sqlite = ds.dir + "/materiel.sqlite";
        ds.records.reserve(kRows);
        for (uint32_t i = 0; i < kRows; ++i) {
            std::string rec(1, ' ');
            for (size_t f = 0; f < fields().size(); ++f) rec += storedField(static_cast<int>(f), i);
            // fieldBytes cuts by offset alone, so one value of the wrong width would shift the
            // fields after it. The run stops here instead.
            if (rec.size() != recordLength()) fail("record length");
            ds.records.push_back(std::move(rec));
        }
        sqlite3* db = openSqlite(ds.sqlite);
        std::string create = "CREATE TABLE materiel (", insert = "INSERT INTO materiel VALUES (";
        for (size_t f = 0; f < fields().size(); ++f) {
            const Field& fd = fields()[f];
            create += std::string(f ? ", " : "") + fd.name + (fd.type == 'C' ? " TEXT" : fd.type == 'N' ? " REAL" : " INTEGER");
            insert += f ? ", ?" : "?";
        }
        exec(db, (create + ")").c_str());
        // One transaction around the inserts; otherwise each of the 100,000 rows would be a commit
        // of its own.
        exec(db, "BEGIN");
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &st, nullptr) != SQLITE_OK) fail("prepare insert");
        for (const auto& rec : ds.records) {
            // SQLite numbers its parameters from 1, the fields count from 0.
            for (size_t f = 0; f < fields().size(); ++f)
                bindField(st, static_cast<int>(f) + 1, static_cast<int>(f), fieldBytes(rec, static_cast<int>(f)));
            if (sqlite3_step(st) != SQLITE_DONE) fail("insert");
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        exec(db, "COMMIT");
        sqlite3_close(db);
        return ds;
    }();
    return d;
}

// Calling dataset() would build the data if no benchmark had, so main comes here only after
// something was measured. A failed removal is ignored.
void removeDataset() {
    std::error_code ec;
    std::filesystem::remove_all(dataset().dir, ec);
}

// Best time of one pass of each benchmark, for the ratios.
std::map<std::string, double>& bestSeconds() {
    static std::map<std::string, double> m;
    return m;
}

void record(const std::string& name, double seconds) {
    auto& slot = bestSeconds()[name];
    // A new map entry starts at 0, which stands for no time yet. After that the smaller time
    // stays: 0.30, 0.25, 0.28 leaves 0.25.
    slot = slot == 0 ? seconds : std::min(slot, seconds);
}

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string lowerName(std::string s) {
    // Only ASCII letters are changed, which is enough to match tag names to the lower-case field
    // names above.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

const char* policyName(int arg) { return arg ? "keep" : "reload"; }

std::unique_ptr<CompoundIndex> openIndex(CachePolicy policy) {
    IndexOpenOptions o;
    o.cache = policy;
    // The index asks how the keys of each tag are made, and the answer comes from the field of the
    // same name. A tag without a field gets an empty description; the test of allTagsUsable below
    // then ends the run if a tag cannot be used.
    o.keySpecOf = [](const TagInfo& t) {
        for (const auto& f : fields())
            if (lowerName(t.name) == f.name) return TagKeySpec{f.type, f.width, f.decimals};
        return TagKeySpec{};
    };
    auto ix = CompoundIndex::open(FileSystem::local(), dataset().cdx, o);
    if (!ix) fail(ix.status().message());
    if (!(*ix)->allTagsUsable()) fail("tags");
    return std::move(*ix);
}

void ensureIndexFile() {
    // A file that exists is reused as it stands. It is missing when the build benchmark was
    // filtered out, or after an update benchmark, which deletes it.
    if (FileSystem::local().exists(dataset().cdx)) return;
    auto tags = tagsFrom(dataset().records);
    if (!CompoundIndex::rebuild(FileSystem::local(), dataset().cdx, tags)) fail("build");
}

// ---- Build ----

void BM_CdxBuild(benchmark::State& state) {
    // Fetched before the loop, so that making the data set is not timed.
    const Dataset& ds = dataset();
    for (auto _ : state) {
        // The loop takes its own time of each pass beside the library's. The library reports an
        // average, while the ratios use the best pass.
        auto start = std::chrono::steady_clock::now();
        auto tags = tagsFrom(ds.records);
        Status st = CompoundIndex::rebuild(FileSystem::local(), ds.cdx, tags);
        if (!st) fail(st.message());
        record("build ours", since(start));
    }
    auto size = FileSystem::local().open(ds.cdx, OpenMode::kRead);
    state.counters["file_MB"] = double(*(*size)->size()) / 1e6;
}

void BM_SqliteCreateIndex(benchmark::State& state) {
    sqlite3* db = openSqlite(dataset().sqlite);
    for (auto _ : state) {
        // Dropping the old indexes and emptying the WAL prepare the pass and are kept out of both
        // clocks. Without the drop, the second pass would fail on index names that exist.
        state.PauseTiming();
        for (const auto& f : fields()) exec(db, (std::string("DROP INDEX IF EXISTS ix_") + f.name).c_str());
        exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        for (size_t f = 0; f < fields().size(); ++f) {
            // The unique index matches the candidate tag, so both sides have to deal with the same
            // rule.
            std::string sql = std::string(f == kRefmat ? "CREATE UNIQUE INDEX ix_" : "CREATE INDEX ix_") +
                              fields()[f].name + " ON materiel(" + fields()[f].name + ")";
            exec(db, sql.c_str());
        }
        record("build sqlite", since(start));
    }
    sqlite3_close(db);
}

// ---- Seeks ----

// Refmat values in a shuffled order, every one present.
const std::vector<std::string>& seekValues() {
    static const std::vector<std::string> v = [] {
        std::vector<std::string> out;
        // The fixed seed gives both sides the same list. Rows are drawn independently, so some
        // values come more than once and others not at all, but each one exists in the table and a
        // seek that finds nothing is an error.
        std::mt19937 rng(99);
        for (int i = 0; i < kSeeks; ++i)
            out.emplace_back(fieldBytes(dataset().records[rng() % kRows], kRefmat));
        return out;
    }();
    return v;
}

void BM_CdxSeek(benchmark::State& state) {
    ensureIndexFile();
    auto ix = openIndex(state.range(0) ? CachePolicy::kKeep : CachePolicy::kReloadEachCall);
    int tag = ix->findTag("refmat");
    IndexCursor c(*ix, tag);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        uint64_t sum = 0;
        for (const auto& v : seekValues()) {
            // Turning the value into a key is part of the measured work, as binding the parameter
            // is for SQLite.
            auto found = c.seek(makeKey('C', 4, 0, v));
            if (!found || !*found) fail("seek");
            // Adding up the record numbers uses each result; together with DoNotOptimize it keeps
            // the compiler from dropping the work.
            sum += c.recno();
        }
        benchmark::DoNotOptimize(sum);
        record(std::string("seek ours ") + policyName(static_cast<int>(state.range(0))), since(start));
    }
    // A rate counter is divided by the elapsed time, so it needs the total over all passes, not
    // the seeks of one.
    state.counters["seeks/s"] = benchmark::Counter(double(kSeeks) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void ensureSqliteIndexes(sqlite3* db) {
    for (size_t f = 0; f < fields().size(); ++f) {
        // The indexes may be there from the build benchmark or not, when that one was filtered
        // out. Both cases end with the same set.
        std::string sql = std::string(f == kRefmat ? "CREATE UNIQUE INDEX IF NOT EXISTS ix_" : "CREATE INDEX IF NOT EXISTS ix_") +
                          fields()[f].name + " ON materiel(" + fields()[f].name + ")";
        exec(db, sql.c_str());
    }
    // Its best case: the WAL folded into the database, reads go to one place.
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
}

void BM_SqliteSeek(benchmark::State& state) {
    sqlite3* db = openSqlite(dataset().sqlite);
    ensureSqliteIndexes(db);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT rowid FROM materiel WHERE refmat = ?", -1, &st, nullptr) != SQLITE_OK)
        fail("prepare select");
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        uint64_t sum = 0;
        for (const auto& v : seekValues()) {
            // SQLITE_STATIC makes no copy. That is allowed because the strings live in a static
            // list and outlast the step.
            sqlite3_bind_text(st, 1, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
            if (sqlite3_step(st) != SQLITE_ROW) fail("select");
            sum += uint64_t(sqlite3_column_int64(st, 0));
            sqlite3_reset(st);
        }
        benchmark::DoNotOptimize(sum);
        record("seek sqlite", since(start));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    state.counters["seeks/s"] = benchmark::Counter(double(kSeeks) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// ---- Updates ----

struct Move {
    // Counts from 1 and serves both sides: rows were inserted in record order into an empty table,
    // so the SQLite rowid equals the record number.
    uint32_t recno;
    std::string room, user;
};

// 10,000 moves of random machines; each pass applies them to the current values.
std::vector<Move> moves(uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Move> out;
    // The same seed gives the same moves to both sides. Values in braces are evaluated from left
    // to right, so the three draws of a move keep their order.
    for (int i = 0; i < kUpdates; ++i)
        out.push_back({1 + static_cast<uint32_t>(rng() % kRows), pad(roomOf(static_cast<uint32_t>(rng())), 6),
                       userOf(static_cast<uint32_t>(rng()))});
    return out;
}

void BM_CdxUpdate(benchmark::State& state) {
    ensureIndexFile();
    auto ix = openIndex(state.range(0) ? CachePolicy::kKeep : CachePolicy::kReloadEachCall);
    int room = ix->findTag("numsalle"), user = ix->findTag("utilisateu");
    // Current stored values, as the table would hand them over.
    std::vector<std::string> rooms(kRows + 1), users(kRows + 1);
    {
        // Walks each tag once in key order and files the keys by record number. Element 0 stays
        // unused, since record numbers start at 1.
        IndexCursor c(*ix, room);
        for (auto more = c.first(); more && *more; more = c.next()) rooms[c.recno()] = std::string(c.key());
        IndexCursor u(*ix, user);
        for (auto more = u.first(); more && *more; more = u.next()) users[u.recno()] = std::string(u.key());
    }
    uint32_t pass = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Seeds 1000, 1001 and so on: each pass has new moves, and the SQLite benchmark goes
        // through the same series.
        auto list = moves(1000 + pass++);
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        for (const auto& m : list) {
            std::string newRoom = makeKey('C', 6, 0, m.room), newUser = makeKey('C', 4, 0, m.user);
            // An entry is found by its old key and record number together, since many machines
            // share a room.
            if (!ix->replace(room, rooms[m.recno], newRoom, m.recno)) fail("update room");
            if (!ix->replace(user, users[m.recno], newUser, m.recno)) fail("update user");
            // The new key has to be remembered: a machine can be drawn twice in one pass or again
            // in a later one, and replace must then be given the key that is in the index now.
            rooms[m.recno] = newRoom;
            users[m.recno] = newUser;
        }
        record(std::string("update ours ") + policyName(static_cast<int>(state.range(0))), since(start));
    }
    state.counters["updates/s"] =
        benchmark::Counter(double(kUpdates) * double(state.iterations()), benchmark::Counter::kIsRate);
    // The file is rebuilt for the next run of this benchmark.
    auto report = ix->check();
    // The index is checked after the changes, outside the timing, so that fast but broken updates
    // do not pass as a result.
    if (!report) fail(report.status().message());
    // The index is closed before its file is removed. The next benchmark that needs the file
    // builds it afresh, so both cache policies start from the same tree.
    ix.reset();
    must(FileSystem::local().remove(dataset().cdx));
}

void BM_SqliteUpdate(benchmark::State& state) {
    sqlite3* db = openSqlite(dataset().sqlite);
    ensureSqliteIndexes(db);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "UPDATE materiel SET numsalle = ?, utilisateu = ? WHERE rowid = ?", -1, &st,
                           nullptr) != SQLITE_OK)
        fail("prepare update");
    uint32_t pass = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = moves(1000 + pass++);
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        for (const auto& m : list) {  // one transaction each, as one record save
            // No copy is made here either; the list outlives the steps of its pass.
            sqlite3_bind_text(st, 1, m.room.data(), static_cast<int>(m.room.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 2, m.user.data(), static_cast<int>(m.user.size()), SQLITE_STATIC);
            sqlite3_bind_int(st, 3, static_cast<int>(m.recno));
            if (sqlite3_step(st) != SQLITE_DONE) fail("update");
            sqlite3_reset(st);
        }
        record("update sqlite", since(start));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    state.counters["updates/s"] =
        benchmark::Counter(double(kUpdates) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Benchmarks run in the order they are registered. The updates come last because they change the
// data and delete our index file.
BENCHMARK(BM_CdxBuild)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SqliteCreateIndex)->Unit(benchmark::kMillisecond)->Iterations(3);
// Argument 0 is the reload policy and 1 the keep policy, as in policyName.
BENCHMARK(BM_CdxSeek)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->MinTime(1.0);
BENCHMARK(BM_SqliteSeek)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CdxUpdate)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Iterations(5);
BENCHMARK(BM_SqliteUpdate)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // A mistyped option ends the run before the data set is built.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& best = bestSeconds();
    auto ratio = [&](const char* what, const std::string& ours) {
        std::string theirs = std::string(what) + " sqlite";
        // A pair is printed only if both sides ran, so a filtered run shows fewer lines. A build
        // of 0.50 s against our 0.25 s prints 2.00.
        if (best.count(theirs) && best.count(ours))
            std::printf("ratio sqlite/ours %-22s = %.2f  (target: above 1)\n", ours.c_str(), best[theirs] / best[ours]);
    };
    ratio("build", "build ours");
    ratio("seek", "seek ours reload");
    ratio("seek", "seek ours keep");
    ratio("update", "update ours reload");
    ratio("update", "update ours keep");
    if (!best.empty()) removeDataset();
    return 0;
}
