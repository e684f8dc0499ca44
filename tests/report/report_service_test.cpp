// The report service: the layout chooser through the dialogs service, the
// preview between the menu bar put aside and brought back, messages for
// layouts that cannot print, and the form's list left as it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "tests/support/forms/fixed_clock.h"
#include "tests/support/forms/scripted_dialogs.h"
#include "platform/report/output.h"
#include "platform/report/qt_report_service.h"
#include "platform/report/view_row_source.h"
#include "tests/qtsupport/qt_test_support.h"
#include "tests/report/fixture_data.h"
#include "tests/report/report_test_support.h"

namespace gardalis::report {
namespace {

// Records what the service asks of the windows and of the application.
struct Journal : ReportHost, Presenter {
    // Calls of both interfaces go into this one list, so a test can compare the whole sequence,
    // and a missing, extra or misplaced call fails it.
    QStringList events;
    QStringList pages;  // of the last preview, painted to a PDF
    // Has to be set before the first preview; SetUp() points it into m_out, away from the layouts.
    QString pdfPath;

    void enterReport() override { events << QStringLiteral("aside"); }
    void leaveReport() override { events << QStringLiteral("back"); }
    // Stands in for the preview window by painting at once, while the service is still inside its
    // call and the renderer is alive. The pages stay empty when pdftotext fails, hence the
    // GARDALIS_NEED_PDFTOTEXT() guard in the tests that look at them.
    void preview(Renderer& renderer, const QString& title) override {
        events << QStringLiteral("preview ") + title;
        QString error;
        EXPECT_TRUE(writePdf(renderer, pdfPath, &error)) << error.toStdString();
        pages = test::pdfPages(pdfPath);
    }
    // Keeps only the last part of the path, enough to tell which folder was handed over.
    void design(const QString& folder) override { events << QStringLiteral("design ") + QDir(folder).dirName(); }
};

class ReportServiceTest : public ::testing::Test {
protected:
    // Builds a small program folder with two of the shipped layouts, then opens the machines table
    // with two related tables. Copies are used so that write() can add layouts beside them without
    // touching the source tree.
    void SetUp() override {
        for (const char* name : {"MAT_liste.rep", "MAT_fiche.rep"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(GARDALIS_SOURCE_DIR "/layouts/") + QLatin1String(name),
                                    m_folder + QLatin1Char('/') + QLatin1String(name)));
        m_journal.pdfPath = QString::fromStdString(m_out.file("apercu.pdf"));
        test::makeFixtureFolder(m_data.path());
        auto v = m_session.open(m_data.path() + "/materiel.dbf", "materiel");
        ASSERT_TRUE(v);
        m_main = *v;
        ASSERT_TRUE(m_main->setOrder("typemat").isOk());
        auto marques = m_session.open(m_data.path() + "/marques.dbf", "marques");
        auto utilisat = m_session.open(m_data.path() + "/utilisat.dbf", "utilisat");
        ASSERT_TRUE(marques && utilisat);
        // Each related view is ordered by its own key, because a lookup finds its row through that
        // order. The link field of the main table may have another name: utilisateu in materiel is
        // matched with matricule in utilisat.
        ASSERT_TRUE((*marques)->setOrder("marque").isOk());
        ASSERT_TRUE((*utilisat)->setOrder("matricule").isOk());
        m_rows = std::make_unique<ViewRowSource>(*m_main);
        m_rows->addLookup(QStringLiteral("marques"), **marques, QStringLiteral("marque"));
        m_rows->addLookup(QStringLiteral("utilisat"), **utilisat, QStringLiteral("utilisateu"));
    }
    QString layoutPath(const char* name) const { return m_folder + QLatin1Char('/') + QLatin1String(name); }
    // The file is closed when f goes out of scope, so the text is on disk before the service reads
    // it. A failed ASSERT leaves only this helper, not the calling test.
    void write(const char* name, const char* text) {
        QFile f(layoutPath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // The order of the members matters from here down: m_folder is initialised from m_program, and
    // m_service from the dialogs, clock, journal and folder above it.
    test::TempDir m_program, m_data, m_out;
    QString m_folder = QString::fromStdString(m_program.path());
    test::ScriptedDialogs m_dialogs{test::failTest()};
    test::FixedClock m_clock{QDate(2024, 6, 3)};
    Journal m_journal;
    // The journal is passed twice, by reference and by pointer, so that one object receives the
    // calls of both its interfaces.
    QtReportService m_service{m_dialogs, m_clock, m_journal, m_folder, &m_journal};
    xbase::Session m_session{xbase::FileSystem::local()};
    xbase::View* m_main = nullptr;
    // Declared after the session so that it is destroyed first, while the views it reads still
    // exist.
    std::unique_ptr<ViewRowSource> m_rows;
};

TEST_F(ReportServiceTest, ACancelledChoicePrintsNothing) {
    // An empty path is what the chooser gives back when the user cancels.
    m_dialogs.answerOpenFile(QString());
    EXPECT_EQ(m_service.printList(QStringLiteral("MAT"), *m_rows), PrintOutcome::kCancelled);
    // printList() asks for the layout before it puts the bar aside, so a cancelled choice leaves
    // no trace; editDocument() works the other way round.
    EXPECT_TRUE(m_journal.events.isEmpty());
    ASSERT_EQ(m_dialogs.records().size(), 1u);
    // The prefix narrows the chooser to the layouts of one form, with the extension in both cases.
    EXPECT_EQ(m_dialogs.records()[0].nameFilter, QStringLiteral("Modèles d'état (MAT*.rep MAT*.REP)"));
    EXPECT_EQ(m_dialogs.records()[0].title, QStringLiteral("Choisissez un modèle d'état"));
}

TEST_F(ReportServiceTest, TheListPrintsTheFilteredRowsAndLeavesTheListAsItWas) {
    GARDALIS_NEED_PDFTOTEXT();
    ASSERT_TRUE(m_main->setFilter({{"typemat", xbase::CompareOp::kEqual, test::txt("ecr")}}).isOk());
    // Stands on the last row of the filtered list, so a print that left the view at the top would
    // be noticed.
    ASSERT_TRUE(m_main->bottom().isOk());
    const uint32_t current = m_main->recno();
    m_dialogs.answerOpenFile(layoutPath("MAT_liste.rep"));
    EXPECT_EQ(m_service.printList(QStringLiteral("MAT"), *m_rows), PrintOutcome::kShown);
    EXPECT_EQ(m_journal.events, (QStringList{QStringLiteral("aside"), QStringLiteral("preview Liste du matériel"),
                                             QStringLiteral("back")}));
    ASSERT_EQ(m_journal.pages.size(), 1);
    EXPECT_TRUE(test::pageHas(m_journal.pages[0], QStringLiteral("Imprimé le lundi 3 juin 2024")));
    // The total follows the filter: two of the three fixture machines have the type "ecr", and
    // "Poste de l'accueil" is the one left out.
    EXPECT_TRUE(test::pageHas(m_journal.pages[0], QStringLiteral("Nombre de machines : 2")));
    EXPECT_FALSE(test::pageHas(m_journal.pages[0], QStringLiteral("Poste de l'accueil")));
    EXPECT_TRUE(m_main->filtered());
    EXPECT_EQ(m_main->recno(), current);
}

TEST_F(ReportServiceTest, TheCardPrintsTheRecordOfItsKeyUnderItsHeading) {
    GARDALIS_NEED_PDFTOTEXT();
    // Only a detail band with one field, so nothing but the heading argument and the field's value
    // can appear on the page.
    write("MAT_court.rep", "report-layout 1\nband detail height=8\n  field x=0 y=0 w=100 h=6 name=designmat\n");
    m_dialogs.answerOpenFile(layoutPath("MAT_court.rep"));
    EXPECT_EQ(m_service.printCard(QStringLiteral("MAT"), *m_rows, QStringLiteral("refmat"), QStringLiteral("0003"),
                                  QStringLiteral("Brevanne")),
              PrintOutcome::kShown);
    ASSERT_EQ(m_journal.pages.size(), 1);
    // Compares the whole page, which also shows that no machine other than 0003 was printed.
    EXPECT_EQ(test::flat(m_journal.pages[0]), QStringLiteral("Brevanne Écran de la salle Mont-Blanc"));
}

TEST_F(ReportServiceTest, ALayoutThatCannotPrintSaysWhyAndShowsNothing) {
    // The unknown field stands on the third line of the text, after the header and the band, and
    // the message has to name that line.
    write("MAT_abime.rep", "report-layout 1\nband detail height=8\n  field x=0 y=0 w=100 h=6 name=adresse\n");
    write("MAT_futur.rep", "report-layout 3\n");
    const struct {
        const char* file;
        QString message;
    } cases[] = {
        {"MAT_abime.rep", QStringLiteral("Le modèle d'état « MAT_abime.rep » (ligne 3) : le champ « adresse » "
                                         "n'existe pas dans la table.")},
        {"MAT_futur.rep", QStringLiteral("Le modèle d'état « MAT_futur.rep » est d'une version inconnue (3) : "
                                         "ce programme lit les versions 1 à 2.")},
    };
    for (const auto& c : cases) {
        // Drops the records of the previous case, so that exactly one message is expected each
        // time round.
        m_dialogs.clearRecords();
        m_dialogs.answerOpenFile(layoutPath(c.file));
        // Queued before the call, since printList() shows its message before it returns.
        m_dialogs.answerMessage();
        EXPECT_EQ(m_service.printList(QStringLiteral("MAT"), *m_rows), PrintOutcome::kFailed);
        const auto shown = m_dialogs.messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.message);
        EXPECT_EQ(shown[0].icon, forms::MessageIcon::kStop);
        EXPECT_EQ(shown[0].title, QStringLiteral("Impression"));
    }
    // Neither case reached the windows: a layout that fails is reported without the bar being put
    // aside.
    EXPECT_TRUE(m_journal.events.isEmpty());
}

TEST_F(ReportServiceTest, EditDocumentPreviewsAnyLayoutWithoutRowsWhileTheBarIsAside) {
    GARDALIS_NEED_PDFTOTEXT();
    QStringList atDialog;
    // Copies the journal at the moment a dialog opens. The final list alone could not show that
    // the bar was put aside before the chooser came up.
    m_dialogs.setObserver([&](const test::DialogRecord&) { atDialog = m_journal.events; });
    m_dialogs.answerOpenFile(layoutPath("MAT_fiche.rep"));
    EXPECT_EQ(m_service.editDocument(), PrintOutcome::kShown);
    EXPECT_EQ(atDialog, QStringList{QStringLiteral("aside")});
    EXPECT_EQ(m_dialogs.records()[0].nameFilter, QStringLiteral("Modèles d'état (*.rep *.REP)"));
    EXPECT_EQ(m_journal.events, (QStringList{QStringLiteral("aside"), QStringLiteral("preview Fiche matériel"),
                                             QStringLiteral("back")}));
    ASSERT_EQ(m_journal.pages.size(), 1);
    EXPECT_TRUE(test::pageHas(m_journal.pages[0], QStringLiteral("Fiche matériel")));

    // Starts a fresh list for the second call, where the bar must come back even though the choice
    // was cancelled.
    m_journal.events.clear();
    m_dialogs.answerOpenFile(QString());
    EXPECT_EQ(m_service.editDocument(), PrintOutcome::kCancelled);
    EXPECT_EQ(m_journal.events, (QStringList{QStringLiteral("aside"), QStringLiteral("back")}));
}

TEST_F(ReportServiceTest, DesignShowsTheDesignerOverTheProgramFolderWhileTheBarIsAside) {
    m_service.design();
    EXPECT_EQ(m_journal.events, (QStringList{QStringLiteral("aside"),
                                             QStringLiteral("design ") + QDir(m_folder).dirName(),
                                             QStringLiteral("back")}));
}

}  // namespace
}  // namespace gardalis::report
