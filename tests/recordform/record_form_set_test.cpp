// The record form set over the test form: what opening builds, the
// access gating, the pages and their activation, closing.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include "tests/recordform/form_harness.h"

namespace gardalis::recordform {
namespace {

using test::control;
using test::FormHarness;

// Opens the essai form set through the harness and checks what a user would meet: named controls,
// opening state, access gating, page switching, closing, and the messages given when a table or
// index cannot be used. The tests act on real widgets and read results from the widgets, the form,
// the form registry or the stored file. Opening and closing leave work to the event loop, so
// runEvents comes before checks that depend on it. Dialog answers are queued before the call that
// needs them, and the messages shown are then counted.
TEST(RecordFormSet, OpensOnItsListPageWithEveryNamedControl) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    QWidget* w = form->window();
    EXPECT_EQ(w->objectName(), QStringLiteral("FormMatos"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Fichier d'essai - Répertoire : ") + h.choix());
    auto* frame = control<QTabWidget>(*form, QStringLiteral("Pageframe1"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->currentWidget()->objectName(), QStringLiteral("Page1"));
    EXPECT_EQ(frame->tabText(0), QStringLiteral("Mode Tableau"));
    EXPECT_EQ(frame->tabText(1), QStringLiteral("Mode Fiche"));
    // A path may start at the page or at the page frame above it: both forms are looked up here
    // from the same window.
    for (const char* path :
         {"Command1", "Pageframe1/Page1/Tableau1", "Page1/Optiongroup1", "Page1/LBLSelect", "Page1/CmdFiltrer",
          "Page1/Text7", "Page1/Label2", "Page1/Text8", "Page1/CmdSuppr", "Page1/CmdSuptout", "Page1/CmdValid",
          "Page1/Command4", "Page1/CmdImpr", "Page1/CacheFiltre", "Page3/BtnDeb", "Page3/BtnPrec",
          "Page3/BtnSuiv", "Page3/BtnFin", "Page3/Label1", "Page3/txtref", "Page3/CmdModif",
          "Page3/CmdNelleFiche", "Page3/CmdValid", "Page3/CmdAnnul", "Page3/CmdSupprFiche", "Page3/CmdImpr"})
        EXPECT_NE(test::child<QWidget>(w, QString::fromLatin1(path)), nullptr) << path;
    for (int i = 1; i <= 15; ++i) {
        // Text7 and Text8 are already looked up in the list above. The other four numbers are not
        // expected, so the gaps in the numbering are no mistake to fill.
        if (i == 7 || i == 8 || i == 10 || i == 11 || i == 13 || i == 14) continue;
        EXPECT_NE(test::child<QWidget>(w, QStringLiteral("Page1/Text%1").arg(i)), nullptr) << i;
    }
    for (int i = 1; i <= 9; ++i)
        EXPECT_NE(test::child<QCheckBox>(w, QStringLiteral("Page1/Check%1").arg(i)), nullptr) << i;
    for (int i = 1; i <= 6; ++i)
        EXPECT_NE(test::child<QFrame>(w, QStringLiteral("Page1/Shape%1").arg(i)), nullptr) << i;
    // Counts: ten rows, the deleted one hidden.
    EXPECT_EQ(control<QLineEdit>(*form, QStringLiteral("Page1/Text7"))->text(), QStringLiteral("10"));
    // With Label2 between them the two boxes read as one phrase: 10 enregistrements sur 10.
    EXPECT_EQ(control<QLineEdit>(*form, QStringLiteral("Page1/Text8"))->text(), QStringLiteral("10"));
    EXPECT_EQ(control<QLabel>(*form, QStringLiteral("Page1/Label2"))->text(), QStringLiteral("enregistrements sur"));
    EXPECT_EQ(form->counts(), (Counts{10, 10}));
    // The list: every field a column, captions in field order; the key box
    // shows field 1 of the first row.
    EXPECT_EQ(form->grid().model()->columnCount(), 9);
    // Sections count from 0, so 7 is the eighth of the nine columns.
    EXPECT_EQ(form->grid().model()->headerData(7, Qt::Horizontal).toString(), QStringLiteral("Disponible"));
    EXPECT_EQ(control<QLineEdit>(*form, QStringLiteral("Page3/txtref"))->text(), QStringLiteral("0001"));
    EXPECT_TRUE(form->recordPage().txtref->isReadOnly());
    EXPECT_EQ(form->txtDesign->text(), QStringLiteral("Dell Optiplex"));
    // The boxes show values in the French manner: a decimal comma here, and the day first in the
    // date below.
    EXPECT_EQ(form->txtPrix->text(), QStringLiteral("1499,99"));
    EXPECT_EQ(form->txtDachat->text(), QStringLiteral("31/01/2001"));
    EXPECT_TRUE(form->chkDispo->isChecked());
    EXPECT_EQ(form->edtNotes->toPlainText(), QStringLiteral("Ecran noir"));
    // Opening state of the list page.
    EXPECT_FALSE(form->filterMode());
    EXPECT_FALSE(form->deletionMode());
    EXPECT_EQ(form->mode(), Mode::kView);
    // isHidden tells whether the control itself was hidden. isVisible would not do here: Page3 is
    // not the current page, so it would be false for each control on it, hidden or not.
    for (const char* hidden : {"Page1/CmdSuptout", "Page1/CmdValid", "Page1/Command4", "Page1/CacheFiltre",
                               "Page1/Text1", "Page1/Text2", "Page1/Text9", "Page1/Shape1", "Page1/Shape2",
                               "Page1/Check2", "Page3/CmdValid", "Page3/CmdAnnul", "Page3/CmdSupprFiche"})
        EXPECT_TRUE(control<QWidget>(*form, QString::fromLatin1(hidden))->isHidden()) << hidden;
    for (const char* shown : {"Page1/LBLSelect", "Page1/CmdSuppr"})
        EXPECT_FALSE(control<QWidget>(*form, QString::fromLatin1(shown))->isHidden()) << shown;
    EXPECT_TRUE(control<QCheckBox>(*form, QStringLiteral("Page1/Check2"))->isChecked());
    EXPECT_TRUE(control<QCheckBox>(*form, QStringLiteral("Page1/Check3"))->isChecked());
    EXPECT_FALSE(control<QCheckBox>(*form, QStringLiteral("Page1/Check4"))->isChecked());
    EXPECT_EQ(control<QLabel>(*form, QStringLiteral("Page1/Text9"))->text(), QStringLiteral("est supérieur ou égal à"));
}

// Tooltip and accessible name must be the same text to the letter, so the double blank and the
// trailing blank in two of the tips count.
TEST(RecordFormSet, PictureButtonsAreNamedByTheirTooltips) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    const std::pair<const char*, const char*> tips[] = {
        {"Command1", "Fermer"},
        {"Page3/BtnDeb", "Premier enregistrement"},
        {"Page3/BtnSuiv", "Enregistrement  suivant"},
        {"Page3/BtnFin", "Dernier enregistrement "},
        {"Page3/CmdModif", "Modifier"},
        {"Page3/CmdValid", "Valider"},
        {"Page3/CmdAnnul", "Annuler"},
        {"Page3/CmdSupprFiche", "Supprimer Fiche"},
        {"Page1/CmdSuppr", "Supprimer des enregistrements"},
        {"Page1/CmdSuptout", "Supprimer tous les enregistrements correspondant au filtre actif"},
        {"Page1/Optiongroup1/Option1", "Cliquez ici pour filtrer"}};
    for (const auto& [path, tip] : tips) {
        auto* button = control<QAbstractButton>(*form, QString::fromLatin1(path));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(tip)) << path;
        EXPECT_EQ(button->accessibleName(), QString::fromUtf8(tip)) << path;
    }
    // Every picture button without caption has a name a screen reader can say.
    for (QAbstractButton* b : form->window()->findChildren<QAbstractButton*>()) {
        // Passed over are buttons whose caption already names them, those without an object name,
        // and Qt's own inner buttons, whose names begin with qt_.
        if (!b->text().isEmpty() || b->objectName().isEmpty() || b->objectName().startsWith(QStringLiteral("qt_")))
            continue;
        EXPECT_FALSE(b->accessibleName().isEmpty()) << b->objectName().toStdString();
    }
}

// One way of running the program and whether records may then be changed: changes is the expected
// result, the other two are the input.
struct AccessCase {
    bool administrator;
    bool readOnlyRun;
    bool changes;
};

class Access : public ::testing::TestWithParam<AccessCase> {};

// Checks the gate at both levels, the buttons and the operations behind them, because code can
// call modify or enterDeletionMode without any button.
TEST_P(Access, GatesTheChangingButtonsAndOperations) {
    const AccessCase& c = GetParam();
    FormHarness h(c.administrator);
    // Set before the form opens, so that the buttons are gated by it from the start.
    h.ctx.access().setReadOnlyRun(c.readOnlyRun);
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    for (const char* path : {"Page3/CmdModif", "Page3/CmdNelleFiche", "Page3/CmdSupprFiche", "Page1/CmdSuppr"})
        EXPECT_EQ(control<QWidget>(*form, QString::fromLatin1(path))->isEnabled(), c.changes) << path;
    // A refresh works out the buttons again and must not give back what access took away.
    form->refresh();
    EXPECT_EQ(form->recordPage().cmdModif->isEnabled(), c.changes);
    // Navigation and printing stay.
    EXPECT_TRUE(form->recordPage().btnSuiv->isEnabled());
    EXPECT_TRUE(form->recordPage().cmdImpr->isEnabled());
    if (!c.changes) {
        // An operation called by code is refused all the same.
        h.dialogs.answerMessage();
        EXPECT_FALSE(form->modify());
        EXPECT_EQ(h.dialogs.messageTexts().last(), QStringLiteral("Vous n'avez pas accès à cette rubrique !"));
        // Each refused operation puts up its own message, so a second answer is queued for the
        // deletion mode.
        h.dialogs.answerMessage();
        form->enterDeletionMode();
        EXPECT_FALSE(form->deletionMode());
        EXPECT_EQ(form->mode(), Mode::kView);
    } else {
        EXPECT_TRUE(form->modify());
        form->cancel();
    }
}

// Changes need an administrator and a run that is not read-only: either condition missing is
// enough to refuse them.
INSTANTIATE_TEST_SUITE_P(Runs, Access,
                         ::testing::Values(AccessCase{true, false, true}, AccessCase{false, false, false},
                                           AccessCase{true, true, false}));

// Buttons that act on a row are disabled when there is none, while New stays enabled because it
// needs no row to start from.
TEST(RecordFormSet, EmptyListDisablesWhatNeedsARow) {
    FormHarness h(true, {});
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    RecordPage& r = form->recordPage();
    for (QWidget* w : {static_cast<QWidget*>(r.cmdModif), static_cast<QWidget*>(r.cmdImpr),
                       static_cast<QWidget*>(r.btnDeb), static_cast<QWidget*>(r.btnPrec),
                       static_cast<QWidget*>(r.btnSuiv), static_cast<QWidget*>(r.btnFin),
                       static_cast<QWidget*>(form->listPage().cmdSuppr),
                       static_cast<QWidget*>(form->listPage().cmdImpr)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(r.cmdNelleFiche->isEnabled());
    EXPECT_EQ(r.txtref->text(), QString());
    EXPECT_EQ(form->counts(), (Counts{0, 0}));
    EXPECT_FALSE(form->modify());
    // Moving in an empty list must be harmless: the view stays at record number 0.
    form->goNext();
    form->goLast();
    EXPECT_EQ(form->mainView().recno(), 0u);
}

// A large table's counts follow the list's first screen (here a table of
// 5000 rows, counted so whatever its size); asked for before, they are made then.
TEST(RecordFormSet, CountsOfALargeTableFollowTheListsFirstScreen) {
    std::vector<test::Row> rows = test::essaiRows();  // ten rows and a deleted one
    // References run on from the deleted 0011, so the file ends up with 11 + 4989 = 5000 records
    // and each number matches its record's position.
    for (int i = 12; i <= 5000; ++i) {
        char ref[8];
        std::snprintf(ref, sizeof ref, "%04d", i);
        rows.push_back({{"ref", std::string(ref)}, {"design", std::string("Poste")}});
        // Marks 0100, 0200 and so on up to 5000 as deleted, 50 rows in all. The last record is
        // among them, so the last one listed is 4999.
        if (i % 100 == 0) rows.back().push_back({"*", true});
    }
    // Ten rows of the base set, plus 4989 added, less the 50 deleted: 4949.
    const int listed = 10 + (5000 - 11) - 50;
    FormHarness h(true, rows);
    h.ctx.forms().registerForm(QStringLiteral("essai_tard"), [&h] {
        auto form = std::make_unique<test::EssaiForm>(h.ctx);
        // With the limit at 0 even this table is too large to be counted on opening. It has to be
        // set before the registry opens the form, hence the factory.
        form->viewOptions.countRowsAtOnceUpTo = 0;
        return form;
    });
    auto* form = dynamic_cast<test::EssaiForm*>(h.ctx.forms().open(QStringLiteral("essai_tard")));
    ASSERT_NE(form, nullptr);
    // No events have run since the form opened, so the deferred count is still to come and the box
    // shows 0.
    EXPECT_FALSE(form->rows().counted());
    EXPECT_EQ(form->grid().model()->rowCount(), 5000);  // a row per record until the count
    EXPECT_EQ(form->listPage().text7->text(), QStringLiteral("0"));
    // Created after the opening, so it sees only what the deferred count sends: one signal for the
    // whole count.
    QSignalSpy changed(form, &RecordFormSet::countsChanged);
    test::runEvents();  // the window painted, then the count
    EXPECT_TRUE(form->rows().counted());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(form->grid().model()->rowCount(), listed);
    EXPECT_EQ(form->listPage().text7->text(), QString::number(listed));
    EXPECT_EQ(form->listPage().text8->text(), QString::number(listed));
    // Filter mode off takes the rows again: counts() counts them at once.
    form->toggleFilterMode();
    form->toggleFilterMode();
    EXPECT_FALSE(form->rows().counted());
    EXPECT_EQ(form->counts(), (Counts{listed, listed}));
    EXPECT_EQ(form->listPage().text7->text(), QString::number(listed));
    // The last row reached before the count: counted then.
    form->toggleFilterMode();
    form->toggleFilterMode();
    form->showRecordPage();
    // The last row can only be placed once the deleted ones are left out, so goLast makes the
    // count itself. The grid then shrinks from 5000 rows to 4949, and its current row is 4948,
    // counted from 0.
    form->goLast();
    EXPECT_TRUE(form->rows().counted());
    EXPECT_EQ(form->recordPage().txtref->text(), QStringLiteral("4999"));
    EXPECT_EQ(form->grid().model()->rowCount(), listed);
    EXPECT_EQ(form->grid().currentIndex().row(), listed - 1);
}

// Walks through both pages by each route: opening a row from the grid, direct calls, and keys.
// Each change of page must also recolour the tabs and swap the buttons and tooltips that belong to
// the page shown.
TEST(RecordFormSet, PagesActivateAsTheyAreShown) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    QTabBar* tabs = form->formWindow()->pageframe()->tabBar();
    // Row 2 counted from 0 is the third one, hence 0003 on the record page.
    form->grid().setCurrentIndex(form->grid().model()->index(2, 2));
    form->grid().openRecord();
    EXPECT_EQ(form->formWindow()->pageframe()->currentWidget(), &form->recordPage());
    // Yellow marks the tab of the page shown, black the other one.
    EXPECT_EQ(tabs->tabTextColor(1), QColor(255, 255, 0));
    EXPECT_EQ(tabs->tabTextColor(0), QColor(0, 0, 0));
    EXPECT_EQ(form->recordPage().txtref->text(), QStringLiteral("0003"));  // the row double-clicked
    EXPECT_FALSE(form->recordPage().cmdModif->isHidden());
    EXPECT_TRUE(form->recordPage().cmdSupprFiche->isHidden());
    EXPECT_TRUE(form->listPage().cmdSuppr->isHidden());
    EXPECT_EQ(form->recordPage().cmdImpr->toolTip(), QStringLiteral("Imprimer cette fiche"));
    form->showListPage();
    EXPECT_EQ(tabs->tabTextColor(0), QColor(255, 255, 0));
    EXPECT_FALSE(form->listPage().cmdSuppr->isHidden());
    EXPECT_EQ(form->listPage().cmdImpr->toolTip(), QStringLiteral("Imprimer tous les éléments affichés"));
    // Alt+Right and Alt+Left switch pages when the form gets them.
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        // The event goes straight to the form window, so this checks the window's own key handling
        // whatever widget has the focus. sendEvent returns after the key is handled, so the result
        // can be read at once.
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(form->formWindow(), &event);
    };
    press(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(form->formWindow()->pageframe()->currentWidget(), &form->recordPage());
    press(Qt::Key_PageDown);
    EXPECT_EQ(form->recordPage().txtref->text(), QStringLiteral("0004"));
    // Goes to 0010 and not 0011, which is deleted and so not listed.
    press(Qt::Key_End, Qt::AltModifier);
    EXPECT_EQ(form->recordPage().txtref->text(), QStringLiteral("0010"));
    press(Qt::Key_Home, Qt::AltModifier);
    EXPECT_EQ(form->recordPage().txtref->text(), QStringLiteral("0001"));
    press(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(form->formWindow()->pageframe()->currentWidget(), &form->listPage());
    // The print buttons call the form's own handlers.
    form->listPage().cmdImpr->click();
    form->recordPage().cmdImpr->click();
    EXPECT_EQ(form->listPrints, 1);
    EXPECT_EQ(form->recordPrints, 1);
}

// An edit under way blocks all three ways out tried here: the button is disabled, close() returns
// false and the window's own close is turned down. After cancel the same button closes the form.
TEST(RecordFormSet, ClosingIsRefusedWhileEditingAndRevertsNothingWritten) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->modify());
    EXPECT_FALSE(form->formWindow()->closeButton()->isEnabled());
    EXPECT_FALSE(form->close());
    form->formWindow()->close();  // the close box
    // Lets any deferred deletion take place, so that finding the form still registered really
    // means the close was refused.
    test::runEvents();
    EXPECT_TRUE(h.ctx.forms().contains(form));
    form->cancel();
    // The guarded pointer turns null when the form is destroyed. The raw pointer would keep its
    // old value and could not show that.
    QPointer<test::EssaiForm> alive(form);
    form->formWindow()->closeButton()->click();
    test::runEvents();
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(h.ctx.forms().openForms().empty());
}

// The main window cannot be closed while any record form is open, an edit
// under way or not; the last one to go gives its close box back.
TEST(RecordFormSet, TheMainWindowsCloseBoxIsAwayWhileARecordFormIsOpen) {
    FormHarness h;
    // Locals are destroyed in reverse order, so the host goes before the harness whose registry
    // was given its address. The forms are therefore closed or released before the test ends.
    forms::FormHost host;
    h.ctx.forms().setHost(&host);
    test::EssaiForm* first = h.open();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(host.closeBoxShown());
    test::EssaiForm* second = h.open();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(first->modify());
    // A refused close must leave the close box away, just as an open form does.
    EXPECT_FALSE(first->close());
    EXPECT_FALSE(host.closeBoxShown());
    first->cancel();
    EXPECT_TRUE(first->close());
    test::runEvents();
    EXPECT_FALSE(host.closeBoxShown()) << "another record form is still open";
    EXPECT_TRUE(second->close());
    test::runEvents();
    EXPECT_TRUE(host.closeBoxShown());
    // A form whose table cannot open never took it.
    h.ctx.forms().registerForm(QStringLiteral("absent"), [&h] {
        return std::make_unique<test::EssaiForm>(h.ctx, QStringLiteral("absente"));
    });
    h.dialogs.answerMessage();
    EXPECT_EQ(h.ctx.forms().open(QStringLiteral("absent")), nullptr);
    // The failed form must leave the host as it found it: a close box taken and not given back
    // would keep the main window from closing with no form open.
    EXPECT_TRUE(host.closeBoxShown());
    h.ctx.forms().releaseAll();
    test::runEvents();
}

// Unlike close(), which an edit refuses, releaseAll ends the forms even during one. What was typed
// must then be dropped, even when it has already gone from the boxes into the view's buffer.
TEST(RecordFormSet, ReleasingEveryFormDropsPendingChanges) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->modify());
    QTest::keyClicks(form->txtDesign, QStringLiteral(" modif"));
    // Written into the buffer, as a save would before its commit.
    ASSERT_FALSE(form->recordPage().write(form->mainView()).has_value());
    h.ctx.forms().releaseAll();
    test::runEvents();
    // Index 0 is the row that was being edited; its stored text lacks the added word.
    EXPECT_EQ(test::storedTexts(h.essaiPath(), "design")[0], "Dell Optiplex");
    // And the row is not left locked: another form may change it.
    test::EssaiForm* again = h.open();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->modify());
    again->cancel();
}

// Opening fails as a whole: the registry returns null, and a single stop message names the file,
// so the user can tell which table is at fault.
TEST(RecordFormSet, TableThatCannotOpenIsNamedAndTheFormDoesNotOpen) {
    FormHarness h;
    h.ctx.forms().registerForm(QStringLiteral("absent"), [&h] {
        return std::make_unique<test::EssaiForm>(h.ctx, QStringLiteral("absente"));
    });
    h.dialogs.answerMessage();
    EXPECT_EQ(h.ctx.forms().open(QStringLiteral("absent")), nullptr);
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_TRUE(h.dialogs.messages()[0].text.contains(QStringLiteral("absente.dbf")))
        << h.dialogs.messages()[0].text.toStdString();
    EXPECT_EQ(h.dialogs.messages()[0].icon, forms::MessageIcon::kStop);
}

// A damaged index is less serious than a missing table: one message names the table, and the form
// still opens with a list that can be sorted.
TEST(RecordFormSet, DamagedIndexIsSaidAndTheListStillSorts) {
    FormHarness h;
    {
        // Garbage over the index file's header.
        auto file = xbase::FileSystem::local().open(h.dataDir.file("essai.cdx"), xbase::OpenMode::kReadWrite);
        // The inner block ends before the form opens, so the handle on the index file is released
        // by then.
        ASSERT_TRUE(file.isOk());
        const std::string junk(512, '\x7f');
        ASSERT_TRUE((*file)->write(0, junk).isOk());
    }
    h.dialogs.answerMessage();
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_TRUE(h.dialogs.messages()[0].text.contains(QStringLiteral("« essai »")))
        << h.dialogs.messages()[0].text.toStdString();
    // Column 2 is design, the one sorted here without a usable index.
    form->grid().headerClick(2);
    EXPECT_EQ(test::listColumn(*form, 2).first(), QString());  // the blank designation sorts first
    // Keys compare by stored bytes: "É" (0xC9) after the small letters.
    EXPECT_EQ(test::listColumn(*form, 2).last(), QStringLiteral("Écran plat"));
}

// Session numbers start at 2 for forms, as the program holds 1. Seven forms take 2 to 8 without a
// word, and the eighth gets 9 and the first warning.
TEST(RecordFormSet, FarFromOriginWarnsBeyondEightSessions) {
    FormHarness h;
    std::vector<test::EssaiForm*> forms;
    for (int i = 0; i < 7; ++i) forms.push_back(h.open());
    EXPECT_TRUE(h.dialogs.messages().empty());
    h.dialogs.answerMessage();
    forms.push_back(h.open());  // session 9, counting the program's own as 1
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_EQ(h.dialogs.messages()[0].title, QStringLiteral("Vous allez vous perdre"));
    EXPECT_EQ(h.dialogs.messages()[0].text, QStringLiteral("Ne vous éloignez pas trop du formulaire d'origine"));
    // A form beneath closes: the ninth keeps its number and is warned again
    // on its next activation; a new form takes the freed number and is not.
    ASSERT_TRUE(forms[1]->close());
    test::runEvents();
    h.dialogs.answerMessage();
    // The warning goes by the form's own number, not by how many are open: only seven are left,
    // yet session 9 is warned again.
    forms.back()->activate();
    EXPECT_EQ(h.dialogs.messages().size(), 2u);
    // No answer is queued for this opening because none is needed: the new form takes 3, within
    // the limit, and the message count stays at 2.
    test::EssaiForm* again = h.open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->sessionNumber(), 3);
    EXPECT_EQ(h.dialogs.messages().size(), 2u);
}

}  // namespace
}  // namespace gardalis::recordform
