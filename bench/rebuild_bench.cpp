// The index rebuild of a full data folder (9,999 rows in each keyed table,
// 50,000 installations, 20,000 breakdowns, 20,000 loans, about 2% of every
// table marked deleted), and of a folder four times as large, beside
// SQLite doing VACUUM alone (which rewrites the file and its indexes once,
// as the rebuild does) and VACUUM then REINDEX of the same rows with the
// same indexes (one per non-memo column, unique on the keys). Each side
// runs as a process of its own, from the same files copied before each
// run, and writes durably (SQLite's default journal and synchronous=FULL;
// the rebuild syncs every file it replaces).
// Prints rebuild/VACUUM and rebuild/(VACUUM; REINDEX), in wall and CPU
// time, and each process's peak memory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/support/process.h"
#include "core/datafolder.h"
#include "core/definitions.h"
#include "core/rebuild.h"
#include "platform/xbase/table.h"

using namespace gardalis;
using namespace gardalis::xbase;
namespace fs = std::filesystem;

namespace {

constexpr int kKeyedRows = 9999;
constexpr int kDeletedEvery = 50;  // one row in 50 is marked deleted
const std::map<std::string, int> kRows = {
    {"instalog", 50000}, {"panne", 20000}, {"prets", 20000}, {"sysex", 200}, {"reseau", 3000},
};

// Rows of a table in a folder `scale` times the full one.
int rowsOf(const core::TableDef& def, int scale) {
    if (def.keyed) return kKeyedRows * scale;
    auto it = kRows.find(def.name);
    return (it == kRows.end() ? 100 : it->second) * scale;
}

// -- Values, as an inventory holds them

const char* const kWords[] = {"Poste",  "bureautique", "Portable", "prêt",    "Écran",     "pouces",
                              "laser",  "réseau",      "Serveur",  "fichiers", "Station",   "graphique",
                              "Dupont", "Martin",      "Lefèvre",  "François", "Rue",       "des",
                              "Lilas",  "Paris",       "Lyon",     "Nantes",   "Comptable", "Service"};
const char* const kCodes[] = {"micr", "mach", "comp", "logi", "impr", "ecra", "DELL", "HP",
                              "LENO", "ACER", "ASUS", "APPL", "pc",   "mac",  "serv", "miso"};

std::string code36(int i, int width) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string s(static_cast<size_t>(width), '0');
    for (int p = width - 1; p >= 0 && i > 0; --p, i /= 36) s[static_cast<size_t>(p)] = digits[i % 36];
    return s;
}

// The key of row i of a keyed table: unique, of the key field's width.
std::string keyOf(const core::TableDef& def, int i) {
    const FieldSpec& f = def.fields.front();
    char buf[32];
    if (f.width == 4 && (def.counterNumbersRows)) {
        if (i >= kKeyedRows) return "z" + code36(i, 3);  // past the references 0001..9999 of a real folder
        std::snprintf(buf, sizeof buf, "%04d", i + 1);
        return buf;
    }
    if (f.width == 6) {
        std::snprintf(buf, sizeof buf, "S%05d", i + 1);
        return buf;
    }
    if (f.width > 6) {
        std::snprintf(buf, sizeof buf, "CT-%07d", i + 1);
        return buf;
    }
    return code36(i + 1, f.width);
}

// At most `width` bytes of UTF-8 text, not cutting a character (the
// Windows-1252 form is never longer).
std::string cut(std::string s, int width) {
    size_t n = std::min(s.size(), static_cast<size_t>(width));
    while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    s.resize(n);
    return s;
}

// A value of field `f` for a row; memo fields get a short note now and then.
std::string textOf(const FieldSpec& f, std::mt19937& rng) {
    char buf[64];
    switch (f.type) {
        case 'C': {
            if (f.width <= 6) return cut(kCodes[rng() % std::size(kCodes)], f.width);
            std::string s = kWords[rng() % std::size(kWords)];
            for (int n = 0; n < 3 && s.size() < static_cast<size_t>(f.width) / 2; ++n)
                s += std::string(" ") + kWords[rng() % std::size(kWords)];
            s += " " + std::to_string(rng() % 1000);
            return cut(s, f.width);
        }
        case 'N': {
            int intDigits = f.width - (f.decimals ? f.decimals + 1 : 0) - 1;
            long limit = 1;
            for (int d = 0; d < intDigits && d < 6; ++d) limit *= 10;
            long units = static_cast<long>(rng() % static_cast<unsigned long>(limit));
            if (f.decimals == 0) return std::to_string(units);
            std::snprintf(buf, sizeof buf, "%ld.%0*d", units, f.decimals, static_cast<int>(rng() % 100));
            return buf;
        }
        case 'D': {
            if (rng() % 10 == 0) return "";
            std::snprintf(buf, sizeof buf, "%04d%02d%02d", 1995 + static_cast<int>(rng() % 30),
                          1 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 28));
            return buf;
        }
        case 'L': return rng() % 3 == 0 ? "T" : "F";
        case 'M': {
            if (rng() % 3 != 0) return "";
            std::string s;
            for (int n = 0; n < 20; ++n) s += std::string(kWords[rng() % std::size(kWords)]) + " ";
            return s;
        }
    }
    return "";
}

Value valueOf(const FieldInfo& f, const std::string& text) {
    switch (f.type) {
        case 'N': return *Decimal::parse(text);
        case 'D': return text.empty() ? Date() : *Date::parseDbf(text);
        case 'L': return text == "T";
        default: return text;
    }
}

void check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "rebuild_bench: %s\n", what.c_str());
        std::exit(1);
    }
}

void sql(sqlite3* db, const std::string& statement) {
    char* error = nullptr;
    int rc = sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error);
    check(rc == SQLITE_OK, statement + ": " + (error ? error : "?"));
}

struct Data {
    int scale = 1;
    std::string root;
    std::string pristine;  // the data folder as generated
    std::string work;      // rebuilt at each run
    std::string pristineDb;
    std::string workDb;
    uint64_t bytes = 0;
};

// Fills one table of the folder and the same rows in SQLite.
void generateTable(const Data& d, const core::TableDef& def, sqlite3* db, std::mt19937& rng) {
    auto opened = Table::open(FileSystem::local(), d.pristine + "/" + def.fileName(), {Access::kExclusive, false, false});
    check(opened.isOk(), opened.status().message());
    Table& t = **opened;
    // categori starts with its four categories: keep only generated rows.
    check(t.recordCount() == 0 || def.name == "categori", "unexpected rows");
    std::string columns, marks;
    for (const FieldSpec& f : def.fields) {
        columns += std::string(columns.empty() ? "" : ", ") + f.name + " " +
                   (f.type == 'N' ? "NUMERIC" : f.type == 'L' ? "INTEGER" : "TEXT");
        marks += marks.empty() ? "?" : ", ?";
    }
    sql(db, "CREATE TABLE " + def.name + " (" + columns + ")");
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, ("INSERT INTO " + def.name + " VALUES (" + marks + ")").c_str(), -1, &insert,
                             nullptr) == SQLITE_OK,
          "prepare");
    const uint32_t existing = t.recordCount();
    const int rows = rowsOf(def, d.scale);
    for (int i = 0; i < rows; ++i) {
        Record rec = t.blankRecord();
        for (int c = 0; c < static_cast<int>(def.fields.size()); ++c) {
            const FieldSpec& f = def.fields[static_cast<size_t>(c)];
            std::string text = (c == 0 && def.keyed) ? keyOf(def, i + static_cast<int>(existing)) : textOf(f, rng);
            check(t.setValue(rec, c, valueOf(t.field(c), text)).isOk(), def.name + "." + f.name);
            if (f.type == 'L') sqlite3_bind_int(insert, c + 1, text == "T");
            else sqlite3_bind_text(insert, c + 1, text.c_str(), -1, SQLITE_TRANSIENT);
        }
        check(t.appendRecord(rec).isOk(), "append");
        sqlite3_step(insert);
        sqlite3_reset(insert);
        if (i % kDeletedEvery == kDeletedEvery - 1) {
            check(t.setDeleted(rec.recno, true).isOk(), "delete");
            sql(db, "DELETE FROM " + def.name + " WHERE rowid = " + std::to_string(sqlite3_last_insert_rowid(db)));
        }
    }
    sqlite3_finalize(insert);
    for (size_t c = 0; c < def.fields.size(); ++c) {
        const FieldSpec& f = def.fields[c];
        if (f.type == 'M') continue;
        bool unique = def.keyed && c == 0;
        sql(db, std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " + def.name + "_" + f.name + " ON " +
                    def.name + " (" + f.name + ")");
    }
    check(t.buildIndex(def.keyed).isOk(), "buildIndex " + def.name);
}

// Where the data sets go: GARDALIS_REBUILD_BENCH_DIR keeps them between
// runs (for profiling); by default a folder of this process, removed at the end.
std::string rootOf(int scale) {
    const char* keep = std::getenv("GARDALIS_REBUILD_BENCH_DIR");
    const std::string base = keep ? std::string(keep) : (fs::temp_directory_path() / ("gardalis-rebuild-bench-" + std::to_string(getpid()))).string();
    return base + "/x" + std::to_string(scale);
}

// Both data sets of a folder `scale` times the full one, made once per process.
const Data& data(int scale) {
    static std::map<int, Data> sets;
    auto found = sets.find(scale);
    if (found != sets.end()) return found->second;
    Data d;
    d.scale = scale;
    d.root = rootOf(scale);
    d.pristine = d.root + "/pristine";
    d.work = d.root + "/choix";
    d.pristineDb = d.root + "/pristine.sqlite";
    d.workDb = d.root + "/work.sqlite";
    if (!fs::exists(d.pristineDb)) {
        fs::remove_all(d.root);
        fs::create_directories(d.pristine);
        check(core::createDataFolder(FileSystem::local(), d.pristine).isOk(), "createDataFolder");
        sqlite3* db = nullptr;
        check(sqlite3_open((d.pristineDb + ".part").c_str(), &db) == SQLITE_OK, "sqlite3_open");
        sql(db, "BEGIN");
        std::mt19937 rng(20240611);
        for (const core::TableDef& def : core::allTables()) generateTable(d, def, db, rng);
        sql(db, "COMMIT");
        sqlite3_close(db);
        fs::rename(d.pristineDb + ".part", d.pristineDb);  // the data set is whole
    }
    for (const auto& e : fs::directory_iterator(d.pristine)) d.bytes += e.file_size();
    return sets.emplace(scale, std::move(d)).first->second;
}

void restore(const Data& d) {
    fs::remove_all(d.work);
    fs::copy(d.pristine, d.work);
    fs::copy_file(d.pristineDb, d.workDb, fs::copy_options::overwrite_existing);
}

// -- The child processes

int childRebuild(const std::string& dir) {
    core::RebuildHooks hooks;  // no message, no table missing
    core::RebuildReport report = core::rebuildDataFolder(FileSystem::local(), dir, hooks);
    check(report.failures.empty(), report.failures.empty() ? "" : report.failures.front().message());
    return 0;
}

int childSqlite(const std::string& path, const std::string& statements) {
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite3_open");
    sql(db, statements);
    sqlite3_close(db);
    return 0;
}

// -- The benchmarks: argument 0 the scale, 1 the side

enum Side { kRebuild, kVacuum, kVacuumReindex };
const char* const kSideNames[] = {"rebuild", "vacuum", "vacuum-reindex"};
const int kScales[] = {1, 4};

std::map<std::string, gardalis::bench::ProcessRun>& best() {
    static std::map<std::string, gardalis::bench::ProcessRun> m;
    return m;
}

std::string key(Side side, int scale) { return std::string(kSideNames[side]) + " x" + std::to_string(scale); }

void BM_Rebuild(benchmark::State& state) {
    const int scale = kScales[state.range(0)];
    const auto side = static_cast<Side>(state.range(1));
    const Data& d = data(scale);
    const std::vector<std::string> argv = {gardalis::bench::selfPath(), "--child", kSideNames[side],
                                           side == kRebuild ? d.work : d.workDb};
    best()[key(side, scale)] = gardalis::bench::timeEachRun(state, argv, [&] { restore(d); });
    state.counters["MB"] = static_cast<double>(side == kRebuild ? d.bytes : fs::file_size(d.pristineDb)) / 1e6;
    state.SetLabel(key(side, scale));
}

void cases(benchmark::internal::Benchmark* b) {
    for (int scale = 0; scale < int(std::size(kScales)); ++scale)
        for (int side = kRebuild; side <= kVacuumReindex; ++side) b->Args({scale, side});
}

void report() {
    auto& m = best();
    for (int scale : kScales) {
        const std::string r = key(kRebuild, scale), v = key(kVacuum, scale), vr = key(kVacuumReindex, scale);
        if (!m.count(r) || !m.count(v) || !m.count(vr)) continue;
        std::printf("-- folder x%d: time ratios (wall, CPU; below 1: we are faster)\n", scale);
        std::printf("  %-44s %6.2f %6.2f  (target: at most 0.6)\n", "rebuild / SQLite VACUUM", m[r].wallSeconds / m[v].wallSeconds,
                    m[r].cpuSeconds / m[v].cpuSeconds);
        std::printf("  %-44s %6.2f %6.2f\n", "rebuild / SQLite VACUUM; REINDEX", m[r].wallSeconds / m[vr].wallSeconds,
                    m[r].cpuSeconds / m[vr].cpuSeconds);
        std::printf("  peak memory: rebuild %.1f MB (target: under 32), VACUUM %.1f MB, VACUUM; REINDEX %.1f MB\n",
                    m[r].maxRssMb, m[v].maxRssMb, m[vr].maxRssMb);
    }
}

}  // namespace

BENCHMARK(BM_Rebuild)->Apply(cases)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        gardalis::bench::notePeakMemoryAtExit();
        const std::string side = argv[2];
        if (side == kSideNames[kRebuild]) return childRebuild(argv[3]);
        if (side == kSideNames[kVacuum]) return childSqlite(argv[3], "VACUUM");
        if (side == kSideNames[kVacuumReindex]) return childSqlite(argv[3], "VACUUM; REINDEX");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    report();
    if (!std::getenv("GARDALIS_REBUILD_BENCH_DIR")) {
        std::error_code ec;
        fs::remove_all(fs::path(rootOf(1)).parent_path(), ec);
    }
    return 0;
}
