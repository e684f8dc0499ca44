// One-row commits through a view on a 100,000-row table shaped like
// `materiel` with its 19 tags (a candidate key on refmat): a change of two
// indexed fields of a row, and a new row. Each with the rollback journal
// (the default, safe from kills), without it (Durability::kNone, the
// commit as it was before the journal) and synced against power cuts.
// Beside them SQLite on the same rows with the same indexes (one per
// non-memo column, unique on refmat), journal_mode=WAL, synchronous=NORMAL,
// one transaction per commit. Prints the journal's cost and each commit
// against SQLite's.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "bench/ratio_reporter.h"
#include "core/definitions.h"
#include "platform/xbase/session.h"

using namespace gardalis;
using namespace gardalis::xbase;
using gardalis::bench::fail;
using gardalis::bench::must;

namespace {

constexpr int kRows = 100000;

// Number in base 36, filled from the right and led by zeros: 50 gives 14 ("e") and then 1, so
// "001e" in four places. Digits beyond the width are lost, which would make codes repeat from 36^4
// = 1,679,616 on.
std::string code36(int i, int width) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string s(static_cast<size_t>(width), '0');
    for (int p = width - 1; p >= 0 && i > 0; --p, i /= 36) s[static_cast<size_t>(p)] = digits[i % 36];
    return s;
}

std::string designation(int i) {
    // The letter changes from one number to the next, so neighbouring rows are far apart in the
    // index: 3 gives 21 and "Poste V 3", 4 gives 2 and "Poste C 4".
    return std::string("Poste ") + static_cast<char>('A' + (i * 7) % 26) + " " + std::to_string(i);
}

// The state shared by the benchmarks. The SQLite connection stays open from the set-up until main
// closes it, while the table is opened anew by each benchmark.
struct Data {
    std::string dir;
    std::string table;
    sqlite3* db = nullptr;
    std::vector<std::string> columns;  // the non-memo fields
};

void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        fail(sql + ": " + (error ? error : "?"));
}

// Row i as text values of the non-memo fields, in field order.
std::vector<std::string> rowValues(int i) {
    // The values below must stand in the order of the table's definition, because they are matched
    // by position. The first is the unique key. The month needs its own zero up to September: i %
    // 12 = 8 gives "20040915", i % 12 = 9 gives "20041015".
    static const char* kTypes[] = {"pc", "mac", "imp", "serv", "ecr"};
    return {code36(i, 4), kTypes[i % 5], designation(i), "miso", "RC" + std::to_string(i % 977), code36(i % 50, 4),
            "2004" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(1 + i % 12) + "15",
            std::to_string(i * 37 % 500000 / 100) + ".25", "12.50", std::to_string(i % 5),
            "20090101", "M" + std::to_string(i % 31), "S" + std::to_string(i % 300), code36(i % 400, 4),
            i % 9 ? "F" : "T", std::to_string(512 * (1 + i % 8)), "DDR", std::to_string(1 + i % 4),
            "Windows XP"};
}

Data& data() {
    static Data d = [] {
        Data d;
        d.dir = (std::filesystem::temp_directory_path() / ("gardalis-commit-bench-" + std::to_string(getpid())))
                    .string();
        std::filesystem::create_directories(d.dir);
        d.table = d.dir + "/materiel.dbf";
        const auto* def = core::findTable("materiel");
        must(Table::create(FileSystem::local(), d.table, def->fields));
        // Opened for exclusive use just for the filling and the index build. The handle ends with
        // this function, before a session opens the table.
        auto t = must(Table::open(FileSystem::local(), d.table, {Access::kExclusive, false, false}));
        for (const auto& f : def->fields)
            if (f.type != 'M') d.columns.push_back(f.name);
        if (sqlite3_open((d.dir + "/bench.sqlite").c_str(), &d.db) != SQLITE_OK) fail("sqlite3_open");
        exec(d.db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
        std::string create = "CREATE TABLE materiel(", insert = "INSERT INTO materiel VALUES(";
        for (size_t c = 0; c < d.columns.size(); ++c) {
            // The columns are text and take the same strings as the table's fields.
            create += (c ? ", " : "") + d.columns[c] + " TEXT";
            insert += c ? ",?" : "?";
        }
        exec(d.db, create + ", divers TEXT)");
        insert += ",'')";
        // The rows go in as one transaction, and the indexes follow after the last row, so that
        // neither slows down the filling.
        exec(d.db, "BEGIN");
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(d.db, insert.c_str(), -1, &ins, nullptr);
        for (int i = 1; i <= kRows; ++i) {
            Record r = t->blankRecord();
            auto values = rowValues(i);
            for (size_t c = 0; c < values.size(); ++c) {
                // Value c goes to field c, which holds as long as the memo field comes after the
                // others.
                const FieldInfo& f = t->field(static_cast<int>(c));
                std::string raw = values[c];
                raw.resize(static_cast<size_t>(f.width), ' ');
                // Numbers are aligned to the right, texts to the left. A number must fit its
                // field: the subtraction is unsigned and would wrap to a huge length. "12.50" in
                // ten places gets five blanks in front.
                if (f.type == 'N') raw = std::string(static_cast<size_t>(f.width) - values[c].size(), ' ') + values[c];
                std::memcpy(&r.bytes[f.offset], raw.data(), static_cast<size_t>(f.width));
                sqlite3_bind_text(ins, static_cast<int>(c) + 1, values[c].c_str(), -1, SQLITE_TRANSIENT);
            }
            must(t->appendRecord(r));
            if (sqlite3_step(ins) != SQLITE_DONE) fail("insert");
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        exec(d.db, "COMMIT");
        // Column 0 is refmat, the one with the unique index, as in our table.
        for (size_t c = 0; c < d.columns.size(); ++c)
            exec(d.db, std::string(c == 0 ? "CREATE UNIQUE INDEX" : "CREATE INDEX") + " i_" + d.columns[c] +
                           " ON materiel(" + d.columns[c] + ")");
        must(t->buildIndex(true));
        return d;
    }();
    return d;
}

// Two indexed fields of a row changed, one commit each time.
void commitChange(benchmark::State& state, Durability durability) {
    // The session and the view are opened once, outside the loop, so the time is that of the
    // commits.
    Session s(FileSystem::local());
    View* v = must(s.open(data().table, "materiel", {.durability = durability}));
    uint32_t n = 0;
    for (auto _ : state) {
        // The step shares no factor with 100,000, so the changes jump about the table and come
        // back to a row only after visiting the others: rows 1, 7920, 15839 and so on.
        uint32_t recno = 1 + (n * 7919u) % kRows;
        must(v->goTo(recno));
        // Counting from 100,000 gives a row another text than the set-up gave it, so the index
        // entry really changes.
        must(v->set("designmat", designation(static_cast<int>(n) + kRows)));
        must(v->set("pxmat", Decimal::fromUnits(static_cast<int64_t>(n % 100000), 2)));
        must(v->commit());
        ++n;
    }
}

// A new row with a key of its own, one commit each time.
void commitAppend(benchmark::State& state, Durability durability) {
    // Static because the library calls this function several times while it looks for a fitting
    // number of passes, and the three durabilities add to the same table. A counter starting again
    // would repeat keys under the candidate tag.
    static int next = kRows + 1;
    Session s(FileSystem::local());
    View* v = must(s.open(data().table, "materiel", {.durability = durability}));
    for (auto _ : state) {
        int i = next++;
        must(v->appendBlank());
        // Four places keep the keys different up to number 1,679,615.
        must(v->set("refmat", code36(i, 4)));
        must(v->set("designmat", designation(i)));
        must(v->set("pxmat", Decimal::fromUnits(i, 2)));
        must(v->commit());
    }
}

void sqliteChange(benchmark::State& state) {
    sqlite3* db = data().db;
    sqlite3_stmt* up = nullptr;
    // Prepared once; the loop then pays for binding, stepping and the transaction, not for parsing
    // the update.
    sqlite3_prepare_v2(db, "UPDATE materiel SET designmat = ?, pxmat = ? WHERE rowid = ?", -1, &up, nullptr);
    uint32_t n = 0;
    for (auto _ : state) {
        std::string des = designation(static_cast<int>(n) + kRows);
        std::string price = std::to_string(n % 100000 / 100) + "." + std::to_string(n % 100);
        exec(db, "BEGIN");
        sqlite3_bind_text(up, 1, des.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(up, 2, price.c_str(), -1, SQLITE_TRANSIENT);
        // The same series of rows as in commitChange. The rowid equals the record number, since
        // both tables were filled in the same order.
        sqlite3_bind_int64(up, 3, 1 + (n * 7919u) % kRows);
        if (sqlite3_step(up) != SQLITE_DONE) fail("update");
        sqlite3_reset(up);
        exec(db, "COMMIT");
        ++n;
    }
    sqlite3_finalize(up);
}

void sqliteAppend(benchmark::State& state) {
    // A counter of its own, since these rows go to the SQLite table and not to ours.
    static int next = kRows + 1;
    sqlite3* db = data().db;
    sqlite3_stmt* ins = nullptr;
    // Just the fields that commitAppend sets are given, and an empty memo; the other columns are
    // NULL.
    std::string sql = "INSERT INTO materiel(refmat, designmat, pxmat, divers) VALUES(?, ?, ?, '')";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &ins, nullptr);
    for (auto _ : state) {
        int i = next++;
        std::string ref = code36(i, 4), des = designation(i), price = std::to_string(i / 100) + ".00";
        exec(db, "BEGIN");
        sqlite3_bind_text(ins, 1, ref.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, des.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 3, price.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(ins) != SQLITE_DONE) fail("insert");
        sqlite3_reset(ins);
        exec(db, "COMMIT");
    }
    sqlite3_finalize(ins);
}

}  // namespace

// The captured value is passed on as the durability. The names are keys as well: the pairs in main
// refer to them, so both must change together.
BENCHMARK_CAPTURE(commitChange, none, Durability::kNone)->Name("change/none");
BENCHMARK_CAPTURE(commitChange, journal, Durability::kProcessDeath)->Name("change/journal");
BENCHMARK_CAPTURE(commitChange, powercut, Durability::kPowerCut)->Name("change/powercut");
BENCHMARK(sqliteChange)->Name("change/sqlite");
BENCHMARK_CAPTURE(commitAppend, none, Durability::kNone)->Name("append/none");
BENCHMARK_CAPTURE(commitAppend, journal, Durability::kProcessDeath)->Name("append/journal");
BENCHMARK_CAPTURE(commitAppend, powercut, Durability::kPowerCut)->Name("append/powercut");
BENCHMARK(sqliteAppend)->Name("append/sqlite");

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Builds the tables before the first benchmark, so that the set-up does not fall into a
    // measured run.
    data();
    // In each pair the first name is the commit looked at and the second its reference: the
    // journal against no journal, then the journal and the power-cut mode against SQLite.
    gardalis::bench::RatioReporter reporter({{"change/journal", "change/none"},
                                             {"append/journal", "append/none"},
                                             {"change/journal", "change/sqlite"},
                                             {"append/journal", "append/sqlite"},
                                             {"change/powercut", "change/sqlite"},
                                             {"append/powercut", "append/sqlite"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The connection is closed before its folder is deleted.
    sqlite3_close(data().db);
    std::filesystem::remove_all(data().dir);
    return 0;
}
