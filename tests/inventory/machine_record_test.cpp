// The machine card's behaviour: the Configuration page by category, the
// breakdown state, the spinners and lists that never write back what the
// user did not touch, the lookups and their refusals, the price pair, a
// new machine's software and components, the card print, and a machine
// changed on two workstations.
#include <QSpinBox>
#include <QTest>

#include "inventory/choixlog_dialog.h"
#include "tests/inventory/inventory_harness.h"

namespace gardalis::test {
namespace {

using inventory::kAdministration;
using inventory::kConfiguration;
using inventory::MaterielvrnForm;

class MachineRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = h.machines();
        ASSERT_NE(form, nullptr);
        form->showRecordPage();
    }
    std::string storedMachine(const char* refmat, const char* field) {
        return storedField(h.table("materiel"), "refmat", refmat, field);
    }
    QTabWidget* inner() { return form->card().pageframe; }
    void save() { ASSERT_TRUE(form->save().saved); }

    InventoryHarness h;
    MaterielvrnForm* form = nullptr;
};

// ------------------------------------------------------------ Configuration page

struct CategoryCase {
    const char* refmat;
    bool configuration;  // the page enabled
    bool panels;         // the category "mach": part of it covered
};

TEST_F(MachineRecordTest, ConfigurationFollowsTheCategoryOfTheType) {
    const CategoryCase cases[] = {
        {"0046", false, false},  // a software type: no machine category
        {"0042", true, false},   // "micr"
        {"0044", true, true},    // "mach"
        {"0045", false, false},  // another category
        {"0043", true, false},   // "micr" again
    };
    const inventory::ConfigurationPage& c = form->card().conf;
    for (const CategoryCase& k : cases) {
        SCOPED_TRACE(k.refmat);
        goToKey(*form, k.refmat);
        EXPECT_EQ(inner()->isTabEnabled(kConfiguration), k.configuration);
        EXPECT_EQ(c.shape5->isHidden(), !k.panels);
        EXPECT_EQ(c.shape6->isHidden(), !k.panels);
        // What the panels cover is out of reach of the keyboard too.
        EXPECT_EQ(recordform::ownEnabled(*c.spinner1), !k.panels);
        EXPECT_EQ(recordform::ownEnabled(*c.txtTypram), !k.panels);
        EXPECT_EQ(recordform::ownEnabled(*c.cmdAjoutLog), !k.panels);
        if (!k.configuration) {
            EXPECT_EQ(inner()->currentIndex(), kAdministration);
        }
    }
    // Back on a computer, Administration stays the page shown.
    EXPECT_EQ(inner()->currentIndex(), kAdministration);
}

TEST(MachineRecordOpening, ComputerOpensOnItsConfiguration) {
    InventoryHarness h(true, {fleetMachines()[0]});
    MaterielvrnForm* form = h.machines();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->card().pageframe->currentIndex(), kConfiguration);
}

// ------------------------------------------------------------ breakdown state

TEST_F(MachineRecordTest, BreakdownLabelAndButtonFollowTheMachine) {
    goToKey(*form, "0043");
    EXPECT_FALSE(form->card().lblPanne->isHidden());
    EXPECT_EQ(form->card().lblPanne->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_FALSE(form->card().cmdPanne->isEnabled());
    goToKey(*form, "0042");
    EXPECT_TRUE(form->card().lblPanne->isHidden());
    EXPECT_TRUE(form->card().cmdPanne->isEnabled());
}

// ------------------------------------------------------------ nothing written that the user did not touch

TEST_F(MachineRecordTest, SpinnersShowStoredValuesWholeAndWriteOnlyTheUsersSteps) {
    goToKey(*form, "0042");
    QSpinBox* ram = form->card().conf.spinner1;
    QSpinBox* modules = form->card().conf.spinner2;
    EXPECT_EQ(ram->value(), 2048);  // above the spinner's 1000: not clipped
    EXPECT_EQ(modules->value(), 12);
    ASSERT_TRUE(form->modify());
    save();
    EXPECT_EQ(storedMachine("0042", "ram"), "2048");
    EXPECT_EQ(storedMachine("0042", "barrettes"), "12");
    ASSERT_TRUE(form->modify());
    modules->stepBy(-4);  // the user's steps
    EXPECT_EQ(form->card().conf.txtBarrettes->text(), QStringLiteral("8"));
    save();
    EXPECT_EQ(storedMachine("0042", "barrettes"), "8");
    EXPECT_EQ(storedMachine("0042", "ram"), "2048");
    // A machine with small values offers the usual steps.
    goToKey(*form, "0045");
    EXPECT_EQ(ram->maximum(), 1000);
    EXPECT_EQ(modules->maximum(), 9);
}

TEST_F(MachineRecordTest, CodesTheListsDoNotHoldAreKept) {
    h.setStored("materiel", "refmat", "0045", "numsalle", std::string("Z99"));
    goToKey(*form, "0045");
    ASSERT_TRUE(form->modify());
    EXPECT_EQ(form->card().adm.combo1->currentIndex(), -1);
    EXPECT_EQ(form->card().adm.txtDetsalle->text(), QString());
    save();
    EXPECT_EQ(storedMachine("0045", "numsalle"), "Z99");
    EXPECT_EQ(storedMachine("0045", "typemat"), "imp");
}

// ------------------------------------------------------------ lookups

TEST_F(MachineRecordTest, ChoosingInAListAndClearingWithDel) {
    goToKey(*form, "0042");
    ASSERT_TRUE(form->modify());
    QComboBox* brands = form->card().adm.combo3;
    const int hp = brands->findData(QStringLiteral("hp"));
    ASSERT_GE(hp, 0);
    form->machineLookups().brand->choose(hp);
    EXPECT_EQ(form->card().adm.txtDetail->text(), QStringLiteral("Hewlett"));
    QTest::keyClick(form->card().adm.combo5, Qt::Key_Delete);
    EXPECT_EQ(form->card().adm.txtNomfour->text(), QString());
    save();
    EXPECT_EQ(storedMachine("0042", "marque"), "hp");
    EXPECT_EQ(storedMachine("0042", "reffour"), "");
    EXPECT_EQ(form->card().adm.txtNomfour->text(), QString());
    EXPECT_EQ(form->card().adm.txtDetail->text(), QStringLiteral("Hewlett"));
}

// A component's or a software's type is never a machine's, whichever way
// it comes (a pick list handing back a type it has just recategorised).
TEST_F(MachineRecordTest, TypeOfAComponentOrASoftwareIsRefused) {
    goToKey(*form, "0042");
    ASSERT_TRUE(form->modify());
    for (const char* code : {"bure", "disq"}) {
        h.dialogs.answerMessage();
        form->machineLookups().type->takeCode(QString::fromLatin1(code));
        EXPECT_TRUE(h.dialogs.messages().back().text.contains(QStringLiteral("n'est pas un type de matériel")));
        EXPECT_EQ(form->card().adm.txtTypemat->text(), QStringLiteral("pc"));
    }
    form->machineLookups().type->takeCode(QStringLiteral("serv"));
    EXPECT_EQ(form->card().adm.txtDesign->text(), QStringLiteral("Serveur"));
    save();
    EXPECT_EQ(storedMachine("0042", "typemat"), "serv");
}

TEST_F(MachineRecordTest, TypedRoomThatNamesNothingIsRefusedAndUndone) {
    goToKey(*form, "0042");
    ASSERT_TRUE(form->modify());
    QLineEdit* room = form->card().adm.txtNumsalle;
    room->selectAll();
    QTest::keyClicks(room, QStringLiteral("Q7"));
    h.dialogs.answerMessage();
    EXPECT_FALSE(form->machineLookups().room->validateTyped());
    EXPECT_TRUE(h.dialogs.messages().back().text.contains(QStringLiteral("n'existe pas")));
    EXPECT_EQ(room->text(), QStringLiteral("B12"));
    save();
    EXPECT_EQ(storedMachine("0042", "numsalle"), "B12");
}

// A room deleted on another workstation while the card shows it: the
// code stays, its name goes, and "Lieu :" opens nothing.
TEST_F(MachineRecordTest, RoomDeletedElsewhereLeavesTheCodeAndOpensNothing) {
    h.registerStandIns();
    goToKey(*form, "0042");
    h.deleteStored("salles", "numsalle", "B12");
    form->refresh();
    EXPECT_EQ(form->card().adm.txtNumsalle->text(), QStringLiteral("B12"));
    EXPECT_EQ(form->card().adm.txtDetsalle->text(), QString());
    form->drillToRoom();
    EXPECT_EQ(h.standIn("sallvrn"), nullptr);
    ASSERT_TRUE(form->modify());
    save();
    EXPECT_EQ(storedMachine("0042", "numsalle"), "B12");
}

// ------------------------------------------------------------ prices

TEST_F(MachineRecordTest, FrancsFillTheEmptyEurosAndTooLargeAPriceIsRefused) {
    goToKey(*form, "0045");
    ASSERT_TRUE(form->modify());
    QLineEdit* francs = form->card().adm.txtPxmat;
    francs->selectAll();
    QTest::keyClicks(francs, QStringLiteral("6559,57"));
    ASSERT_TRUE(form->price().validate(recordform::PriceSide::kFrancs));
    EXPECT_EQ(form->card().adm.txtPxeuro->text(), QStringLiteral("1000,00"));
    save();
    EXPECT_EQ(storedMachine("0045", "pxeuro"), "1000.00");
    // N(10,2) holds seven digits before the point: the box refuses more as
    // they are typed.
    ASSERT_TRUE(form->modify());
    francs->selectAll();
    QTest::keyClicks(francs, QStringLiteral("1234567890"));
    EXPECT_EQ(francs->text(), QStringLiteral("1234567"));
    // A sign before seven digits does not fit either: nothing is written.
    francs->selectAll();
    QTest::keyClicks(francs, QStringLiteral("-9999999"));
    h.dialogs.answerMessage();
    EXPECT_FALSE(form->save().saved);
    EXPECT_EQ(form->mode(), recordform::Mode::kEdit);
    EXPECT_EQ(storedMachine("0045", "pxmat"), "6559.57");
    form->cancel();
}

// ------------------------------------------------------------ a new machine

TEST_F(MachineRecordTest, NewMachineTakesSoftwareAndComponentsOnceSaved) {
    ASSERT_TRUE(form->newRecord());
    EXPECT_EQ(form->recordPage().txtref->text(), QStringLiteral("0051"));
    EXPECT_TRUE(form->neverSaved());
    EXPECT_FALSE(recordform::ownEnabled(*form->card().conf.cmdAjoutLog));
    EXPECT_FALSE(recordform::ownEnabled(*form->card().conf.cmdloccomp));
    h.dialogs.answerMessage();
    form->addComponent();  // the button's operation, called all the same
    EXPECT_TRUE(h.dialogs.messages().back().text.contains(QStringLiteral("pas encore enregistrée")));
    EXPECT_EQ(h.ctx.forms().find(QStringLiteral("compvrn")), nullptr);
    QTest::keyClicks(form->card().adm.txtDesignmat, QStringLiteral("Poste neuf"));
    save();
    EXPECT_EQ(storedMachine("0051", "designmat"), "Poste neuf");
    EXPECT_EQ(storedMachine("0051", "ram"), "0");  // a spinner never touched writes nothing
    ASSERT_TRUE(form->modify());
    EXPECT_TRUE(recordform::ownEnabled(*form->card().conf.cmdloccomp));
    EXPECT_TRUE(recordform::ownEnabled(*form->card().conf.cmdAjoutLog));
    form->addSoftware();
    auto* assignment = dynamic_cast<inventory::ChoixlogDialog*>(h.ctx.forms().find(QStringLiteral("choixlog")));
    ASSERT_NE(assignment, nullptr);
    EXPECT_EQ(assignment->machine(), QStringLiteral("0051"));
    assignment->closeWithoutWriting();
    form->cancel();
}

// ------------------------------------------------------------ deleting the card

TEST_F(MachineRecordTest, DeletedMachineTakesItsInstallationRowsWhenConfirmed) {
    goToKey(*form, "0042");
    ASSERT_TRUE(form->modify());
    h.dialogs.answerMessage(forms::Answer::kNo);
    form->deleteRecord();
    EXPECT_EQ(stored(h.table("instalog"), "ref_matos").size(), 4u);
    h.dialogs.answerMessage(forms::Answer::kYes);
    form->deleteRecord();
    EXPECT_EQ(storedMachine("0042", "refmat"), "<absent>");
    EXPECT_EQ(stored(h.table("instalog"), "ref_matos"), (std::vector<std::string>{"0043", "0045"}));
    EXPECT_EQ(form->mode(), recordform::Mode::kView);
}

// ------------------------------------------------------------ printing

TEST_F(MachineRecordTest, CardPrintHasItsPageHeading) {
    goToKey(*form, "0042");
    form->recordPage().cmdImpr->click();
    ASSERT_EQ(h.reports.calls.size(), 1u);
    EXPECT_EQ(h.reports.calls[0].prefix, QStringLiteral("MAT"));
    EXPECT_EQ(h.reports.calls[0].keyField, QStringLiteral("refmat"));
    EXPECT_EQ(h.reports.calls[0].key, QStringLiteral("0042"));
    EXPECT_EQ(h.reports.calls[0].heading, QStringLiteral("Brevanne"));
    form->quickFilterOnType(QStringLiteral("pc"));
    form->listPage().cmdImpr->click();
    ASSERT_EQ(h.reports.calls.size(), 2u);
    EXPECT_EQ(h.reports.calls[1].rows, 2);
    EXPECT_EQ(h.reports.calls[1].heading, QString());
}

// ------------------------------------------------------------ two workstations

// Another workstation on the same data folder: its own program, forms and dialogs.
struct Workstation {
    explicit Workstation(InventoryHarness& first)
        : ctx(xbase::FileSystem::local(), dialogs, screen, clock, QString::fromStdString(programDir.path())) {
        ctx.setChoix(first.choix());
        ctx.access().grantAdministrator(first.choix());
        inventory::registerInventoryForms(ctx);
    }
    ~Workstation() {
        ctx.forms().releaseAll();
        runEvents();
    }
    TempDir programDir;
    ScriptedDialogs dialogs{failTest()};
    FixedScreenInfo screen{QSize(1024, 768)};
    FixedClock clock{QDate(2024, 5, 17), 0.0};
    core::AppContext ctx;
};

TEST_F(MachineRecordTest, TwoWorkstationsChangingTwoFieldsKeepBoth) {
    goToKey(*form, "0042");  // shown here before the other workstation's change
    Workstation other(h);
    auto* there = dynamic_cast<MaterielvrnForm*>(other.ctx.forms().open(QStringLiteral("materielvrn")));
    ASSERT_NE(there, nullptr);
    goToKey(*there, "0042");
    ASSERT_TRUE(there->modify());
    there->card().adm.txtRefconstr->selectAll();
    QTest::keyClicks(there->card().adm.txtRefconstr, QStringLiteral("SN-B"));
    ASSERT_TRUE(there->save().saved);
    // Here: Modifier reads the row again under its lock; only the field
    // changed here is written.
    ASSERT_TRUE(form->modify());
    EXPECT_EQ(form->card().adm.txtRefconstr->text(), QStringLiteral("SN-B"));
    form->card().adm.txtDesignmat->selectAll();
    QTest::keyClicks(form->card().adm.txtDesignmat, QStringLiteral("PC Compta A"));
    save();
    EXPECT_EQ(storedMachine("0042", "designmat"), "PC Compta A");
    EXPECT_EQ(storedMachine("0042", "refconstr"), "SN-B");
}

TEST_F(MachineRecordTest, MachineBeingChangedElsewhereIsRefusedAtModifier) {
    goToKey(*form, "0042");
    ASSERT_TRUE(form->modify());
    Workstation other(h);
    auto* there = dynamic_cast<MaterielvrnForm*>(other.ctx.forms().open(QStringLiteral("materielvrn")));
    ASSERT_NE(there, nullptr);
    goToKey(*there, "0042");
    other.dialogs.answerMessage();
    EXPECT_FALSE(there->modify());
    EXPECT_EQ(other.dialogs.messages().back().text,
              QStringLiteral("Cette fiche est en cours de modification sur un autre poste."));
    EXPECT_EQ(there->mode(), recordform::Mode::kView);
    form->cancel();
}

}  // namespace
}  // namespace gardalis::test
