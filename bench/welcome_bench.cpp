// The welcome screen's three alert lists on a data folder of 100,000
// machines (1,000 broken down), 100,000 software titles (1,000 on loan, with
// 4,000 loan rows) and 100,000 maintenance contracts (1,000 expired, 1,000
// without an end date), read through the tags of panne, dispo and finmaint,
// beside the same three queries through SQLite with indexes on those
// columns and on the two related keys, in the same run; then the whole way
// from the password form's close (the background opening) to the welcome
// screen painted, on the offscreen platform.
// SQLite: journal_mode=WAL, synchronous=NORMAL (only reads are measured).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "bench/ratio_reporter.h"
#include "bench/bench_support.h"
#include "core/alerts.h"
#include "core/context/app_context.h"
#include "core/datafolder.h"
#include "core/definitions.h"
#include "shell/gardavrn.h"
#include "shell/settings_files.h"
#include "shell/shell_forms.h"
#include "shell/welcome_forms.h"

using namespace gardalis;
using namespace gardalis::xbase;
using gardalis::bench::fail;
using gardalis::bench::must;

namespace {

// Each list has kRows / kEvery = 1,000 matching rows, so the three together come to 3,000.
constexpr int kRows = 100000;
constexpr int kEvery = 100;  // one row in a hundred is on the lists
constexpr int kTypes = 20;
// A fixed day, shared by the data, the queries and the screen's clock, so that the same contracts
// are expired whenever the benchmark runs.
const Date kToday = *Date::fromYmd(2024, 5, 17);

// Filled once by data(). The connection stays open through all the benchmarks, and main closes it
// before deleting the folder.
struct Data {
    std::string dir;       // the data folder, ending with '/'
    std::string program;   // the program folder
    sqlite3* db = nullptr;
    std::string dbPath;
};

// Keeps the last four digits: 12345 gives "2345" and 10000 gives "0000", so in 100,000 rows each
// reference occurs ten times.
std::string ref(int i) {
    char out[8];
    std::snprintf(out, sizeof out, "%04d", i % 10000);
    return out;
}

Date daysFromToday(int days) {
    return Date::fromJulianDay(kToday.julianDay() + days);
}

void sql(sqlite3* db, const std::string& statement) {
    char* error = nullptr;
    if (sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        fail(statement + ": " + (error ? error : "?"));
}

// Appends rows made by `fill` to a table, then writes its tags at once.
// The tables keep their layout from the data folder's definitions.
template <class Fill>
void fillTable(const Data& d, const char* name, int count, Fill&& fill) {
    // The table is opened here, not created, so createDataFolder must have run before. The
    // functions passed as `fill` get i from 1 to count and insert the same row into SQLite, which
    // keeps record order and rowid order alike.
    const std::string path = d.dir + name + ".dbf";
    auto t = must(Table::open(FileSystem::local(), path, {Access::kExclusive, false, false}));
    for (int i = 1; i <= count; ++i) {
        Record r = t->blankRecord();
        fill(*t, r, i);
        must(t->appendRecord(r));
    }
    // References have four digits: 100,000 rows repeat them, so the first
    // field's tag is no candidate key here.
    must(t->buildIndex(false));
}

void set(Table& t, Record& r, const char* field, const Value& v) {
    must(t.setValue(r, t.fieldIndex(field), v));
}

sqlite3_stmt* prepare(sqlite3* db, const char* statement) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, statement, -1, &st, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
    return st;
}

// Machines 100, 200 and so on up to 100,000 are broken down. As kEvery is a multiple of kTypes,
// all of these have type t0, so the whole list looks up the same type.
void fillMachines(Data& d) {
    sqlite3_stmt* ins = prepare(d.db, "INSERT INTO materiel VALUES(?,?,?,?,?)");
    fillTable(d, "materiel", kRows, [&](Table& t, Record& r, int i) {
        const std::string type = "t" + std::to_string(i % kTypes);
        const std::string des = "Poste " + std::to_string(i), salle = "S" + std::to_string(i % 300);
        const bool broken = i % kEvery == 0;
        set(t, r, "refmat", ref(i));
        set(t, r, "typemat", type);
        set(t, r, "designmat", des);
        set(t, r, "numsalle", salle);
        set(t, r, "panne", broken);
        // ref(i) is a temporary, gone at the end of this statement; SQLITE_TRANSIENT makes SQLite
        // copy the text before that.
        sqlite3_bind_text(ins, 1, ref(i).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, type.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 3, des.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 4, salle.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 5, broken ? 1 : 0);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    });
    sqlite3_finalize(ins);
    ins = prepare(d.db, "INSERT INTO types VALUES(?,?)");
    fillTable(d, "types", kTypes, [&](Table& t, Record& r, int i) {
        // fillTable counts from 1, while the machines use types t0 to t19.
        const std::string type = "t" + std::to_string(i - 1), design = "Type " + std::to_string(i - 1);
        set(t, r, "type", type);
        set(t, r, "design", design);
        sqlite3_bind_text(ins, 1, type.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, design.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    });
    sqlite3_finalize(ins);
}

void fillSoftware(Data& d) {
    sqlite3_stmt* ins = prepare(d.db, "INSERT INTO logiciel VALUES(?,?,?)");
    fillTable(d, "logiciel", kRows, [&](Table& t, Record& r, int i) {
        const std::string titre = "Logiciel " + std::to_string(i);
        // A title on loan has dispo false, so this list looks for the flag being off, where the
        // machines' list looks for panne being on.
        const bool lent = i % kEvery == 0;
        set(t, r, "reflog", ref(i));
        set(t, r, "titre", titre);
        set(t, r, "dispo", !lent);
        sqlite3_bind_text(ins, 1, ref(i).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, titre.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 3, lent ? 0 : 1);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    });
    sqlite3_finalize(ins);
    // Two loans for each title on loan, two old ones for as many others.
    ins = prepare(d.db, "INSERT INTO prets VALUES(?,?)");
    fillTable(d, "prets", 4 * kRows / kEvery, [&](Table& t, Record& r, int i) {
        // Rows go in pairs: i = 1 and 2 give title 50, 3 and 4 give title 100, and the last pair
        // gives 100,000. Because references repeat every 10,000 titles, a lent one such as 0100
        // ends up with 20 loan rows, from titles 100, 10100 and so on.
        const int title = ((i + 1) / 2) * (kEvery / 2);  // multiples of 50: every other one lent
        // From 30 days before kToday to 29 days after it: i = 1 gives 2024-04-18.
        const Date retour = daysFromToday(i % 60 - 30);
        set(t, r, "reflog", ref(title));
        set(t, r, "retour", retour);
        sqlite3_bind_text(ins, 1, ref(title).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, retour.toDbf().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    });
    sqlite3_finalize(ins);
}

void fillContracts(Data& d) {
    sqlite3_stmt* ins = prepare(d.db, "INSERT INTO ctrmaint VALUES(?,?,?)");
    fillTable(d, "ctrmaint", kRows, [&](Table& t, Record& r, int i) {
        const std::string num = "C" + std::to_string(i), detail = "Contrat " + std::to_string(i);
        // One in a hundred expired, one without an end, the others to come.
        const int kind = i % kEvery;
        // Contract 100 ended 100 days before kToday; contract 700 ends on the day itself and still
        // counts as expired, since the query compares with <=. Contracts to come end 1 to 900 days
        // later, so none of them falls on the day.
        const Date end = kind == 0 ? daysFromToday(-(i % 700)) : kind == 1 ? Date() : daysFromToday(1 + i % 900);
        set(t, r, "numcontrt", num);
        set(t, r, "detail", detail);
        set(t, r, "finmaint", end);
        sqlite3_bind_text(ins, 1, num.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, detail.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 3, end.isEmpty() ? "" : end.toDbf().c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    });
    sqlite3_finalize(ins);
}

// Builds everything at the first call and returns the same object afterwards. main calls it before
// the benchmarks run, so none of them is charged for the building.
Data& data() {
    static Data d = [] {
        Data d;
        // The process number keeps two runs at the same time out of each other's folder.
        const auto root = std::filesystem::temp_directory_path() / ("gardalis-welcome-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "donnees");
        std::filesystem::create_directories(root / "programme");
        d.dir = (root / "donnees").string() + "/";
        d.program = (root / "programme").string() + "/";
        // Makes the tables that fillTable opens, so it has to come before the fills.
        must(core::createDataFolder(FileSystem::local(), d.dir));
        d.dbPath = (root / "bench.sqlite").string();
        sqlite3_open(d.dbPath.c_str(), &d.db);
        sql(d.db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
        sql(d.db,
            "CREATE TABLE materiel(refmat TEXT, typemat TEXT, designmat TEXT, numsalle TEXT, panne INTEGER);"
            "CREATE TABLE types(type TEXT, design TEXT);"
            "CREATE TABLE logiciel(reflog TEXT, titre TEXT, dispo INTEGER);"
            "CREATE TABLE prets(reflog TEXT, retour TEXT);"
            "CREATE TABLE ctrmaint(numcontrt TEXT, detail TEXT, finmaint TEXT);");
        // One transaction spares a commit for each row. The indexes are built afterwards on the
        // full tables, and ANALYZE then gathers the statistics by which SQLite's planner chooses
        // among them.
        sql(d.db, "BEGIN");
        fillMachines(d);
        fillSoftware(d);
        fillContracts(d);
        sql(d.db, "COMMIT");
        sql(d.db,
            "CREATE INDEX i_panne ON materiel(panne); CREATE INDEX i_dispo ON logiciel(dispo);"
            "CREATE INDEX i_finmaint ON ctrmaint(finmaint); CREATE INDEX i_type ON types(type);"
            "CREATE INDEX i_reflog ON prets(reflog); ANALYZE;");
        return d;
    }();
    return d;
}

// The total is published beside the time as the rows counter: a figure unlike the SQLite side's
// shows that the two did not read the same lists.
size_t readLists(core::AlertTables& t) {
    auto machines = t.brokenMachines();
    auto software = t.lentSoftware();
    auto contracts = t.expiredContracts(kToday);
    if (!machines || !software || !contracts) fail("a list could not be read");
    return machines->size() + software->size() + contracts->size();
}

void listsThroughTags(benchmark::State& state) {
    size_t rows = 0;
    for (auto _ : state) {
        // The welcome screen opens its tables at every opening.
        auto t = must(core::AlertTables::open(FileSystem::local(), data().dir));
        rows = readLists(*t);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}

// Opens the tables before the loop, so that only reading is timed. Its counterpart is
// listsThroughSqlite, which keeps its connection open too.
void listsThroughTagsTablesOpen(benchmark::State& state) {
    auto t = must(core::AlertTables::open(FileSystem::local(), data().dir));
    size_t rows = 0;
    for (auto _ : state) {
        rows = readLists(*t);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}

// A join with prets would give a title once for each of its loans; the subquery with LIMIT 1 keeps
// one row per title and takes the first loan entered. Ordering by rowid returns the rows as they
// were inserted.
const char* const kQueries[] = {
    "SELECT m.refmat, m.designmat, m.numsalle, (SELECT t.design FROM types t WHERE t.type = m.typemat "
    "ORDER BY t.rowid LIMIT 1) FROM materiel m WHERE m.panne = 1 ORDER BY m.rowid",
    "SELECT l.reflog, l.titre, (SELECT p.retour FROM prets p WHERE p.reflog = l.reflog ORDER BY p.rowid "
    "LIMIT 1) FROM logiciel l WHERE l.dispo = 0 ORDER BY l.rowid",
    "SELECT numcontrt, detail, finmaint FROM ctrmaint WHERE finmaint > '' AND finmaint <= ?1 ORDER BY rowid",
};

size_t sqliteLists(sqlite3* db) {
    const std::string today = kToday.toDbf();
    size_t rows = 0;
    for (const char* q : kQueries) {
        sqlite3_stmt* st = prepare(db, q);
        // Only the last query has a ?1; for the others SQLite answers SQLITE_RANGE, which is
        // ignored here. `today` outlives the statements, so SQLITE_STATIC can do without a copy.
        sqlite3_bind_text(st, 1, today.c_str(), -1, SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            ++rows;
        }
        sqlite3_finalize(st);
    }
    return rows;
}

// SQLite's plan of each query, printed once so that the anchor is seen to
// use its indexes.
void printPlans() {
    for (const char* q : kQueries) {
        // EXPLAIN QUERY PLAN does not run the query, so ?1 can stay unbound. Column 3 of its rows
        // is the readable description of a step.
        sqlite3_stmt* st = prepare(data().db, (std::string("EXPLAIN QUERY PLAN ") + q).c_str());
        std::printf("sqlite plan:");
        while (sqlite3_step(st) == SQLITE_ROW)
            std::printf(" [%s]", reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        std::printf("\n");
        sqlite3_finalize(st);
    }
}

void listsThroughSqlite(benchmark::State& state) {
    size_t rows = 0;
    for (auto _ : state) {
        rows = sqliteLists(data().db);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}

void listsThroughSqliteOpened(benchmark::State& state) {
    size_t rows = 0;
    for (auto _ : state) {
        // Each iteration pays for a new connection, which has to read the schema again. The one in
        // data() remains open, so this close is not the last and does not make SQLite checkpoint
        // and remove the WAL file.
        sqlite3* db = nullptr;
        sqlite3_open_v2(data().dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        rows = sqliteLists(db);
        sqlite3_close(db);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}

// -- The welcome screen itself, on the offscreen platform

class NoDialogs : public forms::Dialogs {
public:
    // Nobody can answer a dialog during a benchmark, so one that appears ends the run instead of
    // blocking it. fail does not return, which is why these functions need no return value.
    forms::Answer message(const forms::MessageRequest& r) override {
        fail("unexpected message: " + r.text.toStdString());
    }
    // Returns at once, so a requested pause adds nothing to the measured time.
    void wait(const QString&, std::chrono::milliseconds, forms::WaitStyle) override {}
    QString chooseFolder() override { fail("unexpected folder dialog"); }
    QString openFile(const QString&, const QString&, const QString&) override { fail("unexpected file dialog"); }
    QString saveFile(const QString&, const QString&, const QString&) override { fail("unexpected file dialog"); }
    QString locateFile(const QString&, const QString&) override { fail("unexpected file dialog"); }
};

class FixedScreen : public forms::ScreenInfo {
public:
    QSize fullScreenSize() const override { return {1024, 768}; }
};

class FixedClock : public forms::Clock {
public:
    // The day the data was built around, so the screen is given the same date as the list
    // benchmarks.
    QDate today() const override { return QDate(kToday.year(), kToday.month(), kToday.day()); }
    std::chrono::milliseconds waitDuration(std::chrono::milliseconds nominal) const override { return nominal; }
};

void welcomePainted(benchmark::State& state) {
    NoDialogs dialogs;
    FixedScreen screen;
    FixedClock clock;
    shell::ShellWindow window([] {});
    // Takes the dialogs, screen and clock above; being declared after them, it is destroyed before
    // them.
    core::AppContext ctx(FileSystem::local(), dialogs, screen, clock, QString::fromStdString(data().program));
    // The host, the registered forms and the data folder have to be in place before the loop opens
    // its first form.
    ctx.forms().setHost(window.host());
    shell::registerShellForms(ctx);
    shell::registerWelcomeForms(ctx);
    ctx.setChoix(QString::fromStdString(data().dir));
    must(shell::writeRepertoire(ctx, ctx.choix()));
    window.resize(screen.fullScreenSize());
    window.show();
    for (auto _ : state) {
        // The password form's last step: the background, whose activation
        // opens the welcome screen.
        ctx.forms().open(QStringLiteral("fondacc"));
        // Lets the events pending after the opening run before the welcome screen is looked up.
        QCoreApplication::processEvents();
        forms::Form* welcome = ctx.forms().find(QStringLiteral("menuacc"));
        if (!welcome) fail("no welcome screen");
        // grab renders the window into a pixmap, which brings the painting into the measured time.
        QPixmap painted = welcome->window()->grab();
        benchmark::DoNotOptimize(painted);
        state.PauseTiming();
        // Closing is not timed. The DeferredDelete events are sent by hand because no event loop
        // is running here to carry out deleteLater; objects waiting for it would pile up from one
        // iteration to the next.
        ctx.forms().releaseAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

}  // namespace

// main pairs the benchmarks by these names in its RatioReporter, so a name changed here has to
// change there too.
BENCHMARK(listsThroughTags)->Name("lists/tags")->Unit(benchmark::kMillisecond);
BENCHMARK(listsThroughTagsTablesOpen)->Name("lists/tags_tables_open")->Unit(benchmark::kMillisecond);
BENCHMARK(listsThroughSqliteOpened)->Name("lists/sqlite_opened")->Unit(benchmark::kMillisecond);
BENCHMARK(listsThroughSqlite)->Name("lists/sqlite")->Unit(benchmark::kMillisecond);
BENCHMARK(welcomePainted)->Name("welcome/painted")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Qt chooses its platform plugin while QApplication is being built, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    data();
    printPlans();
    gardalis::bench::RatioReporter reporter({{"lists/tags", "lists/sqlite_opened"},
                                             {"lists/tags_tables_open", "lists/sqlite"},
                                             {"welcome/painted", "lists/sqlite_opened"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    sqlite3_close(data().db);
    // The path ends with '/', so the first parent_path only drops the slash and the second climbs
    // from donnees to the folder of this run. GARDALIS_BENCH_KEEP, set to any value, keeps the
    // files for a later look.
    if (!getenv("GARDALIS_BENCH_KEEP")) std::filesystem::remove_all(std::filesystem::path(data().dir).parent_path().parent_path());
    return 0;
}
