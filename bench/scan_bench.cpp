// Full scan of a 1,000,000-row table shaped like `materiel`, side by side
// with a plain sequential read of the same file and with SQLite reading the
// same rows. Prints scan/plain (rows decoded into flat cells, with helper
// threads and on one thread; rows decoded into Values), scan/sqlite and the
// peak memory. GARDALIS_SCAN_BENCH_DIR keeps the generated files between
// runs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/xbase/file.h"
#include "platform/xbase/memo.h"
#include "platform/xbase/table.h"

namespace {

using namespace gardalis::xbase;

constexpr uint32_t kRows = 1'000'000;
constexpr size_t kPlainChunk = 256 * 1024;       // plain read: the scan's own chunk size
constexpr size_t kWriteChunk = 4 * 1024 * 1024;  // records written at once while generating
constexpr size_t kCountOffset = 4;               // table header: LE32 record count

// The 20 fields of `materiel`.
const std::vector<FieldSpec>& materielFields() {
    static const std::vector<FieldSpec> f = {
        {"refmat", 'C', 4},      {"typemat", 'C', 4},   {"designmat", 'C', 50}, {"marque", 'C', 4},
        {"refconstr", 'C', 20},  {"reffour", 'C', 4},   {"dachat", 'D'},        {"pxmat", 'N', 10, 2},
        {"pxeuro", 'N', 10, 2},  {"amortis", 'N', 2},   {"fingar", 'D'},        {"refmaint", 'C', 20},
        {"numsalle", 'C', 6},    {"utilisateu", 'C', 4}, {"panne", 'L'},        {"ram", 'N', 6},
        {"typram", 'C', 20},     {"barrettes", 'N', 2}, {"sysexpl", 'C', 50},   {"divers", 'M'},
    };
    return f;
}

// Values of row i (0-based), as a user's inventory would hold them.
struct RowValues {
    std::vector<Value> values;  // one per field; the memo as text ("" for none)
};

RowValues rowValues(uint32_t i) {
    static const char* types[] = {"micr", "mach", "comp", "logi", "impr", "ecra"};
    static const char* marques[] = {"DELL", "HP", "LENO", "ACER", "ASUS", "APPL"};
    static const char* designs[] = {"Poste bureautique", "Portable de prêt", "Écran 24 pouces",
                                    "Imprimante laser réseau", "Serveur de fichiers", "Station graphique"};
    static const char* rams[] = {"DDR3 PC3-12800", "DDR4 PC4-21300", "DDR4 PC4-25600", "DDR5 PC5-38400"};
    static const char* systems[] = {"Windows 10 Professionnel", "Windows 11 Professionnel", "Debian 12",
                                    "Ubuntu 22.04 LTS", "macOS 14", ""};
    uint32_t h = i * 2654435761u;
    char buf[64];
    RowValues r;
    auto& v = r.values;
    std::snprintf(buf, sizeof buf, "%04u", i % 10000);
    v.emplace_back(std::string(buf));
    v.emplace_back(std::string(types[h % 6]));
    v.emplace_back(std::string(designs[(h >> 3) % 6]) + " n°" + std::to_string(i));
    v.emplace_back(std::string(marques[(h >> 5) % 6]));
    std::snprintf(buf, sizeof buf, "SN%010u", h);
    v.emplace_back(std::string(buf));
    std::snprintf(buf, sizeof buf, "F%03u", (h >> 7) % 1000);
    v.emplace_back(std::string(buf));
    Date bought = *Date::fromYmd(1995 + int(h % 30), 1 + int((h >> 4) % 12), 1 + int((h >> 8) % 28));
    v.emplace_back(bought);
    int64_t cents = 10000 + int64_t(h % 990000);
    Decimal px = Decimal::fromUnits(cents, 2);
    v.emplace_back(px);
    v.emplace_back(*px.dividedBy(*Decimal::parse("6.55957"), 2));
    v.emplace_back(Decimal::fromInt(3 + int64_t(h % 3)));
    if (h % 5 == 0) v.emplace_back(Date());
    else v.emplace_back(Date::fromJulianDay(bought.julianDay() + 365 * (2 + int(h % 2))));
    v.emplace_back(h % 3 == 0 ? std::string() : "CT-" + std::to_string(h % 100000));
    std::snprintf(buf, sizeof buf, "B%03u", (h >> 9) % 400);
    v.emplace_back(std::string(buf));
    std::snprintf(buf, sizeof buf, "U%03u", (h >> 11) % 1000);
    v.emplace_back(std::string(buf));
    v.emplace_back(h % 20 == 0);
    v.emplace_back(Decimal::fromInt(512 << (h % 8)));
    v.emplace_back(std::string(rams[(h >> 2) % 4]));
    v.emplace_back(Decimal::fromInt(1 + int64_t(h % 4)));
    v.emplace_back(std::string(systems[(h >> 6) % 6]));
    std::string memo;
    if (i % 10 == 3) {
        memo = "Intervention du " + bought.toIso() + " : carte réseau changée, disque vérifié.";
        for (uint32_t k = 0; k < h % 4; ++k) memo += " Suivi : rien à signaler après contrôle.";
    }
    v.emplace_back(std::move(memo));
    return r;
}

long maxRssKb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void fail(const std::string& what) {
    std::fprintf(stderr, "scan_bench: %s\n", what.c_str());
    std::exit(1);
}

// The table and the SQLite database, made once per process.
struct Dataset {
    std::string dir;
    std::string table;
    std::string sqlite;
    uint64_t tableBytes = 0;
    long rssAfterGeneration = 0;
    bool kept = false;
};

void buildTable(const std::string& path) {
    if (!Table::create(FileSystem::local(), path, materielFields())) fail("create");
    auto t = Table::open(FileSystem::local(), path, {Access::kExclusive});
    if (!t) fail(t.status().message());
    Table& table = **t;
    MemoFile* memo = table.memo();
    memo->beginBulk();
    auto out = FileSystem::local().open(path, OpenMode::kReadWrite);
    if (!out) fail(out.status().message());
    const int memoField = table.fieldIndex("divers");
    const uint32_t memoOffset = table.field(memoField).offset;
    std::string chunk;
    uint64_t pos = table.headerLength();
    for (uint32_t i = 0; i < kRows; ++i) {
        RowValues r = rowValues(i);
        Record rec = table.blankRecord();
        for (int f = 0; f < table.fieldCount(); ++f) {
            if (f == memoField) continue;
            Status st = table.setValue(rec, f, r.values[size_t(f)]);
            if (!st) fail(st.message());
        }
        const std::string& text = std::get<std::string>(r.values[size_t(memoField)]);
        if (!text.empty()) {
            std::string bytes;
            if (!encodeText(table.codePage(), text, bytes)) fail("memo text");
            auto block = memo->write(bytes, 0);
            if (!block) fail(block.status().message());
            for (int b = 0; b < 4; ++b) rec.bytes[memoOffset + size_t(b)] = static_cast<char>(*block >> (8 * b));
        }
        chunk += rec.bytes;
        if (chunk.size() >= kWriteChunk || i + 1 == kRows) {
            if (i + 1 == kRows) chunk.push_back(0x1A);  // end-of-file mark after the last record
            if (!(*out)->write(pos, chunk)) fail("write");
            pos += chunk.size();
            chunk.clear();
        }
    }
    if (!memo->finishBulk()) fail("memo header");
    char count[4];
    for (int b = 0; b < 4; ++b) count[b] = static_cast<char>(kRows >> (8 * b));
    if (!(*out)->write(kCountOffset, count, 4)) fail("count");
}

void exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) fail(err ? err : sql);
}

// The same rows in SQLite: texts as TEXT, N(w,d) as REAL (INTEGER without
// decimals), dates as 'YYYYMMDD' TEXT, logicals as INTEGER, the memo inline.
void buildSqlite(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) fail("sqlite open");
    exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
    std::string create = "CREATE TABLE materiel(";
    std::string insert = "INSERT INTO materiel VALUES(";
    const auto& fields = materielFields();
    for (size_t f = 0; f < fields.size(); ++f) {
        const char* type = fields[f].type == 'N' ? (fields[f].decimals ? "REAL" : "INTEGER")
                           : fields[f].type == 'L' ? "INTEGER" : "TEXT";
        create += (f ? ", " : "") + fields[f].name + " " + type;
        insert += f ? ", ?" : "?";
    }
    exec(db, (create + ")").c_str());
    exec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &st, nullptr) != SQLITE_OK) fail("prepare");
    for (uint32_t i = 0; i < kRows; ++i) {
        RowValues r = rowValues(i);
        for (size_t f = 0; f < fields.size(); ++f) {
            const Value& v = r.values[f];
            int col = int(f) + 1;
            if (const auto* s = std::get_if<std::string>(&v)) {
                if (fields[f].type == 'M' && s->empty()) sqlite3_bind_null(st, col);
                else sqlite3_bind_text(st, col, s->data(), int(s->size()), SQLITE_TRANSIENT);
            } else if (const auto* d = std::get_if<Decimal>(&v)) {
                if (fields[f].decimals) sqlite3_bind_double(st, col, d->toDouble());
                else sqlite3_bind_int64(st, col, d->units());
            } else if (const auto* dt = std::get_if<Date>(&v)) {
                std::string text = dt->toDbf();
                sqlite3_bind_text(st, col, text.data(), 8, SQLITE_TRANSIENT);
            } else if (const auto* b = std::get_if<bool>(&v)) {
                sqlite3_bind_int(st, col, *b ? 1 : 0);
            }
        }
        if (sqlite3_step(st) != SQLITE_DONE) fail("insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    exec(db, "COMMIT");
    sqlite3_close(db);
}

const Dataset& dataset() {
    static Dataset d = [] {
        Dataset ds;
        // GARDALIS_SCAN_BENCH_DIR keeps the generated files there between
        // runs (for profiling); by default they go to a fresh temporary folder.
        if (const char* keep = std::getenv("GARDALIS_SCAN_BENCH_DIR")) {
            ds.dir = keep;
            ds.kept = true;
            std::filesystem::create_directories(ds.dir);
        } else {
            char tmpl[] = "/tmp/gardalis-scan-bench-XXXXXX";
            if (!::mkdtemp(tmpl)) fail("mkdtemp");
            ds.dir = tmpl;
        }
        ds.table = ds.dir + "/materiel.dbf";
        ds.sqlite = ds.dir + "/materiel.sqlite";
        auto start = std::chrono::steady_clock::now();
        if (!ds.kept || !std::filesystem::exists(ds.table) || !std::filesystem::exists(ds.sqlite)) {
            std::filesystem::remove(ds.table);
            std::filesystem::remove(ds.dir + "/materiel.fpt");
            std::filesystem::remove(ds.sqlite);
            buildTable(ds.table);
            buildSqlite(ds.sqlite);
        }
        ds.tableBytes = std::filesystem::file_size(ds.table);
        // The table is valid: it opens with every row.
        auto t = Table::open(FileSystem::local(), ds.table, {Access::kShared, true});
        if (!t || (*t)->recordCount() != kRows) fail("generated table does not open");
        std::fprintf(stderr, "scan_bench: generated %u rows (%.0f MB table) in %.1f s in %s\n", kRows,
                     ds.tableBytes / 1e6,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                     ds.dir.c_str());
        ds.rssAfterGeneration = maxRssKb();
        return ds;
    }();
    return d;
}

void removeDataset() {
    if (dataset().kept) return;
    std::error_code ec;
    std::filesystem::remove_all(dataset().dir, ec);
}

// Drops the file's pages from the page cache (this file only), so that a
// pass reads from the disk.
void evict(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("open for eviction");
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Best time of one pass of each benchmark, for the ratios.
std::map<std::string, double>& bestSeconds() {
    static std::map<std::string, double> m;
    return m;
}
long g_rssBeforeScan = 0;
long g_rssAfterScan = 0;

template <class Pass>
void timed(benchmark::State& state, const char* name, Pass pass) {
    double best = 1e30;
    const bool cold = state.range(0) != 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            evict(dataset().table);
            state.ResumeTiming();
        }
        auto start = std::chrono::steady_clock::now();
        pass();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    auto& slot = bestSeconds()[std::string(name) + (cold ? " cold" : "")];
    slot = slot == 0 ? best : std::min(slot, best);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dataset().tableBytes));
    state.counters["rows/s"] = benchmark::Counter(double(kRows) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

// (a) Table::scanRows decoding every field of every row into flat cells,
// as a list reads its rows; argument 1 says how: 0 with helper threads as
// the machine allows, 1 on this thread alone. Memo fields: only the block
// pointer is decoded, the memo text is not read (a list shows whether there
// is a memo, not its text).
void BM_TableScan(benchmark::State& state) {
    const Dataset& ds = dataset();
    if (g_rssBeforeScan == 0) g_rssBeforeScan = maxRssKb();
    const bool alone = state.range(1) != 0;
    timed(state, alone ? "scan alone" : "scan", [&] {
        auto t = Table::open(FileSystem::local(), ds.table, {Access::kShared, true});
        if (!t) fail(t.status().message());
        Table& table = **t;
        uint64_t rows = 0, memos = 0;
        const int memo = table.fieldIndex("divers");
        Status st = table.scanRows(
            [&](const FlatRow& row) {
                memos += row.memoBlock(memo) != 0;
                benchmark::DoNotOptimize(&row);
                ++rows;
                return true;
            },
            alone ? 0 : -1);
        if (!st || rows != kRows || memos != kRows / 10) fail("scan");
    });
    g_rssAfterScan = std::max(g_rssAfterScan, maxRssKb());
    state.counters["maxrss_before_MB"] = double(g_rssBeforeScan) / 1024;
    state.counters["maxrss_after_MB"] = double(g_rssAfterScan) / 1024;
}

// (a') The same scan into a vector of Values (a std::string per text), the
// form a record's fields are read in one by one.
void BM_TableScanValues(benchmark::State& state) {
    const Dataset& ds = dataset();
    timed(state, "scan values", [&] {
        auto t = Table::open(FileSystem::local(), ds.table, {Access::kShared, true});
        if (!t) fail(t.status().message());
        Table& table = **t;
        std::vector<Value> values;
        uint64_t rows = 0;
        Status st = table.scanInPlace([&](const RecordView& rec) {
            if (!table.decodeRow(rec, values, false)) fail("value");
            benchmark::DoNotOptimize(values.data());
            ++rows;
            return true;
        });
        if (!st || rows != kRows) fail("scan");
    });
}

// (b) The same file read in 256 KB chunks, nothing decoded.
void BM_PlainRead(benchmark::State& state) {
    const Dataset& ds = dataset();
    std::string buf(kPlainChunk, '\0');
    timed(state, "plain", [&] {
        auto f = FileSystem::local().open(ds.table, OpenMode::kRead);
        if (!f) fail("open");
        uint64_t pos = 0;
        size_t got = 0;
        do {
            if (!(*f)->read(pos, buf.data(), buf.size(), &got)) fail("read");
            benchmark::DoNotOptimize(buf.data());
            pos += got;
        } while (got == buf.size());
        if (pos != ds.tableBytes) fail("plain read");
    });
}

// (c) SQLite: SELECT * over the same rows, every column read by its type.
void BM_SqliteScan(benchmark::State& state) {
    const Dataset& ds = dataset();
    timed(state, "sqlite", [&] {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(ds.sqlite.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) fail("open");
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT * FROM materiel", -1, &st, nullptr) != SQLITE_OK) fail("prepare");
        const int n = sqlite3_column_count(st);
        uint64_t rows = 0, sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(st, c)) {
                    case SQLITE_INTEGER: sum += uint64_t(sqlite3_column_int64(st, c)); break;
                    case SQLITE_FLOAT: sum += uint64_t(sqlite3_column_double(st, c)); break;
                    case SQLITE_TEXT:
                        benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                        sum += uint64_t(sqlite3_column_bytes(st, c));
                        break;
                    default: break;
                }
            }
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
        sqlite3_finalize(st);
        sqlite3_close(db);
        if (rows != kRows) fail("sqlite rows");
    });
}

// Argument 0: warm page cache (the table was just read); 1: the table's
// pages dropped before each pass, so the read comes from the disk.
BENCHMARK(BM_TableScan)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Args({0, 0})->Args({1, 0})->Args({0, 1});
BENCHMARK(BM_TableScanValues)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Arg(0);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Arg(0)->Arg(1);
BENCHMARK(BM_SqliteScan)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Arg(0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& best = bestSeconds();
    if (best.count("scan") && best.count("plain"))
        std::printf("ratio scan/plain  = %.2f  (target: at most 3)\n", best["scan"] / best["plain"]);
    if (best.count("scan alone") && best.count("plain"))
        std::printf("ratio scan on one thread/plain = %.2f\n", best["scan alone"] / best["plain"]);
    if (best.count("scan values") && best.count("plain"))
        std::printf("ratio scan into values/plain = %.2f\n", best["scan values"] / best["plain"]);
    if (best.count("scan cold") && best.count("plain cold"))
        std::printf("ratio scan/plain, both from the disk = %.2f\n", best["scan cold"] / best["plain cold"]);
    if (best.count("scan") && best.count("sqlite"))
        std::printf("ratio scan/sqlite = %.2f  (target: below 1)\n", best["scan"] / best["sqlite"]);
    if (g_rssBeforeScan)
        std::printf("peak memory (ru_maxrss): %.1f MB after generating, %.1f MB before the scan, %.1f MB after it "
                    "(table file %.0f MB)\n",
                    double(dataset().rssAfterGeneration) / 1024, double(g_rssBeforeScan) / 1024,
                    double(g_rssAfterScan) / 1024, double(dataset().tableBytes) / 1e6);
    if (!best.empty()) removeDataset();
    return 0;
}
