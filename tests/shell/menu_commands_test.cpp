// The commands of the menu bar that do more than open a form: the index
// rebuild with its exclusive-use test, the report designer and preview
// around a reduced bar, the password reset and the help page.
#include "shell/conf_file.h"
#include "shell/menu_commands.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMenuBar>
#include <QRegularExpression>

#include "platform/xbase/table.h"
#include "shell/menu_bar.h"
#include "tests/shell/welcome_harness.h"

using namespace gardalis;
using forms::MessageIcon;
using test::AccessRun;
using test::runEvents;

namespace {

// Tests commands through their effects: the forms left open, the messages shown, the files touched
// and the calls made to a recording report engine. Each test starts with the home open and its own
// data folder.
class MenuCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.registerRecordForms();
        h.window.show();
        h.openHome();
        // Gives the report engine this bar as its host, so that the report tests can see the bar
        // reduced while a report is open.
        h.reports.host = &menu;
    }
    // Takes the name of a bar. The help pad has no bar, so its tests trigger the pad directly.
    void choose(const char* name) {
        menu.bar(QString::fromLatin1(name))->trigger();
        runEvents();
    }
    // Reads the window's bar and not the menu's list of pads, so it also sees the single pad shown
    // while a report is open.
    QStringList barPads() const {
        QStringList out;
        for (QAction* a : h.window.menuBar()->actions()) out << a->objectName();
        return out;
    }
    // Counts the records in the file, those marked deleted included, which is how the tests tell a
    // packed table from an untouched one. It goes through the local file system, so the harness's
    // log of openings does not change.
    uint32_t materielRows() {
        auto t = xbase::Table::open(xbase::FileSystem::local(), h.dataFile("materiel.dbf"),
                                    {xbase::Access::kShared, true});
        EXPECT_TRUE(t.isOk());
        // A table that cannot be opened counts as 0, which then fails the caller's comparison with
        // 1 as well.
        return t ? (*t)->recordCount() : 0;
    }
    // Looks for the exact name, letter case included, among the files opened through the logging
    // file system.
    bool opened(const char* file) const {
        return std::count(h.logged.opened.begin(), h.logged.opened.end(), std::string(file)) > 0;
    }

    // Must outlive the menu, which refers to its context and window, hence the order of these two
    // members.
    test::WelcomeHarness h;
    shell::MenuBar menu{h.ctx, h.window};
};

// The modules open when only the home is there, in opening order. The order counts, as the lists
// are compared whole.
const QStringList kHome = {QStringLiteral("fondacc"), QStringLiteral("menuacc")};

// -- Indexation

TEST_F(MenuCommandsTest, IndexationClosesEveryFormRebuildsAndOpensTheHomeAgain) {
    // Two records, the first marked deleted. A rebuild that packs leaves one, so the count goes
    // from 2 to 1.
    h.addRows("materiel", {{{{"refmat", "0001"}, {"designmat", "Effacé"}}, true},
                           {{{"refmat", "0002"}, {"designmat", "Gardé"}}}});
    h.ctx.forms().open(QStringLiteral("materielvrn"));
    runEvents();
    h.ctx.errors().install([](const core::ErrorFacts&) {});  // an earlier record save's
    // The home looks the same before and after, so the list of modules cannot show that it was
    // closed. This pointer can: it is null once the old screen is destroyed.
    QPointer<shell::MenuaccForm> before = h.welcome();
    choose("lancerindexation");
    // The record form was released (it reverts what is not saved then).
    EXPECT_TRUE(h.log.contains(QStringLiteral("materielvrn:releasing")));
    EXPECT_EQ(h.openModules(), kHome);
    EXPECT_TRUE(before.isNull());
    EXPECT_EQ(materielRows(), 1u) << "the rebuild packed the deleted row";
    // The handler installed above is gone, so one left by an earlier save does not outlast the
    // rebuild.
    EXPECT_TRUE(h.ctx.errors().empty());
    EXPECT_TRUE(h.dialogs.messages().empty());
}

TEST_F(MenuCommandsTest, IndexationWhileAnotherWorkstationHoldsMaterielRebuildsNothing) {
    h.addRows("materiel", {{{{"refmat", "0001"}, {"designmat", "Effacé"}}, true}});
    // Plays the other workstation: a shared opening that stays in place while the command runs, so
    // exclusive use of this table cannot be had.
    auto held = xbase::Table::open(xbase::FileSystem::local(), h.dataFile("materiel.dbf"),
                                   {xbase::Access::kShared, true});
    ASSERT_TRUE(held.isOk());
    h.dialogs.answerMessage();
    // Opening the home may already have opened tables. The log is emptied so that it shows only
    // what the command tries.
    h.logged.opened.clear();
    choose("lancerindexation");
    // Asserted because the next line takes the first message.
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    const test::DialogRecord m = h.dialogs.messages()[0];
    EXPECT_EQ(m.icon, MessageIcon::kInformation);
    EXPECT_EQ(m.title, QStringLiteral("Gardalis"));
    EXPECT_EQ(m.text, QStringLiteral("Un autre ordinateur utilise actuellement l'application, l'indexation "
                                     "ne peut donc pas s'effectuer. !"));
    // The exclusive-use test reached logiciel, then stopped at materiel: the tables after it were
    // not tried.
    EXPECT_TRUE(opened("logiciel.dbf"));
    EXPECT_FALSE(opened("utilisat.dbf"));
    EXPECT_FALSE(opened("fourniss.dbf"));
    // Lets go of the table before it is opened again to be counted.
    held->reset();
    // The only record is marked deleted, so a pack would have left 0. Still finding 1 shows that
    // the table was not rebuilt.
    EXPECT_EQ(materielRows(), 1u) << "no rebuild";
    EXPECT_EQ(h.openModules(), kHome);
    EXPECT_TRUE(h.ctx.errors().empty());
}

TEST_F(MenuCommandsTest, IndexationRefusedInAReadOnlyRunClosesNothing) {
    h.setRun(AccessRun::kReadOnly);
    // A record form is open on purpose: if the forms were closed before the access was checked,
    // its release would show in the log.
    h.ctx.forms().open(QStringLiteral("panvrn"));
    runEvents();
    h.dialogs.answerMessage();
    choose("lancerindexation");
    EXPECT_EQ(h.dialogs.messageTexts(), QStringList{shell::kRefusal});
    EXPECT_EQ(h.openModules(), (test::texts({"fondacc", "menuacc", "panvrn"})));
    EXPECT_FALSE(h.log.contains(QStringLiteral("panvrn:releasing")));
}

// -- Report designer and preview

TEST_F(MenuCommandsTest, TheDesignerRunsOverAReducedBarWithNoFormOpen) {
    h.setRun(AccessRun::kAdministrator);
    QStringList padsWhileOpen;
    // A value no run would give. If the callback were not called, the comparison with 0 below
    // would fail instead of passing by chance.
    size_t formsWhileOpen = 99;
    // Called by the report engine in the middle of the command, the one moment when the reduced
    // bar and the closed forms can be seen. It writes to locals by reference, so it must not be
    // called after the test returns.
    h.reports.whileOpen = [&] {
        padsWhileOpen = barPads();
        formsWhileOpen = h.ctx.forms().openForms().size();
        EXPECT_TRUE(menu.reduced());
    };
    // Taken before the command, to compare with the bar put back afterwards.
    const QStringList pads = barPads();
    choose("parametrerdocuments");
    EXPECT_EQ(h.reports.calls, QStringList{QStringLiteral("design")});
    EXPECT_EQ(padsWhileOpen, QStringList{QStringLiteral("padreduit")});
    EXPECT_EQ(formsWhileOpen, 0u);
    // The bar is back whole, with its rules, and the home is there again.
    EXPECT_EQ(barPads(), pads);
    EXPECT_FALSE(menu.reduced());
    // The shortcuts are disabled with the full bar, so they have to come back with it.
    EXPECT_TRUE(menu.shortcut(QStringLiteral("padfichier"))->isEnabled());
    EXPECT_EQ(h.openModules(), kHome);
}

TEST_F(MenuCommandsTest, TheDesignerRefusedShowsItsRefusalWithNoFormThenTheHomeAgain) {
    h.setRun(AccessRun::kConsultation);
    size_t formsAtRefusal = 99;
    // The observer runs as the message is shown, which gives the number of open forms at that
    // moment and not after the home is back.
    h.dialogs.setObserver([&](const test::DialogRecord&) { formsAtRefusal = h.ctx.forms().openForms().size(); });
    h.dialogs.answerMessage();
    choose("parametrerdocuments");
    EXPECT_EQ(h.dialogs.messageTexts(), QStringList{shell::kRefusal});
    // The forms are closed before the access is checked, unlike the indexation, which refuses
    // first and closes nothing.
    EXPECT_EQ(formsAtRefusal, 0u);
    EXPECT_TRUE(h.reports.calls.isEmpty());
    EXPECT_EQ(h.openModules(), kHome);
}

// With a record form active the designer still runs, but the step that closes the forms and
// reopens the home is left out. The record form keeps its place and any unsaved entry.
TEST_F(MenuCommandsTest, TheDesignerOverARecordFormClosesAndOpensNothing) {
    h.setRun(AccessRun::kAdministrator);
    h.ctx.forms().open(QStringLiteral("materielvrn"));
    runEvents();
    choose("parametrerdocuments");
    EXPECT_EQ(h.reports.calls, QStringList{QStringLiteral("design")});
    EXPECT_EQ(h.openModules(), (test::texts({"fondacc", "menuacc", "materielvrn"})));
    EXPECT_EQ(h.ctx.forms().activeFormName(), QStringLiteral("FormMatos"));
    EXPECT_FALSE(h.log.contains(QStringLiteral("materielvrn:releasing")));
}

TEST_F(MenuCommandsTest, ThePreviewRunsOverAReducedBarWithNoFormOpenForAnyUser) {
    // The most restricted run: if the preview opens here, it does not depend on the
    // administrator's access.
    h.setRun(AccessRun::kReadOnly);
    QStringList padsWhileOpen;
    size_t formsWhileOpen = 99;
    h.reports.whileOpen = [&] {
        padsWhileOpen = barPads();
        formsWhileOpen = h.ctx.forms().openForms().size();
    };
    const QStringList pads = barPads();
    choose("editerdocument");
    EXPECT_EQ(h.reports.calls, QStringList{QStringLiteral("editDocument")});
    EXPECT_EQ(padsWhileOpen, QStringList{QStringLiteral("padreduit")});
    EXPECT_EQ(formsWhileOpen, 0u);
    EXPECT_EQ(barPads(), pads);
    EXPECT_FALSE(menu.reduced());
    EXPECT_EQ(h.openModules(), kHome);
}

TEST_F(MenuCommandsTest, ThePreviewIsNotOfferedOverARecordForm) {
    h.ctx.forms().open(QStringLiteral("materielvrn"));
    runEvents();
    EXPECT_FALSE(menu.bar(QStringLiteral("editerdocument"))->isEnabled());
    // Calls the command's function without going through the disabled bar. The function has its
    // own check, so it does not rely on the menu to keep it from running.
    shell::editerdocument(h.ctx);  // run all the same: it does nothing there
    EXPECT_TRUE(h.reports.calls.isEmpty());
    EXPECT_EQ(h.openModules(), (test::texts({"fondacc", "menuacc", "materielvrn"})));
}

// Entering and leaving work as a count: after two entries and one leave it stands at 1 and the bar
// stays reduced; the second leave brings it to 0 and restores the pads; a further leave is ignored
// and does not go below 0.
TEST_F(MenuCommandsTest, TheReducedBarNestsAndComesBackOnce) {
    const QStringList pads = barPads();
    menu.enterReport();
    menu.enterReport();
    menu.leaveReport();
    EXPECT_EQ(barPads(), QStringList{QStringLiteral("padreduit")});
    // The pads are out of the bar, so their shortcuts must be off too, or a key could open a popup
    // that is no longer shown.
    EXPECT_FALSE(menu.shortcut(QStringLiteral("padfichier"))->isEnabled());
    menu.leaveReport();
    menu.leaveReport();  // one leave too many changes nothing
    EXPECT_EQ(barPads(), pads);
    EXPECT_TRUE(menu.shortcut(QStringLiteral("padfichier"))->isEnabled());
}

TEST_F(MenuCommandsTest, WithoutTheReportEngineTheCommandsSaySo) {
    h.setRun(AccessRun::kAdministrator);
    // A null engine is an accepted state: both commands answer with a message and do not fail.
    h.ctx.setReports(nullptr);
    // One answer for each of the two commands chosen below.
    h.dialogs.answerMessage();
    h.dialogs.answerMessage();
    choose("parametrerdocuments");
    choose("editerdocument");
    // This constructor makes a list of two equal strings, so both commands must give the same text
    // and nothing else may be shown.
    EXPECT_EQ(h.dialogs.messageTexts(),
              QStringList(2, QStringLiteral("Le générateur d'états n'est pas encore disponible dans cette "
                                            "version de Gardalis.")));
    EXPECT_EQ(h.openModules(), kHome);
}

// -- Changer de mot de passe

TEST_F(MenuCommandsTest, ThePasswordResetDeletesConfAndKeepsTheAccess) {
    // The reset is refused in the other runs.
    h.setRun(AccessRun::kAdministrator);
    ASSERT_TRUE(shell::writeConf(h.ctx.fileSystem(), h.dataFile("conf.dbf"), std::string(32, 'a'), std::string(64, 'b')).isOk());
    h.dialogs.answerMessage();
    h.dialogs.answerMessage();
    choose("effacermotdepasse");
    EXPECT_FALSE(xbase::FileSystem::local().exists(h.dataFile("conf.dbf")));
    // Chosen again: the file is already gone, which is what was asked.
    choose("effacermotdepasse");
    const auto shown = h.dialogs.messages();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& m : shown) {
        EXPECT_EQ(m.icon, MessageIcon::kInformation);
        EXPECT_EQ(m.title, QStringLiteral("Mot de passe effacé"));
        EXPECT_EQ(m.text, QStringLiteral("En relançant GARDALIS,\n vous pourrez redéfinir un nouveau mot de passe"));
    }
    // Deleting the file does not touch the current run: the access gained at the start stays until
    // the program ends.
    EXPECT_TRUE(h.ctx.fullAccess());
    // Absent is the state in which the password form takes its next entry as a new password, as
    // the message promises.
    EXPECT_EQ(shell::readConf(h.ctx.fileSystem(), h.ctx.choix().toStdString()).kind, shell::StoredPassword::Kind::kAbsent);
}

TEST_F(MenuCommandsTest, APasswordFileThatCannotBeDeletedIsNeverReportedAsCleared) {
    h.setRun(AccessRun::kAdministrator);
    ASSERT_TRUE(shell::writeConf(h.ctx.fileSystem(), h.dataFile("conf.dbf"), std::string(32, 'a'), std::string(64, 'b')).isOk());
    // Makes the deletion fail while the file itself stays readable and in place.
    h.fs.setReadOnly(true);
    h.dialogs.answerMessage();
    choose("effacermotdepasse");
    h.fs.setReadOnly(false);
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    // The title is what tells the two results apart: a failed deletion must not show the title of
    // a reset that worked.
    EXPECT_EQ(h.dialogs.messages()[0].title, QStringLiteral("Erreur Gardalis"));
    EXPECT_TRUE(h.dialogs.messages()[0].text.contains(QStringLiteral("Erreur N°")));
    EXPECT_TRUE(xbase::FileSystem::local().exists(h.dataFile("conf.dbf")));
}

// -- "?"

TEST_F(MenuCommandsTest, TheHelpPageOfTheProgramFolderOpensInTheBrowser) {
    // Another case and the decomposed accent are the same page.
    const std::string onDisk = "pr\x45\xCC\x81sentation gardalis.htm";
    ASSERT_EQ(test::runCommand("touch " + test::shellQuote(h.programFile(onDisk.c_str()))), "");
    menu.pad(QStringLiteral("padaide"))->trigger();
    runEvents();
    ASSERT_EQ(h.opener.opened.size(), 1);
    // The address holds the name as found on disk, not as the program spells it; on a file system
    // where case counts, the other spelling would open nothing.
    EXPECT_EQ(h.opener.opened[0], QUrl::fromLocalFile(h.ctx.programFolder() + QString::fromStdString(onDisk)));
    EXPECT_TRUE(h.dialogs.messages().empty());
}

TEST_F(MenuCommandsTest, AMissingHelpPageIsSaidWithItsPath) {
    h.dialogs.answerMessage();
    // No test step created the page, so the program folder has none under any spelling.
    menu.pad(QStringLiteral("padaide"))->trigger();
    runEvents();
    EXPECT_TRUE(h.opener.opened.isEmpty());
    // The folder and the name are joined directly: programFolder() ends with its separator.
    EXPECT_EQ(h.dialogs.messageTexts(),
              QStringList{QStringLiteral("Page d'aide introuvable : ") + h.ctx.programFolder() +
                          QStringLiteral("PRÉSENTATION GARDALIS.HTM")});
}

TEST_F(MenuCommandsTest, TheShippedHelpPageIsFrenchHtmlWithWellFormedLinksOnly) {
    // Read from the source tree, so the test checks the page that is delivered and not one made
    // for the test.
    QFile page(QStringLiteral(GARDALIS_SOURCE_DIR "/shell/help/PRÉSENTATION GARDALIS.HTM"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // The page declares utf-8, and the accented text looked for below is found only if its bytes
    // really are in that encoding.
    const QString html = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("<html lang=\"fr\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("charset=\"utf-8\"")));
    EXPECT_TRUE(html.contains(QStringLiteral("Répertoire de travail")));
    // Every link stays in the page or is a well-formed web or mail address.
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    for (auto it = href.globalMatch(html); it.hasNext();) {
        const QString target = it.next().captured(1);
        // Links within the page have no address to check.
        if (target.startsWith(QLatin1Char('#'))) continue;
        // The prefix "mailto:" is 7 characters long, so mid(7) leaves the bare address.
        const bool mail = target.startsWith(QStringLiteral("mailto:")) && forms::mailAddressUrl(target.mid(7));
        // Checked with the forms' own address functions. A relative link to another file is
        // neither web nor mail and fails here.
        EXPECT_TRUE(mail || forms::webAddressUrl(target)) << target.toStdString();
    }
}

}  // namespace
