// The suppliers form: its controls, what the card stores (telephones with
// or without slashes, names in capitals), the lists of kinds and functions
// already used, the mail and web links, the machines and contracts of a
// supplier, copies and printing, and the machines form's ways into it.
#include <gtest/gtest.h>

#include "records/fournvrn_form.h"
#include "tests/records/records_harness.h"

namespace gardalis::test {
namespace {

using records::FournvrnForm;
using records::SupplierCard;

// The form is open before each test begins, on two suppliers, 0003 and 0004. A test that needs
// other data either writes it and calls refreshSet(), or releases the form and opens it again.
class FournvrnTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The values go in before the form opens, so its choice lists can offer them. The kinds
        // run against the order of the references, so a list in alphabetical order cannot be
        // mistaken for one in record order.
        h.setStored("fourniss", "reffour", "0003", "typefour", std::string("Grossiste"));
        h.setStored("fourniss", "reffour", "0004", "typefour", std::string("Assembleur"));
        h.setStored("fourniss", "reffour", "0003", "spec2", std::string("Vendeur"));
        h.setStored("fourniss", "reffour", "0003", "emailfour", std::string("ventes@bureau-plus.fr"));
        // The counter holds the last reference given out, so the next supplier is 0005.
        h.writeCounters({{"nbfour", "0004"}});
        form = h.open<FournvrnForm>(QStringLiteral("fournvrn"));
        ASSERT_NE(form, nullptr);
    }
    // The record page as a plain widget, for the checks that look controls up by name. It is not
    // form->card(), which gives the typed members.
    QWidget* card() { return &form->recordPage(); }
    RecordsHarness h;
    FournvrnForm* form = nullptr;
};

TEST_F(FournvrnTest, TheCardHasItsControls) {
    // The window title may go on after " - ", so just the part before it is compared.
    EXPECT_EQ(form->formWindow()->windowTitle().section(QStringLiteral(" - "), 0, 0), QStringLiteral("Fournisseurs"));
    checkControls(card(), {
        {"Label1", "QLabel", "Fiche N°"},
        {"lblnom", "QLabel", "Nom :"},
        {"txtNomfour", "QLineEdit"}, {"txtAdrfour", "QLineEdit"}, {"txtCpfour", "QLineEdit"},
        {"txtVillefour", "QLineEdit"},
        {"lblBpfour", "QLabel", "B.P."}, {"txtBpfour", "QLineEdit"},
        {"lblTelfour", "QLabel", "Tel.:"}, {"txtTelfour", "QLineEdit"},
        {"lblFaxfour", "QLabel", "Fax :"}, {"txtFaxfour", "QLineEdit"},
        {"lblTypefour", "QLabel", "Type de fournisseur :"}, {"txtTypefour", "QLineEdit"}, {"Combo1", "QComboBox"},
        {"lblEmailfour", "QLabel", "Email :", "Cliquez pour correspondre"}, {"txtEmailfour", "QLineEdit"},
        {"lblApefour", "QLabel", "http :", "Cliquez pour se connecter au site"}, {"txtApefour", "QLineEdit"},
        {"txtSexe1", "QLineEdit"}, {"txtSexe2", "QLineEdit"}, {"txtSexe3", "QLineEdit"}, {"txtSexe4", "QLineEdit"},
        {"Combo2", "QComboBox"}, {"Combo3", "QComboBox"}, {"Combo4", "QComboBox"}, {"Combo5", "QComboBox"},
        {"txtVendeur1", "QLineEdit"}, {"txtVendeur2", "QLineEdit"}, {"txtVendeur3", "QLineEdit"},
        {"txtTechnicien", "QLineEdit"},
        {"txtSpec1", "QLineEdit"}, {"txtSpec2", "QLineEdit"}, {"txtSpec3", "QLineEdit"},
        {"Combo6", "QComboBox"}, {"Combo7", "QComboBox"}, {"Combo8", "QComboBox"},
        {"txtTel1", "QLineEdit"}, {"txtTel2", "QLineEdit"}, {"txtTel3", "QLineEdit"}, {"txtTel4", "QLineEdit"},
        {"lblContact1", "QLabel", "1) Fonction :"}, {"lblContact4", "QLabel", "4) Technicien :"},
        {"lblCoordonnees", "QLabel", "C o o r d o n n é e s  :"}, {"lblContacts", "QLabel", "C o n t a c t s  :"},
        {"lblRemise", "QLabel", "Taux de remise :"}, {"txtRemise", "QLineEdit"},
        {"lblDelai", "QLabel", "Délai d'intervention ou de livraison :"}, {"txtDelai", "QLineEdit"},
        {"lblHeures", "QLabel", "h"},
        {"Command2", "QPushButton", "Voir le matériel fourni"},
        {"Command3", "QPushButton", "Voir les contrats de maintenance"},
    });
    // Looked up as a plain QObject, so the check does not depend on it being a widget.
    EXPECT_NE(card()->findChild<QObject*>(QStringLiteral("Hyperlink1")), nullptr);
    // View mode: the lists and "Nom :" hidden; edit mode shows them.
    EXPECT_TRUE(form->card().lblnom->isHidden());
    EXPECT_TRUE(form->card().combo1->isHidden());
    ASSERT_TRUE(form->modify());
    EXPECT_FALSE(form->card().lblnom->isHidden());
    // A sample of the eight lists: the kind, the first and last titles, and the last function.
    for (const char* list : {"Combo1", "Combo2", "Combo5", "Combo8"}) EXPECT_FALSE(control(card(), list)->isHidden());
    form->cancel();
    EXPECT_TRUE(form->card().lblnom->isHidden());
    // The list: 28 columns in table order, record order.
    EXPECT_EQ(form->grid().viewModel()->caption(7), QStringLiteral("Téléphone"));
    EXPECT_EQ(form->grid().viewModel()->caption(28), QStringLiteral("Délais d'intervention"));
    // An empty order name means no index is in use, hence the record order.
    EXPECT_EQ(form->mainView().orderName(), "");
}

TEST_F(FournvrnTest, TelephonesAndNamesAreStoredInTheirForms) {
    goToKey(*form, "0003");
    ASSERT_TRUE(form->modify());
    const SupplierCard& c = form->card();
    typeInto(c.txtTelfour, QStringLiteral("0123456789"));
    // The same ten digits go into two boxes that store them differently: telfour keeps the bare
    // digits, tel1 keeps the slashes.
    typeInto(c.contacts[0].txtTel, QStringLiteral("0123456789"));
    // Slashes are set between the pairs that were typed, with none left trailing: 0607 becomes
    // 06/07.
    typeInto(c.contacts[3].txtTel, QStringLiteral("0607"));  // typed in part
    typeInto(c.txtNomfour, QStringLiteral("bureau plus"));
    // The accented letter must become a capital too, giving NÎMES.
    typeInto(c.txtVillefour, QStringLiteral("Nîmes"));
    typeInto(c.contacts[1].txtVendeur, QStringLiteral("durand"));
    // The save drops the unit and reads the comma as the decimal mark, so "12,5 %" is stored as
    // 12.50.
    typeInto(c.txtRemise, QStringLiteral("12,5 %"));  // the unit typed too
    EXPECT_EQ(c.txtNomfour->text(), QStringLiteral("BUREAU PLUS"));  // capitals as typed
    ASSERT_TRUE(form->save().saved);
    const std::string t = h.table("fourniss");
    EXPECT_EQ(storedField(t, "reffour", "0003", "telfour"), "0123456789");
    EXPECT_EQ(storedField(t, "reffour", "0003", "tel1"), "01/23/45/67/89");
    EXPECT_EQ(storedField(t, "reffour", "0003", "tel4"), "06/07");
    // A telephone box left empty is stored as empty, without the slashes of its pattern.
    EXPECT_EQ(storedField(t, "reffour", "0003", "faxfour"), "");
    EXPECT_EQ(storedField(t, "reffour", "0003", "nomfour"), "BUREAU PLUS");
    EXPECT_EQ(storedField(t, "reffour", "0003", "villefour"), "NÎMES");
    EXPECT_EQ(storedField(t, "reffour", "0003", "vendeur2"), "DURAND");
    EXPECT_EQ(storedField(t, "reffour", "0003", "remise"), "12.50");
    // Both telephones show with their slashes.
    EXPECT_EQ(c.txtTelfour->text(), QStringLiteral("01/23/45/67/89"));
    EXPECT_EQ(c.contacts[0].txtTel->text(), QStringLiteral("01/23/45/67/89"));
}

// Bad input: a French message, the page still in edit mode with what was
// typed, nothing written.
TEST_F(FournvrnTest, ValuesThatDoNotFitAreRefusedWholly) {
    // The box is held as a pointer to a member of the card, so each case names its box once and
    // the loop applies it to the form's card with ".*".
    struct BadCase {
        QLineEdit* SupplierCard::*box;
        const char* typed;
    };
    // Three ways not to fit: a rate of 150, a word where the delay is expected, and six digits in
    // the B.P. box.
    const BadCase cases[] = {{&SupplierCard::txtRemise, "150"},
                             {&SupplierCard::txtDelai, "deux"},
                             {&SupplierCard::txtBpfour, "123456"}};
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.typed);
        goToKey(*form, "0003");
        ASSERT_TRUE(form->modify());
        // A valid name is typed along with the bad value. It must not reach the table, which shows
        // that the record is refused as a whole.
        typeInto(form->card().txtNomfour, QStringLiteral("Autre nom"));
        typeInto(form->card().*c.box, QString::fromUtf8(c.typed));
        h.dialogs.answerMessage();
        EXPECT_FALSE(form->save().saved);
        ASSERT_FALSE(h.dialogs.messages().empty());
        const QString said = h.dialogs.messages().back().text;
        // The text is checked for the word "champ" alone, so the rest of the wording may differ
        // from case to case.
        EXPECT_TRUE(said.contains(QStringLiteral("champ"))) << said.toStdString();
        EXPECT_EQ(form->mode(), recordform::Mode::kEdit);
        EXPECT_EQ((form->card().*c.box)->text(), QString::fromUtf8(c.typed));
        EXPECT_EQ(storedField(h.table("fourniss"), "reffour", "0003", "nomfour"), "Bureau Plus");
        // The refusal leaves the form in edit mode, so the edit is cancelled before the next case
        // moves to the record again.
        form->cancel();
    }
}

TEST_F(FournvrnTest, ChoiceListsOfferTheValuesUsedAndFillTheirBoxes) {
    // Kinds in tag order, each once; a deleted supplier's value is not offered.
    EXPECT_EQ(entries(form->card().combo1), texts({"Assembleur", "Grossiste"}));
    // Supplier 0004 has no second function, and this blank is offered as an entry of its own ahead
    // of "Vendeur".
    EXPECT_EQ(entries(form->card().contacts[1].functions), texts({"", "Vendeur"}));  // a blank first
    EXPECT_EQ(entries(form->card().contacts[0].functions), texts({""}));  // every spec1 blank
    // The titles are a fixed list, not gathered from the table: no supplier has one stored at this
    // point.
    EXPECT_EQ(entries(form->card().contacts[0].titles), texts({"M.", "Mme", "Melle"}));
    goToKey(*form, "0004");
    form->formWindow()->show();
    form->formWindow()->activateWindow();
    // A Qt widget has the focus only while its window is active, so the hasFocus() checks below
    // need the window shown and activated first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->formWindow()));
    form->showRecordPage();
    ASSERT_TRUE(form->modify());
    // Entry 1 is "Mme", and contacts[1] is the second contact, so the choice ends up in sexe2.
    form->pickFromList(form->card().contacts[1].titles, 1);
    EXPECT_TRUE(form->card().contacts[1].txtVendeur->hasFocus());  // the name of the same row next
    // Entry 1 is "Grossiste", which replaces the "Assembleur" that SetUp gave to 0004.
    form->pickFromList(form->card().combo1, 1);
    EXPECT_TRUE(form->card().contacts[1].txtVendeur->hasFocus());  // the kind's list moves no focus
    ASSERT_TRUE(form->save().saved);
    EXPECT_EQ(storedField(h.table("fourniss"), "reffour", "0004", "sexe2"), "Mme");
    EXPECT_EQ(storedField(h.table("fourniss"), "reffour", "0004", "typefour"), "Grossiste");
}

TEST_F(FournvrnTest, DeletedSuppliersOfferNothingAndAnEmptyTableGivesEmptyLists) {
    // The form is released before the row is deleted and opened again afterwards, so its lists are
    // built from the table as it then stands. The old pointer is no longer valid after this line.
    h.ctx.forms().releaseAll();
    h.deleteStored("fourniss", "reffour", "0004");
    form = h.open<FournvrnForm>(QStringLiteral("fournvrn"));
    ASSERT_NE(form, nullptr);
    // "Assembleur" was used by 0004 alone, so it goes with that supplier.
    EXPECT_EQ(entries(form->card().combo1), texts({"Grossiste"}));
    h.ctx.forms().releaseAll();
    h.deleteStored("fourniss", "reffour", "0003");
    form = h.open<FournvrnForm>(QStringLiteral("fournvrn"));
    ASSERT_NE(form, nullptr);
    // No supplier is left, and the lists have no entry at all. That differs from a table whose
    // rows are blank in the field, which gives one blank entry.
    EXPECT_EQ(form->card().combo1->count(), 0);
    EXPECT_EQ(form->card().contacts[2].functions->count(), 0);
}

TEST_F(FournvrnTest, TheMailLinkOpensAnEncodedMessageOfAWellFormedAddressOnly) {
    goToKey(*form, "0003");
    form->writeMail();
    // The opener of the harness records the links instead of starting a mail program, and the test
    // reads them from there.
    ASSERT_EQ(h.opener.opened.size(), 1);
    const QUrl url = h.opener.opened.front();
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), QStringLiteral("ventes@bureau-plus.fr"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("Subject")), QStringLiteral("Message Gardalis"));
    // Qt returns an empty text both for an item that is empty and for one that is absent, so this
    // accepts either.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("CC")), QString());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body")), QStringLiteral("Madame, Monsieur,"));
    // A blank box does nothing; a text that is no address is refused, said.
    goToKey(*form, "0004");
    form->writeMail();
    form->openWebSite();
    // Supplier 0004 has neither a mail address nor a site here, so the count stays at the one
    // message opened above, and no dialog answer had to be queued.
    EXPECT_EQ(h.opener.opened.size(), 1);
    // Both values are links of another kind, and neither may be handed to the opener from a mail
    // or web box.
    h.setStored("fourniss", "reffour", "0004", "emailfour", std::string("file:///etc/passwd"));
    h.setStored("fourniss", "reffour", "0004", "apefour", std::string("javascript:alert(1)"));
    form->refreshSet();
    goToKey(*form, "0004");
    // One answer for each of the two refusals below.
    h.dialogs.answerMessage();
    h.dialogs.answerMessage();
    form->writeMail();
    form->openWebSite();
    EXPECT_EQ(h.opener.opened.size(), 1);
    ASSERT_EQ(h.dialogs.messages().size(), 2u);
    h.setStored("fourniss", "reffour", "0004", "apefour", std::string("www.info-sud.fr"));
    form->refreshSet();
    goToKey(*form, "0004");
    form->openWebSite();
    ASSERT_EQ(h.opener.opened.size(), 2);
    EXPECT_EQ(h.opener.opened.back(), QUrl(QStringLiteral("http://www.info-sud.fr")));
}

TEST_F(FournvrnTest, TheMachinesOfTheSupplierOpenWithNewDisabled) {
    goToKey(*form, "0003");
    form->showMachines();
    runEvents();
    auto* machines = dynamic_cast<recordform::RecordFormSet*>(h.ctx.forms().find(QStringLiteral("materielvrn")));
    ASSERT_NE(machines, nullptr);
    // Of the machines in the fleet, 0042 is the one supplied by 0003.
    ASSERT_EQ(machines->rows().rowCount(), 1);
    EXPECT_EQ(machines->rows().read(0).values[0], xbase::Value(std::string("0042")));
    EXPECT_FALSE(machines->recordPage().cmdNelleFiche->isEnabled());
}

TEST_F(FournvrnTest, CopiesTakeReferencesFromTheCounterAndPrintsUseTheLayoutPrefix) {
    goToKey(*form, "0003");
    // The copies are written by the save that follows. From a counter at 0004 they get 0005 and
    // 0006, and the counter ends on the last one used.
    ASSERT_TRUE(form->makeCopies(2));
    ASSERT_TRUE(form->save().saved);
    EXPECT_EQ(stored(h.table("fourniss"), "reffour"), (std::vector<std::string>{"0003", "0004", "0005", "0006"}));
    EXPECT_EQ(storedField(h.table("fourniss"), "reffour", "0006", "nomfour"), "Bureau Plus");
    EXPECT_EQ(h.counter("nbfour"), "0006");
    // Comes back to a known record after the copies, since the print of the record page sends the
    // key of the record shown.
    goToKey(*form, "0003");
    form->recordPage().cmdImpr->click();
    ASSERT_EQ(h.reports.calls.size(), 1u);
    EXPECT_EQ(h.reports.calls[0].prefix, QStringLiteral("FOUR"));
    EXPECT_EQ(h.reports.calls[0].keyField, QStringLiteral("reffour"));
    EXPECT_EQ(h.reports.calls[0].key.trimmed(), QStringLiteral("0003"));
    // The list page prints the rows shown and not one key: four, with the two copies.
    form->listPage().cmdImpr->click();
    ASSERT_EQ(h.reports.calls.size(), 2u);
    EXPECT_EQ(h.reports.calls[1].prefix, QStringLiteral("FOUR"));
    EXPECT_EQ(h.reports.calls[1].rows, 4);
}

// The machines form's supplier label and "+" open this form.
TEST_F(FournvrnTest, TheMachinesFormDrillsAndCreatesHere) {
    // Releases the form SetUp opened, so the one found below can only be the one the machines form
    // opens. The fixture's "form" must not be used after this.
    h.ctx.forms().releaseAll();
    inventory::MaterielvrnForm* machines = h.machines();
    ASSERT_NE(machines, nullptr);
    goToKey(*machines, "0042");
    machines->drillToSupplier();
    runEvents();
    auto* suppliers = dynamic_cast<FournvrnForm*>(h.ctx.forms().find(QStringLiteral("fournvrn")));
    ASSERT_NE(suppliers, nullptr);
    EXPECT_EQ(suppliers->recordPage().txtref->text(), QStringLiteral("0003"));
    EXPECT_EQ(suppliers->card().txtNomfour->text(), QStringLiteral("Bureau Plus"));
    // The label opens the form on the machine's supplier alone, without 0004.
    EXPECT_EQ(suppliers->rows().rowCount(), 1);
    // Closed so that createSupplier() opens the form afresh instead of finding it already filtered
    // on 0003.
    suppliers->close();
    runEvents();
    ASSERT_TRUE(machines->modify());
    machines->createSupplier();
    runEvents();
    suppliers = dynamic_cast<FournvrnForm*>(h.ctx.forms().find(QStringLiteral("fournvrn")));
    ASSERT_NE(suppliers, nullptr);
    EXPECT_EQ(suppliers->formWindow()->pageframe()->currentWidget(), &suppliers->recordPage());
    EXPECT_TRUE(suppliers->newRecord());
    // The number follows the counter that SetUp left at 0004.
    EXPECT_EQ(suppliers->recordPage().txtref->text(), QStringLiteral("0005"));
    // The new supplier and the machine are both still being edited, so both are cancelled.
    suppliers->cancel();
    machines->cancel();
}

}  // namespace
}  // namespace gardalis::test
