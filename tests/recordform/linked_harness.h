// Two test forms that open each other: `essai` (the framework alone) and
// `lien` (the entity pattern), in a data folder made as a new one is (the
// fifteen tables, so the machines table the pattern checks for), with the
// code tables filled, a scripted report engine, copies chooser and shell
// opener.
#pragma once

#include "core/datafolder.h"
#include "platform/xbase/memvars.h"
#include "recordform/form_services.h"
#include "tests/recordform/form_harness.h"
#include "tests/recordform/lien_form.h"
#include "tests/support/forms/scripted_shell_opener.h"

namespace gardalis::test {

// Builds a real data folder on disk and an application context over it, for tests where two forms
// work together. The constructor creates the standard tables first, then the two test tables, the
// code rows and the counters, and last registers the forms, so a form opened by a test finds its
// data complete. The doubles for dialogs, reports and shell are members that a test scripts or
// reads. The destructor checks that no scripted answer is left and releases the forms while the
// context still exists.
inline std::vector<Row> lienRows() {
    auto row = [](const char* ref, const char* design, const char* essai, const char* type, const char* marque,
                  const char* francs, const char* euros) {
        return Row{{"ref", std::string(ref)},       {"design", std::string(design)},
                   {"refessai", std::string(essai)}, {"typemat", std::string(type)},
                   {"marque", std::string(marque)}, {"pxfranc", dec(francs)},
                   {"pxeuro", dec(euros)}};
    };
    // The rows are chosen as cases. 0001 has codes that exist and matching prices: 100 / 6.55957 =
    // 15.2449, so 15.24. In 0002 the type pcx begins with another code, pc. 0003 leaves two codes
    // empty. The codes of 0004 exist in no table. A1 is the beginning of A10, so a search by
    // prefix would confuse them, and A1 has francs without euros.
    return {row("0001", "Lien un", "0001", "pc", "DELL", "100", "15.24"),
            row("0002", "Lien deux", "0010", "pcx", "HP", "0", "0"),
            row("0003", "Lien trois", "", "imp", "", "0", "0"),
            row("0004", "Lien perdu", "0999", "zz", "ZZ", "0", "0"),
            row("A1", "Clé courte", "0002", "pc", "HP", "50", "0"),
            row("A10", "Clé longue", "0003", "pc", "DELL", "0", "0")};
}

// The report engine of the tests: what the print buttons asked of it.
struct ScriptedReports : report::ReportService {
    struct Call {
        QString prefix;
        int rows = 0;  // the rows it was given
        QString keyField;
        QString key;
        QString heading;  // the card's page heading
    };
    report::PrintOutcome printList(const QString& prefix, report::RowSource& rows) override {
        // The rows are read during the call, and the key, its field and the heading stay empty for
        // a list.
        calls.push_back({prefix, countOf(rows), {}, {}});
        return report::PrintOutcome::kShown;
    }
    report::PrintOutcome printCard(const QString& prefix, report::RowSource& rows, const QString& keyField,
                                   const report::Cell& key, const QString& pageHeading) override {
        // The cell can hold other types than text; for those an empty key is recorded.
        const auto* text = std::get_if<QString>(&key);
        calls.push_back({prefix, countOf(rows), keyField, text ? *text : QString(), pageHeading});
        return report::PrintOutcome::kShown;
    }
    void design() override {}
    report::PrintOutcome editDocument() override { return report::PrintOutcome::kCancelled; }
    static int countOf(report::RowSource& rows) {
        int n = 0;
        QString error;
        // The callback returns true to go on to the next row. A read that fails gives -1, which
        // keeps it apart from a source without rows, which gives 0.
        if (!rows.forEachRow({0}, [&n](const report::RowCells&) { return ++n, true; }, &error)) return -1;
        return n;
    }
    std::vector<Call> calls;
};

struct LinkedHarness {
    explicit LinkedHarness(recordform::PriceRule rule = recordform::PriceRule::kFillIfEmpty) {
        // The folder is made through the local file system and not through fs, so faults scripted
        // on fs do not touch this setup.
        xbase::Status made = core::createDataFolder(xbase::FileSystem::local(), dataDir.path());
        EXPECT_TRUE(made.isOk()) << made.message();
        ctx.setChoix(choix());
        ctx.access().grantAdministrator(choix());
        ctx.setShellOpener(&opener);
        makeTable(dataDir.file("essai.dbf"), essaiFields(), essaiRows());
        makeTable(dataDir.file("lien.dbf"), lienFields(), lienRows());
        fillCodeTables();
        writeCounters();
        recordform::registerRecordForm<EssaiForm>(ctx.forms(), QStringLiteral("essai"), ctx);
        // A factory is written out here because LienForm also takes the price rule. It captures
        // the harness, so the harness must stay in place while forms can be opened.
        ctx.forms().registerForm(QStringLiteral("lien"),
                                 [this, rule] { return std::make_unique<LienForm>(ctx, rule); });
        ctx.setReports(&reports);
    }
    ~LinkedHarness() {
        EXPECT_EQ(dialogs.pendingAnswers(), 0u) << "scripted answers left unused";
        ctx.forms().releaseAll();
        // Events posted by the release are handled here, before the context and the dialogs are
        // destroyed.
        runEvents();
    }

    QString choix() const { return QString::fromStdString(dataDir.path()) + QLatin1Char('/'); }
    std::string path(const char* table) const { return dataDir.file(std::string(table) + ".dbf"); }

    template <class Form = recordform::RecordFormSet>
    Form* open(const QString& module) {
        // The result is null when the module opens a form of another type, so a test checks it
        // before use.
        auto* form = dynamic_cast<Form*>(ctx.forms().open(module));
        runEvents();
        return form;
    }
    LienForm* openLien() { return open<LienForm>(QStringLiteral("lien")); }

    // Appends rows to a table of the data folder, as another program would.
    static void append(const std::string& path, const std::vector<Row>& rows) {
        xbase::Session session(xbase::FileSystem::local());
        auto view = session.open(path, "ajout", {xbase::Buffering::kNone});
        // A failure here leaves this function alone: it is recorded against the test, but the
        // caller goes on.
        ASSERT_TRUE(view.isOk()) << view.status().message();
        for (const Row& row : rows) {
            xbase::Status st = (*view)->insert(row);
            ASSERT_TRUE(st.isOk()) << st.message();
        }
    }

    // The codes cover those used by lienRows except zz and ZZ, which stay unknown for the lost
    // row.
    void fillCodeTables() {
        append(path("types"), {{{"type", std::string("pc")}, {"design", std::string("Ordinateur")},
                                {"categ", std::string("micr")}},
                               {{"type", std::string("pcx")}, {"design", std::string("Portable")},
                                {"categ", std::string("micr")}},
                               {{"type", std::string("imp")}, {"design", std::string("Imprimante")},
                                {"categ", std::string("mach")}}});
        append(path("marques"), {{{"marque", std::string("DELL")}, {"detail", std::string("Dell")}},
                                 {{"marque", std::string("HP")}, {"detail", std::string("Hewlett-Packard")}}});
        append(path("sysex"), {{{"sysex", std::string("Debian 12")}, {"typram", std::string("DDR4")}}});
    }

    // All seven counters start at 0020, above the numbers used in essaiRows and lienRows, so a new
    // reference meets no existing row.
    void writeCounters() {
        std::vector<xbase::MemVar> vars;
        for (const char* name : {"nbmat", "nblog", "nbcomp", "nbpan", "nbfour", "nbutil", "nbres"})
            vars.push_back(xbase::MemVar::ofText(name, "0020"));
        xbase::Status st = xbase::writeMemVars(xbase::FileSystem::local(), dataDir.file("compteurs.mem"), vars);
        EXPECT_TRUE(st.isOk()) << st.message();
    }

    TempDir programDir;
    TempDir dataDir;
    FaultyFileSystem fs{xbase::FileSystem::local()};
    ScriptedDialogs dialogs{failTest()};
    FixedScreenInfo screen{QSize(1024, 768)};
    FixedClock clock{QDate(2024, 5, 17), 0.0};
    // The context takes the four members above it by reference, so they must be declared before
    // it: they are then built earlier and destroyed later.
    core::AppContext ctx{fs, dialogs, screen, clock, QString::fromStdString(programDir.path())};
    ScriptedReports reports;
    ScriptedShellOpener opener;
};

}  // namespace gardalis::test
