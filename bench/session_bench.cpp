// Filtered counts and prefix-filtered listings through a view, on a
// 100,000-row table shaped like `materiel`, through a tag and without one,
// beside SQLite running the same queries on the same rows with its indexes.
// Then a list's row set: taken by tag (the record numbers of the whole
// order), under a key-range filter and under a filter tested row by row,
// and a screen of 30 rows read by position, beside SQLite collecting the
// same rowids with an index and reading 30 rows by rowid.
// SQLite: journal_mode=WAL, synchronous=NORMAL (only reads are measured).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "bench/bench_support.h"
#include "core/definitions.h"
#include "platform/xbase/session.h"

using namespace gardalis;
using namespace gardalis::xbase;
using gardalis::bench::must;

namespace {

// Generates one set of rows, writes each row to both an xbase table and an SQLite database, and
// times matching operations on the two. main() builds the set through data() before any benchmark
// runs, and the benchmarks then share it and only read it. Each one does its setup, such as
// opening a Session or preparing a statement, ahead of its timed loop. RatioReporter pairs the
// results by their registered names once all have run, so the names at the bottom and those in
// Finalize() must agree. main() closes the database and deletes the folder last.
constexpr int kRows = 100000;
const char* const kPrefix = "Poste K";  // about 1 row in 26

// Plain handles with no destructor: main() has to close db and remove dir once the benchmarks are
// done.
struct Data {
    std::string dir;
    std::string table;
    sqlite3* db = nullptr;
};

// 7 and 26 share no factor, so the letter runs through the whole alphabet every 26 rows. Row 20
// gives 140 % 26 = 10, hence "Poste K 20", and the next K is row 46; that makes 3,846 K rows in
// 100,000. The row number at the end keeps designations distinct, so sorting by them leaves no
// ties.
std::string designation(int i) {
    return std::string("Poste ") + static_cast<char>('A' + (i * 7) % 26) + " " + std::to_string(i);
}

// Builds the files on the first call and returns the same object afterwards. The table handle is
// local to the initializer, so it is gone before any Session opens the table by its path.
Data& data() {
    static Data d = [] {
        Data d;
        // The process id in the name keeps two runs at the same time from sharing a folder.
        d.dir = (std::filesystem::temp_directory_path() / ("gardalis-session-bench-" + std::to_string(getpid())))
                    .string();
        std::filesystem::create_directories(d.dir);
        d.table = d.dir + "/materiel.dbf";
        const auto* def = core::findTable("materiel");
        must(Table::create(FileSystem::local(), d.table, def->fields));
        // Opened without its index because the rows are appended first and the tags built in one
        // go at the end.
        auto t = Table::open(FileSystem::local(), d.table, {.access = Access::kExclusive, .openIndex = false});
        sqlite3_open((d.dir + "/bench.sqlite").c_str(), &d.db);
        sqlite3_exec(d.db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        sqlite3_exec(d.db,
                     "CREATE TABLE materiel(refmat TEXT, typemat TEXT, designmat TEXT, marque TEXT,"
                     " pxmat NUMERIC, dachat TEXT, numsalle TEXT);",
                     nullptr, nullptr, nullptr);
        // One transaction around all the inserts; otherwise SQLite would commit each row on its
        // own.
        sqlite3_exec(d.db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(d.db, "INSERT INTO materiel VALUES(?,?,?,?,?,?,?)", -1, &ins, nullptr);
        static const char* kTypes[] = {"pc", "mac", "imp", "serv", "ecr"};
        Table& tab = **t;
        for (int i = 1; i <= kRows; ++i) {
            Record r = tab.blankRecord();
            char ref[8];
            // Four digits and the terminator fit in the 8 bytes. References repeat every 10,000
            // rows, so each occurs ten times and is no unique key.
            std::snprintf(ref, sizeof ref, "%04d", i % 10000);
            std::string des = designation(i);
            std::string salle = "S" + std::to_string(i % 300);
            // The units stay within 0 to 499,999: row 20,000 gives 740,000 % 500,000 = 240,000.
            // The largest product, 3,700,000, fits an int.
            Decimal price = Decimal::fromUnits(i * 37 % 500000, 2);
            // The second argument is the field's position in the table definition, which has more
            // fields than the SQLite table. The numbers here must stay in step with the columns
            // bound below: 7 is the price, 6 the date and 12 the room.
            must(tab.setValue(r, 0, std::string(ref)));
            must(tab.setValue(r, 1, std::string(kTypes[i % 5])));
            must(tab.setValue(r, 2, des));
            must(tab.setValue(r, 3, std::string("miso")));
            must(tab.setValue(r, 7, price));
            // Days stop at 28, so every year and month combination is a real date and the result
            // can be dereferenced directly.
            must(tab.setValue(r, 6, *Date::fromYmd(2000 + i % 25, 1 + i % 12, 1 + i % 28)));
            must(tab.setValue(r, 12, salle));
            must(tab.appendRecord(r));
            sqlite3_bind_text(ins, 1, ref, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 2, kTypes[i % 5], -1, SQLITE_STATIC);
            sqlite3_bind_text(ins, 3, des.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 4, "miso", -1, SQLITE_STATIC);
            // The string is a temporary that dies with this statement, so SQLite must take its own
            // copy. The NUMERIC column turns numeric text into a number, which lets "pxmat > 2500"
            // compare by value.
            sqlite3_bind_text(ins, 5, price.toString().c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 6, Date::fromYmd(2000 + i % 25, 1 + i % 12, 1 + i % 28)->toDbf().c_str(), -1,
                              SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 7, salle.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(ins);
            // A statement has to be reset before it can be bound again for the next row.
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(d.db, "COMMIT", nullptr, nullptr, nullptr);
        // Indexes are created after the load, which is cheaper than updating seven of them at
        // every insert.
        for (const char* c : {"refmat", "typemat", "designmat", "marque", "pxmat", "dachat", "numsalle"})
            sqlite3_exec(d.db, (std::string("CREATE INDEX i_") + c + " ON materiel(" + c + ")").c_str(), nullptr,
                         nullptr, nullptr);
        must(tab.buildIndex(false));
        return d;
    }();
    return d;
}

// throughTag decides whether the view may answer the filter from a tag; the filter itself is the
// same in both cases.
void viewCount(benchmark::State& state, bool throughTag) {
    Session s(FileSystem::local());
    View* v = *s.open(data().table, "materiel", {.filterThroughTags = throughTag});
    // No designation is exactly "Poste K", since a number always follows. The filter therefore
    // relies on kEqual matching text by its beginning, the counterpart of the range in
    // sqliteCount().
    must(v->setFilter({{"designmat", CompareOp::kEqual, std::string(kPrefix)}}));
    uint32_t n = 0;
    for (auto _ : state) {
        n = *v->count();
        benchmark::DoNotOptimize(n);
    }
    state.counters["rows"] = n;
}

void viewFirst50(benchmark::State& state, bool throughTag) {
    Session s(FileSystem::local());
    View* v = *s.open(data().table, "materiel");
    // Without the tag no order is set, so the 50 rows come in the view's default order rather than
    // by designation.
    if (throughTag) must(v->setOrder("designmat"));
    must(v->setFilter({{"designmat", CompareOp::kEqual, std::string(kPrefix)}}));
    const int fields = v->description().fieldCount();
    // Allocated once and refilled for each row, so the loop does not measure building the vector.
    std::vector<Value> values(static_cast<size_t>(fields));
    for (auto _ : state) {
        int listed = 0;
        must(v->forEachRow([&](const Row& row) -> Result<Visit> {
            for (int f = 0; f < fields; ++f) row.cells().valueInto(f, values[static_cast<size_t>(f)]);
            benchmark::DoNotOptimize(values);
            // The 50th row is counted before the visit stops, so a full pass leaves listed at
            // exactly 50.
            return ++listed < 50 ? Visit::kContinue : Visit::kStop;
        }));
        if (listed != 50) state.SkipWithError("fewer than 50 rows");
    }
}

// Upper bound, exclusive, of the texts starting with kPrefix: the last character moves up by one,
// "Poste K" to "Poste L". "Poste K 20" sorts between the two.
std::string prefixEnd() {
    std::string end = kPrefix;
    end.back() = static_cast<char>(end.back() + 1);
    return end;
}

void sqliteCount(benchmark::State& state) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(data().db, "SELECT count(*) FROM materiel WHERE designmat >= ? AND designmat < ?", -1,
                       &st, nullptr);
    std::string end = prefixEnd();
    int64_t n = 0;
    for (auto _ : state) {
        // SQLITE_STATIC makes no copy, which is fine here because kPrefix and end both outlive the
        // loop.
        sqlite3_bind_text(st, 1, kPrefix, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, end.c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
        sqlite3_reset(st);
        benchmark::DoNotOptimize(n);
    }
    sqlite3_finalize(st);
    state.counters["rows"] = static_cast<double>(n);
}

void sqliteFirst50(benchmark::State& state) {
    sqlite3_stmt* st = nullptr;
    // An SQLite index entry ends with the rowid, so the index on designmat can deliver this order
    // without a sort, and LIMIT ends the walk early.
    sqlite3_prepare_v2(data().db,
                       "SELECT * FROM materiel WHERE designmat >= ? AND designmat < ? "
                       "ORDER BY designmat, rowid LIMIT 50",
                       -1, &st, nullptr);
    std::string end = prefixEnd();
    for (auto _ : state) {
        sqlite3_bind_text(st, 1, kPrefix, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, end.c_str(), -1, SQLITE_STATIC);
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Asking for text makes SQLite produce every column, converting the numeric price as
            // well.
            for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            ++rows;
        }
        sqlite3_reset(st);
        if (rows != 50) state.SkipWithError("fewer than 50 rows");
    }
    sqlite3_finalize(st);
}

// A list's row set taken again, as a list page does at each refresh.
void rowSet(benchmark::State& state, const Filter& filter) {
    Session s(FileSystem::local());
    View* v = *s.open(data().table, "materiel");
    must(v->setOrder("designmat"));
    must(v->setFilter(filter));
    for (auto _ : state) {
        // Only retaking the row set is timed; order and filter were set once above.
        must(v->refreshRows());
        benchmark::DoNotOptimize(v->rowCount());
    }
    state.counters["rows"] = static_cast<double>(v->rowCount());
}

// The same rowids in the same order, collected from SQLite.
void sqliteRowSet(benchmark::State& state, const char* where, bool prefix) {
    sqlite3_stmt* st = nullptr;
    // The where text goes into the SQL as it stands. prefix must be true exactly when it holds the
    // two placeholders: left unbound they are NULL, and the comparison would match no row.
    std::string sql = std::string("SELECT rowid FROM materiel ") + where + " ORDER BY designmat, rowid";
    sqlite3_prepare_v2(data().db, sql.c_str(), -1, &st, nullptr);
    std::string end = prefixEnd();
    std::vector<int64_t> rows;
    for (auto _ : state) {
        // clear() keeps the capacity, so only the first pass pays for growing the vector.
        rows.clear();
        if (prefix) {
            sqlite3_bind_text(st, 1, kPrefix, -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 2, end.c_str(), -1, SQLITE_STATIC);
        }
        while (sqlite3_step(st) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(st, 0));
        sqlite3_reset(st);
        benchmark::DoNotOptimize(rows.data());
    }
    sqlite3_finalize(st);
    state.counters["rows"] = static_cast<double>(rows.size());
}

constexpr int kScreen = 30;

// A screen of rows read by position, every field; each pass scrolls to
// the next screen, so no row is read from the view's cache.
void screen(benchmark::State& state) {
    Session s(FileSystem::local());
    View* v = *s.open(data().table, "materiel");
    must(v->setOrder("designmat"));
    // Takes the row set before timing, so that rowCount() and the positions below refer to it.
    must(v->refreshRows());
    const int fields = v->description().fieldCount();
    size_t first = 0;
    for (auto _ : state) {
        for (size_t i = first; i < first + kScreen; ++i) {
            auto row = must(v->rowAt(i));
            for (int f = 0; f < fields; ++f) benchmark::DoNotOptimize(row->cells().kind(f));
        }
        // Keeps first + kScreen below the row count. With 100,000 rows the modulus is 99,970:
        // after 99,960 comes 99,990 % 99,970 = 20, so the next lap starts on shifted screens. The
        // table needs more than kScreen rows, or the modulus is zero or wraps round.
        first = (first + kScreen) % (v->rowCount() - kScreen);
    }
}

void sqliteScreen(benchmark::State& state) {
    sqlite3_stmt* ids = nullptr;
    sqlite3_prepare_v2(data().db, "SELECT rowid FROM materiel ORDER BY designmat, rowid", -1, &ids, nullptr);
    // Gathered outside the timed loop, these rowids stand in for the view's row set, and each
    // screen then looks its rows up one by one.
    std::vector<int64_t> rows;
    while (sqlite3_step(ids) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(ids, 0));
    sqlite3_finalize(ids);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(data().db, "SELECT * FROM materiel WHERE rowid = ?", -1, &st, nullptr);
    size_t first = 0;
    for (auto _ : state) {
        for (size_t i = first; i < first + kScreen; ++i) {
            sqlite3_bind_int64(st, 1, rows[i]);
            if (sqlite3_step(st) != SQLITE_ROW) state.SkipWithError("row missing");
            for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            // Resetting drops the current row, so the columns must be read before this.
            sqlite3_reset(st);
        }
        first = (first + kScreen) % (rows.size() - kScreen);
    }
    sqlite3_finalize(st);
}

// Collects the times and prints the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Keyed by the full benchmark name; a later run under the same name replaces the earlier
        // time.
        for (const auto& r : runs) m_time[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto ratio = [&](const char* a, const char* b) {
            // Prints nothing when either side did not run, for instance under a benchmark filter,
            // or when the divisor is zero. Below 1 means the view was faster than SQLite.
            if (m_time.count(a) && m_time.count(b) && m_time[b] > 0)
                std::printf("ratio %-28s / %-18s = %.2f\n", a, b, m_time[a] / m_time[b]);
        };
        ratio("count/tag", "count/sqlite");
        ratio("count/scan", "count/sqlite");
        ratio("first50/tag", "first50/sqlite");
        ratio("first50/scan", "first50/sqlite");
        ratio("rows/tag", "rows/sqlite");
        ratio("rows/range", "rows/range/sqlite");
        ratio("rows/tested", "rows/tested/sqlite");
        ratio("screen/rowAt", "screen/sqlite");
    }

private:
    // Adjusted real time by benchmark name. The ratios need both sides in the same time unit,
    // which holds while all registrations keep the default.
    std::map<std::string, double> m_time;
};

}  // namespace

// The name must match the one in Finalize() to the letter. Options such as Arg() or MinTime() add
// a suffix to it, and the ratio would then silently disappear.
BENCHMARK_CAPTURE(viewCount, tag, true)->Name("count/tag");
BENCHMARK_CAPTURE(viewCount, scan, false)->Name("count/scan");
BENCHMARK(sqliteCount)->Name("count/sqlite");
BENCHMARK_CAPTURE(viewFirst50, tag, true)->Name("first50/tag");
BENCHMARK_CAPTURE(viewFirst50, scan, false)->Name("first50/scan");
BENCHMARK(sqliteFirst50)->Name("first50/sqlite");
// An empty filter keeps every row, so this takes the whole order.
BENCHMARK_CAPTURE(rowSet, tag, Filter{})->Name("rows/tag");
BENCHMARK_CAPTURE(sqliteRowSet, tag, "", false)->Name("rows/sqlite");
// The filter is built during static initialization, before main(); kPrefix is a constant, so it is
// already set by then.
BENCHMARK_CAPTURE(rowSet, range, Filter{{"designmat", CompareOp::kEqual, std::string(kPrefix)}})->Name("rows/range");
BENCHMARK_CAPTURE(sqliteRowSet, range, "WHERE designmat >= ? AND designmat < ?", true)->Name("rows/range/sqlite");
BENCHMARK_CAPTURE(rowSet, tested, Filter{{"pxmat", CompareOp::kGreater, Decimal::fromInt(2500)}})
    ->Name("rows/tested");
BENCHMARK_CAPTURE(sqliteRowSet, tested, "WHERE pxmat > 2500", false)->Name("rows/tested/sqlite");
BENCHMARK(screen)->Name("screen/rowAt");
BENCHMARK(sqliteScreen)->Name("screen/sqlite");

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Generates the files up front, so that the first benchmark does not have to.
    data();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // sqlite3_close() refuses while statements are open, which is why each benchmark finalizes its
    // own. The files are removed only after this.
    sqlite3_close(data().db);
    std::filesystem::remove_all(data().dir);
    return 0;
}
