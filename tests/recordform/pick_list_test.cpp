// The pick-list dialogs of the lien form: brands, types and categories,
// systems. Each change is written at once and stays whatever the form's
// Valider or Annuler; only "Ok" leaves a dialog; refusals say why.
#include <gtest/gtest.h>

#include <QTest>

#include "tests/recordform/linked_harness.h"

namespace gardalis::recordform {
namespace {

using test::LinkedHarness;
using test::LienForm;

// The stored values of a field, deleted rows left out, as another
// workstation reads them.
std::vector<std::string> stored(const LinkedHarness& h, const char* table, const char* field) {
    return test::storedTexts(h.path(table), field);
}

// Writes through the model's edit role and returns its verdict: true when the change was accepted,
// false when it was refused. The column is found by field name, so the tests do not depend on the
// order of the columns.
bool setCell(PickListModel& model, int row, const QString& field, const QString& text) {
    return model.setData(model.index(row, model.columnOf(field)), text, Qt::EditRole);
}

// Puts the lien form on its first record in edit mode, the state in which most of these tests use
// the dialogs. It keeps only a reference to the harness, so the harness must be declared first and
// outlive it.
struct Editing {
    explicit Editing(LinkedHarness& harness) : h(harness) {
        form = h.openLien();
        EXPECT_NE(form, nullptr);
        form->showRecordPage();
        form->goFirst();
        // Fatal gtest assertions cannot be used in a constructor, so a refusal here is reported
        // but does not stop the test.
        EXPECT_TRUE(form->modify());
    }
    LinkedHarness& h;
    LienForm* form = nullptr;
};

// Follows the marques table through an add, two edits and a deletion, reading it back from storage
// after each stage. Cancelling the record at the end must bring back its own DELL but undo nothing
// in marques.
TEST(PickLists, BrandsAddedRenamedAndDeletedAreWrittenAtOnceAndKeptAfterAnnuler) {
    LinkedHarness h;
    Editing e(h);
    ChoixMarques* dialog = e.form->choixmarques12;
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(e.form->cmdPlusMarque->isHidden());  // edit mode shows the "+" buttons
    dialog->showOver();
    EXPECT_TRUE(dialog->isVisible());
    // The dialog blocks its form by disabling the form's window; ok() must enable it again, which
    // is checked further down.
    EXPECT_FALSE(e.form->formWindow()->isEnabled());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Marques"));
    EXPECT_EQ(dialog->command2->text(), QStringLiteral("Nouvelle..."));
    PickListModel& brands = *dialog->model();
    // Sorted by name: Dell, Hewlett-Packard.
    dialog->newRow();
    // newRow() switches editing on by itself, and check1 must follow that state both here and
    // after "Ok".
    EXPECT_TRUE(dialog->editing());
    EXPECT_TRUE(dialog->hints.check1->isChecked());
    const int added = dialog->list()->currentRowIndex();
    ASSERT_GE(added, 0);
    EXPECT_EQ(stored(h, "marques", "marque").size(), 3u);  // the empty row is already there
    ASSERT_TRUE(setCell(brands, added, QStringLiteral("marque"), QStringLiteral("IBM")));
    ASSERT_TRUE(setCell(brands, added, QStringLiteral("detail"), QStringLiteral("International")));
    // rowOf() goes from record number to list row: 1 is DELL, 2 is HP and 3 the row just added.
    // Record numbers stay put, while a row's place in the sorted list need not.
    const int hp = brands.rows().rowOf(2);
    ASSERT_TRUE(setCell(brands, hp, QStringLiteral("detail"), QStringLiteral("HP Inc.")));
    const int dell = brands.rows().rowOf(1);
    // Ticking column 0 deletes the row. DELL is gone from the stored values straight away, leaving
    // HP and IBM in table order.
    ASSERT_TRUE(brands.setData(brands.index(dell, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(stored(h, "marques", "marque"), (std::vector<std::string>{"HP", "IBM"}));
    EXPECT_EQ(stored(h, "marques", "detail"), (std::vector<std::string>{"HP Inc.", "International"}));
    // "Ok" hands the brand of the current row to the record's brand box.
    dialog->list()->goToCell(brands.rows().rowOf(3), QStringLiteral("marque"));
    dialog->command1->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(e.form->formWindow()->isEnabled());
    EXPECT_FALSE(dialog->editing());
    EXPECT_FALSE(dialog->hints.check1->isChecked());
    EXPECT_EQ(e.form->txtMarque->text(), QStringLiteral("IBM"));
    EXPECT_EQ(e.form->txtDetailMarque->text(), QStringLiteral("International"));
    // The record is cancelled: the brands stay as the dialog wrote them.
    e.form->cancel();
    EXPECT_EQ(stored(h, "marques", "marque"), (std::vector<std::string>{"HP", "IBM"}));
    EXPECT_EQ(e.form->txtMarque->text(), QStringLiteral("DELL"));
    EXPECT_TRUE(e.form->txtDetailMarque->text().isEmpty());  // DELL is deleted now
}

TEST(PickLists, OnlyOkLeavesADialog) {
    LinkedHarness h;
    Editing e(h);
    // The dialogs share one form and run one after another, so each must leave the form's window
    // enabled before the next is shown.
    for (ChoixModif* dialog : std::initializer_list<ChoixModif*>{e.form->choixmarques12, e.form->choixtypes12,
                                                                 e.form->directable13}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        dialog->showOver();
        // Escape closes an ordinary Qt dialog; here it must have no effect.
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog->isVisible());
        // close() returns false when the widget refuses the close event, so both the result and
        // the visibility are checked.
        EXPECT_FALSE(dialog->close());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(e.form->formWindow()->isEnabled());
        EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        // The one way out: it hides the dialog and gives the form back.
        dialog->ok();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(e.form->formWindow()->isEnabled());
    }
}

TEST(PickLists, ACodeAlreadyTakenIsRefusedWithItsReasonAndTheTableKeepsItsContent) {
    LinkedHarness h;
    Editing e(h);
    ChoixMarques* dialog = e.form->choixmarques12;
    dialog->showOver();
    dialog->setEditing(true);
    PickListModel& brands = *dialog->model();
    const int hp = brands.rows().rowOf(2);
    // The answer has to be in place before the call that raises the message, since the message
    // comes up while setCell() is still running.
    h.dialogs.answerMessage();
    // DELL already belongs to record 1, so giving it to record 2 is refused, and the cell must
    // still read HP afterwards.
    EXPECT_FALSE(setCell(brands, hp, QStringLiteral("marque"), QStringLiteral("DELL")));
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_TRUE(h.dialogs.messages()[0].text.contains(QStringLiteral("« DELL »"))) << h.dialogs.messages()[0].text.toStdString();
    EXPECT_TRUE(h.dialogs.messages()[0].text.contains(QStringLiteral("n'est pas enregistrée")));
    EXPECT_EQ(brands.index(hp, brands.columnOf(QStringLiteral("marque"))).data().toString(), QStringLiteral("HP"));
    // A second new row while the first still has no code: refused, said.
    dialog->newRow();
    h.dialogs.answerMessage();
    // The first new row holds an empty code, which counts as taken. The second is therefore
    // refused, the messages go from one to two, and only one empty code is stored.
    dialog->newRow();
    EXPECT_EQ(h.dialogs.messages().size(), 2u);
    EXPECT_EQ(stored(h, "marques", "marque"), (std::vector<std::string>{"DELL", "HP", ""}));
    dialog->ok();
}

// Checks two things done to a new type: its category is filled with "comp" before anything is
// typed, and the code "SERV" is stored and handed back as "serv".
TEST(PickLists, ANewTypeTakesItsDefaultCategoryAndItsCodeInLowerCase) {
    LinkedHarness h;
    Editing e(h);
    ChoixTypes* dialog = e.form->choixtypes12;
    dialog->showOver();
    dialog->newType();
    EXPECT_TRUE(dialog->editing());
    PickListModel& types = dialog->typesModel();
    const int added = dialog->grdTypes3->currentRowIndex();
    ASSERT_GE(added, 0);
    EXPECT_EQ(types.text(added, QStringLiteral("categ")), QStringLiteral("comp"));
    ASSERT_TRUE(setCell(types, added, QStringLiteral("type"), QStringLiteral("SERV")));
    ASSERT_TRUE(setCell(types, added, QStringLiteral("design"), QStringLiteral("Serveur")));
    EXPECT_EQ(stored(h, "types", "type"), (std::vector<std::string>{"pc", "pcx", "imp", "serv"}));
    EXPECT_EQ(stored(h, "types", "categ").back(), "comp");
    // "comp" exists: leaving the category cell says nothing.
    dialog->grdTypes3->goToCell(added, QStringLiteral("categ"));
    dialog->grdTypes3->goToCell(added, QStringLiteral("design"));
    EXPECT_TRUE(h.dialogs.messages().empty());
    dialog->ok();
    EXPECT_EQ(e.form->txtTypemat->text(), QStringLiteral("serv"));
    EXPECT_EQ(e.form->txtDesignType->text(), QStringLiteral("Serveur"));
}

// An unknown category sets off a chain: the message appears, a row with that code is added to
// categori, and the current cell of the categories list moves to its design field, ready for the
// wording.
TEST(PickLists, AnUnknownCategoryIsSaidOnceAndBegunWithTheCurrentOnItsDesignation) {
    LinkedHarness h;
    Editing e(h);
    ChoixTypes* dialog = e.form->choixtypes12;
    dialog->showOver();
    dialog->setEditing(true);
    PickListModel& types = dialog->typesModel();
    PickListModel& categories = dialog->categoriesModel();
    const int imp = types.rows().rowOf(3);
    // Accepted even though no such category exists: the check waits until the cell is left. The
    // code is lowered on the way in, so "XYZ" reads back as "xyz".
    ASSERT_TRUE(setCell(types, imp, QStringLiteral("categ"), QStringLiteral("XYZ")));
    EXPECT_EQ(types.text(imp, QStringLiteral("categ")), QStringLiteral("xyz"));
    h.dialogs.answerMessage();
    dialog->grdTypes3->goToCell(imp, QStringLiteral("categ"));
    // Leaving the cell runs the check. Storage then holds the four known categories plus "xyz",
    // which is added without being typed in the categories list.
    dialog->grdTypes3->goToCell(imp, QStringLiteral("design"));
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_EQ(h.dialogs.messages()[0].text, kNoSuchCategory);
    EXPECT_EQ(h.dialogs.messages()[0].icon, forms::MessageIcon::kNone);
    EXPECT_TRUE(h.dialogs.messages()[0].title.isEmpty());
    EXPECT_EQ(stored(h, "categori", "categ"), (std::vector<std::string>{"micr", "mach", "comp", "logi", "xyz"}));
    const QModelIndex at = dialog->grdCategori1->currentIndex();
    EXPECT_EQ(categories.fieldAt(at.column()), QStringLiteral("design"));
    EXPECT_EQ(categories.text(at.row(), QStringLiteral("categ")), QStringLiteral("xyz"));
    // A category typed with capitals is found whatever the case.
    const int catRow = at.row();
    // The categories list keeps capitals as typed, unlike the types list. The type still says
    // "xyz" and the category now "Xyz", so only a comparison that ignores case finds it.
    ASSERT_TRUE(setCell(categories, catRow, QStringLiteral("categ"), QStringLiteral("Xyz")));
    EXPECT_EQ(stored(h, "categori", "categ").back(), "Xyz");
    dialog->grdTypes3->goToCell(imp, QStringLiteral("categ"));
    dialog->grdTypes3->goToCell(imp, QStringLiteral("type"));
    // Still the one message from before: leaving the cell a second time found the category.
    EXPECT_EQ(h.dialogs.messages().size(), 1u);
    dialog->ok();
}

TEST(PickLists, ADoubleClickChoosesTheRowOfTheCellAfterItsChecks) {
    LinkedHarness h;
    Editing e(h);
    ChoixTypes* dialog = e.form->choixtypes12;
    PickListModel& types = dialog->typesModel();
    dialog->showOver();
    const int pcx = types.rows().rowOf(2);
    // The cell chosen is in the design column, yet the form receives the type code: the row
    // counts, not the text that was clicked.
    dialog->chooseAt(types.index(pcx, types.columnOf(QStringLiteral("design"))));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(e.form->txtTypemat->text(), QStringLiteral("pcx"));
    EXPECT_EQ(e.form->txtDesignType->text(), QStringLiteral("Portable"));
    // A dialog that chooses only while viewing refuses while editing.
    dialog->choosesOnlyWhileViewing = true;
    dialog->showOver();
    dialog->setEditing(true);
    // Refused because editing is on; the dialog stays open and ok() is still needed to leave it.
    dialog->chooseAt(types.index(0, types.columnOf(QStringLiteral("type"))));
    EXPECT_TRUE(dialog->isVisible());
    dialog->ok();
}

TEST(PickLists, OkOnAnEmptyListHandsBackAnEmptyCode) {
    LinkedHarness h;
    h.append(h.path("marques"), {});
    {
        // Every brand deleted by another workstation.
        xbase::Session other(xbase::FileSystem::local());
        auto view = other.open(h.path("marques"), "m", {xbase::Buffering::kNone});
        ASSERT_TRUE(view.isOk());
        ASSERT_TRUE((*view)->top().isOk());
        // recno() reads 0 once no row is left, which ends the loop. Each row is marked deleted
        // before the move to the next.
        while ((*view)->recno() != 0) {
            ASSERT_TRUE((*view)->setDeleted(true).isOk());
            ASSERT_TRUE((*view)->next().isOk());
        }
    }
    Editing e(h);
    ChoixMarques* dialog = e.form->choixmarques12;
    dialog->model()->reload();
    dialog->showOver();
    EXPECT_EQ(dialog->model()->rowCount(), 0);
    // There is no current row to take a code from. The box must be emptied rather than left as it
    // was, so the record loses its brand.
    dialog->ok();
    EXPECT_TRUE(e.form->txtMarque->text().isEmpty());
    EXPECT_TRUE(e.form->txtDetailMarque->text().isEmpty());
}

TEST(PickLists, TheSystemsListAddsRowsAndDoesNotChooseByDoubleClick) {
    LinkedHarness h;
    Editing e(h);
    DirecTable* dialog = e.form->directable13;
    dialog->showOver();
    EXPECT_EQ(dialog->list()->objectName(), QStringLiteral("grdSysex"));
    EXPECT_EQ(dialog->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Systèmes d'exploitation"));
    dialog->newRow();
    // Unlike marques, a second empty row is accepted here. Only the current one, the second, is
    // then filled in, which is why the stored values are DDR4, an empty one and DDR5.
    dialog->newRow();  // sysex has no key: every new row is written
    PickListModel& sysex = *dialog->model();
    const int row = dialog->list()->currentRowIndex();
    ASSERT_TRUE(setCell(sysex, row, QStringLiteral("typram"), QStringLiteral("DDR5")));
    EXPECT_EQ(stored(h, "sysex", "typram"), (std::vector<std::string>{"DDR4", "", "DDR5"}));
    // The signal is emitted directly, as a double click on the new row would do; this dialog must
    // stay open.
    emit dialog->list()->doubleClicked(sysex.index(row, 1));
    EXPECT_TRUE(dialog->isVisible());
    dialog->ok();
    EXPECT_EQ(e.form->txtMarque->text(), QStringLiteral("DELL"));  // nothing handed back
}

TEST(PickLists, WithoutFullAccessTheListsStayReadOnly) {
    LinkedHarness h;
    LienForm* form = h.openLien();
    ASSERT_NE(form, nullptr);
    // Taken away after the form is open, so the refusal has to come from a check made when
    // newRow() is called.
    h.ctx.access().revokeAdministrator();
    form->choixmarques12->showOver();
    h.dialogs.answerMessage();
    form->choixmarques12->newRow();
    EXPECT_EQ(h.dialogs.messageTexts(), QStringList{kNoAccess});
    EXPECT_FALSE(form->choixmarques12->editing());
    // Still the two original brands: the refusal came before any empty row was written.
    EXPECT_EQ(stored(h, "marques", "marque").size(), 2u);
    form->choixmarques12->ok();
}

}  // namespace
}  // namespace gardalis::recordform
