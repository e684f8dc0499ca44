// The assignment dialog as the machine card opens it ("Ajouter logiciel"):
// titles assigned, one cancelled, "Ok"; the machine's software grid and
// the software form's equipped-machines grid both show what was written.
#include <gtest/gtest.h>

#include <QTest>

#include "inventory/choixlog_dialog.h"
#include "inventory/logivrn_form.h"
#include "tests/inventory/inventory_harness.h"
#include "tests/inventory/item_clicks.h"

namespace gardalis::test {
namespace {

using inventory::ChoixlogDialog;
using inventory::LogivrnForm;
using inventory::MaterielvrnForm;

struct FromMachine : ::testing::Test {
    void SetUp() override {
        machines = h.machines();
        ASSERT_NE(machines, nullptr);
        goToKey(*machines, "0042");  // its titles: "Tableur", "Traitement"
        ASSERT_TRUE(machines->modify());
        machines->window()->show();
        machines->showRecordPage();
        machines->showInnerPage(inventory::kConfiguration);
        ASSERT_TRUE(machines->card().conf.cmdAjoutLog->isVisible());
        QTest::mouseClick(machines->card().conf.cmdAjoutLog, Qt::LeftButton);
        runEvents();
        dialog = dynamic_cast<ChoixlogDialog*>(h.ctx.forms().find(QStringLiteral("choixlog")));
        ASSERT_NE(dialog, nullptr);
    }

    int titleRow(const char* ref) {
        for (int r = 0; r < dialog->titles()->rowCount(); ++r)
            if (dialog->titles()->data(dialog->titles()->index(r, 0), Qt::DisplayRole).toString() ==
                QLatin1String(ref))
                return r;
        ADD_FAILURE() << "no title " << ref;
        return -1;
    }

    QStringList machineSoftware() {
        QStringList out;
        for (const auto& row : machines->card().conf.grdInstallations->rows()) out << row.cells.value(0);
        out.sort();
        return out;
    }

    // The machines the software form lists for a title.
    QStringList equippedMachines(const char* reflog) {
        auto* software = dynamic_cast<LogivrnForm*>(h.ctx.forms().open(QStringLiteral("logivrn")));
        runEvents();
        EXPECT_NE(software, nullptr);
        if (!software) return {};
        goToKey(*software, reflog);
        QStringList out;
        for (int r = 0; r < software->installations()->rowCount(); ++r)
            out << software->installations()->data(software->installations()->index(r, 0), Qt::DisplayRole).toString();
        EXPECT_TRUE(software->close());
        runEvents();
        return out;
    }

    InventoryHarness h;
    MaterielvrnForm* machines = nullptr;
    ChoixlogDialog* dialog = nullptr;
};

TEST_F(FromMachine, AssignTwoCancelOneOkAndBothGridsShowIt) {
    EXPECT_EQ(dialog->machine(), QStringLiteral("0042"));
    EXPECT_EQ(dialog->text1->text(), QStringLiteral("2"));
    dialog->assign(titleRow("0201"));
    dialog->assign(titleRow("0202"));
    EXPECT_EQ(dialog->text1->text(), QStringLiteral("4"));
    // Annuler undoes the current row alone: the first, a title already
    // written, has nothing to undo.
    QTest::mouseClick(dialog->command3, Qt::LeftButton);
    EXPECT_EQ(dialog->text1->text(), QStringLiteral("4"));
    // The user clicks the last row, then Annuler: that assignment goes.
    dialog->grdInstalog->setCurrentIndex(dialog->assigned()->index(3, 1));
    QTest::mouseClick(dialog->command3, Qt::LeftButton);
    EXPECT_EQ(dialog->text1->text(), QStringLiteral("3"));
    QTest::mouseClick(dialog->command1, Qt::LeftButton);  // Ok
    runEvents();
    EXPECT_EQ(h.ctx.forms().find(QStringLiteral("choixlog")), nullptr);
    const QStringList shown = {QStringLiteral("Tableur"), QStringLiteral("Tableur"), QStringLiteral("Traitement")};
    EXPECT_EQ(machineSoftware(), shown);
    // Cancelling the card's edit keeps what the dialog wrote.
    machines->cancel();
    EXPECT_EQ(machineSoftware(), shown);
    EXPECT_EQ(equippedMachines("0201"),
              (QStringList{QStringLiteral("0042"), QStringLiteral("0043"), QStringLiteral("0042")}));
    EXPECT_EQ(equippedMachines("0202"), (QStringList{QStringLiteral("0042"), QStringLiteral("0045")}));
}

TEST_F(FromMachine, TheSameTitleTwiceShowsTwiceInBothGrids) {
    dialog->assign(titleRow("0202"));
    dialog->assign(titleRow("0202"));
    EXPECT_EQ(dialog->text1->text(), QStringLiteral("4"));
    ASSERT_TRUE(dialog->ok());
    runEvents();
    EXPECT_EQ(machineSoftware(), (QStringList{QStringLiteral("Tableur"), QStringLiteral("Traitement"),
                                              QStringLiteral("Traitement"), QStringLiteral("Traitement")}));
    EXPECT_EQ(equippedMachines("0202"), (QStringList{QStringLiteral("0042"), QStringLiteral("0045"),
                                                     QStringLiteral("0042"), QStringLiteral("0042")}));
}

TEST_F(FromMachine, TheCloseBoxLeavesTheMachinesSoftwareAsItWas) {
    dialog->assign(titleRow("0202"));
    dialog->window()->close();
    runEvents();
    EXPECT_EQ(machineSoftware(), (QStringList{QStringLiteral("Tableur"), QStringLiteral("Traitement")}));
    EXPECT_EQ(equippedMachines("0202"), (QStringList{QStringLiteral("0042"), QStringLiteral("0045")}));
}

}  // namespace
}  // namespace gardalis::test

namespace gardalis::test {
namespace {

// The links between the two forms, both ways: a machine of the software's
// grid opens alone in the machines form, a title of the machine's grid
// alone in the software form.
TEST(SoftwareAndMachines, EachGridOpensTheOtherFormOnItsRow) {
    InventoryHarness h;
    auto* software = dynamic_cast<inventory::LogivrnForm*>(h.ctx.forms().open(QStringLiteral("logivrn")));
    runEvents();
    ASSERT_NE(software, nullptr);
    goToKey(*software, "0201");
    ASSERT_EQ(software->installations()->rowCount(), 2);
    doubleClickCell(software->grdInstallations, software->installations()->index(1, 1));
    runEvents();
    auto* machine = dynamic_cast<inventory::MaterielvrnForm*>(h.ctx.forms().find(QStringLiteral("materielvrn")));
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->rows().rowCount(), 1);
    EXPECT_EQ(machine->recordPage().txtref->text(), QStringLiteral("0043"));
    // From the machine's software grid back to one title.
    machine->openSoftware(0);
    runEvents();
    auto* title = dynamic_cast<inventory::LogivrnForm*>(h.ctx.forms().find(QStringLiteral("logivrn")));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(title, software);
    EXPECT_EQ(title->rows().rowCount(), 1);
    EXPECT_EQ(title->recordPage().txtref->text(), QStringLiteral("0201"));
    EXPECT_TRUE(title->recordPage().btnSuiv->isHidden());
}

}  // namespace
}  // namespace gardalis::test
