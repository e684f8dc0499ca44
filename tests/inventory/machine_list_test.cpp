// The machines list: rows in breakdown coloured, the fleet value of the
// rows listed, the quick filters, the probe button, and the installation
// rows that go with the machines a list deletion removes.
#include <QScrollBar>

#include "inventory/fleet_value.h"
#include "tests/inventory/inventory_harness.h"

namespace gardalis::test {
namespace {

using inventory::MaterielvrnForm;

struct AmountCase {
    const char* francs;
    const char* shownFrancs;
    const char* shownEuros;
};

// Whole amounts, the euros being the francs converted (not a sum of euros).
TEST(FleetValueText, WholeAmountsGroupedByThousands) {
    const AmountCase cases[] = {
        {"1311914", "1 311 914", "200 000"},  // two machines at 655 957 F
        {"9500", "9 500", "1 448"},           // 1448.27 €
        {"0", "0", "0"},
        {"999", "999", "152"},
        {"1000.50", "1 001", "153"},  // half away from zero
    };
    for (const AmountCase& c : cases) {
        SCOPED_TRACE(c.francs);
        auto value = inventory::fleetValueOf(dec(c.francs));
        ASSERT_TRUE(value.isOk());
        EXPECT_EQ(inventory::wholeAmountText(value->francs), QString::fromUtf8(c.shownFrancs));
        EXPECT_EQ(inventory::wholeAmountText(value->euros), QString::fromUtf8(c.shownEuros));
    }
}

class MachineListTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = h.machines();
        ASSERT_NE(form, nullptr);
    }
    QStringList listed() { return listColumn(*form, 1); }
    QString francs() { return form->listControls().text10->text(); }
    QString euros() { return form->listControls().text11->text(); }
    // Marks the listed machines of these references in deletion mode.
    void mark(const QStringList& refs) {
        form->enterDeletionMode();
        const QStringList shown = listed();
        for (int r = 0; r < form->rows().rowCount(); ++r) {
            if (refs.contains(shown.value(r))) {
                ASSERT_TRUE(form->rows().setDeleted(r, true).isOk());
            }
        }
    }
    std::vector<std::string> installedOn() { return stored(h.table("instalog"), "ref_matos"); }

    InventoryHarness h;
    MaterielvrnForm* form = nullptr;
};

TEST_F(MachineListTest, CaptionsCountsAndBreakdownRows) {
    const QStringList captions = {QStringLiteral("Référence"), QStringLiteral("Type"), QStringLiteral("Identification")};
    for (int c = 0; c < captions.size(); ++c) EXPECT_EQ(form->grid().viewModel()->caption(c + 1), captions[c]);
    EXPECT_EQ(form->grid().viewModel()->caption(14), QString());
    EXPECT_EQ(form->grid().viewModel()->caption(15), QStringLiteral("Panne"));
    EXPECT_EQ(form->listPage().label2->text(), QStringLiteral("/"));
    EXPECT_EQ(form->counts().shown, 5);
    // In type order; the broken-down machine's whole row is light red.
    EXPECT_EQ(listed(), texts({"0046", "0045", "0042", "0043", "0044"}));
    QAbstractItemModel* model = form->grid().model();
    const int broken = int(listed().indexOf(QStringLiteral("0043")));
    for (int column : {1, 3, 20}) {
        EXPECT_EQ(model->data(model->index(broken, column), Qt::BackgroundRole).value<QColor>(), QColor(255, 128, 128));
        EXPECT_EQ(model->data(model->index(0, column), Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 255));
    }
}

// The filter hint shows from the opening on, with the quick filters: each
// in a place of its own, above the list.
TEST_F(MachineListTest, QuickFiltersLeaveTheFilterHintInView) {
    recordform::ListPage& page = form->listPage();
    ASSERT_FALSE(page.lblSelect->isHidden());
    for (QWidget* quick : {static_cast<QWidget*>(form->listControls().listypes),
                           static_cast<QWidget*>(form->listControls().combo1)}) {
        SCOPED_TRACE(quick->objectName().toStdString());
        EXPECT_FALSE(quick->isHidden());
        EXPECT_FALSE(quick->geometry().intersects(page.lblSelect->geometry()));
        EXPECT_LE(quick->geometry().bottom(), page.grid->geometry().top());
    }
    EXPECT_FALSE(form->listControls().listypes->geometry().intersects(form->listControls().combo1->geometry()));
}

TEST_F(MachineListTest, FleetValueOfEveryMachineListed) {
    // 655 957 + 655 957 + 1 500 + 8 000 + 0 francs.
    EXPECT_EQ(francs(), QStringLiteral("1 321 414 F"));
    EXPECT_EQ(euros(), QStringLiteral("201 448 €"));
    EXPECT_TRUE(form->listControls().text10->testAttribute(Qt::WA_ForceDisabled));
}

// A type code that begins a longer one lists both types: "pc" and "pcx".
TEST_F(MachineListTest, QuickFilterOnTypeListsItsMachinesAndTheirValue) {
    form->quickFilterOnType(QStringLiteral("pc"));
    EXPECT_EQ(listed(), texts({"0042", "0043"}));
    EXPECT_EQ(form->listPage().text7->text(), QStringLiteral("2"));
    EXPECT_EQ(form->listPage().text8->text(), QStringLiteral("5"));
    EXPECT_EQ(francs(), QStringLiteral("1 311 914 F"));
    EXPECT_EQ(euros(), QStringLiteral("200 000 €"));
    EXPECT_TRUE(form->filterMode());
    EXPECT_TRUE(form->listControls().listypes->isHidden());
    EXPECT_TRUE(form->listControls().combo1->isHidden());
    EXPECT_EQ(form->listPage().filterToggle->toolTip(), QStringLiteral("Cliquez pour supprimer le filtre"));
    // The condition boxes tell the filter the list holds.
    EXPECT_EQ(form->listPage().conditions[0].value->text(), QStringLiteral("pc"));
    form->toggleFilterMode();
    EXPECT_EQ(form->counts().shown, 5);
    EXPECT_FALSE(form->listControls().listypes->isHidden());
    EXPECT_FALSE(form->listControls().combo1->isHidden());
    EXPECT_EQ(form->listPage().filterToggle->toolTip(), QStringLiteral("Cliquez pour filtrer"));
    EXPECT_EQ(francs(), QStringLiteral("1 321 414 F"));
}

TEST_F(MachineListTest, QuickFilterOnRoomAndTheListsItOffers) {
    QComboBox* types = form->listControls().listypes;
    // Machine types only: neither components' nor software's.
    QStringList offered;
    for (int i = 0; i < types->count(); ++i) offered << types->itemText(i).section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(offered, texts({"imp", "pc", "pcx", "serv"}));
    EXPECT_EQ(types->toolTip(), QStringLiteral("Filtrer sur un type de matériel"));
    EXPECT_EQ(form->listControls().combo1->toolTip(), QStringLiteral("Filtrer sur une salle"));
    form->quickFilterOnRoom(QStringLiteral("B12"));
    EXPECT_EQ(listed(), texts({"0042", "0043"}));
    EXPECT_EQ(form->grid().horizontalScrollBar()->value(), 0);
}

TEST_F(MachineListTest, NoMachineListedValuesNothing) {
    form->quickFilterOnType(QStringLiteral("zz"));
    EXPECT_EQ(form->counts().shown, 0);
    EXPECT_EQ(francs(), QStringLiteral("0 F"));
    EXPECT_EQ(euros(), QStringLiteral("0 €"));
}

// The value is the form's own: another form opened since changes nothing.
TEST_F(MachineListTest, FleetValueStaysTheFormsOwn) {
    form->quickFilterOnType(QStringLiteral("imp"));
    ASSERT_NE(h.components(), nullptr);
    form->refresh();
    EXPECT_EQ(francs(), QStringLiteral("8 000 F"));
}

TEST_F(MachineListTest, ProbeIsTheSystemInformationForm) {
    EXPECT_TRUE(form->listControls().command1->isEnabled());
    EXPECT_EQ(form->listControls().command1->toolTip(),
              QStringLiteral("Récupérer les informations système de cette machine"));
    h.dialogs.answerMessage();
    form->probe();
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_TRUE(h.dialogs.messages()[0].text.contains(QStringLiteral("(waitscan)")));
}

TEST(MachineListAccess, ProbeDisabledWithoutFullAccess) {
    InventoryHarness h(false);
    MaterielvrnForm* form = h.machines();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->listControls().command1->isEnabled());
    EXPECT_FALSE(form->card().cmdPanne->isEnabled());
}

// ------------------------------------------------------------ installation rows of deleted machines

TEST_F(MachineListTest, MarkedMachinesLeaveWithTheirInstallations) {
    mark({QStringLiteral("0042"), QStringLiteral("0045")});
    ASSERT_TRUE(form->commitList().committed);
    EXPECT_EQ(listed(), texts({"0046", "0043", "0044"}));
    EXPECT_EQ(installedOn(), (std::vector<std::string>{"0043"}));
    // The components stay as they were.
    EXPECT_EQ(stored(h.table("composan"), "refpc"), (std::vector<std::string>{"0042", "0042", "0043"}));
}

TEST_F(MachineListTest, DeleteAllUnderATypeFilterTakesThatTypesInstallations) {
    form->quickFilterOnType(QStringLiteral("imp"));
    form->enterDeletionMode();
    h.dialogs.answerMessage(forms::Answer::kYes);
    form->deleteAllShown();
    EXPECT_EQ(stored(h.table("materiel"), "refmat"), (std::vector<std::string>{"0042", "0043", "0044", "0046"}));
    EXPECT_EQ(installedOn(), (std::vector<std::string>{"0042", "0042", "0043"}));
}

// The machines and their installation rows are one commit: a row of
// instalog another workstation holds keeps both tables as they were, and
// the marks stay for another try.
TEST_F(MachineListTest, InstallationRowHeldElsewhereKeepsTheMachinesToo) {
    xbase::View* held = h.holdRow("instalog", 4u);  // 0202 on 0045
    ASSERT_NE(held, nullptr);
    mark({QStringLiteral("0042"), QStringLiteral("0045")});
    h.dialogs.answerMessage();  // why nothing went
    EXPECT_FALSE(form->commitList().committed);
    EXPECT_EQ(stored(h.table("materiel"), "refmat").size(), 5u);
    EXPECT_EQ(installedOn().size(), 4u);
    EXPECT_TRUE(form->deletionMode());
    ASSERT_TRUE(held->revert().isOk());
    ASSERT_TRUE(form->commitList().committed);
    EXPECT_EQ(listed(), texts({"0046", "0043", "0044"}));
    EXPECT_EQ(installedOn(), (std::vector<std::string>{"0043"}));
}

TEST_F(MachineListTest, DeleteAllWithAnInstallationRowHeldElsewhereTakesNothing) {
    xbase::View* held = h.holdRow("instalog", 3u);  // 0201 on 0043
    ASSERT_NE(held, nullptr);
    form->quickFilterOnType(QStringLiteral("pc"));  // 0042 and 0043
    form->enterDeletionMode();
    h.dialogs.answerMessage(forms::Answer::kYes);
    h.dialogs.answerMessage();  // why nothing went
    form->deleteAllShown();
    EXPECT_EQ(stored(h.table("materiel"), "refmat").size(), 5u);
    EXPECT_EQ(installedOn().size(), 4u);
}

// Writes that fail anywhere in the commit, the journals, the machines'
// table or the installations' own: either both tables change or neither.
TEST_F(MachineListTest, AWriteFailingAnywhereChangesNeitherTable) {
    mark({QStringLiteral("0042"), QStringLiteral("0045")});
    int failures = 0;
    for (int64_t budget = 0; budget < 200000; budget += 97) {
        h.fs.failWritesAfter(budget);
        h.dialogs.answerMessage();  // the refusal, when there is one
        const bool committed = form->commitList().committed;
        h.fs.failWritesAfter(-1);
        if (committed) {
            h.dialogs.dropPendingAnswers();
            break;
        }
        ++failures;
        SCOPED_TRACE(budget);
        ASSERT_EQ(stored(h.table("materiel"), "refmat").size(), 5u);
        ASSERT_EQ(installedOn().size(), 4u);
    }
    EXPECT_GT(failures, 3);
    EXPECT_EQ(stored(h.table("materiel"), "refmat"), (std::vector<std::string>{"0043", "0044", "0046"}));
    EXPECT_EQ(installedOn(), (std::vector<std::string>{"0043"}));
}

TEST_F(MachineListTest, DeleteAllAnsweredNoTakesNothing) {
    form->quickFilterOnType(QStringLiteral("pc"));
    form->enterDeletionMode();
    h.dialogs.answerMessage(forms::Answer::kNo);
    form->deleteAllShown();
    EXPECT_EQ(installedOn().size(), 4u);
    EXPECT_EQ(stored(h.table("materiel"), "refmat").size(), 5u);
}

}  // namespace
}  // namespace gardalis::test
