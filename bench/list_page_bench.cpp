// The list page of a record form over a table shaped like `materiel`, of
// 100,000 and of 1,000,000 rows: open the page and paint its first screen,
// sort on another tag and paint, a prefix filter on a tagged text field
// with its count, jump to the last row. Beside it the same steps through
// Qt's own QSqlTableModel over SQLite, the same rows with an index on every
// column, in a QTableView of the grid's size. The list page shows its
// counts, so the SQLite side counts its rows too (SELECT COUNT(*)), where
// QSqlTableModel alone would not. Prints each ratio (ours / SQLite's) and
// how much the process grows when the list opens.
// The machines form itself (its twenty-one views, lookups, related grids
// and fleet value) takes the same steps over a data folder of 10,000
// machines, beside SQLite over the same rows.
// GARDALIS_LIST_BENCH_DIR keeps the generated files between runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTableView>
#include <malloc.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "bench/bench_support.h"
#include "core/context/app_context.h"
#include "core/datafolder.h"
#include "core/definitions.h"
#include "inventory/inventory_forms.h"
#include "platform/forms/clock.h"
#include "platform/xbase/session.h"
#include "recordform/record_form_set.h"

using namespace gardalis;

namespace {

constexpr int kSizes[] = {100'000, 1'000'000};
constexpr int kMachines = 10'000;  // the machines form's folder
const char* const kPrefix = "Poste K";  // about one row in 26
constexpr int kDesignColumn = 3;        // designmat, from 1
constexpr int kSerialColumn = 5;        // refconstr

// Dialogs that show nothing: the steps measured ask nothing.
class QuietDialogs : public forms::Dialogs {
public:
    forms::Answer message(const forms::MessageRequest&) override { return forms::Answer::kOk; }
    void wait(const QString&, std::chrono::milliseconds, forms::WaitStyle) override {}
    QString chooseFolder() override { return {}; }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString locateFile(const QString&, const QString&) override { return {}; }
};

class Screen1024 : public forms::ScreenInfo {
public:
    QSize fullScreenSize() const override { return {1024, 768}; }
};

// The list form of the machines, as an entity form declares it.
class MaterielList : public recordform::RecordFormSet {
public:
    using RecordFormSet::RecordFormSet;

protected:
    recordform::FormDefinition definition() const override {
        QStringList captions;
        for (const auto& f : core::findTable("materiel")->fields) captions << QString::fromStdString(f.name);
        return {QStringLiteral("Fichier matériel"), captions, QStringLiteral("nbmat")};
    }
    xbase::Result<xbase::View*> openDataEnvironment(xbase::Session& session) override {
        return session.open(context().dataFile("materiel.dbf"), "materiel");
    }
    void buildRecordPage(recordform::RecordPage& page) override {
        auto* design = new QLineEdit(&page);
        design->setGeometry(100, 38, 400, 20);
        bench::must(page.bind(design, mainView(), QStringLiteral("designmat")));
    }
    void printList() override {}
    void printRecord() override {}
};

std::string designation(int i) {
    return std::string("Poste ") + char('A' + (i * 7) % 26) + " " + std::to_string(i);
}

xbase::Record rowOf(xbase::Table& t, int i) {
    static const char* kTypes[] = {"micr", "mach", "comp", "impr", "ecra"};
    char buf[24];
    xbase::Record r = t.blankRecord();
    std::snprintf(buf, sizeof buf, "%04d", i % 10000);
    bench::must(t.setValue(r, 0, std::string(buf)));
    bench::must(t.setValue(r, 1, std::string(kTypes[i % 5])));
    bench::must(t.setValue(r, 2, designation(i)));
    bench::must(t.setValue(r, 3, std::string("DELL")));
    std::snprintf(buf, sizeof buf, "SN%010u", unsigned(i) * 2654435761u);
    bench::must(t.setValue(r, 4, std::string(buf)));
    bench::must(t.setValue(r, 6, *xbase::Date::fromYmd(1995 + i % 30, 1 + i % 12, 1 + i % 28)));
    bench::must(t.setValue(r, 7, xbase::Decimal::fromUnits(10000 + (i * 37) % 990000, 2)));
    bench::must(t.setValue(r, 12, "S" + std::to_string(i % 300)));
    return r;
}

// The SQLite twin: the same fields and texts, an index on every column.
void writeSqlite(const std::string& dbfPath, const std::string& sqlitePath) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("build"));
    db.setDatabaseName(QString::fromStdString(sqlitePath));
    if (!db.open()) bench::fail("sqlite open");
    {
        QSqlQuery q(db);
        const auto& fields = core::findTable("materiel")->fields;
        QString create = QStringLiteral("CREATE TABLE materiel(");
        QString insert = QStringLiteral("INSERT INTO materiel VALUES(");
        for (size_t f = 0; f < fields.size(); ++f) {
            create += (f ? QStringLiteral(", ") : QString()) + QString::fromStdString(fields[f].name) +
                      (fields[f].type == 'N' ? QStringLiteral(" NUMERIC") : QStringLiteral(" TEXT"));
            insert += f ? QStringLiteral(", ?") : QStringLiteral("?");
        }
        q.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
        q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        if (!q.exec(create + QLatin1Char(')'))) bench::fail("create");
        db.transaction();
        q.prepare(insert + QLatin1Char(')'));
        auto table = bench::must(xbase::Table::open(xbase::FileSystem::local(), dbfPath, {xbase::Access::kShared, true}));
        for (uint32_t r = 1; r <= table->recordCount(); ++r) {
            xbase::Record rec;
            bench::must(table->readRecord(r, rec));
            std::vector<xbase::Value> values;
            bench::must(table->decodeRow(rec, values, false));
            for (size_t f = 0; f < fields.size(); ++f) {
                std::string text = xbase::toDisplayText(values[f]);
                while (!text.empty() && text.back() == ' ') text.pop_back();
                q.bindValue(int(f), QString::fromStdString(text));
            }
            if (!q.exec()) bench::fail("insert");
        }
        db.commit();
        for (const auto& f : fields) {
            const QString name = QString::fromStdString(f.name);
            if (!q.exec(QStringLiteral("CREATE INDEX i_%1 ON materiel(%1)").arg(name))) bench::fail("index");
        }
    }
    db.close();
}

struct Dataset {
    std::string dir;  // data folder: materiel.dbf and its index; materiel.sqlite
};

void fillMachines(const std::string& dbf, int rows, bool keyed) {
    auto t = bench::must(xbase::Table::open(xbase::FileSystem::local(), dbf, {xbase::Access::kExclusive, false, false}));
    for (int i = 1; i <= rows; ++i) {
        xbase::Record r = rowOf(*t, i);
        bench::must(t->appendRecord(r));
    }
    bench::must(t->buildIndex(keyed));
}

// `rows` machines, alone (a materiel table) or in a whole data folder (the
// fifteen tables the machines form opens, references all different).
const Dataset& dataset(int rows, bool wholeFolder = false) {
    static std::map<std::pair<int, bool>, Dataset> made;
    if (auto it = made.find({rows, wholeFolder}); it != made.end()) return it->second;
    const char* keep = std::getenv("GARDALIS_LIST_BENCH_DIR");
    const std::filesystem::path base = keep ? std::filesystem::path(keep) : std::filesystem::temp_directory_path() /
                                                                             ("gardalis-list-bench-" + std::to_string(getpid()));
    Dataset d{(base / (std::to_string(rows) + (wholeFolder ? "-folder" : ""))).string()};
    const std::string dbf = d.dir + "/materiel.dbf";
    if (!std::filesystem::exists(d.dir + "/ready")) {
        std::filesystem::remove_all(d.dir);
        std::filesystem::create_directories(d.dir);
        std::fprintf(stderr, "making %d rows in %s...\n", rows, d.dir.c_str());
        if (wholeFolder) bench::must(core::createDataFolder(xbase::FileSystem::local(), d.dir));
        else bench::must(xbase::Table::create(xbase::FileSystem::local(), dbf, core::findTable("materiel")->fields));
        fillMachines(dbf, rows, wholeFolder);
        writeSqlite(dbf, d.dir + "/materiel.sqlite");
        std::ofstream(d.dir + "/ready") << "ok\n";
    }
    return made[{rows, wholeFolder}] = d;
}

long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return 0;
}

// The record form as the program holds it, on one data folder: the
// framework's list of the machines ("materiel"), or the machines form.
struct Program {
    explicit Program(const Dataset& d)
        : ctx(xbase::FileSystem::local(), dialogs, screen, clock, QString::fromStdString(d.dir)) {
        ctx.setChoix(QString::fromStdString(d.dir) + QLatin1Char('/'));
        ctx.forms().registerForm(QStringLiteral("materiel"), [this] { return std::make_unique<MaterielList>(ctx); });
        inventory::registerInventoryForms(ctx);
    }
    // Opened, and its activation run.
    recordform::RecordFormSet* open(const char* module = "materiel") {
        auto* form = dynamic_cast<recordform::RecordFormSet*>(ctx.forms().open(QString::fromLatin1(module)));
        if (!form) bench::fail("the form did not open");
        QCoreApplication::processEvents();
        return form;
    }
    // Opened as the user has it a moment later: what follows the first
    // screen (a large table's count) done.
    recordform::RecordFormSet* openSettled(const char* module) {
        recordform::RecordFormSet* form = open(module);
        QCoreApplication::processEvents();
        return form;
    }
    QuietDialogs dialogs;
    Screen1024 screen;
    forms::SystemClock clock;
    core::AppContext ctx;
};

// Which form a step measures, over which rows.
struct Subject {
    const char* module;
    bool wholeFolder;
};
const Subject kFrameworkList{"materiel", false};
const Subject kMachinesForm{"materielvrn", true};

void paint(QWidget& w) {
    benchmark::DoNotOptimize(w.grab());
}

// Checks the count the list shows and closes it.
void closeForm(benchmark::State& state, recordform::RecordFormSet* form) {
    if (form->counts().shown != state.range(0)) state.SkipWithError("wrong count");
    form->release();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---------------------------------------------------------------- ours

std::map<int, std::pair<long, long>> g_growth;  // rows: RSS and anonymous memory grown, in kB

void openOurs(benchmark::State& state, Subject subject) {
    const Dataset& d = dataset(int(state.range(0)), subject.wholeFolder);
    Program program(d);
    bool first = true;
    for (auto _ : state) {
        const long rss = statusKb("VmRSS"), anon = statusKb("RssAnon");
        recordform::RecordFormSet* form = program.open(subject.module);
        paint(form->grid());
        state.PauseTiming();
        if (first) g_growth[int(state.range(0))] = {statusKb("VmRSS") - rss, statusKb("RssAnon") - anon};
        first = false;
        closeForm(state, form);
        state.ResumeTiming();
    }
}

void sortOurs(benchmark::State& state, Subject subject) {
    Program program(dataset(int(state.range(0)), subject.wholeFolder));
    recordform::RecordFormSet* form = program.openSettled(subject.module);
    int column = kDesignColumn;
    for (auto _ : state) {
        form->grid().headerClick(column);
        paint(form->grid());
        column = column == kDesignColumn ? kSerialColumn : kDesignColumn;
    }
}

void filterOurs(benchmark::State& state, Subject subject) {
    Program program(dataset(int(state.range(0)), subject.wholeFolder));
    recordform::RecordFormSet* form = program.openSettled(subject.module);
    const std::string prefix(kPrefix);
    for (auto _ : state) {
        form->handConditions({{QStringLiteral("designmat"), xbase::CompareOp::kEqual, prefix}});
        form->pressFilter();
        paint(form->grid());
        benchmark::DoNotOptimize(form->counts().shown);
    }
    state.counters["rows"] = form->counts().shown;
}

void lastOurs(benchmark::State& state, Subject subject) {
    Program program(dataset(int(state.range(0)), subject.wholeFolder));
    recordform::RecordFormSet* form = program.openSettled(subject.module);
    for (auto _ : state) {
        state.PauseTiming();
        form->goFirst();
        paint(form->grid());
        state.ResumeTiming();
        form->goLast();
        paint(form->grid());
    }
}

// ---------------------------------------------------------------- SQLite

struct SqliteList {
    explicit SqliteList(const Dataset& d) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("list"));
        db.setDatabaseName(QString::fromStdString(d.dir + "/materiel.sqlite"));
        if (!db.open()) bench::fail("sqlite open");
    }
    ~SqliteList() {
        view.reset();
        model.reset();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("list"));
    }
    void open(QSize size) {
        model = std::make_unique<QSqlTableModel>(nullptr, db);
        model->setTable(QStringLiteral("materiel"));
        model->select();
        count(QString());
        view = std::make_unique<QTableView>();
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setDefaultSectionSize(25);
        view->setModel(model.get());
        view->resize(size);
        view->show();
    }
    int count(const QString& where) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT COUNT(*) FROM materiel") + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
        return q.next() ? q.value(0).toInt() : -1;
    }
    QSqlDatabase db;
    std::unique_ptr<QSqlTableModel> model;
    std::unique_ptr<QTableView> view;
};

// The grid's size, as the form lays it out on a 1024 x 768 screen.
QSize gridSize(const Dataset& d) {
    Program program(d);
    recordform::RecordFormSet* form = program.open();
    return form->grid().size();
}

void openSqlite(benchmark::State& state, Subject subject) {
    const Dataset& d = dataset(int(state.range(0)), subject.wholeFolder);
    const QSize size = gridSize(d);
    for (auto _ : state) {
        SqliteList list(d);
        list.open(size);
        paint(*list.view);
        state.PauseTiming();
        list.view.reset();
        state.ResumeTiming();
    }
}

void sortSqlite(benchmark::State& state, Subject subject) {
    const Dataset& d = dataset(int(state.range(0)), subject.wholeFolder);
    SqliteList list(d);
    list.open(gridSize(d));
    int column = kDesignColumn - 1;
    for (auto _ : state) {
        list.model->setSort(column, Qt::AscendingOrder);
        list.model->select();
        paint(*list.view);
        column = column == kDesignColumn - 1 ? kSerialColumn - 1 : kDesignColumn - 1;
    }
}

void filterSqlite(benchmark::State& state, Subject subject) {
    const Dataset& d = dataset(int(state.range(0)), subject.wholeFolder);
    SqliteList list(d);
    list.open(gridSize(d));
    // A prefix, letter case counting, that the column's index serves.
    const QString where = QStringLiteral("designmat >= '%1' AND designmat < '%2'")
                              .arg(QString::fromLatin1(kPrefix), QStringLiteral("Poste L"));
    int rows = 0;
    for (auto _ : state) {
        list.model->setFilter(where);
        list.model->select();
        rows = list.count(where);
        paint(*list.view);
    }
    state.counters["rows"] = rows;
}

void lastSqlite(benchmark::State& state, Subject subject) {
    const Dataset& d = dataset(int(state.range(0)), subject.wholeFolder);
    SqliteList list(d);
    list.open(gridSize(d));
    for (auto _ : state) {
        state.PauseTiming();
        list.model->select();
        list.view->scrollToTop();
        paint(*list.view);
        state.ResumeTiming();
        while (list.model->canFetchMore()) list.model->fetchMore();
        list.view->scrollToBottom();
        list.view->setCurrentIndex(list.model->index(list.model->rowCount() - 1, 0));
        paint(*list.view);
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) m_time[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n");
        const std::pair<const char*, int> runs[] = {{"gardalis", kSizes[0]}, {"gardalis", kSizes[1]},
                                                    {"materielvrn", kMachines}};
        for (const auto& [who, rows] : runs) {
            for (const char* step : {"open", "sort", "filter", "last"}) {
                const std::string suffix = "/" + std::to_string(rows) + "/iterations:";
                const std::string a = std::string(step) + "/" + who + suffix;
                const std::string b = std::string(step) + "/sqlite" + (rows == kMachines ? "-folder" : "") + suffix;
                double ours = 0, theirs = 0;
                for (const auto& [name, t] : m_time) {
                    if (name.rfind(a, 0) == 0) ours = t;
                    if (name.rfind(b, 0) == 0) theirs = t;
                }
                if (ours > 0 && theirs > 0)
                    std::printf("ratio %-7s %-11s %8d rows: ours / sqlite = %.2f (%.1f ms / %.1f ms)\n", step, who,
                                rows, ours / theirs, ours, theirs);
            }
        }
        for (const auto& [rows, grown] : g_growth)
            std::printf("memory  %8d rows: the process grew by %.1f MB when the list opened "
                        "(%.1f MB of it anonymous)\n",
                        rows, grown.first / 1024.0, grown.second / 1024.0);
    }

private:
    std::map<std::string, double> m_time;
};

void registerSteps() {
    struct Step {
        const char* name;
        void (*ours)(benchmark::State&, Subject);
        void (*theirs)(benchmark::State&, Subject);
        int iterations;
    };
    const Step steps[] = {{"open", openOurs, openSqlite, 3},
                          {"sort", sortOurs, sortSqlite, 4},
                          {"filter", filterOurs, filterSqlite, 5},
                          {"last", lastOurs, lastSqlite, 3}};
    auto add = [](const std::string& name, void (*fn)(benchmark::State&, Subject), Subject subject, int rows,
                  int iterations) {
        benchmark::RegisterBenchmark(name.c_str(), fn, subject)
            ->Arg(rows)->Iterations(iterations)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    for (int rows : kSizes) {
        for (const Step& s : steps) {
            add(std::string(s.name) + "/gardalis", s.ours, kFrameworkList, rows, s.iterations);
            add(std::string(s.name) + "/sqlite", s.theirs, kFrameworkList, rows, s.iterations);
        }
    }
    for (const Step& s : steps) {
        add(std::string(s.name) + "/materielvrn", s.ours, kMachinesForm, kMachines, 2 * s.iterations);
        add(std::string(s.name) + "/sqlite-folder", s.theirs, kMachinesForm, kMachines, 2 * s.iterations);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The data first, and the memory its making used given back, so that
    // the growth measured is the list's.
    for (int rows : kSizes) dataset(rows);
    dataset(kMachines, true);
    {
        // What the first form or view of a process pays once (styles,
        // fonts, icons, the SQL driver) is left out of both sides.
        Program program(dataset(kSizes[0]));
        recordform::RecordFormSet* form = program.open();
        paint(form->grid());
        SqliteList list(dataset(kSizes[0]));
        list.open(form->grid().size());
        paint(*list.view);
        // The machines form's own kinds of widgets (page frames, spinners,
        // small grids, pick-list dialogs) likewise.
        Program machines(dataset(kMachines, true));
        paint(machines.open(kMachinesForm.module)->grid());
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    malloc_trim(0);
    registerSteps();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!std::getenv("GARDALIS_LIST_BENCH_DIR"))
        std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                    ("gardalis-list-bench-" + std::to_string(getpid())));
    return 0;
}
