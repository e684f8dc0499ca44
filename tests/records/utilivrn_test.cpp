// The users form: its controls and list order, the personnel number made
// from the names at the save (or kept as typed), duplicates, telephones
// and post-office box, the mail link, and the machines form's ways in.
#include <gtest/gtest.h>

#include <QHeaderView>

#include "records/utilivrn_form.h"
#include "tests/records/records_harness.h"

namespace gardalis::test {
namespace {

using records::UtilivrnForm;

// The tests start from a table whose single user is 0007, Martin Anne. The form pointer is a
// member, so newPerson works on whichever users form it points to, which the last test relies on
// when it replaces the form.
class UtilivrnTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = h.open<UtilivrnForm>(QStringLiteral("utilivrn"));
        ASSERT_NE(form, nullptr);
    }
    // New, the names typed, Valider.
    recordform::SaveOutcome newPerson(const QString& surname, const QString& firstName, const QString& typed = {}) {
        // EXPECT is used because the fatal ASSERT macros need a function that returns void.
        EXPECT_TRUE(form->newRecord());
        // An empty argument leaves its box alone, which is not the same as typing nothing into it:
        // without a typed number the placeholder stays, and the save then makes the number from
        // the names.
        if (!typed.isEmpty()) typeInto(form->recordPage().txtref, typed);
        if (!surname.isEmpty()) typeInto(form->card().txtUtilisateu, surname);
        if (!firstName.isEmpty()) typeInto(form->card().txtPrenom, firstName);
        return form->save();
    }
    RecordsHarness h;
    UtilivrnForm* form = nullptr;
};

TEST_F(UtilivrnTest, TheFormHasItsControls) {
    checkControls(&form->recordPage(), {
        {"Label1", "QLabel", "Matricule :"}, {"txtref", "QLineEdit"},
        {"lbl1", "QLabel", "M., Mme, Melle :"}, {"lbl2", "QLabel", "Nom :"}, {"lbl3", "QLabel", "Prénom :"},
        {"txtSexe", "QLineEdit"}, {"txtUtilisateu", "QLineEdit"}, {"txtPrenom", "QLineEdit"},
        {"lblAdresse", "QLabel", "Adresse :"}, {"txtAdresse", "QLineEdit"},
        {"lblCodepost", "QLabel", "Code postal :"}, {"txtCodepost", "QLineEdit"},
        {"lblVille", "QLabel", "Ville :"}, {"txtVille", "QLineEdit"},
        {"lblBoitepost", "QLabel", "Boite postale :"}, {"txtBoitepost", "QLineEdit"},
        {"lblTelephone", "QLabel", "Téléphone :"}, {"txtTelephone", "QLineEdit"},
        {"lblPortable", "QLabel", "Portable :"}, {"txtPortable", "QLineEdit"},
        {"lblEmail", "QLabel", "Email :", "Cliquez pour correspondre"}, {"txtEmail", "QLineEdit"},
        {"lblQualite", "QLabel", "Qualite :"}, {"txtQualite", "QLineEdit"},
    });
    // With click focus the print button is passed over by the Tab key.
    EXPECT_EQ(form->recordPage().cmdImpr->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(h.ctx.vars().soncompteur, QStringLiteral("nbutil"));
    // "Qualité" first, then the fields in order.
    QHeaderView* header = form->grid().horizontalHeader();
    // logicalIndex takes a position on screen and returns the column shown there. Column 12 is
    // moved to the front while its number, used for the caption below, stays the same.
    EXPECT_EQ(header->logicalIndex(1), 12);
    EXPECT_EQ(header->logicalIndex(2), 1);
    EXPECT_EQ(form->grid().viewModel()->caption(12), QStringLiteral("Qualité"));
    // The labels in edit mode only.
    EXPECT_TRUE(form->card().lbl2->isHidden());
    // The captions appear only for editing, and cancelling must hide them again.
    ASSERT_TRUE(form->modify());
    EXPECT_FALSE(form->card().lbl1->isHidden());
    form->cancel();
    EXPECT_TRUE(form->card().lbl3->isHidden());
}

struct DerivedCase {
    const char* name;
    const char* surname;
    const char* firstName;
    const char* code;
};

TEST_F(UtilivrnTest, TheNumberIsMadeFromTheNames) {
    // The number is the first three characters of the trimmed surname and the first letter of the
    // first name, in lower case. " de Gaulle" and Charles give "de " and "c", so an inner blank
    // counts as a character. A surname of two letters is not filled up, and a missing first name
    // adds nothing.
    const DerivedCase cases[] = {
        {"capitals", "MARTINEZ", "Paul", "marp"},
        {"particle and leading blank", " de Gaulle", "Charles", "de c"},
        {"two-letter surname", "Li", "Wei", "liw"},
        {"accented capitals", "ÉLIAS", "Ève", "éliè"},
        {"no first name", "Durand", "", "dur"},
    };
    for (const DerivedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(records::derivedMatricule(QString::fromUtf8(c.surname), QString::fromUtf8(c.firstName)),
                  QString::fromUtf8(c.code));
        // The rule is checked twice, once on the function alone and once through a whole save, so
        // the form cannot make its numbers in another way.
        const recordform::SaveOutcome saved = newPerson(QString::fromUtf8(c.surname), QString::fromUtf8(c.firstName));
        EXPECT_TRUE(saved.saved) << saved.message.toStdString();
        EXPECT_EQ(storedField(h.table("utilisat"), "matricule", c.code, "prenom"), c.firstName);
        // The hidden caption shows that the save brought the form back to view mode, ready for the
        // next case.
        EXPECT_TRUE(form->card().lbl2->isHidden());
    }
}

// A name the table's code page cannot hold: said, nothing written.
TEST_F(UtilivrnTest, ANameOutsideTheCodePageIsRefused) {
    h.dialogs.answerMessage();
    // The letter Ł cannot be written in the table's code page. The save is refused as a whole,
    // with no substitute letter and no partly written user.
    EXPECT_FALSE(newPerson(QStringLiteral("Łukasiewicz"), QStringLiteral("Jan")).saved);
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_TRUE(h.dialogs.messages()[0].text.contains(QStringLiteral("page de code")));
    EXPECT_EQ(stored(h.table("utilisat"), "matricule"), std::vector<std::string>{"0007"});
    form->cancel();
}

TEST_F(UtilivrnTest, NewPlacesThePlaceholderAndMakesNoCopies) {
    ASSERT_TRUE(form->newRecord());
    EXPECT_EQ(form->recordPage().txtref->text(), QStringLiteral("????"));
    EXPECT_FALSE(form->card().lbl2->isHidden());
    EXPECT_TRUE(form->recordPage().cmdSupprFiche->isHidden());
    form->cancel();
    // New writes no row by itself, so cancelling leaves the table with its one user.
    EXPECT_EQ(stored(h.table("utilisat"), "matricule"), std::vector<std::string>{"0007"});
    form->copyRecord(QPoint());  // a right-click on New: nothing, not even a question
    EXPECT_EQ(stored(h.table("utilisat"), "matricule"), std::vector<std::string>{"0007"});
    // The counter is still blank: neither New nor the right-click draws a number from it.
    EXPECT_EQ(h.counter("nbutil"), "    ");
}

TEST_F(UtilivrnTest, ATypedNumberIsKeptAsTypedUnlessItIsThePlaceholder) {
    // The capitals of JdU2 are kept, whereas a number made from the names would be in lower case.
    ASSERT_TRUE(newPerson(QStringLiteral("Dupont"), QStringLiteral("Jean"), QStringLiteral("JdU2")).saved);
    EXPECT_EQ(storedField(h.table("utilisat"), "matricule", "JdU2", "utilisateu"), "Dupont");
    // Typing the four question marks by hand is the same as leaving them, so Bernard Luc becomes
    // "berl".
    ASSERT_TRUE(newPerson(QStringLiteral("Bernard"), QStringLiteral("Luc"), QStringLiteral("????")).saved);
    EXPECT_EQ(storedField(h.table("utilisat"), "matricule", "berl", "utilisateu"), "Bernard");
}

TEST_F(UtilivrnTest, NamesThatMakeNoNumberAndTakenNumbersAreRefused) {
    h.dialogs.answerMessage();
    recordform::SaveOutcome refused = newPerson({}, {});
    EXPECT_FALSE(refused.saved);
    EXPECT_EQ(h.dialogs.messages().back().text, records::kNoUserName);
    EXPECT_EQ(form->mode(), recordform::Mode::kEdit);
    // The refusal left the form in edit mode, so the edit has to be ended before newPerson starts
    // another record.
    form->cancel();
    // Martin Anne holds 0007; Martinez Albert makes "mara", then Marat Anne too.
    ASSERT_TRUE(newPerson(QStringLiteral("Martinez"), QStringLiteral("Albert")).saved);
    h.dialogs.answerMessage();
    refused = newPerson(QStringLiteral("Marat"), QStringLiteral("Anne"));
    EXPECT_FALSE(refused.saved);
    EXPECT_EQ(h.dialogs.messages().back().text, QStringLiteral("Erreur, référence en double !"));
    EXPECT_EQ(form->mode(), recordform::Mode::kEdit);  // what was typed stays
    EXPECT_EQ(form->card().txtUtilisateu->text(), QStringLiteral("Marat"));
    form->cancel();
    EXPECT_EQ(stored(h.table("utilisat"), "utilisateu"), (std::vector<std::string>{"Martin", "Martinez"}));
}

TEST_F(UtilivrnTest, TelephonesAreStoredAsDigitsAndAZeroBoxShowsBlank) {
    goToKey(*form, "0007");
    // The stored box number is zero, and zero is shown as an empty box.
    EXPECT_EQ(form->card().txtBoitepost->text(), QString());
    ASSERT_TRUE(form->modify());
    typeInto(form->card().txtTelephone, QStringLiteral("0466112233"));
    typeInto(form->card().txtBoitepost, QStringLiteral("12"));
    ASSERT_TRUE(form->save().saved);
    // The ten digits are stored as typed. The slashes in 04/66/11/22/33 belong to the display and
    // must not reach the table.
    EXPECT_EQ(storedField(h.table("utilisat"), "matricule", "0007", "telephone"), "0466112233");
    EXPECT_EQ(storedField(h.table("utilisat"), "matricule", "0007", "boitepost"), "12");
    EXPECT_EQ(form->card().txtTelephone->text(), QStringLiteral("04/66/11/22/33"));
    EXPECT_EQ(form->card().txtBoitepost->text(), QStringLiteral("12"));
}

TEST_F(UtilivrnTest, TheMailLinkOpensAWellFormedAddress) {
    goToKey(*form, "0007");
    form->writeMail();  // blank: nothing
    EXPECT_TRUE(h.opener.opened.isEmpty());
    // The address is written to the table behind the form's back, so the set is refreshed before
    // the link is used again.
    h.setStored("utilisat", "matricule", "0007", "email", std::string("anne.martin@exemple.fr"));
    form->refreshSet();
    form->writeMail();
    // One opened address in all confirms that the first call, made with a blank address, opened
    // nothing.
    ASSERT_EQ(h.opener.opened.size(), 1);
    EXPECT_EQ(h.opener.opened.front(), QUrl(QStringLiteral("mailto:anne.martin@exemple.fr")));
}

// The machines form's user label and "+" open this form.
TEST_F(UtilivrnTest, TheMachinesFormDrillsAndCreatesHere) {
    // This releases the form opened by SetUp, so the member pointer must not be used until it is
    // set again below. It also ensures that the users form found later is the one opened from the
    // machines form.
    h.ctx.forms().releaseAll();
    inventory::MaterielvrnForm* machines = h.machines();
    ASSERT_NE(machines, nullptr);
    goToKey(*machines, "0042");
    machines->drillToUser();
    runEvents();
    form = dynamic_cast<UtilivrnForm*>(h.ctx.forms().find(QStringLiteral("utilivrn")));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->card().txtUtilisateu->text(), QStringLiteral("Martin"));
    EXPECT_EQ(form->formWindow()->pageframe()->currentWidget(), &form->recordPage());
    // A form opened for the one user of a machine allows neither a new record nor a move to the
    // next.
    EXPECT_FALSE(form->recordPage().cmdNelleFiche->isEnabled());
    EXPECT_TRUE(form->recordPage().btnSuiv->isHidden());
    form->close();
    // The events are run after the close so that the search for the users form further down does
    // not meet the closed one.
    runEvents();
    // The machine is put in edit mode before a user is created from it, and stays so until the
    // cancel at the end.
    ASSERT_TRUE(machines->modify());
    machines->createUser();
    runEvents();
    form = dynamic_cast<UtilivrnForm*>(h.ctx.forms().find(QStringLiteral("utilivrn")));
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(newPerson(QStringLiteral("Petit"), QStringLiteral("Lou")).saved);
    // Petit and Lou make "petl", so a user created from the machines form is numbered by the same
    // rule.
    EXPECT_EQ(storedField(h.table("utilisat"), "matricule", "petl", "utilisateu"), "Petit");
    machines->cancel();
}

}  // namespace
}  // namespace gardalis::test
