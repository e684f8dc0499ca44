// A new component of a machine, step by step from the machine card's
// "Ajouter composants", with what the tables and the counters hold after
// each step; and the components form on its own: its list, its card, its
// price pair and its links.
#include <QTest>

#include "core/definitions.h"
#include "recordform/edit_mode.h"
#include "tests/inventory/inventory_harness.h"

namespace gardalis::test {
namespace {

using inventory::CompvrnForm;
using inventory::MaterielvrnForm;
using recordform::Mode;

std::vector<std::string> keys(const std::vector<std::string>& refs) { return refs; }

class NewComponentFlow : public ::testing::Test {
protected:
    void SetUp() override {
        machines = h.machines();
        ASSERT_NE(machines, nullptr);
        machines->showRecordPage();
        goToKey(*machines, "0042");
        ASSERT_TRUE(machines->modify());
        machineBefore = machineTable();
    }
    // Every field of every machine, as stored.
    std::vector<std::vector<std::string>> machineTable() {
        std::vector<std::vector<std::string>> table;
        for (const xbase::FieldSpec& f : core::findTable("materiel")->fields)
            if (f.type != 'M') table.push_back(stored(h.table("materiel"), f.name.c_str()));
        return table;
    }
    std::vector<std::string> components() { return stored(h.table("composan"), "refmat"); }
    std::string component(const char* ref, const char* field) {
        return storedField(h.table("composan"), "refmat", ref, field);
    }
    // The components form, opened by the machine card's button.
    CompvrnForm* add() {
        machines->addComponent();
        runEvents();
        return dynamic_cast<CompvrnForm*>(h.ctx.forms().find(QStringLiteral("compvrn")));
    }

    InventoryHarness h;
    MaterielvrnForm* machines = nullptr;
    std::vector<std::vector<std::string>> machineBefore;
};

TEST_F(NewComponentFlow, AddedSavedAndListedOnTheMachine) {
    // Steps 1 to 3: the key kept, the form opened on its record page, New.
    CompvrnForm* c = add();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(h.ctx.vars().filtre, QStringLiteral("0042"));
    EXPECT_EQ(c->formWindow()->windowTitle(), QStringLiteral("Composants - Répertoire : ") + h.choix());
    QTabWidget* frame = c->formWindow()->pageframe();
    EXPECT_EQ(frame->widget(0), &c->recordPage());
    EXPECT_EQ(c->mode(), Mode::kEdit);
    EXPECT_EQ(c->recordPage().txtref->text(), QStringLiteral("0109"));
    EXPECT_EQ(h.counter("nbcomp"), "0109");
    EXPECT_EQ(components(), keys({"0107", "0108", "0110"}));  // nothing written yet
    EXPECT_EQ(machineTable(), machineBefore);
    EXPECT_FALSE(c->card().lbltype->isHidden());
    EXPECT_FALSE(c->card().lbldesign->isHidden());
    // Step 4: the form holds the user until Valider or Annuler.
    EXPECT_FALSE(frame->isTabEnabled(frame->indexOf(&c->listPage())));
    EXPECT_FALSE(c->recordPage().cmdValid->isHidden());
    EXPECT_FALSE(c->recordPage().cmdAnnul->isHidden());
    // A component never saved is dropped by Annuler, not deleted.
    EXPECT_TRUE(c->recordPage().cmdSupprFiche->isHidden());
    EXPECT_TRUE(c->recordPage().cmdNelleFiche->isHidden());
    EXPECT_FALSE(c->recordPage().btnDeb->isEnabled());
    EXPECT_FALSE(c->formWindow()->closeButton()->isEnabled());
    EXPECT_FALSE(c->close());
    // Steps 5 and 6: the edit look, New disabled, the host machine given.
    EXPECT_FALSE(c->card().txtDesignmat->isReadOnly());
    EXPECT_EQ(c->card().txtDesignmat->palette().color(QPalette::Base), recordform::kEditBackground);
    EXPECT_FALSE(c->recordPage().cmdNelleFiche->isEnabled());
    EXPECT_EQ(c->card().txtRefpc->text(), QStringLiteral("0042"));
    EXPECT_EQ(c->card().txtMachine->text(), QStringLiteral("PC Compta"));
    EXPECT_EQ(c->card().text1->text(), QStringLiteral("B12"));
    EXPECT_EQ(c->card().text2->text(), QStringLiteral("Comptabilité"));
    EXPECT_EQ(components(), keys({"0107", "0108", "0110"}));
    EXPECT_EQ(machineTable(), machineBefore);
    // Step 7: the user completes the card.
    c->componentLookups().type->choose(c->card().combo4->findData(QStringLiteral("ram")));
    EXPECT_EQ(c->card().txtDesign->text(), QStringLiteral("Mémoire"));
    QTest::keyClicks(c->card().txtDesignmat, QStringLiteral("Barrette 256 Mo"));
    c->card().txtPxmat->selectAll();
    QTest::keyClicks(c->card().txtPxmat, QStringLiteral("300"));
    ASSERT_TRUE(c->price().validate(recordform::PriceSide::kFrancs));
    EXPECT_EQ(c->card().txtPxeuro->text(), QStringLiteral("45,73"));
    EXPECT_EQ(components(), keys({"0107", "0108", "0110"}));
    EXPECT_EQ(machineTable(), machineBefore);
    // Step 8: Valider writes the component of this machine.
    ASSERT_TRUE(c->save().saved);
    EXPECT_EQ(components(), keys({"0107", "0108", "0110", "0109"}));
    EXPECT_EQ(component("0109", "refpc"), "0042");
    EXPECT_EQ(component("0109", "typemat"), "ram");
    EXPECT_EQ(component("0109", "designmat"), "Barrette 256 Mo");
    EXPECT_EQ(component("0109", "pxmat"), "300.00");
    EXPECT_EQ(component("0109", "pxeuro"), "45.73");
    EXPECT_EQ(component("0109", "panne"), "F");
    EXPECT_EQ(h.counter("nbcomp"), "0109");
    EXPECT_EQ(machineTable(), machineBefore);
    EXPECT_EQ(c->mode(), Mode::kView);
    EXPECT_TRUE(c->formWindow()->closeButton()->isEnabled());
    EXPECT_FALSE(c->recordPage().cmdNelleFiche->isHidden());
    EXPECT_FALSE(c->recordPage().cmdNelleFiche->isEnabled());  // for the rest of the form's life
    EXPECT_TRUE(c->card().lbltype->isHidden());
    // Step 9: back on the machine card, still in edit mode, the new
    // component listed in yellow; the machine itself untouched.
    ASSERT_TRUE(c->close());
    runEvents();
    EXPECT_EQ(machines->mode(), Mode::kEdit);
    const auto& rows = machines->card().conf.grdComposan->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].key, QStringLiteral("0109"));
    EXPECT_EQ(rows[2].cells, texts({"Mémoire", "Barrette 256 Mo"}));
    EXPECT_EQ(rows[2].text, QColor(255, 255, 0));
    EXPECT_EQ(machineTable(), machineBefore);
    machines->cancel();
}

TEST_F(NewComponentFlow, CancelledLeavesNothingButTheCounter) {
    CompvrnForm* c = add();
    ASSERT_NE(c, nullptr);
    QTest::keyClicks(c->card().txtDesignmat, QStringLiteral("Abandon"));
    c->cancel();
    EXPECT_EQ(components(), keys({"0107", "0108", "0110"}));
    EXPECT_EQ(h.counter("nbcomp"), "0109");  // the gap remains
    EXPECT_EQ(machineTable(), machineBefore);
    EXPECT_EQ(c->mode(), Mode::kView);
    EXPECT_FALSE(c->recordPage().cmdNelleFiche->isEnabled());
    machines->cancel();
}

// ------------------------------------------------------------ the components form on its own

class ComponentsFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = h.components();
        ASSERT_NE(form, nullptr);
    }
    InventoryHarness h;
    CompvrnForm* form = nullptr;
};

TEST_F(ComponentsFormTest, ListCaptionsRowColoursAndTheMemoHeader) {
    const QStringList captions =
        texts({"Référence", "Type", "Désignation", "Détail/Commentaires", "Marque", "N° de série", "Fournisseur",
               "Date d'achat", "Prix d'achat", "Prix en Euro", "Amortissement", "Fin de garantie", "", "En panne",
               "Ref. Machine"});
    for (int c = 0; c < captions.size(); ++c) EXPECT_EQ(form->grid().viewModel()->caption(c + 1), captions[c]);
    EXPECT_EQ(listColumn(*form, 1), texts({"0107", "0108", "0110"}));  // record order
    QAbstractItemModel* model = form->grid().model();
    EXPECT_EQ(model->data(model->index(2, 5), Qt::BackgroundRole).value<QColor>(), QColor(255, 128, 128));
    EXPECT_EQ(model->data(model->index(0, 5), Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 255));
    h.dialogs.answerMessage();
    form->grid().headerClick(4);
    const DialogRecord said = h.dialogs.messages().back();
    EXPECT_EQ(said.text, QStringLiteral("Pas de tri possible sur un champ memo"));
    EXPECT_EQ(said.icon, forms::MessageIcon::kExclamation);
    EXPECT_EQ(said.title, QString());
    EXPECT_EQ(h.ctx.vars().soncompteur, QStringLiteral("nbcomp"));
}

TEST_F(ComponentsFormTest, CardShowsDatesInFullAndTheBreakdown) {
    form->showRecordPage();
    goToKey(*form, "0107");
    EXPECT_EQ(form->card().txtDachat->text(), QStringLiteral("mardi 5 mars 2002"));
    EXPECT_TRUE(form->card().lblPanne->isHidden());
    ASSERT_TRUE(form->modify());
    EXPECT_EQ(form->card().txtDachat->text(), QStringLiteral("05/03/2002"));
    form->cancel();
    goToKey(*form, "0110");
    EXPECT_FALSE(form->card().lblPanne->isHidden());
    EXPECT_EQ(form->card().txtMachine->text(), QStringLiteral("Portable direction"));
}

TEST_F(ComponentsFormTest, FrancsGiveTheEurosOnceAndNeverOverwriteThem) {
    form->showRecordPage();
    ASSERT_TRUE(form->newRecord());
    QLineEdit* francs = form->card().txtPxmat;
    francs->selectAll();
    QTest::keyClicks(francs, QStringLiteral("100"));
    ASSERT_TRUE(form->price().validate(recordform::PriceSide::kFrancs));
    EXPECT_EQ(form->card().txtPxeuro->text(), QStringLiteral("15,24"));
    francs->selectAll();
    QTest::keyClicks(francs, QStringLiteral("250"));
    ASSERT_TRUE(form->price().validate(recordform::PriceSide::kFrancs));
    EXPECT_EQ(form->card().txtPxeuro->text(), QStringLiteral("15,24"));
    form->cancel();
}

TEST_F(ComponentsFormTest, LinksToTheHostMachineTheRoomAndTheSupplier) {
    h.registerStandIns();
    form->showRecordPage();
    goToKey(*form, "0110");
    // The supplier gone elsewhere: its name empty, nothing opens.
    h.deleteStored("fourniss", "reffour", "0003");
    form->refresh();
    EXPECT_EQ(form->card().txtNomfour->text(), QString());
    form->drillToSupplier();
    EXPECT_EQ(h.standIn("fournvrn"), nullptr);
    form->drillToRoom();  // the host machine 0043 lies in B12
    StandInForm* rooms = h.standIn("sallvrn");
    ASSERT_NE(rooms, nullptr);
    EXPECT_EQ(xbase::toDisplayText(rooms->opening().conditions.at(0).key), "B12");
    form->drillToMachine();
    runEvents();
    auto* machine = dynamic_cast<MaterielvrnForm*>(h.ctx.forms().find(QStringLiteral("materielvrn")));
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->recordPage().txtref->text(), QStringLiteral("0043"));
}

// A component in no machine: no room to open, and the machines form on
// an empty selection.
TEST_F(ComponentsFormTest, ComponentInNoMachineOpensAnEmptySelection) {
    h.registerStandIns();
    form->showRecordPage();
    ASSERT_TRUE(form->newRecord());
    ASSERT_TRUE(form->save().saved);
    EXPECT_EQ(form->card().text1->text(), QString());
    form->drillToRoom();
    EXPECT_EQ(h.standIn("sallvrn"), nullptr);
    form->drillToMachine();
    runEvents();
    auto* machine = dynamic_cast<MaterielvrnForm*>(h.ctx.forms().find(QStringLiteral("materielvrn")));
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->counts().shown, 0);
}

// A folder with the components but without the machines table is not a
// data folder: the form says so and does not open.
TEST(ComponentsFolder, FolderWithoutMachinesIsRefused) {
    InventoryHarness h;
    std::filesystem::remove(h.table("materiel"));
    h.dialogs.answerMessage();
    EXPECT_EQ(h.components(), nullptr);
    EXPECT_EQ(h.dialogs.messages().back().text, QStringLiteral("Mauvais répertoire !"));
    EXPECT_TRUE(h.ctx.forms().openForms().empty());
}

}  // namespace
}  // namespace gardalis::test
