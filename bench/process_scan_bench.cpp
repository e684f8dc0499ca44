// Whole processes reading every row of a table shaped like `materiel`
// (10,000 rows, as in a data folder, and 1,000,000), memo texts included,
// beside the sqlite3 command-line tool and a program of the SQLite C API
// doing SELECT * on the same rows. Each side is a process of its own,
// timed from its start to its exit: start-up, page faults and every thread
// count. Our scan runs on one thread, as SQLite does.
// Prints the time ratios (wall and CPU) and each process's peak memory.
// GARDALIS_SCAN_BENCH_DIR keeps the generated files between runs (and
// shares them with scan_bench).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/support/materiel.h"
#include "bench/support/process.h"

namespace {

using namespace gardalis::bench;

constexpr uint32_t kSizes[] = {10'000, 1'000'000};

// What a child process does (argument 1 of the benchmark).
enum Mode {
    kScanMemos,        // our scan, one thread, memo texts read
    kScan,             // our scan, one thread, memo fields left as block numbers
    kScanChosenMemos,  // our scan, memo texts, helper threads as the scan chooses
    kScanChosen,       // our scan, no memo texts, helper threads as the scan chooses
    kSqliteMemos,      // SQLite C API, SELECT *
    kSqlite,           // SQLite C API, every column but the memo
    kSqliteTool,       // sqlite3 SELECT * (its output thrown away)
};
const char* const kModeNames[] = {"scan-memos",   "scan",   "scan-chosen-memos", "scan-chosen",
                                  "sqlite-memos", "sqlite", "sqlite3-tool"};

std::string dataDir() {
    static const std::string dir = [] {
        if (const char* keep = std::getenv("GARDALIS_SCAN_BENCH_DIR")) return std::string(keep);
        char tmpl[] = "/tmp/gardalis-process-scan-XXXXXX";
        if (!::mkdtemp(tmpl)) fail("mkdtemp");
        return std::string(tmpl);
    }();
    return dir;
}

const MaterielFiles& files(uint32_t rows) {
    static std::map<uint32_t, MaterielFiles> sets;
    auto it = sets.find(rows);
    if (it == sets.end()) it = sets.emplace(rows, materielFiles(dataDir(), rows)).first;
    return it->second;
}

// The child: one pass, checked against the data set.
int child(const std::string& mode, const std::string& path, uint32_t rows) {
    ScanCount n;
    if (mode == kModeNames[kScanMemos]) n = scanTable(path, {.helpers = 0, .memoTexts = true});
    else if (mode == kModeNames[kScan]) n = scanTable(path, {.helpers = 0});
    else if (mode == kModeNames[kScanChosenMemos]) n = scanTable(path, {.memoTexts = true});
    else if (mode == kModeNames[kScanChosen]) n = scanTable(path, {});
    else if (mode == kModeNames[kSqliteMemos]) n = scanSqlite(path, "*");
    else if (mode == kModeNames[kSqlite]) n = scanSqlite(path, columnsWithoutMemo());
    else fail("unknown mode " + mode);
    const bool memos = mode != kModeNames[kSqlite];
    if (n.rows != rows || (memos && n.memos != memoRows(rows))) fail(mode + ": other rows than expected");
    return 0;
}

std::map<std::string, ProcessRun>& best() {
    static std::map<std::string, ProcessRun> m;
    return m;
}

std::string key(Mode mode, uint32_t rows) { return std::string(kModeNames[mode]) + " " + std::to_string(rows); }

void BM_Process(benchmark::State& state) {
    const uint32_t rows = kSizes[state.range(0)];
    const auto mode = static_cast<Mode>(state.range(1));
    const MaterielFiles& f = files(rows);
    std::vector<std::string> argv;
    if (mode == kSqliteTool) argv = {"sqlite3", "-readonly", f.sqlite, "SELECT * FROM materiel"};
    else
        argv = {selfPath(), "--child", kModeNames[mode], mode >= kSqliteMemos ? f.sqlite : f.table,
                std::to_string(rows)};
    runProcess(argv);  // the files in the page cache, the program too
    best()[key(mode, rows)] = timeEachRun(state, argv);
    state.SetLabel(kModeNames[mode]);
}

void cases(benchmark::internal::Benchmark* b) {
    for (int size = 0; size < int(std::size(kSizes)); ++size)
        for (int mode = kScanMemos; mode <= kSqliteTool; ++mode) b->Args({size, mode});
}

BENCHMARK(BM_Process)->Apply(cases)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void ratio(const char* label, Mode a, Mode b, uint32_t rows, const char* target = "") {
    auto& m = best();
    if (!m.count(key(a, rows)) || !m.count(key(b, rows))) return;
    const ProcessRun& x = m[key(a, rows)];
    const ProcessRun& y = m[key(b, rows)];
    std::printf("  %-66s %6.2f %6.2f  %s\n", label, x.wallSeconds / y.wallSeconds, x.cpuSeconds / y.cpuSeconds,
                target);
}

void report() {
    for (uint32_t rows : kSizes) {
        std::printf("-- whole processes, %u rows: time ratios (wall, CPU; below 1: we are faster)\n", rows);
        ratio("memo texts, one thread each: scan / sqlite3 SELECT *", kScanMemos, kSqliteTool, rows,
              "(target: below 0.25)");
        ratio("memo texts, one thread each: scan / SQLite C API SELECT *", kScanMemos, kSqliteMemos, rows);
        ratio("no memo texts, one thread each: scan / SQLite C API", kScan, kSqlite, rows);
        ratio("memo texts, helpers as the scan chooses / one thread", kScanChosenMemos, kScanMemos, rows);
        ratio("no memo texts, helpers as the scan chooses / one thread", kScanChosen, kScan, rows);
        ratio("our scan with memo texts / without", kScanMemos, kScan, rows);
        std::printf("  peak memory (MB):");
        for (int mode = kScanMemos; mode <= kSqliteTool; ++mode) {
            auto it = best().find(key(Mode(mode), rows));
            if (it != best().end() && it->second.maxRssMb >= 0)
                std::printf(" %s %.1f", kModeNames[mode], it->second.maxRssMb);
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        notePeakMemoryAtExit();
        return child(argv[2], argv[3], static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10)));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    report();
    if (!std::getenv("GARDALIS_SCAN_BENCH_DIR")) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir(), ec);
    }
    return 0;
}
