// The entity pattern through the lien form: lookups with their whole-code
// validation, the price pair, the "+" button to another form, the quick
// filter, printing by layout prefix, mail and web addresses, the check of
// the data folder.
#include <gtest/gtest.h>

#include <QTest>

#include "tests/recordform/linked_harness.h"

namespace gardalis::recordform {
namespace {

using test::LienForm;
using test::LinkedHarness;

// What the record page shows, not what the table holds.
QString ref(RecordFormSet& form) { return form.recordPage().txtref->text(); }

// Starts again from the first record, so the result does not depend on where the form stood. It
// takes at most 20 steps, more than enough for the six rows of lien, and reports nothing when the
// reference is not found: the form then stays on the last record it reached.
void goToRef(RecordFormSet& form, const QString& wanted) {
    form.goFirst();
    for (int i = 0; i < 20 && ref(form) != wanted; ++i) form.goNext();
}

// One text for each record of the lien file, in file order, so [0] is the record "0001" and [1] is
// "0002". It reads the disk and thus proves that a save was written.
std::vector<std::string> stored(const LinkedHarness& h, const char* field) {
    return test::storedTexts(h.path("lien"), field);
}

// Searches the code kept as the item's data, not the text displayed, and gives -1 when no item has
// it.
int listRowOf(QComboBox* list, const QString& code) {
    return list->findData(code);
}

// The form open on the record page of `wanted`, in edit mode when asked.
LienForm* openOn(LinkedHarness& h, const QString& wanted, bool edit) {
    LienForm* form = h.openLien();
    if (!form) return nullptr;
    form->showRecordPage();
    goToRef(*form, wanted);
    // A form that refuses the edit mode gives nullptr, which the caller's ASSERT_NE reports.
    if (edit && !form->modify()) return nullptr;
    return form;
}

// The user replaces a box's text and ends the edit with Enter.
void type(QLineEdit* box, const QString& text) {
    // Selecting everything first makes the typed keys replace the old text. QTest sends the events
    // straight to the box, so no real keyboard focus is needed, and the Return key is what starts
    // the validation.
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// Each lookup compares the whole code: "pcx" has to find "Portable" although "pc" begins it. A
// blank or unknown code leaves the description empty without any message, and the description
// boxes stay disabled.
TEST(EntityForm, LookupsShowTheRelatedRowOfTheWholeCode) {
    LinkedHarness h;
    LienForm* form = h.openLien();
    ASSERT_NE(form, nullptr);
    form->showRecordPage();
    struct Shown {
        const char* ref;
        const char* essai;
        const char* type;
        const char* brand;
    };
    const Shown cases[] = {
        {"0001", "Dell Optiplex", "Ordinateur", "Dell"},
        {"0002", "Écran plat", "Portable", "Hewlett-Packard"},  // pcx, not pc
        {"0003", "", "Imprimante", ""},                          // blank codes
        {"0004", "", "", ""},                                    // codes no row has
    };
    for (const Shown& c : cases) {
        SCOPED_TRACE(c.ref);
        goToRef(*form, QString::fromLatin1(c.ref));
        EXPECT_EQ(form->txtDesignEssai->text(), QString::fromUtf8(c.essai));
        EXPECT_EQ(form->txtDesignType->text(), QString::fromUtf8(c.type));
        EXPECT_EQ(form->txtDetailMarque->text(), QString::fromUtf8(c.brand));
        EXPECT_FALSE(form->txtDesignEssai->isEnabled());
    }
    // The stored code of a missing row is kept as it is.
    EXPECT_EQ(form->txtRefessai->text(), QStringLiteral("0999"));
}

TEST(EntityForm, AChoiceInTheListIsSavedAndDelBlanksTheField) {
    LinkedHarness h;
    LienForm* form = openOn(h, QStringLiteral("0001"), true);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->cboType->isHidden());
    // The signal is emitted by hand because QComboBox sends activated only for a choice made by
    // the user; setting the index from code would not start the lookup.
    emit form->cboType->activated(listRowOf(form->cboType, QStringLiteral("imp")));
    EXPECT_EQ(form->txtTypemat->text(), QStringLiteral("imp"));
    EXPECT_EQ(form->txtDesignType->text(), QStringLiteral("Imprimante"));
    // Delete on the list clears the code and its description together, and the field is then saved
    // blank.
    QTest::keyClick(form->cboMarque, Qt::Key_Delete);
    EXPECT_TRUE(form->txtMarque->text().isEmpty());
    EXPECT_TRUE(form->txtDetailMarque->text().isEmpty());
    ASSERT_TRUE(form->save().saved);
    EXPECT_EQ(stored(h, "typemat")[0], "imp");
    EXPECT_EQ(stored(h, "marque")[0], "");
    // Checked again after the save, as the form has by then gone back to showing the stored
    // record.
    EXPECT_TRUE(form->txtDetailMarque->text().isEmpty());
    EXPECT_EQ(form->txtDesignType->text(), QStringLiteral("Imprimante"));
}

// Two entries in one edit: the refused one has to leave the box in a state where the next, valid
// one is still accepted and saved.
TEST(EntityForm, ACodeTypedThatNoRowHasIsRefusedAndTheBoxGoesBack) {
    LinkedHarness h;
    LienForm* form = openOn(h, QStringLiteral("0001"), true);
    ASSERT_NE(form, nullptr);
    // "000" begins "0001" but is no code of essai.
    h.dialogs.answerMessage();
    type(form->txtRefessai, QStringLiteral("000"));
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_TRUE(h.dialogs.messages()[0].text.contains(QStringLiteral("« 000 » n'existe pas")));
    // The box goes back to the code it had before, and the description goes with it.
    EXPECT_EQ(form->txtRefessai->text(), QStringLiteral("0001"));
    EXPECT_EQ(form->txtDesignEssai->text(), QStringLiteral("Dell Optiplex"));
    // A code that exists is taken.
    type(form->txtRefessai, QStringLiteral("0007"));
    EXPECT_EQ(form->txtDesignEssai->text(), QStringLiteral("Compaq"));
    ASSERT_TRUE(form->save().saved);
    EXPECT_EQ(stored(h, "refessai")[0], "0007");
}

// At the official rate of 6.55957 francs to the euro, 500 euros make 3279.785 francs, exactly half
// way between two centimes, which has to round up to 3279.79. Binary floating point may hold the
// product slightly below the half and give 3279.78.
TEST(EntityForm, ThePricePairConvertsAtTheHalfWayPointExactly) {
    LinkedHarness h;
    LienForm* form = openOn(h, QStringLiteral("0002"), true);  // no price yet
    ASSERT_NE(form, nullptr);
    type(form->txtPxeuro, QStringLiteral("500"));
    // The screen uses a decimal comma; the table, read below, uses a point.
    EXPECT_EQ(form->txtPxfranc->text(), QStringLiteral("3279,79"));
    ASSERT_TRUE(form->save().saved);
    EXPECT_EQ(stored(h, "pxfranc")[1], "3279.79");
    EXPECT_EQ(stored(h, "pxeuro")[1], "500.00");
}

// Follows one trip to another form and back during an edit: the caller must stay in edit mode, get
// the new row in its list and be able to choose it at once.
TEST(EntityForm, ThePlusButtonOpensTheOtherFormAndItsNewRowIsOfferedOnReturn) {
    LinkedHarness h;
    LienForm* form = h.openLien();
    ASSERT_NE(form, nullptr);
    form->showRecordPage();
    EXPECT_TRUE(form->cmdPlusEssai->isHidden());
    EXPECT_EQ(form->cmdPlusEssai->toolTip(), kCreateReferenceTip);
    ASSERT_TRUE(form->modify());
    EXPECT_FALSE(form->cmdPlusEssai->isHidden());
    form->cmdPlusEssai->click();
    // Pending events are run so that the other form is open and active before it is looked up.
    test::runEvents();
    auto* essai = dynamic_cast<test::EssaiForm*>(h.ctx.forms().activeForm());
    ASSERT_NE(essai, nullptr);
    // Opened through the "+" button, the form has its record page as the first tab, ready for
    // entry.
    EXPECT_EQ(essai->formWindow()->pageframe()->widget(0), &essai->recordPage());
    EXPECT_TRUE(essai->formWindow()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    ASSERT_TRUE(essai->newRecord());
    EXPECT_EQ(ref(*essai), QStringLiteral("0021"));  // nbmat, not the caller's nblog
    QTest::keyClicks(essai->txtDesign, QStringLiteral("Nouvelle"));
    ASSERT_TRUE(essai->save().saved);
    ASSERT_TRUE(essai->close());
    test::runEvents();
    EXPECT_EQ(h.ctx.forms().activeForm(), form);
    // The row saved in the other form is in the caller's list without the caller being opened
    // again.
    EXPECT_GE(listRowOf(form->cboEssai, QStringLiteral("0021")), 0);
    EXPECT_EQ(form->mode(), Mode::kEdit);
    emit form->cboEssai->activated(listRowOf(form->cboEssai, QStringLiteral("0021")));
    EXPECT_EQ(form->txtDesignEssai->text(), QStringLiteral("Nouvelle"));
    // Ends the edit without saving; the choice was only needed to see the description follow.
    form->cancel();
}

TEST(EntityForm, AQuickFilterListsTheRowsWhoseCodeBeginsWithTheChoice) {
    LinkedHarness h;
    LienForm* form = h.openLien();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->cboFiltreType->isHidden());
    EXPECT_EQ(form->listPage().filterToggle->toolTip(), kFilterOffTip);
    // Matching on the start lets the item's text hold more than the code. The first match is
    // returned, so the "pc" entry has to come before "pcx" in the list.
    const int pc = form->cboFiltreType->findText(QStringLiteral("pc"), Qt::MatchStartsWith);
    ASSERT_GE(pc, 0);
    emit form->cboFiltreType->activated(pc);
    // "pc" and "pcx" alike, as the list filter matches by prefix; the list
    // is sorted on the type, as the header click sorts it.
    EXPECT_EQ(test::listColumn(*form, 1),
              (QStringList{QStringLiteral("0001"), QStringLiteral("A1"), QStringLiteral("A10"),
                           QStringLiteral("0002")}));
    EXPECT_TRUE(form->filterMode());
    // The choice is carried into the first condition of the list's own filter, which is why the
    // filter mode is on and the quick filter list is hidden.
    EXPECT_EQ(form->listPage().conditions[0].value->text(), QStringLiteral("pc"));
    EXPECT_EQ(form->listPage().conditions[0].caption->text(), QStringLiteral("Type"));
    EXPECT_TRUE(form->cboFiltreType->isHidden());
    EXPECT_EQ(form->listPage().filterToggle->toolTip(), kFilterOnTip);
    // Four rows listed out of six in the table; leaving the filter mode brings back all six.
    EXPECT_EQ(form->counts(), (Counts{4, 6}));
    form->toggleFilterMode();
    EXPECT_FALSE(form->cboFiltreType->isHidden());
    EXPECT_EQ(form->counts(), (Counts{6, 6}));
}

TEST(EntityForm, PrintButtonsCallTheReportEngineByTheLayoutPrefix) {
    LinkedHarness h;
    LienForm* form = h.openLien();
    ASSERT_NE(form, nullptr);
    const int pc = form->cboFiltreType->findText(QStringLiteral("pc"), Qt::MatchStartsWith);
    emit form->cboFiltreType->activated(pc);
    // Printed from the list page while the filter is on, so the engine must receive the four
    // filtered rows and not the six of the table.
    form->listPage().cmdImpr->click();
    form->showRecordPage();
    goToRef(*form, QStringLiteral("A1"));
    form->recordPage().cmdImpr->click();
    ASSERT_EQ(h.reports.calls.size(), 2u);
    EXPECT_EQ(h.reports.calls[0].prefix, QStringLiteral("LIEN"));
    EXPECT_EQ(h.reports.calls[0].rows, 4);  // the list's rows under its filter
    EXPECT_EQ(h.reports.calls[1].prefix, QStringLiteral("LIEN"));
    EXPECT_EQ(h.reports.calls[1].keyField, QStringLiteral("ref"));
    // Trimmed because the key may carry the padding of its fixed-width field.
    EXPECT_EQ(h.reports.calls[1].key.trimmed(), QStringLiteral("A1"));
    EXPECT_EQ(h.ctx.vars().etat, QStringLiteral("aucun"));
    // Without a report engine the user is told, and nothing else happens.
    h.ctx.setReports(nullptr);
    h.dialogs.answerMessage();
    form->recordPage().cmdImpr->click();
    EXPECT_EQ(h.dialogs.messages().size(), 1u);
}

// One address to try: mail chooses between openMailAddress and openWebAddress, and opened is the
// exact encoded URL expected.
struct AddressCase {
    const char* text;
    bool mail;
    const char* opened;  // nullptr: refused with a message
};

TEST(EntityForm, OnlyWellFormedMailAndWebAddressesAreOpened) {
    const AddressCase cases[] = {
        {"jean.dupont@exemple.fr", true, "mailto:jean.dupont@exemple.fr"},
        {"  jean.dupont@exemple.fr ", true, "mailto:jean.dupont@exemple.fr"},
        {"jean dupont@exemple.fr", true, nullptr},
        {"javascript:alert(1)", true, nullptr},
        {"a@b.fr?subject=x", true, nullptr},
        {"www.exemple.fr/été", false, "http://www.exemple.fr/%C3%A9t%C3%A9"},
        {"https://exemple.fr/a?b=1", false, "https://exemple.fr/a?b=1"},
        {"javascript:alert(1)", false, nullptr},
        {"file:///etc/passwd", false, nullptr},
        {"http://exemple.fr/a b", false, nullptr},
        {"http://moi@exemple.fr", false, nullptr},
    };
    LinkedHarness h;
    LienForm* form = h.openLien();
    ASSERT_NE(form, nullptr);
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.text);
        // One form and harness serve all the cases, so the records of the previous case are
        // cleared before each one.
        h.opener.opened.clear();
        h.dialogs.clearRecords();
        const QString text = QString::fromUtf8(c.text);
        // An answer is queued only where a message is expected, and the accepted cases check that
        // none appeared.
        if (!c.opened) h.dialogs.answerMessage();
        const bool opened = c.mail ? form->openMailAddress(text) : form->openWebAddress(text);
        EXPECT_EQ(opened, c.opened != nullptr);
        if (c.opened) {
            ASSERT_EQ(h.opener.opened.size(), 1);
            // Compared in encoded form, since a display string could show "é" in place of its
            // percent codes.
            EXPECT_EQ(h.opener.opened[0].toEncoded().toStdString(), c.opened);
            EXPECT_TRUE(h.dialogs.messages().empty());
        } else {
            EXPECT_TRUE(h.opener.opened.isEmpty());
            ASSERT_EQ(h.dialogs.messages().size(), 1u);
            EXPECT_TRUE(h.dialogs.messages()[0].text.contains(QStringLiteral("n'est pas ouverte")));
        }
    }
    // The desktop that cannot open it: said too.
    h.opener.succeeds = false;
    h.dialogs.answerMessage();
    EXPECT_FALSE(form->openWebAddress(QStringLiteral("https://exemple.fr")));
}

TEST(EntityForm, AFolderWithoutTheMachinesTableOpensNoEntityForm) {
    LinkedHarness h;
    // Asserted, because with the table still in place the rest would test nothing. It is removed
    // before the first form is opened.
    ASSERT_EQ(std::remove(h.path("materiel").c_str()), 0);
    h.dialogs.answerMessage();
    EXPECT_EQ(h.openLien(), nullptr);
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_EQ(h.dialogs.messages()[0].text, kWrongFolder);
    EXPECT_EQ(h.dialogs.messages()[0].icon, forms::MessageIcon::kNone);
    EXPECT_TRUE(h.ctx.forms().openForms().empty());
    // A wrong folder stops the form from opening but does not end the program.
    EXPECT_FALSE(h.ctx.ended());
}

// Opening lien makes nblog the current counter, while essai works with nbmat. After essai has been
// opened and closed, a new lien record must still take its number from nblog.
TEST(EntityForm, EachFormKeepsItsOwnCounter) {
    LinkedHarness h;
    LienForm* form = h.openLien();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(h.ctx.vars().soncompteur, QStringLiteral("nblog"));
    auto* essai = h.open(QStringLiteral("essai"));
    ASSERT_NE(essai, nullptr);
    ASSERT_TRUE(essai->close());
    test::runEvents();
    form->showRecordPage();
    ASSERT_TRUE(form->newRecord());
    EXPECT_EQ(ref(*form), QStringLiteral("0021"));
    // Cancelling does not give the number back: the file read below already holds "0021" for
    // nblog, while nbmat stays at "0020".
    form->cancel();
    auto vars = xbase::readMemVars(xbase::FileSystem::local(), h.dataDir.file("compteurs.mem"));
    ASSERT_TRUE(vars.isOk());
    EXPECT_EQ(xbase::findMemVar(*vars, "nblog", xbase::MemType::kText)->text, "0021");
    EXPECT_EQ(xbase::findMemVar(*vars, "nbmat", xbase::MemType::kText)->text, "0020");
}

}  // namespace
}  // namespace gardalis::recordform
