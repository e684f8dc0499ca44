// The software assignment dialog: titles assigned by double-click and
// unassigned by their marks, nothing written before "Ok", "Annuler" undoing
// the current row alone, the close box writing nothing, a title created in
// the software form listed as soon as it closes, the data-folder step.
#include <gtest/gtest.h>

#include <QTest>

#include "tests/inventory/item_clicks.h"
#include "tests/inventory/software_harness.h"

namespace gardalis::test {
namespace {

using inventory::ChoixlogDialog;

// The titles the assigned list shows, top to bottom.
QStringList assignedTitles(ChoixlogDialog& d) {
    // Column 0 holds the mark and column 1 the title. A row without a title still adds an empty
    // string, so the length of the list is the number of rows.
    QStringList out;
    for (int r = 0; r < d.assigned()->rowCount(); ++r)
        out << d.assigned()->data(d.assigned()->index(r, 1), Qt::DisplayRole).toString();
    return out;
}

// The dialog works with row numbers, while the tests know the titles by reference. Column 0 of the
// titles list is the reference; the result is -1 when no row has it.
int titleRow(ChoixlogDialog& d, const QString& ref) {
    for (int r = 0; r < d.titles()->rowCount(); ++r)
        if (d.titles()->data(d.titles()->index(r, 0), Qt::DisplayRole).toString() == ref) return r;
    return -1;
}

void doubleClickTitle(ChoixlogDialog& d, const QString& ref) {
    const int row = titleRow(d, ref);
    // Stops before the click when the title is not listed, and names the missing reference in the
    // failure.
    ASSERT_GE(row, 0) << ref.toStdString();
    doubleClickCell(d.grdLogiciel, d.titles()->index(row, 1));
}

TEST(Choixlog, ShowsEveryTitleAndTheMachinesRows) {
    SoftwareHarness h;
    // Machine 0042 has titles 0001 and 0002 in the harness's tables, while 0045 has none. The
    // tests below pick one or the other depending on whether they need rows that are already
    // stored.
    ChoixlogDialog* d = h.openChoixlog(QStringLiteral("0042"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->window()->windowTitle(), QStringLiteral("Logiciels"));
    EXPECT_EQ(d->window()->windowModality(), Qt::ApplicationModal);
    // The window manager's title bar would bring minimise and maximise
    // buttons: the dialog draws its own, with its close box alone.
    EXPECT_TRUE(d->window()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(child<QLabel>(d->window(), QStringLiteral("TitleBar"))->text(), QStringLiteral("Logiciels"));
    ASSERT_NE(d->closeBox, nullptr);
    EXPECT_EQ(d->closeBox->parentWidget(), child<QLabel>(d->window(), QStringLiteral("TitleBar")));
    // Exactly one button in the title bar, the close box checked above.
    EXPECT_EQ(child<QLabel>(d->window(), QStringLiteral("TitleBar"))->findChildren<QAbstractButton*>().size(), 1);
    EXPECT_EQ(child<QLabel>(d->window(), QStringLiteral("Label1"))->text(), inventory::kChooseTitleText);
    EXPECT_EQ(child<QLabel>(d->window(), QStringLiteral("Label2"))->text(), QStringLiteral("Logiciels affectés :"));
    EXPECT_EQ(child<QLabel>(d->window(), QStringLiteral("Label3"))->text(), inventory::kUnassignText);
    EXPECT_EQ(child<QPushButton>(d->window(), QStringLiteral("Command1"))->text(), QStringLiteral("Ok"));
    EXPECT_EQ(child<QPushButton>(d->window(), QStringLiteral("Command2"))->text(),
              QStringLiteral("Créer une nouvelle fiche logiciel"));
    EXPECT_EQ(child<QPushButton>(d->window(), QStringLiteral("Command3"))->text(), QStringLiteral("Annuler"));
    ASSERT_EQ(d->titles()->rowCount(), 4);
    const QStringList headers = {QStringLiteral("Ref"), QStringLiteral("Titre"), QStringLiteral("Version"),
                                 QStringLiteral("Type")};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(d->titles()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c]);
    EXPECT_EQ(d->titles()->data(d->titles()->index(0, 3), Qt::DisplayRole).toString(), QStringLiteral("Texte"));
    EXPECT_EQ(assignedTitles(*d), (QStringList{QStringLiteral("Traitement de texte"), QStringLiteral("Tableur")}));
    // text1 counts the assigned rows that carry no mark; nothing is marked yet, so it equals the
    // number of rows.
    EXPECT_EQ(d->text1->text(), QStringLiteral("2"));
    EXPECT_TRUE(d->grdInstalog->horizontalHeader()->isHidden());
}

TEST(Choixlog, AMachineWithoutSoftwareCountsNone) {
    SoftwareHarness h;
    ChoixlogDialog* d = h.openChoixlog(QStringLiteral("0045"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->assigned()->rowCount(), 0);
    // No software gives the figure 0, not an empty box.
    EXPECT_EQ(d->text1->text(), QStringLiteral("0"));
}

TEST(Choixlog, TwoTitlesAssignedOneCancelledThenOk) {
    SoftwareHarness h;
    // Taken before the dialog opens, to be compared with the stored rows while changes are pending
    // and again after Ok.
    const auto before = h.installations();
    ChoixlogDialog* d = h.openChoixlog(QStringLiteral("0045"));
    ASSERT_NE(d, nullptr);
    doubleClickTitle(*d, QStringLiteral("0003"));
    doubleClickTitle(*d, QStringLiteral("0004"));
    EXPECT_EQ(d->text1->text(), QStringLiteral("2"));
    EXPECT_EQ(assignedTitles(*d), (QStringList{QStringLiteral("Texte riche"), QStringLiteral("Antivirus")}));
    EXPECT_EQ(h.installations(), before) << "nothing is written before Ok";
    // The current row is the first after each assignment: Annuler undoes it.
    QTest::mouseClick(d->command3, Qt::LeftButton);
    // The row undone is "Texte riche", the first one assigned, and not the last: Annuler works on
    // the current row, not backwards through the assignments.
    EXPECT_EQ(assignedTitles(*d), QStringList{QStringLiteral("Antivirus")});
    EXPECT_EQ(d->text1->text(), QStringLiteral("1"));
    QTest::mouseClick(d->command1, Qt::LeftButton);
    runEvents();
    // After Ok the pointer is just compared with the open forms. It must not be followed any more,
    // since the dialog may be gone.
    EXPECT_TRUE(d == nullptr || !h.ctx.forms().contains(d));
    auto after = before;
    // Just the assignment that was not cancelled is added. The sort puts the new pair in its
    // place, so that the two lists can be compared as a whole.
    after.emplace_back("0004", "0045");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(h.installations(), after);
}

TEST(Choixlog, TheSameTitleTwiceIsListedTwiceAndWrittenTwice) {
    SoftwareHarness h;
    ChoixlogDialog* d = h.openChoixlog(QStringLiteral("0045"));
    ASSERT_NE(d, nullptr);
    // Assigning a title does not look for an earlier assignment of it: two licences on one machine
    // are two rows.
    doubleClickTitle(*d, QStringLiteral("0001"));
    doubleClickTitle(*d, QStringLiteral("0001"));
    EXPECT_EQ(assignedTitles(*d),
              (QStringList{QStringLiteral("Traitement de texte"), QStringLiteral("Traitement de texte")}));
    EXPECT_EQ(d->text1->text(), QStringLiteral("2"));
    ASSERT_TRUE(d->ok());
    runEvents();
    // The four stored rows and two identical new ones, six in all.
    EXPECT_EQ(h.installations(), pairs({{"0001", "0042"}, {"0001", "0043"}, {"0002", "0042"}, {"0003", "0044"},
                                        {"0001", "0045"}, {"0001", "0045"}}));
}

TEST(Choixlog, TwoOfThreeMarkedCountOneAndOkDeletesBoth) {
    SoftwareHarness h;
    // Added to the table before the dialog opens, so that machine 0042 starts with three stored
    // rows.
    SoftwareHarness::append(h.path("instalog"), {SoftwareHarness::install("0004", "0042")});
    ChoixlogDialog* d = h.openChoixlog(QStringLiteral("0042"));
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->assigned()->rowCount(), 3);
    // The user ticks the marks of the first two rows.
    d->grdInstalog->show();
    for (int r : {0, 1}) {
        // The click has to land in column 0, where the mark is.
        const QRect at = d->grdInstalog->visualRect(d->assigned()->index(r, 0));
        QTest::mouseClick(d->grdInstalog->viewport(), Qt::LeftButton, {}, at.center());
    }
    // Three rows less the two that are marked.
    EXPECT_EQ(d->text1->text(), QStringLiteral("1"));
    EXPECT_EQ(d->assigned()->rowCount(), 3) << "marked rows stay listed, marked";
    ASSERT_TRUE(d->ok());
    runEvents();
    // Five rows were stored and the two marked ones are gone. Title 0001 stays on machine 0043:
    // the mark concerns one machine's row, not the title.
    EXPECT_EQ(h.installations(), pairs({{"0001", "0043"}, {"0003", "0044"}, {"0004", "0042"}}));
}

TEST(Choixlog, AnnulerAfterThreeAssignmentsUndoesTheFirstAlone) {
    SoftwareHarness h;
    ChoixlogDialog* d = h.openChoixlog(QStringLiteral("0045"));
    ASSERT_NE(d, nullptr);
    // Calls assign directly with the row of each title, the double click having been tested above.
    for (const char* ref : {"0001", "0002", "0003"}) d->assign(titleRow(*d, QString::fromLatin1(ref)));
    EXPECT_EQ(d->text1->text(), QStringLiteral("3"));
    // After three assignments the current row is still the first, so title 0001 is the one
    // withdrawn.
    d->cancelCurrent();
    EXPECT_EQ(d->text1->text(), QStringLiteral("2"));
    ASSERT_TRUE(d->ok());
    runEvents();
    const auto written = h.installations();
    EXPECT_EQ(std::count(written.begin(), written.end(), Pair{"0001", "0045"}), 0);
    EXPECT_EQ(std::count(written.begin(), written.end(), Pair{"0002", "0045"}), 1);
    EXPECT_EQ(std::count(written.begin(), written.end(), Pair{"0003", "0045"}), 1);
}

TEST(Choixlog, AnnulerOnARowTheUserClickedUndoesThatRow) {
    SoftwareHarness h;
    ChoixlogDialog* d = h.openChoixlog(QStringLiteral("0042"));
    ASSERT_NE(d, nullptr);
    // Both stored rows are marked, so whichever one Annuler restores can be told from the other.
    d->markAssigned(0, true);
    d->markAssigned(1, true);
    EXPECT_EQ(d->text1->text(), QStringLiteral("0"));
    // The user clicks the second row, then Annuler: its mark goes.
    d->grdInstalog->setCurrentIndex(d->assigned()->index(1, 1));
    // For a row that is already stored, undoing means taking its mark off; the row itself stays in
    // the list.
    d->cancelCurrent();
    EXPECT_EQ(d->text1->text(), QStringLiteral("1"));
    ASSERT_TRUE(d->ok());
    runEvents();
    // Row 0 kept its mark and title 0001 is deleted from machine 0042; row 1 lost its mark and
    // title 0002 remains.
    EXPECT_EQ(h.installations(), pairs({{"0001", "0043"}, {"0002", "0042"}, {"0003", "0044"}}));
}

TEST(Choixlog, TheCloseBoxWritesNothingAndTheNextOpeningShowsTheOldCount) {
    SoftwareHarness h;
    const auto before = h.installations();
    ChoixlogDialog* d = h.openChoixlog(QStringLiteral("0042"));
    ASSERT_NE(d, nullptr);
    d->assign(titleRow(*d, QStringLiteral("0004")));
    // With an assignment and a mark both pending, closing has an addition and a deletion to throw
    // away.
    d->markAssigned(0, true);
    QTest::mouseClick(d->closeBox, Qt::LeftButton);
    runEvents();
    EXPECT_FALSE(h.ctx.forms().contains(d));
    EXPECT_EQ(h.installations(), before);
    // The window's own close (Alt+F4) does the same.
    d = h.openChoixlog(QStringLiteral("0042"));
    ASSERT_NE(d, nullptr);
    d->assign(titleRow(*d, QStringLiteral("0004")));
    d->window()->close();
    runEvents();
    EXPECT_FALSE(h.ctx.forms().contains(d));
    EXPECT_EQ(h.installations(), before);
    // A third opening reads the tables afresh: the count is the two stored rows, with no trace of
    // what was pending in the two dialogs before.
    ChoixlogDialog* again = h.openChoixlog(QStringLiteral("0042"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->text1->text(), QStringLiteral("2"));
}

TEST(Choixlog, OkWithoutAChangeWritesNothingAndCloses) {
    SoftwareHarness h;
    const auto before = h.installations();
    ChoixlogDialog* d = h.openChoixlog(QStringLiteral("0042"));
    ASSERT_NE(d, nullptr);
    // ok() succeeds with nothing pending, so the dialog closes as it does after a real change.
    ASSERT_TRUE(d->ok());
    runEvents();
    EXPECT_FALSE(h.ctx.forms().contains(d));
    EXPECT_EQ(h.installations(), before);
}

TEST(Choixlog, TheMachineIsTheOneHandedWhenItOpened) {
    SoftwareHarness h;
    ChoixlogDialog* d = h.openChoixlog(QStringLiteral("0045"));
    ASSERT_NE(d, nullptr);
    // Changed after the opening and before the assignment. The dialog must go on with the number
    // it was given, or the row would be written for machine 0042.
    h.ctx.vars().matos = QStringLiteral("0042");  // another opener meanwhile
    d->assign(titleRow(*d, QStringLiteral("0002")));
    ASSERT_TRUE(d->ok());
    runEvents();
    const auto written = h.installations();
    EXPECT_EQ(std::count(written.begin(), written.end(), Pair{"0002", "0045"}), 1);
}

TEST(Choixlog, ATitleCreatedInTheSoftwareFormIsListedWhenItCloses) {
    SoftwareHarness h;
    ChoixlogDialog* d = h.openChoixlog(QStringLiteral("0045"));
    ASSERT_NE(d, nullptr);
    // Left pending while the software form is open, to check that refreshing the titles does not
    // lose it.
    d->assign(titleRow(*d, QStringLiteral("0001")));
    QTest::mouseClick(d->command2, Qt::LeftButton);
    runEvents();
    // The cast gives null both when no such form is open and when the form found is of another
    // type; the assertion below catches either.
    auto* form = dynamic_cast<inventory::LogivrnForm*>(h.ctx.forms().find(QStringLiteral("logivrn")));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(d->window()->isHidden()) << "the dialog steps aside for the software form";
    ASSERT_TRUE(form->newRecord());
    form->txtTitre->setText(QStringLiteral("Nouveau logiciel"));
    // The text was set by code and not typed, so the test marks the field as changed itself before
    // saving.
    form->recordPage().binding(form->txtTitre)->setDirty(true);
    ASSERT_TRUE(form->save().saved);
    ASSERT_TRUE(form->close());
    // The dialog comes back and takes the new title once the events that follow the form's closing
    // have run.
    runEvents();
    EXPECT_FALSE(d->window()->isHidden());
    EXPECT_EQ(d->titles()->rowCount(), 5);
    // The row is looked up by reference, so the test does not depend on where the new title lands
    // in the list.
    const int created = titleRow(*d, QStringLiteral("0021"));
    ASSERT_GE(created, 0);
    EXPECT_EQ(d->titles()->data(d->titles()->index(created, 1), Qt::DisplayRole).toString(),
              QStringLiteral("Nouveau logiciel"));
    EXPECT_EQ(d->text1->text(), QStringLiteral("1")) << "the pending assignment stays";
    d->assign(created);
    ASSERT_TRUE(d->ok());
    runEvents();
    const auto written = h.installations();
    EXPECT_EQ(std::count(written.begin(), written.end(), Pair{"0021", "0045"}), 1);
    // The assignment made before the detour through the software form is written by the same Ok as
    // the new one.
    EXPECT_EQ(std::count(written.begin(), written.end(), Pair{"0001", "0045"}), 1);
}

TEST(Choixlog, ADeletedTitleShowsBlankInTheAssignedList) {
    SoftwareHarness h;
    // No title in the harness has the reference 0099, so this row points to nothing, as it would
    // once its title had been deleted.
    SoftwareHarness::append(h.path("instalog"), {SoftwareHarness::install("0099", "0045")});
    ChoixlogDialog* d = h.openChoixlog(QStringLiteral("0045"));
    ASSERT_NE(d, nullptr);
    // One row with an empty title, which is not the same as an empty list: the user can still see
    // the row and mark it.
    EXPECT_EQ(assignedTitles(*d), QStringList{QString()});
    EXPECT_EQ(d->text1->text(), QStringLiteral("1"));
}

// ------------------------------------------------------------ the data-folder step

TEST(Choixlog, WithoutRepertoireTheFolderIsAskedForAndRemembered) {
    SoftwareHarness h;
    // A result of 0 means the file was there and has been removed. With the run's own folder
    // cleared on the next line, the dialog has nowhere left to take the folder from and has to
    // ask.
    ASSERT_EQ(std::remove(h.programDir.file("repertoire.mem").c_str()), 0);
    h.ctx.setChoix(QString());
    h.dialogs.answerFolder(QString::fromStdString(h.dataDir.path()));
    ChoixlogDialog* d = h.openChoixlog(QStringLiteral("0042"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(h.ctx.choix(), h.choix());
    // Read back from the disk, to show that the answer was saved for later runs and not just kept
    // in the context.
    auto vars = xbase::readMemVars(xbase::FileSystem::local(), h.programDir.file("repertoire.mem"));
    ASSERT_TRUE(vars.isOk());
    const xbase::MemVar* choix = xbase::findMemVar(*vars, "choix", xbase::MemType::kText);
    ASSERT_NE(choix, nullptr);
    EXPECT_EQ(QString::fromStdString(choix->text), h.choix());
}

TEST(Choixlog, ACancelledFolderDialogWritesNothingAndTheDialogDoesNotOpen) {
    SoftwareHarness h;
    ASSERT_EQ(std::remove(h.programDir.file("repertoire.mem").c_str()), 0);
    h.ctx.setChoix(QString());
    h.dialogs.answerFolder(QString());
    // Two answers are queued, because giving up the folder dialog is followed by a message box.
    h.dialogs.answerMessage();
    EXPECT_EQ(h.openChoixlog(QStringLiteral("0042")), nullptr);
    // The file was removed above; giving up must not create it again.
    EXPECT_FALSE(xbase::FileSystem::local().exists(h.programDir.file("repertoire.mem")));
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_EQ(h.dialogs.messages()[0].text, QStringLiteral("Mauvais répertoire !"));
    EXPECT_EQ(h.dialogs.messages()[0].icon, forms::MessageIcon::kNone);
    EXPECT_FALSE(h.ctx.ended()) << "the other forms and their edits stay";
}

TEST(Choixlog, WithoutAFolderInTheRunRepertoireNamesIt) {
    SoftwareHarness h;
    // Clears the run's folder but leaves repertoire.mem in place. No folder answer is queued, as
    // the dialog should find the name there without asking.
    h.ctx.setChoix(QString());
    ChoixlogDialog* d = h.openChoixlog(QStringLiteral("0042"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(h.ctx.choix(), h.choix());
    EXPECT_EQ(d->text1->text(), QStringLiteral("2"));
}

TEST(Choixlog, TheRunsFolderHoldsWhateverRepertoireSaysSince) {
    SoftwareHarness h;
    TempDir other;
    // The other folder gets its tables too, so a row written there by mistake would be stored and
    // show up in the last check.
    ASSERT_TRUE(core::createDataFolder(xbase::FileSystem::local(), other.path()).isOk());
    // Another run of the program has moved to another data folder.
    h.rememberFolder(QString::fromStdString(other.path()) + QLatin1Char('/'));
    ChoixlogDialog* d = h.openChoixlog(QStringLiteral("0042"));
    ASSERT_NE(d, nullptr);
    // The folder already held by the run comes before the one in repertoire.mem; the file counts
    // when the run has none.
    EXPECT_EQ(h.ctx.choix(), h.choix());
    d->assign(0);
    ASSERT_TRUE(d->ok());
    runEvents();
    // The four rows of the harness and the new one.
    EXPECT_EQ(h.installations().size(), 5u) << "written where the machine is";
    EXPECT_TRUE(storedTexts(other.file("instalog.dbf"), "ref_log").empty());
}

TEST(Choixlog, AFolderWithoutTheMachinesTableIsRefused) {
    SoftwareHarness h;
    TempDir other;
    h.ctx.setChoix(QString());
    // The folder named here exists but has no tables in it. The dialog answers with the message
    // box and does not go on to ask for another folder.
    h.rememberFolder(QString::fromStdString(other.path()) + QLatin1Char('/'));
    h.dialogs.answerMessage();
    EXPECT_EQ(h.openChoixlog(QStringLiteral("0042")), nullptr);
    EXPECT_EQ(h.dialogs.messageTexts(), QStringList{QStringLiteral("Mauvais répertoire !")});
}

TEST(Choixlog, ARunWithoutFullAccessAssignsNothing) {
    SoftwareHarness h;
    // The right is withdrawn before the opening: the refusal comes there, with one message and no
    // dialog.
    h.ctx.access().revokeAdministrator();
    h.dialogs.answerMessage();
    EXPECT_EQ(h.openChoixlog(QStringLiteral("0042")), nullptr);
    EXPECT_EQ(h.dialogs.messageTexts(), QStringList{recordform::kNoAccess});
}

TEST(Choixlog, ABlankMachineIsRefused) {
    SoftwareHarness h;
    h.dialogs.answerMessage();
    // Four blanks are as wide as a real machine number, so the contents must be looked at and not
    // just the length.
    EXPECT_EQ(h.openChoixlog(QStringLiteral("    ")), nullptr);
    EXPECT_EQ(h.dialogs.messages().size(), 1u);
    // The harness starts with four installations, and the refused opening leaves that number as it
    // was.
    EXPECT_EQ(h.installations().size(), 4u);
}

}  // namespace
}  // namespace gardalis::test
