// Full scans of a 1,000,000-row table shaped like `materiel`, side by side
// with a plain sequential read of the same file and with SQLite reading the
// same rows, in this process:
// - rows decoded into flat cells, on one thread and with helper threads,
//   with and without the memo texts, and rows decoded into Values;
// - SQLite SELECT on its one thread, with and without the memo column;
// - what the helper threads cost in CPU time for what they save in wall
//   time, table by table size (they are used only where that pays).
// Prints the ratios, each saying what it compares, and the peak memory.
// GARDALIS_SCAN_BENCH_DIR keeps the generated files between runs (and
// shares them with process_scan_bench).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/support/materiel.h"
#include "platform/xbase/file.h"
#include "platform/xbase/table.h"

namespace {

using namespace gardalis::xbase;
using gardalis::bench::fail;
using gardalis::bench::MaterielFiles;

constexpr uint32_t kRows = 1'000'000;
constexpr size_t kPlainChunk = 256 * 1024;  // plain read: the scan's own chunk size
// Table sizes at which the helper threads' cost is measured.
constexpr uint32_t kHelperSizes[] = {10'000, 40'000, 160'000, 400'000, kRows};
constexpr int kAllHelpers = 4;  // as many as the scan takes on a large machine

long maxRssKb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

struct Folder {
    std::string dir;
    bool kept = false;
};

const Folder& folder() {
    static Folder f = [] {
        Folder d;
        // GARDALIS_SCAN_BENCH_DIR keeps the generated files there between
        // runs (for profiling); by default they go to a fresh temporary folder.
        if (const char* keep = std::getenv("GARDALIS_SCAN_BENCH_DIR")) {
            d.dir = keep;
            d.kept = true;
        } else {
            char tmpl[] = "/tmp/gardalis-scan-bench-XXXXXX";
            if (!::mkdtemp(tmpl)) fail("mkdtemp");
            d.dir = tmpl;
        }
        return d;
    }();
    return f;
}

const MaterielFiles& dataset(uint32_t rows = kRows) {
    static std::map<uint32_t, MaterielFiles> sets;
    auto it = sets.find(rows);
    if (it != sets.end()) return it->second;
    auto start = std::chrono::steady_clock::now();
    MaterielFiles files = gardalis::bench::materielFiles(folder().dir, rows);
    std::fprintf(stderr, "scan_bench: %u rows (%.0f MB table, %.0f MB memo file) ready in %.1f s in %s\n", rows,
                 double(files.tableBytes) / 1e6, double(files.memoBytes) / 1e6,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                 folder().dir.c_str());
    return sets.emplace(rows, std::move(files)).first->second;
}
long g_rssAfterGeneration = 0;

void removeFolder() {
    if (folder().kept) return;
    std::error_code ec;
    std::filesystem::remove_all(folder().dir, ec);
}

// Drops a file's pages from the page cache (this file only), so that a
// pass reads from the disk.
void evict(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("open for eviction");
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

double cpuNow() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Best wall and CPU time of one pass of each benchmark, for the ratios.
struct Best {
    double wall = 0;
    double cpu = 0;
};
std::map<std::string, Best>& best() {
    static std::map<std::string, Best> m;
    return m;
}
long g_rssBeforeScan = 0;
long g_rssAfterScan = 0;

template <class Pass>
void timed(benchmark::State& state, const std::string& name, uint32_t rows, bool cold, Pass pass) {
    const MaterielFiles& ds = dataset(rows);
    if (g_rssAfterGeneration == 0) g_rssAfterGeneration = maxRssKb();
    Best b{1e30, 1e30};
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            evict(ds.table);
            state.ResumeTiming();
        }
        const double cpu = cpuNow();
        auto start = std::chrono::steady_clock::now();
        pass(ds);
        b.wall = std::min(b.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        b.cpu = std::min(b.cpu, cpuNow() - cpu);
    }
    Best& slot = best()[name + (cold ? " cold" : "")];
    slot.wall = slot.wall == 0 ? b.wall : std::min(slot.wall, b.wall);
    slot.cpu = slot.cpu == 0 ? b.cpu : std::min(slot.cpu, b.cpu);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(ds.tableBytes));
    state.counters["rows/s"] = benchmark::Counter(double(rows) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void checkScan(const gardalis::bench::ScanCount& n, uint32_t rows, bool memoTexts) {
    if (n.rows != rows || n.memos != gardalis::bench::memoRows(rows) || (memoTexts && n.memoBytes == 0))
        fail("scan saw other rows");
}

// (a) Table::scanRows decoding every field of every row into flat cells,
// as a list reads its rows. Arguments: pages dropped first (1) or not (0);
// helper threads (-1: as the scan chooses, 0: one thread); memo texts read
// (1) or left as block numbers (0), as a list that shows only whether
// there is a memo.
void BM_TableScan(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    const int helpers = static_cast<int>(state.range(1));
    const bool memoTexts = state.range(2) != 0;
    if (g_rssBeforeScan == 0) g_rssBeforeScan = maxRssKb();
    const std::string name = std::string(helpers == 0 ? "scan alone" : "scan") + (memoTexts ? " memos" : "");
    timed(state, name, kRows, cold, [&](const MaterielFiles& ds) {
        checkScan(gardalis::bench::scanTable(ds.table, {.helpers = helpers, .memoTexts = memoTexts}), kRows,
                  memoTexts);
    });
    g_rssAfterScan = std::max(g_rssAfterScan, maxRssKb());
    state.counters["maxrss_MB"] = double(g_rssAfterScan) / 1024;
}

// (a') The same scan into a vector of Values (a std::string per text), the
// form a record's fields are read in one by one.
void BM_TableScanValues(benchmark::State& state) {
    timed(state, "scan values", kRows, false, [&](const MaterielFiles& ds) {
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
    std::string buf(kPlainChunk, '\0');
    timed(state, "plain", kRows, state.range(0) != 0, [&](const MaterielFiles& ds) {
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

// (c) SQLite on its one thread: SELECT every column (1) or every column
// but the memo (0), each read by its type.
void BM_SqliteScan(benchmark::State& state) {
    const bool memos = state.range(0) != 0;
    const std::string columns = memos ? "*" : gardalis::bench::columnsWithoutMemo();
    timed(state, memos ? "sqlite memos" : "sqlite", kRows, false, [&](const MaterielFiles& ds) {
        auto n = gardalis::bench::scanSqlite(ds.sqlite, columns);
        if (n.rows != kRows || (memos && n.memos != gardalis::bench::memoRows(kRows))) fail("sqlite rows");
    });
}

// (d) What the helper threads cost: the scan without memo texts on one
// thread and with four helpers, by table size (argument: rows).
void BM_HelperCost(benchmark::State& state) {
    const auto rows = static_cast<uint32_t>(state.range(0));
    const int helpers = static_cast<int>(state.range(1));
    timed(state, "helpers " + std::to_string(helpers) + " rows " + std::to_string(rows), rows, false,
          [&](const MaterielFiles& ds) {
              checkScan(gardalis::bench::scanTable(ds.table, {.helpers = helpers}), rows, false);
          });
}

void helperSizes(benchmark::internal::Benchmark* b) {
    for (uint32_t rows : kHelperSizes)
        for (int helpers : {0, kAllHelpers, -1}) b->Args({rows, helpers});
}

// Arguments of BM_TableScan: cold, helpers, memo texts.
BENCHMARK(BM_TableScan)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Args({0, -1, 0})
    ->Args({1, -1, 0})
    ->Args({0, 0, 0})
    ->Args({0, 0, 1})
    ->Args({0, -1, 1});
BENCHMARK(BM_TableScanValues)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Arg(0)->Arg(1);
BENCHMARK(BM_SqliteScan)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Arg(0)->Arg(1);
BENCHMARK(BM_HelperCost)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Apply(helperSizes);

void ratio(const char* label, const char* a, const char* b, const char* target = nullptr) {
    auto& m = best();
    if (!m.count(a) || !m.count(b)) return;
    std::printf("%-72s %6.2f%s%s\n", label, m[a].wall / m[b].wall, target ? "  " : "", target ? target : "");
}

void printHelperCosts() {
    auto& m = best();
    bool header = false;
    for (uint32_t rows : kHelperSizes) {
        const std::string suffix = " rows " + std::to_string(rows);
        const std::string alone = "helpers 0" + suffix, four = "helpers " + std::to_string(kAllHelpers) + suffix,
                          chosen = "helpers -1" + suffix;
        if (!m.count(alone) || !m.count(four) || !m.count(chosen)) continue;
        if (!header) {
            std::printf("helper threads against one thread, by table size (wall and CPU time ratios):\n");
            std::printf("  %9s %12s %10s %10s %14s %14s\n", "rows", "4: saved", "4: wall", "4: CPU", "chosen: wall",
                        "chosen: CPU");
            header = true;
        }
        std::printf("  %9u %9.2f ms %10.2f %10.2f %14.2f %14.2f\n", rows, (m[alone].wall - m[four].wall) * 1e3,
                    m[four].wall / m[alone].wall, m[four].cpu / m[alone].cpu, m[chosen].wall / m[alone].wall,
                    m[chosen].cpu / m[alone].cpu);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("-- time ratios (below 1: we are faster)\n");
    ratio("scan with helpers / plain read", "scan", "plain", "(target: at most 3)");
    ratio("scan on one thread / plain read", "scan alone", "plain");
    ratio("scan into values, one thread / plain read", "scan values", "plain");
    ratio("scan with helpers / plain read, both from the disk", "scan cold", "plain cold");
    ratio("one thread each, no memo texts: scan / SQLite", "scan alone", "sqlite", "(target: below 1)");
    ratio("one thread each, memo texts on both sides: scan / SQLite", "scan alone memos", "sqlite memos",
          "(target: below 1)");
    ratio("no memo texts, scan with helpers / SQLite on its one thread", "scan", "sqlite");
    ratio("memo texts, scan with helpers / SQLite on its one thread", "scan memos", "sqlite memos");
    ratio("one thread, scan with memo texts / scan without", "scan alone memos", "scan alone");
    printHelperCosts();
    if (g_rssBeforeScan)
        std::printf("peak memory (ru_maxrss): %.1f MB after generating, %.1f MB before the scans, %.1f MB after "
                    "them (table file %.0f MB)\n",
                    double(g_rssAfterGeneration) / 1024, double(g_rssBeforeScan) / 1024,
                    double(g_rssAfterScan) / 1024, double(dataset().tableBytes) / 1e6);
    if (!best().empty()) removeFolder();
    return 0;
}
