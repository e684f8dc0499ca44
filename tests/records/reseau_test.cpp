// The network connections form: its controls and list, a new connection
// chosen from the machines of the three types in room order, Del clearing
// one end, ends of other types still shown, the links, the card print,
// and a run without full access.
#include <gtest/gtest.h>

#include <QHeaderView>

#include "records/reseau_form.h"
#include "tests/inventory/stand_in_forms.h"
#include "tests/records/records_harness.h"

namespace gardalis::test {
namespace {

using records::EndControls;
using records::ReseauForm;

// The fixture gives each test a new RecordsHarness, adds a machine and three connections to its
// tables, and only then opens the connections form on them. A fatal failure in SetUp keeps Google
// Test from running the test body, so the tests use the form pointer without checking it again.
class ReseauTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Machine 0047 supplies the type "mac" and a place in room A01. It is offered second in
        // both lists and is the station of the third connection below.
        ASSERT_TRUE(appendFixtureRows(h.fs, h.table("materiel"),
                                      {{{{"refmat", "0047"}, {"typemat", "mac"}, {"designmat", "iMac accueil"},
                                         {"numsalle", "A01"}}}})
                        .isOk());
        // The tests rely on the order of these three rows. Row 0 links server 0044 to 0042, row 1
        // links 0044 to 0045, whose type the lists do not offer, and row 2 has a station but no
        // server.
        ASSERT_TRUE(appendFixtureRows(h.fs, h.table("reseau"),
                                      {{{{"refserv", "0044"}, {"refpost", "0042"}}},
                                       {{{"refserv", "0044"}, {"refpost", "0045"}}},
                                       {{{"refserv", ""}, {"refpost", "0047"}}}})
                        .isOk());
        h.ctx.forms().registerForm(QStringLiteral("sallvrn"),
                                   [this] { return std::make_unique<StandInForm>(h.ctx, core::kSallvrn); });
        form = h.open<ReseauForm>(QStringLiteral("reseau"));
        ASSERT_NE(form, nullptr);
    }
    // The row number counts from 0 in the set of the form. The refresh follows the move so that
    // the controls are read for the new row. A failed assertion here leaves the helper alone, and
    // the calling test goes on.
    void goToRow(int row) {
        ASSERT_TRUE(form->rows().moveToRow(row).isOk());
        form->refresh();
    }
    // The codes a list offers, in order.
    static QStringList codes(QComboBox* list) {
        // The code is read from the item data, not from the text shown, and trimmed so that
        // padding does not count in the comparison.
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->itemData(i).toString().trimmed();
        return out;
    }
    RecordsHarness h;
    ReseauForm* form = nullptr;
};

TEST_F(ReseauTest, TheFormHasItsControlsAndItsTwoColumnList) {
    // An entry gives the object name and the widget class, then, where they matter, the text and
    // the tooltip. The station's boxes repeat the names of the server's with a final 2, as in
    // txtDesignmat and txtDesignmat2.
    checkControls(&form->recordPage(), {
        {"Label1", "QLabel", "Fiche N°"}, {"txtref", "QLineEdit"},
        {"Label5", "QLabel", "Connection :"},
        {"Label6", "QLabel", "Serveur :", "Cliquez pour en voir plus"}, {"Combo1", "QComboBox"},
        {"CmdPlus4", "QPushButton", "+", "Cliquez ici pour créer une nouvelle référence"},
        {"txtDesignmat", "QLineEdit"}, {"txtDesign", "QLineEdit"},
        {"Label4", "QLabel", "Salle :", "Cliquez pour en voir plus"}, {"txtNumsalle", "QLineEdit"},
        {"txtDetsalle", "QLineEdit"},
        {"Label2", "QLabel", "Station :", "Cliquez pour en voir plus"}, {"Combo2", "QComboBox"},
        {"Command1", "QPushButton", "+", "Cliquez ici pour créer une nouvelle référence"},
        {"txtDesignmat2", "QLineEdit"}, {"txtDesign2", "QLineEdit"},
        {"Label3", "QLabel", "Salle :", "Cliquez pour en voir plus"}, {"txtNumsalle2", "QLineEdit"},
        {"txtDetsalle2", "QLineEdit"},
        {"txtRefserv", "QLineEdit"}, {"txtRefpost", "QLineEdit"},
    });
    // The control list above still finds the two code boxes by name, so a hidden box must exist
    // and not be left out of the page.
    EXPECT_TRUE(form->card().server.txtRef->isHidden());
    EXPECT_FALSE(form->card().station.txtDesignmat->isEnabled());
    EXPECT_EQ(h.ctx.vars().soncompteur, QStringLiteral("nbres"));
    QHeaderView* header = form->grid().horizontalHeader();
    for (int column : {1, 2}) {
        // The expected width is 400 scaled by the fit ratio and cut to a whole number: a ratio of
        // 1.5 would give 600. Fixed mode keeps the user from dragging these columns.
        EXPECT_EQ(header->sectionSize(column), int(400 * form->fitFactors().ratio()));
        EXPECT_EQ(header->sectionResizeMode(column), QHeaderView::Fixed);
    }
    EXPECT_EQ(form->grid().viewModel()->caption(1), QStringLiteral("Serveur"));
    EXPECT_EQ(form->grid().viewModel()->caption(2), QStringLiteral("Station"));
    EXPECT_EQ(form->machineCells(QStringLiteral("0044")), texts({"0044", "Serveur fichiers"}));
    // An empty code gives an empty list, not a list of two blank cells.
    EXPECT_EQ(form->machineCells(QString()), QStringList());
}

TEST_F(ReseauTest, BothListsOfferTheMachinesOfTheThreeTypesRoomByRoom) {
    // 0044 has no room, 0047 is in A01, 0042 in B12; 0043 (pcx), 0045 (imp), 0046 are not offered.
    EXPECT_EQ(codes(form->card().server.list), texts({"0044", "0047", "0042"}));
    EXPECT_EQ(codes(form->card().station.list), texts({"0044", "0047", "0042"}));
    // The trailing blank shows that a padded type is accepted.
    EXPECT_TRUE(records::connectableType(QStringLiteral("serv ")));
    EXPECT_FALSE(records::connectableType(QStringLiteral("pcx")));
}

TEST_F(ReseauTest, ANewConnectionTakesBothEndsAndShowsThem) {
    ASSERT_TRUE(form->newRecord());
    // The counter is still blank after New: starting a connection takes no number from it.
    EXPECT_EQ(h.counter("nbres"), "    ");
    EXPECT_TRUE(form->recordPage().cmdSupprFiche->isHidden());
    // The index is the position in the list, which runs 0044, 0047, 0042.
    form->serverLookup().choose(1);   // 0047
    form->stationLookup().choose(2);  // 0042
    // A choice in the server list also fills the key box, so the reference of a connection card is
    // its server.
    EXPECT_EQ(form->recordPage().txtref->text(), QStringLiteral("0047"));
    const EndControls& s = form->card().station;
    EXPECT_EQ(s.txtDesignmat->text(), QStringLiteral("PC Compta"));
    EXPECT_EQ(s.txtDesign->text(), QStringLiteral("Micro-ordinateur"));
    EXPECT_EQ(s.txtNumsalle->text(), QStringLiteral("B12"));
    EXPECT_EQ(s.txtDetsalle->text(), QStringLiteral("Comptabilité"));
    EXPECT_EQ(form->card().server.txtDetsalle->text(), QStringLiteral("Accueil"));
    ASSERT_TRUE(form->save().saved);
    // The new connection goes to the end of the table, behind the three rows of the fixture.
    EXPECT_EQ(stored(h.table("reseau"), "refserv"), (std::vector<std::string>{"0044", "0044", "", "0047"}));
    EXPECT_EQ(stored(h.table("reseau"), "refpost"), (std::vector<std::string>{"0042", "0045", "0047", "0042"}));
    // The same pair again is stored as it is.
    ASSERT_TRUE(form->newRecord());
    form->serverLookup().choose(1);
    form->stationLookup().choose(2);
    ASSERT_TRUE(form->save().saved);
    // Three rows from the fixture and two saves make five, so a repeated pair is not refused as a
    // duplicate.
    EXPECT_EQ(stored(h.table("reseau"), "refserv").size(), 5u);
    // A server typed into "Fiche N°" is the one chosen.
    ASSERT_TRUE(form->newRecord());
    // Only the server is given this time. The typed code fills the server's boxes just as a choice
    // in the list does, and the save succeeds without a station.
    typeInto(form->recordPage().txtref, QStringLiteral("0042"));
    EXPECT_EQ(form->card().server.txtDesignmat->text(), QStringLiteral("PC Compta"));
    ASSERT_TRUE(form->save().saved);
    EXPECT_EQ(stored(h.table("reseau"), "refserv").back(), "0042");
}

TEST_F(ReseauTest, DelInTheStationListClearsTheStationAlone) {
    goToRow(0);
    ASSERT_TRUE(form->modify());
    // The key goes to the list widget itself, since Del acts on the end whose list receives it.
    QTest::keyClick(form->card().station.list, Qt::Key_Delete);
    for (QLineEdit* box : {form->card().station.txtDesignmat, form->card().station.txtDesign,
                           form->card().station.txtNumsalle})
        EXPECT_EQ(box->text(), QString());
    EXPECT_EQ(form->card().server.txtDesignmat->text(), QStringLiteral("Serveur fichiers"));
    ASSERT_TRUE(form->save().saved);
    // Only row 0 loses its station. The servers checked next are unchanged, so the cleared end
    // does not take the other with it.
    EXPECT_EQ(stored(h.table("reseau"), "refpost"), (std::vector<std::string>{"", "0045", "0047"}));
    EXPECT_EQ(stored(h.table("reseau"), "refserv"), (std::vector<std::string>{"0044", "0044", ""}));
}

TEST_F(ReseauTest, AnEndOfAnotherTypeStillShowsItsMachine) {
    // Row 1 has the printer 0045 as its station. Neither list contains it, so its description
    // cannot depend on finding the code among the list items.
    goToRow(1);
    EXPECT_EQ(form->recordPage().txtref->text(), QStringLiteral("0044"));
    const EndControls& s = form->card().station;
    EXPECT_EQ(s.txtDesignmat->text(), QStringLiteral("Laser couleur"));
    EXPECT_EQ(s.txtDesign->text(), QStringLiteral("Imprimante"));
    EXPECT_EQ(s.txtDetsalle->text(), QStringLiteral("Accueil"));
    // A machine without room shows no room, not a blank-numbered one.
    EXPECT_EQ(form->card().server.txtNumsalle->text(), QString());
    EXPECT_EQ(form->card().server.txtDetsalle->text(), QString());
}

TEST_F(ReseauTest, TheLinksOpenTheMachineAndTheRoom) {
    goToRow(2);  // no server
    EXPECT_EQ(form->recordPage().txtref->text(), QString());
    // With no server the link still opens the machines form, but on an empty set, so no unrelated
    // machine is shown.
    form->drillToMachine(form->card().server);
    runEvents();
    // The registry is searched by form name, and the cast gives null both when nothing is open and
    // when the form is of another class.
    auto* machines = dynamic_cast<recordform::RecordFormSet*>(h.ctx.forms().find(QStringLiteral("materielvrn")));
    ASSERT_NE(machines, nullptr);
    EXPECT_EQ(machines->rows().rowCount(), 0);  // on no machine
    machines->close();
    runEvents();
    form->drillToRoom(form->card().station);
    runEvents();
    auto* rooms = dynamic_cast<StandInForm*>(h.ctx.forms().find(QStringLiteral("sallvrn")));
    ASSERT_NE(rooms, nullptr);
    // The station of row 2 is 0047, which stands in A01, so the rooms form receives that single
    // key.
    EXPECT_EQ(rooms->shownKeys(), texts({"A01"}));
}

TEST_F(ReseauTest, TheCardPrintsEveryConnectionOfTheServer) {
    goToRow(0);
    form->recordPage().cmdImpr->click();
    ASSERT_EQ(h.reports.calls.size(), 1u);
    EXPECT_EQ(h.reports.calls[0].prefix, QStringLiteral("RES"));
    // The report is selected by server, not by the pair. From row 0 the key is 0044, which takes
    // in the connections to both 0042 and 0045.
    EXPECT_EQ(h.reports.calls[0].keyField, QStringLiteral("refserv"));
    EXPECT_EQ(h.reports.calls[0].key.trimmed(), QStringLiteral("0044"));
}

TEST(ReseauAccess, WithoutFullAccessNothingChanges) {
    // This test does without the fixture, whose harness is built with its default argument.
    // Passing false opens the form without full access.
    RecordsHarness h(false);
    auto* form = h.open<ReseauForm>(QStringLiteral("reseau"));
    ASSERT_NE(form, nullptr);
    // The casts give the braced list one element type, which the loop needs to deduce it from
    // buttons of possibly different classes.
    for (QWidget* w : {static_cast<QWidget*>(form->recordPage().cmdModif),
                       static_cast<QWidget*>(form->recordPage().cmdNelleFiche),
                       static_cast<QWidget*>(form->recordPage().cmdSupprFiche),
                       static_cast<QWidget*>(form->listPage().cmdSuppr)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

}  // namespace
}  // namespace gardalis::test
