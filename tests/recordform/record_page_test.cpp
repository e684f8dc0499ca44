// The record page: navigation, the look of edit mode, modify, cancel,
// save, a save refused (duplicate key, values that do not fit), deleting
// the record, and rows changed or locked by another user.
#include <gtest/gtest.h>

#include <QTest>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/recordform/form_harness.h"

namespace gardalis::recordform {
namespace {

using test::FormHarness;

// Reads the text box, not the table, so during an edit it gives the typed value: after "0002" is
// typed over record 0001, this returns "0002" while the stored key is still "0001".
QString ref(test::EssaiForm& form) { return form.recordPage().txtref->text(); }

// The row is a zero-based position among the rows storedTexts returns, not a record number.
// Deleted rows are not counted: once 0002 is gone, position 1 holds the design of 0003. A position
// past the end gives "?", so the comparison fails cleanly instead of reading outside the vector.
std::string storedDesign(const FormHarness& h, size_t row) {
    const auto designs = test::storedTexts(h.essaiPath(), "design");
    return row < designs.size() ? designs[row] : std::string("?");
}

// Another workstation: a session of its own on the same table.
struct OtherUser {
    // A failed open is reported and leaves view null. EXPECT is used because the ASSERT macros
    // return from the function, which a constructor does not allow.
    explicit OtherUser(const std::string& path) {
        auto v = session.open(path, "essai");
        EXPECT_TRUE(v.isOk()) << v.status().message();
        view = v ? *v : nullptr;
    }
    // The record number counts from 1. The new value is stored by the commit, so a form sees it in
    // the table once this returns. A failing ASSERT leaves this helper but not the test that
    // called it.
    void setDesign(uint32_t recno, const std::string& design) {
        ASSERT_TRUE(view->goTo(recno).isOk());
        ASSERT_TRUE(view->set("design", design).isOk());
        ASSERT_TRUE(view->commit().isOk());
    }
    // A session apart from the form's makes the two compete for row locks as two workstations
    // would, even inside one process.
    xbase::Session session{xbase::FileSystem::local()};
    xbase::View* view = nullptr;
};

TEST(RecordPage, NavigationStaysWithinTheListInItsOrder) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    form->showRecordPage();
    // The form opens on the first row, so this move has nowhere to go and must leave 0001 showing
    // rather than wrap round or empty the page.
    form->goPrevious();
    EXPECT_EQ(ref(*form), QStringLiteral("0001"));
    form->goLast();
    EXPECT_EQ(ref(*form), QStringLiteral("0010"));
    form->goNext();
    EXPECT_EQ(ref(*form), QStringLiteral("0010"));
    form->recordPage().btnPrec->click();
    EXPECT_EQ(ref(*form), QStringLiteral("0009"));
    form->recordPage().btnDeb->click();
    EXPECT_EQ(ref(*form), QStringLiteral("0001"));
    // Under a filter, in the list's order (price descending).
    form->toggleFilterMode();
    // In filter mode a click on a heading adds a condition on that column, here the price; the
    // value goes into the first condition box and Return applies it.
    form->grid().headerClick(4);
    QTest::keyClicks(form->listPage().conditions[0].value, QStringLiteral("1500"));
    QTest::keyClick(form->listPage().conditions[0].value, Qt::Key_Return);
    form->grid().headerRightClick(4);
    QStringList seen;
    // Five reads over four matching rows: the text is taken before the click, so the fifth read
    // shows the effect of pressing Next on the last row. That is why 0002 is expected twice.
    for (int i = 0; i < 5; ++i) {
        seen << ref(*form);
        form->recordPage().btnSuiv->click();
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("0007"), QStringLiteral("0006"), QStringLiteral("0003"),
                                 QStringLiteral("0002"), QStringLiteral("0002")}));
}

TEST(RecordPage, EditModeSwitchesControlsByKind) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    form->showRecordPage();
    RecordPage& p = form->recordPage();
    // View mode: boxes read-only and borderless; combo, spinner and "+" hidden.
    EXPECT_TRUE(form->txtDesign->isReadOnly());
    EXPECT_FALSE(form->txtDesign->hasFrame());
    EXPECT_TRUE(form->cboType->isHidden());
    EXPECT_TRUE(form->spnQte->isHidden());
    EXPECT_TRUE(form->cmdPlusType->isHidden());
    EXPECT_TRUE(form->edtNotes->isReadOnly());
    // With this attribute Qt lets the mouse pass through the check box, so it cannot be toggled
    // although it is not disabled.
    EXPECT_TRUE(form->chkDispo->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The look of this box is noted before the edit starts, because it is compared with itself
    // afterwards and not with a fixed expectation.
    const bool typeReadOnly = form->txtType->isReadOnly();
    const bool typeFrame = form->txtType->hasFrame();
    p.cmdModif->click();
    ASSERT_EQ(form->mode(), Mode::kEdit);
    EXPECT_FALSE(form->txtDesign->isReadOnly());
    EXPECT_TRUE(form->txtDesign->hasFrame());
    // The colour is checked as well as the frame, since an editable box is meant to stand out by
    // its background.
    EXPECT_EQ(form->txtDesign->palette().color(QPalette::Base), QColor(255, 128, 0));
    EXPECT_FALSE(p.txtref->isReadOnly());
    EXPECT_FALSE(form->cboType->isHidden());
    EXPECT_FALSE(form->spnQte->isHidden());
    EXPECT_FALSE(form->cmdPlusType->isHidden());
    EXPECT_FALSE(form->chkDispo->testAttribute(Qt::WA_TransparentForMouseEvents));
    // A box the form disabled keeps its look; on an inner page frame, text
    // boxes switch on pages 1 to 3 and edit boxes on page 3 only.
    EXPECT_FALSE(form->txtType->isEnabled());
    EXPECT_EQ(form->txtType->isReadOnly(), typeReadOnly);
    EXPECT_EQ(form->txtType->hasFrame(), typeFrame);
    EXPECT_FALSE(form->txtPage1->isReadOnly());
    EXPECT_TRUE(form->edtApercu->isReadOnly());
    EXPECT_FALSE(form->edtNotes->isReadOnly());
    // The buttons and what edit mode locks.
    EXPECT_FALSE(p.cmdValid->isHidden());
    EXPECT_FALSE(p.cmdAnnul->isHidden());
    EXPECT_FALSE(p.cmdSupprFiche->isHidden());
    EXPECT_TRUE(p.cmdModif->isHidden());
    EXPECT_TRUE(p.cmdNelleFiche->isHidden());
    for (QWidget* w : {p.btnDeb, p.btnPrec, p.btnSuiv, p.btnFin}) EXPECT_FALSE(w->isEnabled());
    // Tab 0 is the list page. It is locked with the navigation buttons and the close button, so
    // that the row being edited stays the current one until the edit is saved or cancelled.
    EXPECT_FALSE(form->formWindow()->pageframe()->isTabEnabled(0));
    EXPECT_FALSE(form->formWindow()->closeButton()->isEnabled());
    form->goNext();  // no moving while editing
    EXPECT_EQ(ref(*form), QStringLiteral("0001"));
    // The call is made directly, not through the locked tab, so the form itself has to ignore the
    // request while editing.
    form->showListPage();
    EXPECT_EQ(form->formWindow()->pageframe()->currentWidget(), &p);
    // Cancel has to undo each kind of change made on entering edit mode: the read-only state, the
    // hidden controls, the locked tab and the buttons.
    p.cmdAnnul->click();
    EXPECT_EQ(form->mode(), Mode::kView);
    EXPECT_TRUE(form->txtDesign->isReadOnly());
    EXPECT_TRUE(form->cboType->isHidden());
    EXPECT_TRUE(form->formWindow()->pageframe()->isTabEnabled(0));
    EXPECT_TRUE(p.cmdValid->isHidden());
}

TEST(RecordPage, CancelPutsTheRowBackAndWritesNothing) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    // Edit mode is entered through the method here, without showing the record page first; the
    // "Modifier" button leads to the same mode in the test above.
    ASSERT_TRUE(form->modify());
    form->txtDesign->selectAll();
    QTest::keyClicks(form->txtDesign, QStringLiteral("Autre chose"));
    // Nothing is selected first, so this key goes into the existing price instead of replacing it.
    // Cancel must bring back 1499,99 whatever the box held.
    QTest::keyClicks(form->txtPrix, QStringLiteral("9"));
    form->cancel();
    EXPECT_EQ(form->txtDesign->text(), QStringLiteral("Dell Optiplex"));
    EXPECT_EQ(form->txtPrix->text(), QStringLiteral("1499,99"));
    EXPECT_EQ(storedDesign(h, 0), "Dell Optiplex");
    // The boxes showing the old text is not enough: a change still pending in the view could be
    // written by a later commit.
    EXPECT_FALSE(form->mainView().hasChanges());
}

TEST(RecordPage, SaveWritesWhatWasTypedAndOnlyThat) {
    FormHarness h;
    OtherUser other(h.essaiPath());
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->modify());
    form->txtDesign->selectAll();
    QTest::keyClicks(form->txtDesign, QStringLiteral("Dell Precision"));
    form->txtPrix->selectAll();
    // The price is typed with a decimal comma and without its last digit; the table must hold it
    // with a point and two decimals, so "1250,5" becomes "1250.50".
    QTest::keyClicks(form->txtPrix, QStringLiteral("1250,5"));
    form->txtDachat->selectAll();
    // Dates are read day first and a two-digit year is completed: "3/4/99" must be stored as 3
    // April 1999, not 4 March.
    QTest::keyClicks(form->txtDachat, QStringLiteral("3/4/99"));
    form->chkDispo->click();
    form->edtNotes->setPlainText(QStringLiteral("Nouvelle note"));
    // Meanwhile another user cannot change the same row: the form locked it.
    ASSERT_TRUE(other.view->goTo(1).isOk());
    // The refusal comes from set itself, before any commit: the other session needs the row's lock
    // for its first change, and the form has held that lock since modify().
    EXPECT_EQ(other.view->set("qte", test::dec("7")).code(), xbase::Code::kAccessDenied);
    const SaveOutcome outcome = form->save();
    EXPECT_TRUE(outcome.saved);
    EXPECT_EQ(form->mode(), Mode::kView);
    // The whole list is compared, so it also proves that each hook ran once, and in this order.
    EXPECT_EQ(form->hooks, (QStringList{QStringLiteral("beforeSave"), QStringLiteral("afterSave:ok")}));
    EXPECT_EQ(storedDesign(h, 0), "Dell Precision");
    EXPECT_EQ(test::storedTexts(h.essaiPath(), "prix")[0], "1250.50");
    EXPECT_EQ(test::storedTexts(h.essaiPath(), "dachat")[0], "1999-04-03");
    EXPECT_EQ(test::storedTexts(h.essaiPath(), "dispo")[0], "F");
    EXPECT_EQ(test::storedTexts(h.essaiPath(), "notes")[0], "Nouvelle note");
    // The lock went with the save: the other user may now write.
    ASSERT_TRUE(other.view->goTo(1).isOk());
    ASSERT_TRUE(other.view->set("qte", test::dec("7")).isOk());
    EXPECT_TRUE(other.view->commit().isOk());
    // Fields the form did not change are not written over.
    form->goNext();
    ASSERT_TRUE(form->modify());
    form->txtDesign->selectAll();
    QTest::keyClicks(form->txtDesign, QStringLiteral("Dell bis"));
    EXPECT_TRUE(form->save().saved);
    EXPECT_EQ(test::storedTexts(h.essaiPath(), "qte")[0], "7");
    // Column 2 of the list is the design and index 1 its second row. The list must show the saved
    // text without a call to refresh().
    EXPECT_EQ(test::listColumn(*form, 2)[1], QStringLiteral("Dell bis"));
}

TEST(RecordPage, DuplicateKeyKeepsTheEditAndTheTable) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    form->showRecordPage();
    ASSERT_TRUE(form->modify());
    form->txtDesign->selectAll();
    // This change is valid by itself. It is there to show that a refused key also holds back the
    // other fields of the row.
    QTest::keyClicks(form->txtDesign, QStringLiteral("Tape"));
    form->recordPage().txtref->selectAll();
    QTest::keyClicks(form->recordPage().txtref, QStringLiteral("0002"));
    // The answer is queued beforehand because save() shows its message and waits for the reply
    // before it returns.
    h.dialogs.answerMessage();
    const SaveOutcome outcome = form->save();
    EXPECT_FALSE(outcome.saved);
    // The outcome carries the error number, so a caller can tell the cause without reading the
    // message shown to the user.
    EXPECT_EQ(outcome.errorCode, 1884);
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_EQ(h.dialogs.messages()[0].text, QStringLiteral("Erreur, référence en double !"));
    EXPECT_EQ(h.dialogs.messages()[0].title, QStringLiteral("Erreur Gardalis"));
    EXPECT_EQ(h.dialogs.messages()[0].icon, forms::MessageIcon::kStop);
    // The edit must survive the refusal: mode, typed design and typed key all stay, so the user
    // can correct the key alone and save again, as done further down.
    EXPECT_EQ(form->mode(), Mode::kEdit);
    EXPECT_EQ(form->txtDesign->text(), QStringLiteral("Tape"));
    EXPECT_EQ(ref(*form), QStringLiteral("0002"));
    EXPECT_EQ(form->hooks.last(), QStringLiteral("afterSave:failed"));
    // The table is read again to show that the save is all or nothing: neither the refused key nor
    // the valid design reached the row.
    EXPECT_EQ(test::storedTexts(h.essaiPath(), "ref")[0], "0001");
    EXPECT_EQ(storedDesign(h, 0), "Dell Optiplex");
    // The save's handler went with it: a later error is reported plainly.
    EXPECT_TRUE(h.ctx.errors().empty());
    // Another key, and the same edit saves.
    form->recordPage().txtref->selectAll();
    QTest::keyClicks(form->recordPage().txtref, QStringLiteral("0020"));
    EXPECT_TRUE(form->save().saved);
    EXPECT_EQ(test::storedTexts(h.essaiPath(), "ref")[0], "0020");
    EXPECT_EQ(storedDesign(h, 0), "Tape");
}

// One refused input: the name of a box on the third page, the text put into it, and words the
// message must contain so that the user knows which field to correct.
struct BadValue {
    const char* control;
    const char* typed;
    const char* says;  // a part of the message
};

class BadValues : public ::testing::TestWithParam<BadValue> {};

TEST_P(BadValues, AreRefusedWithTheFieldNamedAndNothingWritten) {
    const BadValue& c = GetParam();
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->modify());
    // The control is looked up by its path, page first. A name that is not a line edit on that
    // page gives null, which the next check stops on.
    auto* box = test::control<QLineEdit>(*form, QStringLiteral("Page3/") + QString::fromLatin1(c.control));
    ASSERT_NE(box, nullptr);
    box->setText(QString::fromUtf8(c.typed));
    // QLineEdit emits textEdited for typing but not for setText, so the signal is raised by hand
    // to make the form take the text as user input.
    emit box->textEdited(box->text());
    h.dialogs.answerMessage();
    EXPECT_FALSE(form->save().saved);
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_TRUE(h.dialogs.messages()[0].text.contains(QString::fromUtf8(c.says)))
        << h.dialogs.messages()[0].text.toStdString();
    EXPECT_EQ(form->mode(), Mode::kEdit);
    // The refused text must stay as typed, not be replaced by the stored value or a converted one,
    // so the user can see what to correct.
    EXPECT_EQ(box->text(), QString::fromUtf8(c.typed));
    EXPECT_EQ(test::storedTexts(h.essaiPath(), "prix")[0], "1499.99");
    EXPECT_EQ(storedDesign(h, 0), "Dell Optiplex");
    // The bad value is still in the box, so the edit is dropped before the form goes away.
    form->cancel();
}

// Four ways to fail: a word where a number is needed, a number too long for the field, a day that
// does not exist in February, and a character the table cannot store. In the last, the arrow is
// the culprit and not the accent, since accented text is stored without trouble in other tests
// here.
INSTANTIATE_TEST_SUITE_P(Cases, BadValues,
                         ::testing::Values(BadValue{"txtPrix", "douze", "« prix »"},
                                           BadValue{"txtPrix", "123456789012", "prix"},
                                           BadValue{"txtDachat", "31/02/2001", "« dachat »"},
                                           BadValue{"txtDesign", "Flèche \u2192 droite", "design"}));

TEST(RecordPage, DeleteAsksThenTheNextRowTakesItsPlace) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    form->goNext();  // 0002
    ASSERT_TRUE(form->modify());
    // The cursor goes to the end without selecting, so the typing is added to "Dell" and gives
    // "Dell tape".
    form->txtDesign->end(false);
    QTest::keyClicks(form->txtDesign, QStringLiteral(" tape"));
    h.dialogs.answerMessage(forms::Answer::kNo);
    // The first try goes through the button and is declined; the edit and its typed text must be
    // left as they were. The second try calls the method behind it and is accepted.
    form->recordPage().cmdSupprFiche->click();
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_EQ(h.dialogs.messages()[0].text, QStringLiteral("Etes vous certain de vouloir supprimer cette fiche ?"));
    EXPECT_EQ(h.dialogs.messages()[0].icon, forms::MessageIcon::kInformation);
    EXPECT_EQ(form->mode(), Mode::kEdit);
    EXPECT_EQ(form->txtDesign->text(), QStringLiteral("Dell tape"));
    h.dialogs.answerMessage(forms::Answer::kYes);
    form->deleteRecord();
    EXPECT_EQ(form->mode(), Mode::kView);
    EXPECT_EQ(ref(*form), QStringLiteral("0003"));
    EXPECT_EQ(form->txtDesign->text(), QStringLiteral("dell optiplex"));  // nothing typed went into it
    // A deletion passes through the same pair of hooks as a save; the "deletion" mark on the first
    // one lets a form tell the two apart.
    EXPECT_EQ(form->hooks.last(), QStringLiteral("afterSave:ok"));
    EXPECT_TRUE(form->hooks.contains(QStringLiteral("beforeSave:deletion")));
    // The first number counts the rows shown and the second those in the table. Without a filter
    // both drop from 10 to 9.
    EXPECT_EQ(form->counts(), (Counts{9, 9}));
    EXPECT_EQ(test::storedTexts(h.essaiPath(), "ref").size(), 9u);
    EXPECT_EQ(storedDesign(h, 1), "dell optiplex");  // the next row untouched
    // The last row: the new last shows.
    form->goLast();
    ASSERT_TRUE(form->modify());
    h.dialogs.answerMessage(forms::Answer::kYes);
    form->deleteRecord();
    // No row follows 0010, so the form has to step back to 0009 instead of ending up on no record.
    EXPECT_EQ(ref(*form), QStringLiteral("0009"));
}

TEST(RecordPage, DeletingTheOnlyRowShownLeavesNoRecord) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    form->toggleFilterMode();
    form->grid().headerClick(2);
    QTest::keyClicks(form->listPage().conditions[0].value, QStringLiteral("Compaq"));
    QTest::keyClick(form->listPage().conditions[0].value, Qt::Key_Return);
    // The rest of the test makes sense only if the filter leaves a single row, hence a hard stop
    // here.
    ASSERT_EQ(form->counts().shown, 1);
    ASSERT_TRUE(form->modify());
    h.dialogs.answerMessage(forms::Answer::kYes);
    form->deleteRecord();
    EXPECT_EQ(form->mode(), Mode::kView);
    // Record number 0 stands for "on no record". The table still has nine rows, but the filter
    // shows none, so the form must not fall back on a row outside it.
    EXPECT_EQ(form->mainView().recno(), 0u);
    EXPECT_EQ(ref(*form), QString());
    // With no current record there is nothing to edit, move from or print, so these buttons must
    // be disabled as well as the boxes emptied.
    EXPECT_FALSE(form->recordPage().cmdModif->isEnabled());
    EXPECT_FALSE(form->recordPage().btnSuiv->isEnabled());
    EXPECT_FALSE(form->recordPage().cmdImpr->isEnabled());
}

TEST(RecordPage, RefusingHookKeepsEditMode) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->modify());
    form->refuseSave = true;
    const SaveOutcome outcome = form->save();
    // A hook's refusal has its own flag, apart from the error code that a failed write reports.
    EXPECT_TRUE(outcome.refused);
    EXPECT_EQ(form->mode(), Mode::kEdit);
    form->cancel();
}

TEST(RecordPage, ChangeByAnotherUserShowsAtTheNextRefresh) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    OtherUser other(h.essaiPath());
    // The form is in view mode and holds no lock, so the other session can write the very row it
    // shows.
    other.setDesign(1, "Changé ailleurs");
    EXPECT_EQ(form->txtDesign->text(), QStringLiteral("Dell Optiplex"));
    form->refresh();
    EXPECT_EQ(form->txtDesign->text(), QStringLiteral("Changé ailleurs"));
    EXPECT_EQ(test::listColumn(*form, 2)[0], QStringLiteral("Changé ailleurs"));
    // And Modifier starts from what is stored now.
    other.setDesign(1, "Encore changé");
    ASSERT_TRUE(form->modify());
    EXPECT_EQ(form->txtDesign->text(), QStringLiteral("Encore changé"));
    form->cancel();
}

TEST(RecordPage, RowAddedByAnotherUserShowsWhenTheFormIsActiveAgain) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    OtherUser other(h.essaiPath());
    ASSERT_TRUE(other.view->insert({{"ref", std::string("0042")}, {"design", std::string("Ajout ailleurs")}}).isOk());
    ASSERT_TRUE(other.view->commit().isOk());
    // The insert alone changes nothing on screen: the list keeps its ten rows until the form
    // becomes active again.
    EXPECT_EQ(form->grid().model()->rowCount(), 10);
    test::EssaiForm* second = h.open();  // the user goes to another form, then back
    ASSERT_NE(second, nullptr);
    // Closing the second form hands activation back to the first. The events must then be
    // processed, since the refresh hangs on that change and not on a direct call.
    second->release();
    test::runEvents();
    EXPECT_EQ(form->grid().model()->rowCount(), 11);
    EXPECT_EQ(test::listColumn(*form, 2).last(), QStringLiteral("Ajout ailleurs"));
    EXPECT_EQ(form->counts(), (Counts{11, 11}));
}

TEST(RecordPage, RowBeingChangedInAnotherFormIsRefusedAtModifier) {
    FormHarness h;
    test::EssaiForm* first = h.open();
    test::EssaiForm* second = h.open();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(first->modify());
    h.dialogs.answerMessage();
    // Both forms live in one process, yet the second is refused: the row's lock counts between
    // forms just as it does between workstations.
    EXPECT_FALSE(second->modify());
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_EQ(h.dialogs.messages()[0].text,
              QStringLiteral("Cette fiche est en cours de modification sur un autre poste."));
    EXPECT_EQ(second->mode(), Mode::kView);
    second->goNext();
    EXPECT_TRUE(second->modify());  // another row is free
    second->cancel();
    first->cancel();
    EXPECT_TRUE(second->modify());
    second->cancel();
}

TEST(RecordPage, RowLockedByAnotherProcessIsRefusedAtModifier) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    // Two one-way channels: the child reports on the first that it has the lock, and waits on the
    // second for leave to stop.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another workstation: locks row 1 until told to stop.
        auto table = xbase::Table::open(xbase::FileSystem::local(), h.essaiPath());
        const bool locked = table && (*table)->lockRecord(1).isOk();
        char c = locked ? 'y' : 'n';
        // The child leaves with _exit so that it does not run the exit handlers and destructors it
        // inherited from the test process. The exit codes tell a refused lock (1) from a failed
        // write (2) or read (3).
        if (write(ready[1], &c, 1) != 1) _exit(2);
        if (read(done[0], &c, 1) != 1) _exit(3);
        _exit(locked ? 0 : 1);
    }
    char c = 0;
    // This read blocks until the child has tried its lock; without it modify() could run first and
    // find the row free.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    h.dialogs.answerMessage();
    EXPECT_FALSE(form->modify());
    // value(0) gives an empty string when no message was shown, so the check fails without
    // indexing an empty list.
    EXPECT_EQ(h.dialogs.messageTexts().value(0),
              QStringLiteral("Cette fiche est en cours de modification sur un autre poste."));
    EXPECT_EQ(form->mode(), Mode::kView);
    ASSERT_EQ(write(done[1], "x", 1), 1);
    int status = 0;
    // Waiting for the child to end makes sure its lock is gone before modify() is tried again.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(form->modify());  // free again
    form->cancel();
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

TEST(RecordPage, TwoFormsOnOneTableKeepTheirOwnOrderFilterAndRow) {
    FormHarness h;
    test::EssaiForm* first = h.open();
    ASSERT_NE(first, nullptr);
    first->grid().headerRightClick(4);  // price descending
    // The sort put the form on the dearest row, 0007, so one step forward in that order leads to
    // 0006.
    first->goNext();
    test::EssaiForm* second = h.open();
    ASSERT_NE(second, nullptr);
    second->toggleFilterMode();
    second->grid().headerClick(2);
    QTest::keyClicks(second->listPage().conditions[0].value, QStringLiteral("Dell"));
    QTest::keyClick(second->listPage().conditions[0].value, Qt::Key_Return);
    second->goLast();
    EXPECT_EQ(ref(*first), QStringLiteral("0006"));
    EXPECT_EQ(first->mainView().orderName(), "prix");
    EXPECT_EQ(first->grid().model()->rowCount(), 10);
    EXPECT_EQ(ref(*second), QStringLiteral("0006"));
    EXPECT_EQ(second->grid().model()->rowCount(), 3);
    // Both forms show 0006 at this point, so moving the second one alone is what proves that their
    // positions are separate.
    second->goFirst();
    first->refresh();
    EXPECT_EQ(ref(*first), QStringLiteral("0006"));
    EXPECT_EQ(ref(*second), QStringLiteral("0002"));
    EXPECT_EQ(first->counts(), (Counts{10, 10}));
    EXPECT_EQ(second->counts(), (Counts{3, 10}));
}

}  // namespace
}  // namespace gardalis::recordform
