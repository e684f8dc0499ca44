// The report engine against Qt's own route for the same list: the shipped
// machines list of 10,000 rows to PDF by our renderer, beside a
// QTextDocument table of the same rows and columns printed to PDF through
// QPrinter; then how much the process grows while 100,000 rows print.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

#include "bench/bench_support.h"
#include "platform/report/output.h"
#include "platform/report/rep_file.h"
#include "platform/report/view_row_source.h"
#include "core/datafolder.h"

namespace {

using namespace gardalis;
using bench::must;

constexpr int kListRows = 10000;
constexpr int kLargeRows = 100000;

// Reads the high-water mark of resident memory, which never falls while the process lives. A
// difference of two readings therefore shows only growth beyond the earlier peak, and is 0 when
// the work between them fits under it. The callers take the figure as kilobytes, the unit Linux
// uses.
long maxRssKb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A data folder whose machines table holds `rows` machines.
std::string makeFolder(const QTemporaryDir& tmp, const char* name, int rows) {
    const std::string dir = (tmp.path() + QLatin1Char('/') + QLatin1String(name)).toStdString();
    QDir().mkpath(QString::fromStdString(dir));
    xbase::FileSystem& fs = xbase::FileSystem::local();
    must(core::createDataFolder(fs, dir));
    // Four-digit references run out past 10,000 machines: a larger table
    // goes without its index file (its orders are then built in memory).
    if (rows > 10000) QFile::remove(QString::fromStdString(dir + "/materiel.cdx"));
    auto table = must(xbase::Table::open(fs, dir + "/materiel.dbf", {xbase::Access::kExclusive}));
    const char* types[] = {"pc", "ecr", "imp", "serv"};
    // Every value derives from i alone, so each run prints the same rows. Row 13 is an "ecr" in
    // room A13, dated 2023-02-14. The day stays within 1..28, so it exists in every month and the
    // date can be dereferenced unchecked.
    for (int i = 1; i <= rows; ++i) {
        xbase::Record rec = table->blankRecord();
        auto set = [&](const char* field, const xbase::Value& v) { must(table->setValue(rec, table->fieldIndex(field), v)); };
        char ref[8];
        // 10,000 rows take 0001 to 9999, then 0000, without a repeat; at 100,000 rows each
        // reference occurs ten times.
        std::snprintf(ref, sizeof ref, "%04d", i % 10000);  // 10000 is "0000"
        set("refmat", std::string(ref));
        set("typemat", std::string(types[i % 4]));
        set("designmat", "Poste de travail n° " + std::to_string(i) + " — équipe réseau");
        set("marque", std::string("HP"));
        set("refconstr", "CZC" + std::to_string(100000 + i));
        set("numsalle", std::string("A") + std::to_string(i % 40));
        set("dachat", *xbase::Date::fromYmd(2020 + i % 5, 1 + i % 12, 1 + i % 28));
        set("pxmat", xbase::Decimal::fromUnits(655957 + i, 2));
        set("pxeuro", xbase::Decimal::fromUnits(100000 + i, 2));
        // Fields not set above, such as utilisateu, keep what blankRecord gave them.
        must(table->appendRecord(rec));
    }
    return dir;
}

// The machines list as the machines form offers it: the main view with
// the brands and users related.
struct MachineList {
    explicit MachineList(const std::string& dir) {
        xbase::View* main = must(session.open(dir + "/materiel.dbf", "materiel"));
        must(main->setOrder("typemat"));
        rows = std::make_unique<report::ViewRowSource>(*main);
        // Each entry names a table (also its alias), the field of the machine row that points to
        // it, and the tag its view is ordered by. The alias becomes the prefix of column names
        // such as marques.detail.
        for (auto [alias, link, tag] : {std::tuple{"marques", "marque", "marque"},
                                        std::tuple{"utilisat", "utilisateu", "matricule"}}) {
            xbase::View* v = must(session.open(dir + "/" + alias + ".dbf", alias));
            must(v->setOrder(tag));
            rows->addLookup(QString::fromUtf8(alias), *v, QString::fromUtf8(link));
        }
    }
    // Declared before rows so that it is destroyed after it: rows works on views this session
    // opened.
    xbase::Session session{xbase::FileSystem::local()};
    std::unique_ptr<report::ViewRowSource> rows;
};

// Loads the layout from the source tree whose path was fixed at build time, so the program needs
// that tree when it runs.
report::Layout machineLayout() {
    QString error;
    auto l = report::loadLayout(QStringLiteral(GARDALIS_SOURCE_DIR "/layouts/MAT_liste.rep"), &error);
    if (!l) bench::fail(error.toStdString());
    return *l;
}

// Builds a new renderer and reloads the layout on each call, so a timed pass includes both.
// Writing starts only if prepare succeeds, and error then holds the message of whichever step
// failed.
void renderList(report::RowSource& rows, const QString& pdf) {
    report::Renderer r(machineLayout(), rows, {});
    QString error;
    if (!r.prepare(&error) || !report::writePdf(r, pdf, &error)) bench::fail(error.toStdString());
}

// Qt's route: the same rows and columns as an HTML table in a QTextDocument.
void printTextDocument(report::RowSource& rows, const QString& pdf) {
    const QStringList names = {QStringLiteral("refmat"), QStringLiteral("typemat"), QStringLiteral("designmat"),
                               QStringLiteral("marques.detail"), QStringLiteral("refconstr"), QStringLiteral("numsalle"),
                               QStringLiteral("utilisat.utilisateu"), QStringLiteral("dachat"), QStringLiteral("fingar"),
                               QStringLiteral("pxmat"), QStringLiteral("pxeuro"), QStringLiteral("panne")};
    // Positions are looked up once, in the order of names, which is also the order of the
    // headings.
    std::vector<int> wanted;
    for (const QString& n : names) wanted.push_back(rows.fieldIndex(n));
    QString html = QStringLiteral("<h2>Liste du matériel</h2><table border=\"1\" cellspacing=\"0\" width=\"100%\"><tr>");
    for (const QString& n : names) html += QStringLiteral("<th>") + n + QStringLiteral("</th>");
    html += QStringLiteral("</tr>");
    QString error;
    rows.forEachRow(wanted, [&](const report::RowCells& cells) {
        html += QStringLiteral("<tr>");
        // Escaping keeps a < or & in the data from being read as markup.
        for (const report::Cell& c : cells)
            html += QStringLiteral("<td>") + report::defaultText(c).toHtmlEscaped() + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
        return true;
    }, &error);
    html += QStringLiteral("</table>");
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    doc.setHtml(html);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageOrientation(QPageLayout::Landscape);
    doc.print(&printer);
}

// listFolder stays empty until main fills it, which must happen before the benchmarks run. The
// temporary folder is deleted with this object at exit.
struct Shared {
    QTemporaryDir tmp;
    std::string listFolder;
};
Shared& shared() {
    static Shared s;
    return s;
}
std::map<std::string, double>& bestSeconds() {
    static std::map<std::string, double> m;
    return m;
}

// Times each pass by wall clock and keeps the fastest under name, for the ratio main prints.
template <class Pass>
void timed(benchmark::State& state, const char* name, Pass pass) {
    double best = 1e30;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        pass();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // A new map entry is 0, meaning no time yet. Later calls, as with repetitions, can only lower
    // it: 2.0 s then 1.8 s leaves 1.8.
    auto& slot = bestSeconds()[name];
    slot = slot == 0 ? best : std::min(slot, best);
    state.counters["rows/s"] = benchmark::Counter(double(kListRows) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

// The list is opened outside the timed passes, which all read the same row source and overwrite
// the same PDF.
void BM_ReportEngine(benchmark::State& state) {
    MachineList list(shared().listFolder);
    const QString pdf = shared().tmp.filePath(QStringLiteral("moteur.pdf"));
    timed(state, "engine", [&] { renderList(*list.rows, pdf); });
}

void BM_QTextDocument(benchmark::State& state) {
    MachineList list(shared().listFolder);
    const QString pdf = shared().tmp.filePath(QStringLiteral("qtextdocument.pdf"));
    timed(state, "qtextdocument", [&] { printTextDocument(*list.rows, pdf); });
}

// Fixed counts stop the library from calling the function again to find a suitable number of
// iterations.
BENCHMARK(BM_ReportEngine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QTextDocument)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform plugin on construction. Offscreen needs
    // no display; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built before the benchmark library reads the arguments, because Qt removes its own options
    // from argc and argv.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // Growth first, before the QTextDocument route raises the peak: the
    // 10,000-row list once (fonts and caches loaded), then 100,000 rows.
    shared().listFolder = makeFolder(shared().tmp, "liste", kListRows);
    // Filled before the first reading, so the memory this takes counts in the peak before, not in
    // the growth.
    const std::string large = makeFolder(shared().tmp, "grand", kLargeRows);
    long before = 0, after = 0;
    {
        MachineList warm(shared().listFolder);
        renderList(*warm.rows, shared().tmp.filePath(QStringLiteral("echauffement.pdf")));
        // Opened before the reading too, leaving only the rendering between the two measurements.
        MachineList list(large);
        before = maxRssKb();
        renderList(*list.rows, shared().tmp.filePath(QStringLiteral("grand.pdf")));
        after = maxRssKb();
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& best = bestSeconds();
    // A benchmark filter may have skipped either side; count checks this without adding a zero
    // entry to divide by.
    if (best.count("engine") && best.count("qtextdocument"))
        std::printf("ratio engine/QTextDocument = %.2f  (target: at most 1)\n", best["engine"] / best["qtextdocument"]);
    // Kilobytes over 1024 give MB: a peak rising by 20,480 KB prints as 20.0.
    std::printf("growth while %d rows print to PDF: %.1f MB (peak %.1f MB before, %.1f MB after; target: below 64 MB)\n",
                kLargeRows, double(after - before) / 1024, double(before) / 1024, double(after) / 1024);
    return 0;
}
