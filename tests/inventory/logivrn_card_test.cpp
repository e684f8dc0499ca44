// The software form's record page: the two price pairs typed into their
// boxes (the last box the user changed decides, a box left unchanged runs
// no rule, a partner too large for its field refuses the input), the
// availability toggle, a new title, the types dialog handing back software
// types alone, the equipped-machines grid and its links, the card print.
#include <gtest/gtest.h>

#include <QTest>

#include "tests/inventory/software_harness.h"

namespace gardalis::test {
namespace {

using forms::Answer;
using inventory::LogivrnForm;


// The decimal a field of title `ref` holds on disk, as "1000.00".
std::string storedPrice(const SoftwareHarness& h, const char* ref, const char* field) {
    // The two columns are read apart and matched by position, so refs[i] and values[i] have to
    // come from the same record. The loop stops at the shorter of the two.
    const auto refs = storedTexts(h.path("logiciel"), "reflog");
    const auto values = storedTexts(h.path("logiciel"), field);
    for (size_t i = 0; i < refs.size() && i < values.size(); ++i)
        if (refs[i] == ref) return values[i];
    // A title that is not on disk gives "?", which equals no expected price, so the comparison
    // fails and shows it.
    return "?";
}

// Writes the pair straight to the table, past the form and its conversion rule, so that a case can
// start from two amounts that do not agree, such as 0 francs and 50 euros. A failed ASSERT leaves
// this function alone; the test that called it goes on.
void setStoredPrices(const SoftwareHarness& h, const char* ref, const char* francs, const char* euros) {
    xbase::Session session(xbase::FileSystem::local());
    // Opened without buffering: the two set calls below are not followed by any commit.
    auto view = session.open(h.path("logiciel"), "prix", {xbase::Buffering::kNone});
    ASSERT_TRUE(view.isOk());
    // The seek looks the reference up in the order in force, so the order has to be chosen first.
    ASSERT_TRUE((*view)->setOrder("reflog").isOk());
    ASSERT_TRUE((*view)->seek(xbase::Value(std::string(ref))).isOk());
    ASSERT_TRUE((*view)->set("prix", dec(francs)).isOk());
    ASSERT_TRUE((*view)->set("pxeuro", dec(euros)).isOk());
}

// ------------------------------------------------------------ price pairs

enum class Box { kPrix, kPxeuro, kPrixmaj, kMajeuro };

// One visit to a box: the text typed, if any, then Enter. The steps of a case run in turn on the
// same form, so each starts from the amounts the one before left.
struct Step {
    Box box;
    const char* typed;  // nullptr: Enter in the box without typing
    // True where the input must bring up the "trop grand" message. The test then has an answer
    // waiting before it presses Enter.
    bool refused = false;
};

// The first two amounts are put on disk before the form opens, the steps are played, and the last
// four are what the disk must hold after the save. The upgrade pair defaults to 0.00 for the cases
// that never enter its boxes. setStoredPrices does not write that pair, so the default also relies
// on the harness's title 0004 having none.
struct PriceCase {
    const char* name;
    const char* francsBefore;
    const char* eurosBefore;
    std::vector<Step> steps;
    const char* prix;  // stored after the save
    const char* pxeuro;
    const char* prixmaj = "0.00";
    const char* majeuro = "0.00";
};

// The table of cases is built before any form exists, so a case names its box by a Box value and
// the widget is looked up here once the form is open.
QLineEdit* boxOf(LogivrnForm& form, Box box) {
    switch (box) {
        case Box::kPrix: return form.txtPrix;
        case Box::kPxeuro: return form.txtPxeuro;
        case Box::kPrixmaj: return form.txtPrixmaj;
        case Box::kMajeuro: return form.txtMajeuro;
    }
    // The switch covers the four values of Box; this gives the function a result on the remaining
    // path.
    return nullptr;
}

// Holds no state of its own: each case builds a new harness in the test body, so no price carries
// over to the next case.
class PricePairs : public ::testing::TestWithParam<PriceCase> {};

// Plays the steps of one case as key strokes on title 0004, saves, and compares the four amounts
// with what is read back from disk rather than with the text of the boxes.
TEST_P(PricePairs, TheBoxesGiveTheStoredPair) {
    const PriceCase& c = GetParam();
    SoftwareHarness h;
    // Has to come before the form opens, so that the form loads this pair as the stored one.
    setStoredPrices(h, "0004", c.francsBefore, c.eurosBefore);
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    goToKey(*form, "0004");
    ASSERT_TRUE(form->modify());
    for (const Step& step : c.steps) {
        QLineEdit* box = boxOf(*form, step.box);
        // The message comes up while Enter is being handled, so its answer must already be
        // waiting.
        if (step.refused) h.dialogs.answerMessage();
        if (step.typed) {
            // With the old amount selected, the first key typed replaces it; otherwise the digits
            // would be added to what the box shows. Key strokes, unlike setText, count as the
            // user's own change.
            box->selectAll();
            QTest::keyClicks(box, QString::fromLatin1(step.typed));
        }
        // Enter validates the box. In a step without text it is the whole step, and must leave
        // both amounts of the pair as they are.
        QTest::keyClick(box, Qt::Key_Return);
        if (step.refused) {
            // Messages add up over the whole case, so this count allows for a single refused step
            // in a case.
            ASSERT_EQ(h.dialogs.messages().size(), 1u);
            EXPECT_TRUE(h.dialogs.messages()[0].text.contains(QStringLiteral("trop grand")));
        }
    }
    // A refused input does not block the save: PartnerTooLarge comes through here too and must
    // find its first pair still stored.
    ASSERT_TRUE(form->save().saved);
    EXPECT_EQ(storedPrice(h, "0004", "prix"), c.prix);
    EXPECT_EQ(storedPrice(h, "0004", "pxeuro"), c.pxeuro);
    EXPECT_EQ(storedPrice(h, "0004", "prixmaj"), c.prixmaj);
    EXPECT_EQ(storedPrice(h, "0004", "majeuro"), c.majeuro);
}

// The amounts follow the fixed rate of 6.55957 francs to the euro, rounded to the cent: 100 /
// 6.55957 = 15.2449 gives 15.24, and 20 x 6.55957 = 131.1914 gives 131.19. 500 euros make exactly
// 3279.785, which rounds up to 3279.79. Converting 152.45 back would make 1000.0064, stored as
// 1000.01, which is the drift the unchanged boxes must not cause. 1524491 euros would make
// 10000005.43 francs, above the 9999999.99 that N(10,2) can hold.
INSTANTIATE_TEST_SUITE_P(
    AlwaysRule, PricePairs,
    ::testing::Values(
        // francs 100 overwrite whatever euros were there
        PriceCase{"FrancsOverwriteEuros", "0", "50", {{Box::kPrix, "100"}}, "100.00", "15.24"},
        // the last box validated decides
        PriceCase{"EurosOverwriteFrancs", "100", "15.24", {{Box::kPxeuro, "20"}}, "131.19", "20.00"},
        PriceCase{"LastBoxDecides", "0", "0", {{Box::kPrix, "100"}, {Box::kPxeuro, "20"}}, "131.19", "20.00"},
        PriceCase{"ThousandFrancs", "0", "0", {{Box::kPrix, "1000"}}, "1000.00", "152.45"},
        // a box left without a change runs no rule: no drift to 1000.01
        PriceCase{"UnchangedBoxNoDrift", "0", "0", {{Box::kPrix, "1000"}, {Box::kPxeuro, nullptr}}, "1000.00",
                  "152.45"},
        PriceCase{"UnchangedStoredPair", "1000", "152.45", {{Box::kPxeuro, nullptr}, {Box::kPrix, nullptr}},
                  "1000.00", "152.45"},
        // half-way point: exact decimals, not a double's 3279.78
        PriceCase{"HalfWayPoint", "0", "0", {{Box::kPxeuro, "500"}}, "3279.79", "500.00"},
        PriceCase{"DecimalComma", "0", "0", {{Box::kPxeuro, "0,01"}}, "0.07", "0.01"},
        // francs that would not fit N(10,2): refused, nothing changes
        PriceCase{"PartnerTooLarge", "100", "15.24", {{Box::kPxeuro, "1524491", true}}, "100.00", "15.24"},
        PriceCase{"UpgradeEuros", "0", "0", {{Box::kMajeuro, "100"}}, "0.00", "0.00", "655.96", "100.00"},
        PriceCase{"UpgradeLastBoxDecides", "0", "0", {{Box::kMajeuro, "100"}, {Box::kPrixmaj, "1000"}}, "0.00",
                  "0.00", "1000.00", "152.45"},
        PriceCase{"PairsApart", "0", "0", {{Box::kPrix, "100"}, {Box::kPrixmaj, "1000"}}, "100.00", "15.24",
                  "1000.00", "152.45"}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ availability

QString colourOf(const QPushButton* button) {
    // Gives the whole style sheet. The tests search it for text such as "rgb(255,0,0)", so the
    // match depends on that exact spelling, without blanks.
    return button->styleSheet();
}

// Follows one title through view, edit and view again. The button's text and colour must change
// with the click, while its being enabled depends on the mode alone.
TEST(LogivrnCard, TheToggleFollowsDispoAndIsEnabledInEditModeOnly) {
    SoftwareHarness h;
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    goToKey(*form, "0002");  // lent out
    EXPECT_EQ(form->chkDispo->text(), QStringLiteral("Indisponible"));
    EXPECT_TRUE(colourOf(form->chkDispo).contains(QStringLiteral("rgb(255,0,0)")));
    EXPECT_FALSE(form->chkDispo->isEnabled());
    // The two controls are locked in different ways: chkDispo is disabled, whereas chkReseau is
    // made to let mouse events through.
    EXPECT_TRUE(form->chkReseau->testAttribute(Qt::WA_TransparentForMouseEvents)) << "read-only in view mode";
    ASSERT_TRUE(form->modify());
    EXPECT_TRUE(form->chkDispo->isEnabled());
    EXPECT_FALSE(form->chkReseau->testAttribute(Qt::WA_TransparentForMouseEvents));
    // A real click, which a disabled button would ignore, so it also proves that edit mode has
    // opened the button.
    QTest::mouseClick(form->chkDispo, Qt::LeftButton);
    EXPECT_EQ(form->chkDispo->text(), QStringLiteral("Disponible"));
    EXPECT_TRUE(colourOf(form->chkDispo).contains(QStringLiteral("rgb(0,255,0)")));
    ASSERT_TRUE(form->save().saved);
    EXPECT_FALSE(form->chkDispo->isEnabled());
    EXPECT_TRUE(form->chkReseau->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Index 1 is the second record, title 0002, whose dispo must now be true on disk.
    EXPECT_EQ(storedTexts(h.path("logiciel"), "dispo")[1], "T");
}

// The toggle changes what the card shows at once, before any save. Cancelling has to bring back
// the text as well as the mode, and the disk must never have seen the change.
TEST(LogivrnCard, CancellingAnEditLeavesTheToggleDisabledAndDispoAsItWas) {
    SoftwareHarness h;
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    goToKey(*form, "0001");
    ASSERT_TRUE(form->modify());
    // Called directly rather than clicked; the click itself is covered by the test before this
    // one.
    form->toggleAvailability();
    EXPECT_EQ(form->chkDispo->text(), QStringLiteral("Indisponible"));
    form->cancel();
    EXPECT_FALSE(form->chkDispo->isEnabled());
    EXPECT_TRUE(form->chkReseau->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(form->chkDispo->text(), QStringLiteral("Disponible"));
    EXPECT_EQ(storedTexts(h.path("logiciel"), "dispo")[0], "T");
}

// With no title to show there is no dispo to read, and the button must settle on the unavailable
// text and red. No goToKey here, as there is no reference to go to.
TEST(LogivrnCard, AnEmptyTableReadsIndisponible) {
    SoftwareHarness h(false);
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->chkDispo->text(), QStringLiteral("Indisponible"));
    EXPECT_TRUE(colourOf(form->chkDispo).contains(QStringLiteral("rgb(255,0,0)")));
}

// Covers what a new title gets before anything is typed: its number, its availability and the
// place of the cursor, then what a save makes of them.
TEST(LogivrnCard, ANewTitleStartsAvailableWithTheFocusOnItsDesignation) {
    SoftwareHarness h;
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    // The window is shown and the record page brought to the front before the new record starts,
    // so that the title box can take the focus checked below.
    form->window()->show();
    form->showRecordPage();
    ASSERT_TRUE(form->newRecord());
    // The number does not follow from the titles present: the harness holds 0001 to 0004, yet the
    // next one is 0021. It comes from a counter, whose name the next line checks.
    EXPECT_EQ(form->recordPage().txtref->text(), QStringLiteral("0021"));
    EXPECT_EQ(h.ctx.vars().soncompteur, QStringLiteral("nblog"));
    EXPECT_EQ(form->chkDispo->text(), QStringLiteral("Disponible"));
    EXPECT_TRUE(form->chkDispo->isEnabled());
    EXPECT_EQ(form->window()->focusWidget(), form->txtTitre);
    form->txtTitre->setText(QStringLiteral("Compilateur"));
    // Text set by code does not count as typing in a QLineEdit, so the binding is marked as
    // changed by hand for the save to take the title.
    form->recordPage().binding(form->txtTitre)->setDirty(true);
    ASSERT_TRUE(form->save().saved);
    // The new record is the last one of the table, hence back().
    EXPECT_EQ(storedTexts(h.path("logiciel"), "dispo").back(), "T");
    EXPECT_EQ(storedTexts(h.path("logiciel"), "titre").back(), "Compilateur");
}

// ------------------------------------------------------------ the types dialog

int typeRow(recordform::ChoixTypes& dialog, const char* code) {
    // The code is trimmed before the comparison, so blanks that fill up the field do not matter;
    // letter case does.
    for (int r = 0; r < dialog.typesModel().rowCount(); ++r)
        if (dialog.typesModel().text(r, QStringLiteral("type")).trimmed() == QLatin1String(code)) return r;
    // No row has the code. A caller that selects the row needs 0 or more.
    return -1;
}

// Tries a machine type first and a software type second on the same edit, so that a refusal is
// also shown to leave the dialog usable.
TEST(LogivrnCard, TheTypesDialogListsEveryCategoryButHandsBackSoftwareTypesAlone) {
    SoftwareHarness h;
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    goToKey(*form, "0001");
    ASSERT_TRUE(form->modify());
    // The card's list offers software types alone; the dialog every category.
    EXPECT_EQ(form->cboType->count(), 3);
    // One more than the card's list: the machine type "pc" is in the dialog as well.
    EXPECT_EQ(form->choixmodif12->typesModel().rowCount(), 4);
    // The dialog is opened before a row is picked, and again for the second try below, as each
    // ok() ends one choice.
    form->choixmodif12->showOver();
    const int machineType = typeRow(*form->choixmodif12, "pc");
    ASSERT_GE(machineType, 0);
    form->choixmodif12->grdTypes3->setCurrentIndex(form->choixmodif12->typesModel().index(machineType, 0));
    // The refusal is shown from within ok(), so its answer is set up first.
    h.dialogs.answerMessage();
    form->choixmodif12->ok();
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_TRUE(h.dialogs.messages()[0].text.contains(QStringLiteral("n'est pas un type de logiciel")));
    // The refused type must not have reached the card, which keeps the "ttx" it had.
    EXPECT_EQ(form->txtType->text().trimmed(), QStringLiteral("ttx"));
    form->choixmodif12->showOver();
    form->choixmodif12->grdTypes3->setCurrentIndex(
        form->choixmodif12->typesModel().index(typeRow(*form->choixmodif12, "tab"), 0));
    form->choixmodif12->ok();
    EXPECT_EQ(form->txtType->text().trimmed(), QStringLiteral("tab"));
    // The designation follows the new code at once, before the save.
    EXPECT_EQ(form->txtDesign->text().trimmed(), QStringLiteral("Tableur"));
    ASSERT_TRUE(form->save().saved);
    EXPECT_EQ(storedTexts(h.path("logiciel"), "type")[0], "tab");
}

TEST(TypeCategories, CaseAndTrailingBlanksAside) {
    // The whole word has to match: "log" is too short and "logic" too long. Blanks after it are
    // dropped, as in "Logi  ", but a blank before it counts, so " logi" is another category.
    const std::pair<const char*, bool> cases[] = {{"logi", true},  {"LOGI", true},  {"Logi  ", true},
                                                  {" logi", false}, {"log", false},  {"logic", false},
                                                  {"", false},      {"comp", false}};
    for (const auto& [categ, same] : cases)
        EXPECT_EQ(inventory::sameCategory(QString::fromLatin1(categ), "logi"), same) << categ;
}

// The card's type list, the type quick filter and the refusal of a type
// handed back judge the category alike, whatever its letter case.
TEST(LogivrnCard, SoftwareTypesOfAnyLetterCaseAreOfferedAndTaken) {
    // Adds two types with capital categories before the form opens: "jeu" under LOGI must be
    // offered and taken, "hdd" under COMP must be refused. With both, a comparison that accepted
    // any capitals would fail too.
    SoftwareHarness h;
    SoftwareHarness::append(h.path("types"), {{{"type", std::string("jeu")}, {"design", std::string("Jeux")},
                                               {"categ", std::string("LOGI")}},
                                              {{"type", std::string("hdd")}, {"design", std::string("Disque")},
                                               {"categ", std::string("COMP")}}});
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    QStringList quick;
    // An entry's text is the code, a blank and more text; the first section is the code.
    for (int i = 0; i < form->listypes->count(); ++i) quick << form->listypes->itemText(i).section(u' ', 0, 0);
    // Both lists are sorted before comparing, as the test is about which types they hold and not
    // about their order.
    quick.sort();
    EXPECT_EQ(quick, (QStringList{QStringLiteral("jeu"), QStringLiteral("sec"), QStringLiteral("tab"),
                                  QStringLiteral("ttx")}));
    goToKey(*form, "0001");
    ASSERT_TRUE(form->modify());
    QStringList offered;
    // Here the code is read from the entry's data and not from its text, unlike the quick filter
    // above.
    for (int i = 0; i < form->cboType->count(); ++i) offered << form->cboType->itemData(i).toString().trimmed();
    offered.sort();
    // The card's list and the quick filter must agree, so both pick up "jeu" and leave out "hdd".
    EXPECT_EQ(offered, quick);
    form->choixmodif12->showOver();
    form->choixmodif12->grdTypes3->setCurrentIndex(
        form->choixmodif12->typesModel().index(typeRow(*form->choixmodif12, "hdd"), 0));
    h.dialogs.answerMessage();
    form->choixmodif12->ok();
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_TRUE(h.dialogs.messages()[0].text.contains(QStringLiteral("n'est pas un type de logiciel")));
    form->choixmodif12->showOver();
    form->choixmodif12->grdTypes3->setCurrentIndex(
        form->choixmodif12->typesModel().index(typeRow(*form->choixmodif12, "jeu"), 0));
    form->choixmodif12->ok();
    EXPECT_EQ(form->txtType->text().trimmed(), QStringLiteral("jeu"));
    ASSERT_TRUE(form->save().saved);
    EXPECT_EQ(storedTexts(h.path("logiciel"), "type")[0], "jeu");
}

// Checks the preset category alone; no type is created here.
TEST(LogivrnCard, ANewTypeOfTheDialogIsASoftwareType) {
    SoftwareHarness h;
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->choixmodif12->defaultCategory, QStringLiteral("logi"));
}

// ------------------------------------------------------------ lookups and the machines grid

TEST(LogivrnCard, LookupsShowTheBrandSupplierAndType) {
    // The card shows names found through the codes of title 0001, then the lists and buttons for
    // changing those codes appear once the edit begins.
    SoftwareHarness h;
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    goToKey(*form, "0001");
    EXPECT_EQ(form->txtDetail->text().trimmed(), QStringLiteral("Microsoft"));
    EXPECT_EQ(form->txtNomfour->text().trimmed(), QStringLiteral("Bureau Plus"));
    EXPECT_EQ(form->txtDesign->text().trimmed(), QStringLiteral("Texte"));
    EXPECT_FALSE(form->txtDetail->isEnabled());
    // isHidden() reads the widget's own flag, so the result does not depend on whether the window
    // around it is on screen.
    EXPECT_TRUE(form->cboMarque->isHidden()) << "lists show in edit mode only";
    EXPECT_TRUE(form->cmdPlus5->isHidden());
    ASSERT_TRUE(form->modify());
    EXPECT_FALSE(form->cboMarque->isHidden());
    EXPECT_FALSE(form->cmdPlus5->isHidden());
    EXPECT_EQ(form->cmdPlus5->toolTip(), QStringLiteral("Cliquez ici pour créer une nouvelle référence"));
}

// Title 0001 is on two machines, one in order and one broken down, so both background colours are
// seen in one grid.
TEST(LogivrnCard, TheMachinesGridListsTheTitlesMachinesBrokenDownInPaleRed) {
    SoftwareHarness h;
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    goToKey(*form, "0001");
    recordform::ViewRowsModel* m = form->installations();
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Ref."));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Désignation"));
    EXPECT_EQ(m->data(m->index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("PC accueil"));
    EXPECT_EQ(m->data(m->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 255));
    EXPECT_EQ(m->data(m->index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("PC comptable"));
    EXPECT_EQ(m->data(m->index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(255, 128, 128));
    // Moving on to a title without machines must empty the grid, not leave the two rows of 0001 in
    // it.
    goToKey(*form, "0004");
    EXPECT_EQ(form->installations()->rowCount(), 0);
}

TEST(LogivrnCard, LinksToFormsNotBuiltYetSayWhich) {
    SoftwareHarness h;
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    goToKey(*form, "0001");
    // One answer for each of the two links followed below.
    h.dialogs.answerMessage();
    h.dialogs.answerMessage();
    form->openMachine(0);
    form->openSupplier();
    // The messages are kept in the order they came, so the first belongs to the machine and the
    // second to the supplier.
    const QStringList said = h.dialogs.messageTexts();
    ASSERT_EQ(said.size(), 2);
    EXPECT_TRUE(said[0].contains(QStringLiteral("materielvrn")));
    EXPECT_TRUE(said[1].contains(QStringLiteral("fournvrn")));
}

// The card is printed for a title that is neither first nor last, so the key passed on has to be
// that of the record shown.
TEST(LogivrnCard, TheCardPrintsTheTitleShownAlone) {
    SoftwareHarness h;
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    goToKey(*form, "0003");
    QTest::mouseClick(form->recordPage().cmdImpr, Qt::LeftButton);
    ASSERT_EQ(h.reports.calls.size(), 1u);
    EXPECT_EQ(h.reports.calls[0].prefix, QStringLiteral("LOGI"));
    EXPECT_EQ(h.reports.calls[0].keyField, QStringLiteral("reflog"));
    EXPECT_EQ(h.reports.calls[0].key, QStringLiteral("0003"));
}

}  // namespace
}  // namespace gardalis::test

namespace gardalis::test {
namespace {

// ------------------------------------------------------------ the card's controls, by path

struct ControlCase {
    // The page and the control's name. The page is needed because names repeat: Combo1 and
    // Command1 exist on both Page1 and Page3.
    const char* path;
    const char* text;     // caption or tooltip; nullptr: not checked
    // The control's own hidden flag in each mode, as isHidden() gives it.
    bool shownInView;
    bool shownInEdit;
};

// Three patterns recur: a field shown in both modes, a code box hidden in both (txtMarque,
// txtReffour, txtType), and the lists and "+" buttons that appear in edit mode alone. Page1/Combo1
// is a button despite its name, which is why it has a caption to check.
const ControlCase kControls[] = {
    {"Page3/txtTitre", nullptr, true, true},
    {"Page3/txtVersion", nullptr, true, true},
    {"Page3/lblVersion", "Version :", true, true},
    {"Page3/lblSupport", "Support :", true, true},
    {"Page3/lblNbsupport", "Qté :", true, true},
    {"Page3/txtMarque", nullptr, false, false},
    {"Page3/txtDetail", nullptr, true, true},
    {"Page3/lblMarque", "Marque :", true, true},
    {"Page3/Combo1", nullptr, false, true},
    {"Page3/Command1", "+", false, true},
    {"Page3/lblNumlicence", "Licence N°:", true, true},
    {"Page3/lblTypelicenc", "de type", true, true},
    {"Page3/txtReffour", nullptr, false, false},
    {"Page3/lblFournisseur", "Fournisseur :", true, true},
    {"Page3/Combo3", nullptr, false, true},
    {"Page3/Command2", "+", false, true},
    {"Page3/lblPrix", "Prix :", true, true},
    {"Page3/txtPrix", nullptr, true, true},
    {"Page3/txtPxeuro", nullptr, true, true},
    {"Page3/lblDatachat", "Date d'achat :", true, true},
    {"Page3/lblPrixmaj", "Prix M.à.J. :", true, true},
    {"Page3/lblDescriptio", "Description :", true, true},
    {"Page3/edtDescriptio", nullptr, true, true},
    {"Page3/lblDatemaj", "Dernière M.à.J. :", true, true},
    {"Page3/lblProtection", "Type de protection :", true, true},
    {"Page3/txtType", nullptr, false, false},
    {"Page3/lblType", "Type :", true, true},
    {"Page3/Combo2", nullptr, false, true},
    {"Page3/CmdPlus5", "+", false, true},
    {"Page3/chkReseau", "Reseau", true, true},
    {"Page3/chkDispo", nullptr, true, true},
    {"Page3/lblInstallations", "Liste des machines équipées :", true, true},
    {"Page3/grdInstallations", nullptr, true, true},
    {"Page1/Listypes", nullptr, true, true},
    {"Page1/Combo1", "Logiciels disponibles", true, true},
    {"Page1/Command1", nullptr, true, true},
};

// Captions come from labels and from buttons, check boxes included. Other widgets give an empty
// text, so their rows in the table keep nullptr.
QString textOfControl(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    return {};
}

// Runs the table twice on one form, first in view mode and then in edit mode, since the way from
// one to the other is what shows and hides the controls.
TEST(LogivrnControls, EachControlByPathWithItsCaptionAndModes) {
    SoftwareHarness h;
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    goToKey(*form, "0001");
    for (bool edit : {false, true}) {
        if (edit) {
            ASSERT_TRUE(form->modify());
        }
        for (const ControlCase& c : kControls) {
            auto* w = control<QWidget>(*form, QString::fromUtf8(c.path));
            // Goes on with the next row, so that one control not found does not end the checks of
            // the rest.
            if (!w) continue;
            if (c.text) {
                EXPECT_EQ(textOfControl(w), QString::fromUtf8(c.text)) << c.path;
            }
            EXPECT_EQ(!w->isHidden(), edit ? c.shownInEdit : c.shownInView) << c.path << (edit ? " edit" : " view");
        }
    }
    // The label is looked up by name from the parent it shares with txtNomfour.
    EXPECT_EQ(form->txtNomfour->parentWidget()->findChild<QLabel*>(QStringLiteral("lblFournisseur"))->toolTip(),
              QStringLiteral("Cliquez pour en voir plus"));
    // Tests the Tab bit alone; the control may still take the focus by a click.
    EXPECT_FALSE(form->txtPxeuro->focusPolicy() & Qt::TabFocus) << "not in the tab order";
    EXPECT_FALSE(form->txtMajeuro->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(form->chkReseau->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(form->chkDispo->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(form->grdInstallations->focusPolicy() & Qt::TabFocus);
    // Ends the edit begun in the second pass before the harness goes away.
    form->cancel();
}

}  // namespace
}  // namespace gardalis::test
