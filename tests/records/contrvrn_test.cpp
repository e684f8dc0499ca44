// The maintenance contracts form: its controls, the expired contracts in
// one click (and from the welcome screen), its own New and the refused
// placeholder, the cost pair, the supplier choice, the machines under a
// contract, and the forms that open it on a key.
#include <gtest/gtest.h>

#include <QHeaderView>

#include "records/contrvrn_form.h"
#include "records/fournvrn_form.h"
#include "shell/menuacc_form.h"
#include "shell/welcome_forms.h"
#include "tests/records/records_harness.h"

namespace gardalis::test {
namespace {

using records::ContrvrnForm;

// Today is 17/05/2024 in the harness.
Fixture contracts() {
    // The end dates sit around the harness's today: the day before, the day itself, the day after,
    // and none at all, so a filter on "expired" has a case on both sides of its limit. A1 is also
    // the beginning of A10, which shows up a search that matches on the start of a key instead of
    // the whole of it.
    return {{{{"numcontrt", "A1"}, {"detail", "Hier"}, {"numfour", "0003"}, {"finmaint", "20240516"}}},
            {{{"numcontrt", "A10"}, {"detail", "Aujourd'hui"}, {"finmaint", "20240517"}}},
            {{{"numcontrt", "B7"}, {"detail", "Demain"}, {"finmaint", "20240518"}}},
            {{{"numcontrt", "B8"}, {"detail", "Sans fin"}}}};
}

// GoogleTest builds a new fixture object for each test, so the tables, dialogs and forms of one
// test do not reach the next. The form is not opened in SetUp, because some tests must reach it
// through another form and then look it up in the registry.
class ContrvrnTest : public ::testing::Test {
protected:
    // The rows go into the table before a form is opened on it. A fatal failure here makes
    // GoogleTest skip the test body.
    void SetUp() override {
        ASSERT_TRUE(appendFixtureRows(h.fs, h.table("ctrmaint"), contracts()).isOk());
        // Puts a second machine under C-2001, a contract that is in the table beside the four rows
        // above.
        h.setStored("materiel", "refmat", "0043", "refmaint", std::string("C-2001"));
    }
    // Hands back the pointer it keeps in the fixture, so that a test can assert on the opening and
    // then use the member. It is null when the opening fails, hence the ASSERT_NE around each
    // call.
    ContrvrnForm* open() {
        form = h.open<ContrvrnForm>(QStringLiteral("contrvrn"));
        return form;
    }
    // Reads the first value of each row, in the order the form shows them, so a comparison checks
    // the order as well as the content. It takes any record form whose first column is its key,
    // and is also used on the machines form. The trim drops the padding of the stored key.
    QStringList shownKeys(recordform::RecordFormSet& f) {
        QStringList keys;
        for (int r = 0; r < f.rows().rowCount(); ++r)
            keys << QString::fromStdString(xbase::toDisplayText(f.rows().read(r).values[0])).trimmed();
        return keys;
    }
    RecordsHarness h;
    ContrvrnForm* form = nullptr;
};

TEST_F(ContrvrnTest, TheFormHasItsControls) {
    ASSERT_NE(open(), nullptr);
    checkControls(&form->listPage(), {{"Command2", "QPushButton", "Contrats périmés"}});
    checkControls(&form->recordPage(), {
        {"Label1", "QLabel", "Contrat N°"}, {"txtref", "QLineEdit"},
        {"lblNumcontrt", "QLabel", "N° :"}, {"txtNumcontrt", "QLineEdit"},
        {"lblDetail", "QLabel", "Nature du contrat :"}, {"txtDetail", "QLineEdit"},
        {"lblFinmaint", "QLabel", "Date de fin de contrat :"}, {"txtFinmaint", "QLineEdit"},
        {"lblDelaicontr", "QLabel", "Délais d'intervention :"}, {"txtDelaicontr", "QLineEdit"},
        {"lblHeures", "QLabel", "heure(s)"},
        {"lblCoutctrt", "QLabel", "Coût du contrat :"}, {"txtCoutctrt", "QLineEdit"}, {"txtCouteuro", "QLineEdit"},
        {"lblDatereglmt", "QLabel", "Date de règlement :"}, {"txtDatereglmt", "QLineEdit"},
        {"lblDureectrt", "QLabel", "Durée du contrat :"}, {"txtDureectrt", "QLineEdit"},
        {"Label3", "QLabel", "Fournisseur :", "Cliquez pour en voir plus"}, {"txtNumfour", "QLineEdit"},
        {"Combo4", "QComboBox"}, {"CmdPlus3", "QPushButton", "+", "Cliquez ici pour créer une nouvelle référence"},
        {"txtNomfour", "QLineEdit"}, {"txtVillefour", "QLineEdit"}, {"txtCpfour", "QLineEdit"},
        {"Label6", "QLabel", "Matériel sous ce contrat :"}, {"grdMaterielvq", "QTableWidget"},
    });
    // ClickFocus keeps the euro box out of the Tab order while a click still reaches it.
    EXPECT_EQ(form->card().txtCouteuro->focusPolicy(), Qt::ClickFocus);
    for (QLineEdit* shown : {form->card().txtNomfour, form->card().txtVillefour, form->card().txtCpfour})
        EXPECT_FALSE(shown->isEnabled());
    const QStringList captions = texts({"N° contrat", "Détail", "Fournisseur", "Fin", "Délai", "Coût en F",
                                        "Coût en euro", "Règlement", "Durée"});
    // The view model counts its columns from 1 and the list of captions from 0, hence the shift by
    // one.
    for (int c = 1; c <= 9; ++c) EXPECT_EQ(form->grid().viewModel()->caption(c), captions[c - 1]);
    // Column widths are scaled by the same ratio that fits the form to the screen, then cut to
    // whole pixels.
    EXPECT_EQ(form->grid().horizontalHeader()->sectionSize(3), int(250 * form->fitFactors().ratio()));
    // No counter is named for this form: contract numbers are typed by the user, as the test of
    // New shows.
    EXPECT_EQ(h.ctx.vars().soncompteur, QString());
}

TEST_F(ContrvrnTest, ContratsPerimesListsTheExpiredEarliestFirst) {
    ASSERT_NE(open(), nullptr);
    // The limit is today included. 16/05 and 17/05 pass, 18/05 does not, and B8, which has no end
    // date, is not taken for an expired contract.
    form->showExpired();
    EXPECT_EQ(shownKeys(*form), texts({"A1", "A10"}));
    EXPECT_EQ(form->counts().shown, 2);
    // The button fills in the first condition of the ordinary filter, so the user sees which
    // filter is on. "Less" and "equal" ticked together give the phrase "est inférieur ou égal à".
    const recordform::ConditionControls& c1 = form->listPage().conditions[0];
    EXPECT_EQ(c1.caption->text(), QStringLiteral("Fin"));
    EXPECT_EQ(c1.phrase->text(), QStringLiteral("est inférieur ou égal à"));
    EXPECT_EQ(c1.value->text(), QStringLiteral("17/05/2024"));
    EXPECT_FALSE(c1.greater->isChecked());
    EXPECT_TRUE(c1.equal->isChecked());
    EXPECT_TRUE(c1.less->isChecked());
    EXPECT_TRUE(form->command2->isHidden());
    EXPECT_EQ(form->listPage().filterToggle->toolTip(), QStringLiteral("Cliquez pour supprimer le filtre"));
    // Filter mode off: every contract again, the button back.
    form->toggleFilterMode();
    // Five is the four rows of the fixture and C-2001.
    EXPECT_EQ(shownKeys(*form).size(), 5);
    EXPECT_FALSE(form->command2->isHidden());
    EXPECT_EQ(form->listPage().filterToggle->toolTip(), QStringLiteral("Cliquez pour filtrer"));
}

TEST_F(ContrvrnTest, TheWelcomeScreenOpensTheExpiredAndTheOneContractItNames) {
    // The welcome form must be registered before the registry can open it by its name.
    shell::registerWelcomeForms(h.ctx);
    auto* welcome = qobject_cast<shell::MenuaccForm*>(h.ctx.forms().open(QStringLiteral("menuacc")));
    ASSERT_NE(welcome, nullptr);
    // Lets the pending events of the opening run before the form is used; the same is done after
    // each step that opens or closes a form.
    runEvents();
    welcome->openExpiredContracts();
    runEvents();
    form = dynamic_cast<ContrvrnForm*>(h.ctx.forms().find(QStringLiteral("contrvrn")));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(shownKeys(*form), texts({"A1", "A10"}));
    // The expired list comes with its filter covered, unlike the one the button on the form itself
    // sets up.
    EXPECT_FALSE(form->listPage().cacheFiltre->isHidden());
    form->close();
    runEvents();
    // A1, listed first, opens A1 alone (not A10).
    welcome = qobject_cast<shell::MenuaccForm*>(h.ctx.forms().open(QStringLiteral("menuacc")));
    ASSERT_NE(welcome, nullptr);
    runEvents();
    // Row 0 of the welcome screen's list is the contract that expired first, A1.
    welcome->drillIntoContract(0);
    runEvents();
    form = dynamic_cast<ContrvrnForm*>(h.ctx.forms().find(QStringLiteral("contrvrn")));
    ASSERT_NE(form, nullptr);
    // A filter on the start of the key would give A1 and A10 here.
    EXPECT_EQ(shownKeys(*form), texts({"A1"}));
    EXPECT_EQ(form->card().txtDetail->text(), QStringLiteral("Hier"));
    EXPECT_EQ(form->formWindow()->pageframe()->currentWidget(), &form->recordPage());
    // A form opened on one key does not offer New.
    EXPECT_FALSE(form->recordPage().cmdNelleFiche->isEnabled());
}

TEST_F(ContrvrnTest, NewContractsNeedANumberAndATakenOneIsRefused) {
    ASSERT_NE(open(), nullptr);
    // New is begun with the filter on, so that the checks after the refusal also show that the
    // filter has gone and the whole table is back.
    form->showExpired();
    ASSERT_TRUE(form->newRecord());
    EXPECT_EQ(form->recordPage().txtref->text(), QStringLiteral("????"));
    EXPECT_EQ(form->card().txtNumcontrt->text(), QStringLiteral("????"));
    EXPECT_TRUE(form->recordPage().cmdSupprFiche->isHidden());
    EXPECT_EQ(h.counter("nbfour"), "    ");  // no counter read or advanced
    // Answers are queued before the call that shows the message, since the dialog is answered from
    // inside save().
    h.dialogs.answerMessage();
    EXPECT_FALSE(form->save().saved);
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_EQ(h.dialogs.messages()[0].title, QStringLiteral("Annulation"));
    EXPECT_EQ(h.dialogs.messages()[0].text, records::kNoContractNumber);
    // Saving with the placeholder still in the box gives up the new record: the form is back in
    // view mode, with no cancel needed.
    EXPECT_EQ(form->mode(), recordform::Mode::kView);
    EXPECT_FALSE(form->filterMode());
    EXPECT_EQ(shownKeys(*form), texts({"A1", "A10", "B7", "B8", "C-2001"}));  // number order
    EXPECT_EQ(stored(h.table("ctrmaint"), "numcontrt").size(), 5u);
    // A number typed into either box is the contract's.
    ASSERT_TRUE(form->newRecord());
    // The number is typed in the heading box and read in the card's box; the duplicate case below
    // types into the other one.
    typeInto(form->recordPage().txtref, QStringLiteral("Z9"));
    EXPECT_EQ(form->card().txtNumcontrt->text(), QStringLiteral("Z9"));
    typeInto(form->card().txtDetail, QStringLiteral("Nouveau"));
    ASSERT_TRUE(form->save().saved);
    EXPECT_EQ(storedField(h.table("ctrmaint"), "numcontrt", "Z9", "detail"), "Nouveau");
    // A taken number: the duplicate message, nothing written.
    ASSERT_TRUE(form->newRecord());
    // B7 belongs to a row of the fixture, so the save meets a key already in the table.
    typeInto(form->card().txtNumcontrt, QStringLiteral("B7"));
    h.dialogs.answerMessage();
    EXPECT_FALSE(form->save().saved);
    EXPECT_EQ(h.dialogs.messages().back().text, QStringLiteral("Erreur, référence en double !"));
    // Six is the five contracts of the start and Z9, saved just above.
    EXPECT_EQ(stored(h.table("ctrmaint"), "numcontrt").size(), 6u);
    form->cancel();
}

TEST_F(ContrvrnTest, ADateThatDoesNotExistIsRefusedAndNothingIsWritten) {
    ASSERT_NE(open(), nullptr);
    goToKey(*form, "B7");
    ASSERT_TRUE(form->modify());
    // A good value goes into the same save as the bad date, to show that a refusal holds back the
    // whole record and not just the faulty field.
    typeInto(form->card().txtDetail, QStringLiteral("Changé"));
    typeInto(form->card().txtFinmaint, QStringLiteral("31/02/2025"));
    h.dialogs.answerMessage();
    EXPECT_FALSE(form->save().saved);
    EXPECT_TRUE(h.dialogs.messages().back().text.contains(QStringLiteral("n'est pas une date")));
    // The form stays in edit mode, so the date can be corrected and saved again without typing the
    // rest a second time.
    EXPECT_EQ(form->mode(), recordform::Mode::kEdit);
    EXPECT_EQ(storedField(h.table("ctrmaint"), "numcontrt", "B7", "detail"), "Demain");
    typeInto(form->card().txtFinmaint, QStringLiteral("28/02/2025"));
    ASSERT_TRUE(form->save().saved);
    // The box takes day/month/year, while storedField gives the date back as year-month-day.
    EXPECT_EQ(storedField(h.table("ctrmaint"), "numcontrt", "B7", "finmaint"), "2025-02-28");
}

// The two boxes hold one cost in francs and in euros, at the fixed rate of 6.55957 francs to the
// euro. The box validated last wins and the other is worked out from it: 1000 / 6.55957 = 152.449,
// shown as 152,45, and 100 x 6.55957 = 655.957, shown as 655,96.
TEST_F(ContrvrnTest, TheCostPairRecomputesTheOtherBoxOnEveryValidation) {
    ASSERT_NE(open(), nullptr);
    goToKey(*form, "B7");
    ASSERT_TRUE(form->modify());
    typeInto(form->card().txtCoutctrt, QStringLiteral("1000"));
    EXPECT_EQ(form->card().txtCouteuro->text(), QStringLiteral("0,00"));  // not validated yet
    // Return validates the box, and that is what starts the conversion; typing alone leaves the
    // other box as it was.
    QTest::keyClick(form->card().txtCoutctrt, Qt::Key_Return);
    EXPECT_EQ(form->card().txtCouteuro->text(), QStringLiteral("152,45"));
    typeInto(form->card().txtCouteuro, QStringLiteral("100"));
    QTest::keyClick(form->card().txtCouteuro, Qt::Key_Return);
    EXPECT_EQ(form->card().txtCoutctrt->text(), QStringLiteral("655,96"));
    // Costs past the old masks' four digits are kept whole.
    typeInto(form->card().txtCoutctrt, QStringLiteral("250000"));
    QTest::keyClick(form->card().txtCoutctrt, Qt::Key_Return);
    ASSERT_TRUE(form->save().saved);
    // The boxes show a decimal comma, the table holds a point and two decimals. 250000 / 6.55957
    // gives 38112.25.
    EXPECT_EQ(storedField(h.table("ctrmaint"), "numcontrt", "B7", "coutctrt"), "250000.00");
    EXPECT_EQ(storedField(h.table("ctrmaint"), "numcontrt", "B7", "couteuro"), "38112.25");
}

TEST_F(ContrvrnTest, TheSupplierListAndItsLabel) {
    ASSERT_NE(open(), nullptr);
    goToKey(*form, "A1");
    EXPECT_EQ(form->card().txtNomfour->text(), QStringLiteral("Bureau Plus"));
    // The cells are the code and the name. A code that is not in the suppliers table gives an
    // empty list, which is how an unknown supplier is told apart.
    EXPECT_EQ(form->supplierCells(QStringLiteral("0003")), texts({"0003", "Bureau Plus"}));
    EXPECT_EQ(form->supplierCells(QStringLiteral("0999")), QStringList());
    form->drillToSupplier();
    runEvents();
    auto* suppliers = dynamic_cast<records::FournvrnForm*>(h.ctx.forms().find(QStringLiteral("fournvrn")));
    ASSERT_NE(suppliers, nullptr);
    EXPECT_EQ(suppliers->recordPage().txtref->text(), QStringLiteral("0003"));
    // Closed here so that the searches further down, which expect no suppliers form, prove that
    // the label opened nothing.
    suppliers->close();
    runEvents();
    // Del in the list: no supplier, and the label opens nothing.
    ASSERT_TRUE(form->modify());
    // Del empties the code and what is shown from it, name and town alike; the save then stores a
    // blank code.
    QTest::keyClick(form->card().combo4, Qt::Key_Delete);
    EXPECT_EQ(form->card().txtNumfour->text(), QString());
    EXPECT_EQ(form->card().txtNomfour->text(), QString());
    EXPECT_EQ(form->card().txtVillefour->text(), QString());
    ASSERT_TRUE(form->save().saved);
    EXPECT_EQ(storedField(h.table("ctrmaint"), "numcontrt", "A1", "numfour"), "");
    form->drillToSupplier();
    runEvents();
    EXPECT_EQ(h.ctx.forms().find(QStringLiteral("fournvrn")), nullptr);
    // A choice in the list names its supplier.
    ASSERT_TRUE(form->modify());
    // The test picks by position in the list: entry 1 is supplier 0004, Info Sud.
    form->supplier().choose(1);
    EXPECT_EQ(form->card().txtNomfour->text(), QStringLiteral("Info Sud"));
    ASSERT_TRUE(form->save().saved);
    EXPECT_EQ(storedField(h.table("ctrmaint"), "numcontrt", "A1", "numfour"), "0004");
    // A code that names no supplier shows no name and opens nothing.
    h.setStored("ctrmaint", "numcontrt", "B7", "numfour", std::string("0999"));
    form->refreshSet();
    goToKey(*form, "B7");
    // The unknown code stays visible in its box, and only the name is blank.
    EXPECT_EQ(form->card().txtNumfour->text(), QStringLiteral("0999"));
    EXPECT_EQ(form->card().txtNomfour->text(), QString());
    form->drillToSupplier();
    runEvents();
    EXPECT_EQ(h.ctx.forms().find(QStringLiteral("fournvrn")), nullptr);
}

TEST_F(ContrvrnTest, TheMachinesUnderTheContractOpenOnADoubleClick) {
    ASSERT_NE(open(), nullptr);
    goToKey(*form, "C-2001");
    // The same grid is filled again at each move to another contract, so the pointer serves for
    // the whole test.
    recordform::RelatedGrid* grid = form->card().grdMaterielvq;
    // 0042 is under C-2001 in the harness's own data, 0043 was put there by SetUp.
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("0042"));
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("Micro-ordinateur"));
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("PC Compta"));
    EXPECT_EQ(grid->item(0, 0)->background().color(), QColor(255, 255, 255));
    EXPECT_EQ(grid->item(1, 2)->background().color(), QColor(255, 128, 128));  // 0043 is broken down
    goToKey(*form, "B7");
    // A contract without machines leaves an empty grid, with no rows kept from the contract shown
    // before.
    EXPECT_EQ(grid->rowCount(), 0);
    goToKey(*form, "C-2001");
    // Rows count from 0, so row 1 is 0043, and the machines form opens on that machine alone.
    form->openMachine(1);
    runEvents();
    auto* machines = dynamic_cast<recordform::RecordFormSet*>(h.ctx.forms().find(QStringLiteral("materielvrn")));
    ASSERT_NE(machines, nullptr);
    EXPECT_EQ(shownKeys(*machines), texts({"0043"}));
}

// The suppliers form lists a supplier's contracts; the machines form
// drills into one and creates one here.
TEST_F(ContrvrnTest, OtherFormsOpenItOnAKey) {
    auto* suppliers = h.open<records::FournvrnForm>(QStringLiteral("fournvrn"));
    ASSERT_NE(suppliers, nullptr);
    goToKey(*suppliers, "0004");
    suppliers->showContracts();
    runEvents();
    form = dynamic_cast<ContrvrnForm*>(h.ctx.forms().find(QStringLiteral("contrvrn")));
    ASSERT_NE(form, nullptr);
    // The four contracts of the fixture are left out: A1 belongs to supplier 0003 and the others
    // name none.
    EXPECT_EQ(shownKeys(*form), texts({"C-2001"}));
    EXPECT_FALSE(form->recordPage().cmdNelleFiche->isEnabled());
    // Releases the open forms, so neither "suppliers" nor "form" may be used after this line;
    // "form" is looked up again below.
    h.ctx.forms().releaseAll();
    runEvents();
    inventory::MaterielvrnForm* machines = h.machines();
    ASSERT_NE(machines, nullptr);
    goToKey(*machines, "0042");
    machines->drillToContract();
    runEvents();
    form = dynamic_cast<ContrvrnForm*>(h.ctx.forms().find(QStringLiteral("contrvrn")));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(shownKeys(*form), texts({"C-2001"}));
    EXPECT_EQ(form->card().txtDetail->text(), QStringLiteral("Sur site"));
    form->close();
    runEvents();
    // The contract is created from a machine that is being edited.
    ASSERT_TRUE(machines->modify());
    machines->createContract();
    runEvents();
    form = dynamic_cast<ContrvrnForm*>(h.ctx.forms().find(QStringLiteral("contrvrn")));
    ASSERT_NE(form, nullptr);
    // Opened to create a contract, the form comes up on its record page, and New is then asked for
    // by the test itself.
    EXPECT_EQ(form->formWindow()->pageframe()->currentWidget(), &form->recordPage());
    ASSERT_TRUE(form->newRecord());
    EXPECT_EQ(form->recordPage().txtref->text(), QStringLiteral("????"));
    // Both forms are in the middle of an edit, so both are cancelled before the harness goes.
    form->cancel();
    machines->cancel();
}

}  // namespace
}  // namespace gardalis::test
