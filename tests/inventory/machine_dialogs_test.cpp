// The pick-list dialogs of the machines and components forms: what each
// shows, and what its "Ok" hands back to the card.
#include <QHeaderView>

#include "tests/inventory/inventory_harness.h"

namespace gardalis::test {
namespace {

using inventory::MaterielvrnForm;

// The codes of a pick list's first column, in order.
QStringList codesOf(QTableView* grid) {
    // Reads the first column through the model, so it sees what the grid displays. Codes are
    // trimmed because they may be padded with blanks, and rows with a blank code are dropped, so
    // the result can be shorter than the row count.
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, 0).data().toString().trimmed();
    out.removeAll(QString());
    return out;
}

QStringList headersOf(QTableView* grid) {
    QStringList out;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        out << grid->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

// Makes the first row with this code the current one, as a user's click would, ready for the ok()
// that follows in the tests. If no row matches, the failure is recorded but the test goes on with
// the current row unchanged.
void selectCode(QTableView* grid, const QString& code) {
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, 0).data().toString().trimmed() == code) {
            grid->setCurrentIndex(grid->model()->index(r, 0));
            return;
        }
    ADD_FAILURE() << "no row " << code.toStdString();
}

class MachineDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = h.machines();
        ASSERT_NE(form, nullptr);
        form->showRecordPage();
        goToKey(*form, "0042");
        // The dialogs are tried on a card in edit mode, because that is when the "+" buttons are
        // shown and a choice can change the record.
        ASSERT_TRUE(form->modify());
    }
    // Matches the modify() in SetUp(), so nothing picked in a dialog is left pending. A test that
    // saves has to enter edit mode again before it ends.
    void TearDown() override { form->cancel(); }
    InventoryHarness h;
    MaterielvrnForm* form = nullptr;
};

TEST_F(MachineDialogsTest, TypesDialogHandsTheTypeToTheCard) {
    recordform::ChoixTypes* types = form->pickLists().choixmodif12;
    EXPECT_EQ(types->objectName(), QStringLiteral("Choixmodif12"));
    EXPECT_EQ(types->windowTitle(), QStringLiteral("Types et Catégories"));
    EXPECT_EQ(types->command1->text(), QStringLiteral("Ok"));
    EXPECT_EQ(types->command2->text(), QStringLiteral("Nouveau type"));
    EXPECT_EQ(types->command3->text(), QStringLiteral("Nouvelle catégorie"));
    EXPECT_EQ(types->hints.check1->text(), QStringLiteral("Modifier"));
    EXPECT_EQ(headersOf(types->grdTypes3), texts({"type", "designation", "categ"}));
    EXPECT_EQ(headersOf(types->grdCategori1), texts({"categ", "designation"}));
    // Machine types only.
    EXPECT_EQ(codesOf(types->grdTypes3), texts({"imp", "pc", "pcx", "serv"}));
    form->card().adm.cmdPlus->click();
    EXPECT_FALSE(types->isHidden());
    // While the dialog is open the card's window is disabled, and ok() must enable it again.
    // Without that last step the user would be left with a card that cannot be used.
    EXPECT_FALSE(form->formWindow()->isEnabled());
    selectCode(types->grdTypes3, QStringLiteral("serv"));
    types->ok();
    EXPECT_TRUE(types->isHidden());
    EXPECT_TRUE(form->formWindow()->isEnabled());
    // The pick has two effects: the code goes into the hidden bound box, and the name shown beside
    // it is looked up afresh. Checking only one would miss a card that saves one type and shows
    // another.
    EXPECT_EQ(form->card().adm.txtTypemat->text(), QStringLiteral("serv"));
    EXPECT_EQ(form->card().adm.txtDesign->text(), QStringLiteral("Serveur"));
    // A "mach" type: the Configuration page keeps its panels.
    EXPECT_FALSE(form->card().conf.shape5->isHidden());
}

TEST_F(MachineDialogsTest, BrandsDialogSetsTheBrandAndLeavesTheSupplier) {
    recordform::ChoixMarques* brands = form->pickLists().directable12;
    EXPECT_EQ(brands->objectName(), QStringLiteral("Directable12"));
    EXPECT_EQ(brands->windowTitle(), QStringLiteral("Marques"));
    EXPECT_EQ(brands->list()->objectName(), QStringLiteral("grdMarques4"));
    EXPECT_EQ(brands->command2->text(), QStringLiteral("Nouvelle..."));
    form->showBrands();
    selectCode(brands->list(), QStringLiteral("hp"));
    brands->ok();
    EXPECT_EQ(form->card().adm.txtMarque->text(), QStringLiteral("hp"));
    EXPECT_EQ(form->card().adm.txtDetail->text(), QStringLiteral("Hewlett"));
    // The supplier must keep the code it had before the brand was picked. It is checked on the
    // card and, after saving, in the stored record, so a change made during save() would show up
    // too.
    EXPECT_EQ(form->card().adm.txtReffour->text(), QStringLiteral("0003"));
    ASSERT_TRUE(form->save().saved);
    EXPECT_EQ(storedField(h.table("materiel"), "refmat", "0042", "marque"), "hp");
    EXPECT_EQ(storedField(h.table("materiel"), "refmat", "0042", "reffour"), "0003");
    // Back to edit mode so that the cancel() in TearDown() meets the state it expects.
    ASSERT_TRUE(form->modify());
}

// The grid lists systems and memory types side by side and is there to be consulted. Picking
// "Windows 98" and pressing Ok must leave the card's system at "Debian"; the only thing ok()
// changes is that the card's window is enabled again.
TEST_F(MachineDialogsTest, SystemsDialogHandsNothingBack) {
    recordform::DirecTable* systems = form->pickLists().directable13;
    EXPECT_EQ(systems->objectName(), QStringLiteral("Directable13"));
    EXPECT_EQ(systems->windowTitle(), QStringLiteral("Systèmes d'exploitation et types de mémoires"));
    EXPECT_EQ(systems->label3->text(), QStringLiteral("Systèmes d'exploitation et mémoires"));
    EXPECT_EQ(systems->hints.label2->text(),
              QStringLiteral("Double-cliquez sur un système ou un type de mémoire disponible"));
    ASSERT_NE(systems->label4, nullptr);
    EXPECT_TRUE(systems->label4->text().startsWith(QStringLiteral("Pour ajouter un élément")));
    EXPECT_EQ(systems->list()->objectName(), QStringLiteral("grdSysex"));
    EXPECT_EQ(headersOf(systems->list()), texts({"Systèmes d'exploitation", "Types de mémoires"}));
    EXPECT_EQ(systems->command2->text(), QStringLiteral("Nouveau"));
    form->card().conf.cmdPlus7->click();
    EXPECT_FALSE(form->formWindow()->isEnabled());
    selectCode(systems->list(), QStringLiteral("Windows 98"));
    systems->ok();
    EXPECT_TRUE(form->formWindow()->isEnabled());
    EXPECT_EQ(form->card().conf.txtSysexpl->text(), QStringLiteral("Debian"));
}

// A plain TEST with its own harness, since the fixture above opens the machines form. It must
// therefore call modify() and cancel() itself.
TEST(ComponentDialogs, TypesOfComponentsAndNothingCarriedIntoTheCard) {
    InventoryHarness h;
    inventory::CompvrnForm* form = h.components();
    ASSERT_NE(form, nullptr);
    form->showRecordPage();
    ASSERT_TRUE(form->modify());
    recordform::ChoixTypes* types = form->choixtypes12();
    EXPECT_EQ(types->objectName(), QStringLiteral("Choixtypes12"));
    EXPECT_EQ(types->defaultCategory, QStringLiteral("comp"));
    EXPECT_EQ(codesOf(types->grdTypes3), texts({"cres", "disq", "ram"}));
    form->card().cmdPlus->click();
    selectCode(types->grdTypes3, QStringLiteral("ram"));
    types->ok();
    // Unlike the machines form, this one takes nothing from the dialog: "ram" was picked and the
    // type stays "disq".
    EXPECT_EQ(form->card().txtTypemat->text(), QStringLiteral("disq"));  // as it was
    EXPECT_EQ(form->choixmarques12()->objectName(), QStringLiteral("Choixmarques12"));
    form->cancel();
}

}  // namespace
}  // namespace gardalis::test
