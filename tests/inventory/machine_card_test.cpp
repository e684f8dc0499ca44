// The machine card, control by control: object name by path, caption,
// tooltip, bound field, and its state in view mode and in edit mode.
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabBar>

#include "recordform/edit_mode.h"
#include "tests/inventory/inventory_harness.h"

namespace gardalis::test {
namespace {

// How a control looks in view mode and in edit mode.
enum class Look {
    // checkLook() turns each of these values into assertions, run once per mode. For this one it
    // asks merely that the control is not hidden; whether it is enabled is not tested.
    kAlways,      // shown in both modes (labels, buttons)
    kBox,         // shown; read-only in view mode, editable in edit mode
    kShownBox,    // shown and disabled: read-only in both
    // Hidden in both modes, yet the box still holds the record's code: the dialogs test reads the
    // type code "serv" back from txtTypemat, while the visible txtDesign beside it shows the
    // matching name.
    kHiddenBox,   // a hidden code box
    kEditOnly,    // hidden in view mode, shown in edit mode (lists, spinners, "+", "Ajou...")
    kViewOnly,    // shown in view mode, hidden in edit mode (Modifier, New)
};

// Rows are filled by position, so a row that gives a tooltip must first give the caption and the
// field, as "" when it has none. {"Command1", kAlways, "", "", "Fermer"} therefore checks the
// tooltip, skips the caption and requires that nothing is bound.
struct CardCase {
    const char* path;
    Look look;
    const char* text = "";   // caption; "" not checked
    const char* field = "";  // bound field; "" bound to none
    const char* tip = "";
};

// Shared by the eight "+" rows, so a change of wording is made here once and then checked on all
// of them.
const char* const kPlusTip = "Cliquez ici pour créer une nouvelle référence";
const char* const kMoreTip = "Cliquez pour en voir plus";

// Macros rather than constants, because the compiler joins adjacent string literals: ADM "Combo4"
// becomes "Page3/Pageframe1/Page1/Combo4". The prefix matters since short names repeat from page
// to page; txtDesign and txtDesignmat exist on all three, and Combo1 on two of them.
#define ADM "Page3/Pageframe1/Page1/"
#define CONF "Page3/Pageframe1/Page2/"
#define DIV "Page3/Pageframe1/Page3/"

// Two tests walk this table, one for captions, tooltips and bindings and one for the looks, so a
// new row is covered by both. The same field may appear in several rows: designmat is bound on
// three pages, and ram has both a disabled box and a spinner.
const CardCase kCard[] = {
    // The framework's controls of the record page.
    {"Page3/Label1", Look::kAlways, "Fiche N°"},
    {"Page3/txtref", Look::kAlways, "", "refmat"},
    {"Page3/BtnDeb", Look::kAlways, "", "", "Premier enregistrement"},
    {"Page3/BtnPrec", Look::kAlways, "", "", "Enregistrement précédent"},
    {"Page3/BtnSuiv", Look::kAlways, "", "", "Enregistrement  suivant"},
    {"Page3/BtnFin", Look::kAlways, "", "", "Dernier enregistrement "},
    {"Page3/CmdImpr", Look::kAlways, "", "", "Imprimer cette fiche"},
    {"Page3/CmdModif", Look::kViewOnly, "", "", "Modifier"},
    {"Page3/CmdNelleFiche", Look::kViewOnly, "", "",
     "Nouvelle Fiche (cliquez avec le bouton droit pour faire une copie de la fiche courante)"},
    {"Page3/CmdValid", Look::kEditOnly, "", "", "Valider"},
    {"Page3/CmdAnnul", Look::kEditOnly, "", "", "Annuler"},
    {"Page3/CmdSupprFiche", Look::kEditOnly, "", "", "Supprimer Fiche"},
    {"Command1", Look::kAlways, "", "", "Fermer"},
    // The machines form's own, on the record page.
    {"Page3/Lbltype", Look::kEditOnly, "Type :"},
    {"Page3/Lbldesign", Look::kEditOnly, "Identification :"},
    {"Page3/cmdPanne", Look::kAlways, "Déclarer en panne"},
    // Administration
    {ADM "txtDesign", Look::kShownBox},
    {ADM "txtDesignmat", Look::kBox, "", "designmat"},
    {ADM "txtTypemat", Look::kHiddenBox, "", "typemat"},
    {ADM "Combo4", Look::kEditOnly},
    {ADM "CmdPlus", Look::kEditOnly, "+", "", kPlusTip},
    {ADM "lblDetail", Look::kAlways, "Marque :"},
    {ADM "txtMarque", Look::kHiddenBox, "", "marque"},
    {ADM "txtDetail", Look::kShownBox},
    {ADM "Combo3", Look::kEditOnly},
    {ADM "CmdPlus2", Look::kEditOnly, "+", "", kPlusTip},
    {ADM "lblRefconstr", Look::kAlways, "N° de série :"},
    {ADM "txtRefconstr", Look::kBox, "", "refconstr"},
    {ADM "Label3", Look::kAlways, "Fournisseur :", "", kMoreTip},
    {ADM "txtReffour", Look::kHiddenBox, "", "reffour"},
    {ADM "txtNomfour", Look::kShownBox},
    {ADM "Combo5", Look::kEditOnly},
    {ADM "CmdPlus3", Look::kEditOnly, "+", "", kPlusTip},
    {ADM "lblDachat", Look::kAlways, "Date d'achat :"},
    {ADM "txtDachat", Look::kBox, "", "dachat"},
    {ADM "lblPxmat", Look::kAlways, "Prix :"},
    {ADM "txtPxmat", Look::kBox, "", "pxmat"},
    {ADM "txtPxeuro", Look::kBox, "", "pxeuro"},
    {ADM "lblAmortis", Look::kAlways, "Amortissement :"},
    {ADM "txtAmortis", Look::kBox, "", "amortis"},
    {ADM "Label1", Look::kAlways, "an(s)"},
    {ADM "lblFingar", Look::kAlways, "Fin de garantie :"},
    {ADM "txtFingar", Look::kBox, "", "fingar"},
    {ADM "Label8", Look::kAlways, "Contrat de maintenance :", "", kMoreTip},
    {ADM "txtRefmaint", Look::kBox, "", "refmaint"},
    {ADM "Label5", Look::kAlways, "avec :"},
    {ADM "txtNomfour2", Look::kShownBox},
    {ADM "Combo2", Look::kEditOnly},
    {ADM "CmdPlus5", Look::kEditOnly, "+", "", kPlusTip},
    {ADM "Label7", Look::kAlways, "Lieu :", "", kMoreTip},
    {ADM "txtNumsalle", Look::kBox, "", "numsalle"},
    {ADM "txtDetsalle", Look::kShownBox},
    {ADM "Combo1", Look::kEditOnly},
    {ADM "CmdPlus4", Look::kEditOnly, "+", "", kPlusTip},
    {ADM "Label2", Look::kAlways, "Utilisateur :", "", kMoreTip},
    {ADM "txtUtilisateu", Look::kBox, "", "utilisateu"},
    {ADM "Text1", Look::kShownBox},
    {ADM "Text3", Look::kShownBox},
    {ADM "Combo6", Look::kEditOnly},
    {ADM "Command1", Look::kEditOnly, "+", "", kPlusTip},
    // Configuration
    {CONF "txtDesign", Look::kShownBox},
    {CONF "txtDesignmat", Look::kBox, "", "designmat"},
    {CONF "lblSysexpl", Look::kAlways, "Système :"},
    {CONF "txtSysexpl", Look::kBox, "", "sysexpl"},
    {CONF "Combo2", Look::kEditOnly},
    {CONF "CmdPlus6", Look::kEditOnly, "+", "", kPlusTip},
    {CONF "lblRam", Look::kAlways, "Ram :"},
    {CONF "txtRam", Look::kShownBox, "", "ram"},
    {CONF "Label6", Look::kAlways, "Mo"},
    {CONF "Spinner1", Look::kEditOnly, "", "ram"},
    {CONF "lblBarrettes", Look::kAlways, "Barrette(s) :"},
    {CONF "txtBarrettes", Look::kShownBox, "", "barrettes"},
    {CONF "Spinner2", Look::kEditOnly, "", "barrettes"},
    {CONF "lblTypram", Look::kAlways, "Type :"},
    {CONF "txtTypram", Look::kBox, "", "typram"},
    {CONF "Combo1", Look::kEditOnly},
    {CONF "CmdPlus7", Look::kEditOnly, "+", "", kPlusTip},
    {CONF "Label1", Look::kAlways, "Logiciels :"},
    {CONF "grdInstallations", Look::kAlways, "", "", "Double cliquez sur un logiciel pour voir les détails"},
    {CONF "CmdAjoutLog", Look::kEditOnly, "Ajouter logiciel", "", "Cliquez pour affecter des logiciels"},
    {CONF "Label2", Look::kAlways, "Composants :", "", kMoreTip},
    {CONF "grdComposan", Look::kAlways, "", "",
     "Double cliquez sur un composant pour voir les détails de celui-ci"},
    {CONF "cmdloccomp", Look::kEditOnly, "Ajouter composants", "", "Cliquez pour ajouter des composants"},
    // Divers
    {DIV "edtDivers", Look::kBox, "", "divers"},
    {DIV "txtDesign", Look::kShownBox},
    {DIV "txtDesignmat", Look::kBox, "", "designmat"},
};

// Labels and buttons share no text() in a common base class, hence the two casts. QAbstractButton
// covers the various kinds of button. Any other widget gives an empty string, so a row that states
// a caption for one fails instead of passing unnoticed.
QString captionOf(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    return {};
}

// Read-only as the user meets it: a disabled box is read-only whatever its flag.
std::optional<bool> readOnly(QWidget* w) {
    // This test comes first so that it settles the matter for a disabled widget of any class, even
    // one that has no read-only flag.
    if (!recordform::ownEnabled(*w)) return true;
    if (auto* box = qobject_cast<QLineEdit*>(w)) return box->isReadOnly();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) return memo->isReadOnly();
    // An enabled widget that is neither a line edit nor a memo has no answer. An empty optional
    // equals neither true nor false, so a kBox row that points at such a widget fails in both
    // modes rather than passing as editable.
    return std::nullopt;
}

// Uses EXPECT only, so one wrong control does not stop the walk through the table; the trace adds
// the path and the mode to each failure. The checks use isHidden() and not isVisible(): a control
// on an inner page that is not in front is not visible, but it is not hidden either.
void checkLook(const CardCase& c, QWidget* w, bool edit) {
    SCOPED_TRACE(std::string(c.path) + (edit ? " (edit mode)" : " (view mode)"));
    switch (c.look) {
        case Look::kAlways:
            EXPECT_FALSE(w->isHidden());
            break;
        case Look::kBox:
            EXPECT_FALSE(w->isHidden());
            EXPECT_TRUE(recordform::ownEnabled(*w));
            // The expected value is the opposite of the mode: with edit false readOnly() must give
            // true, with edit true it must give false.
            EXPECT_EQ(readOnly(w), std::optional<bool>(!edit));
            break;
        case Look::kShownBox:
            EXPECT_FALSE(w->isHidden());
            EXPECT_FALSE(recordform::ownEnabled(*w));
            EXPECT_EQ(readOnly(w), std::optional<bool>(true));
            break;
        case Look::kHiddenBox:
            EXPECT_TRUE(w->isHidden());
            break;
        case Look::kEditOnly:
            // Visibility is compared with the mode directly: in view mode edit is false, so
            // isHidden() must be true. kViewOnly below is the mirror image.
            EXPECT_EQ(w->isHidden(), !edit);
            break;
        case Look::kViewOnly:
            EXPECT_EQ(w->isHidden(), edit);
            break;
    }
}

// GoogleTest builds a new fixture object for each test, so every test gets its own harness and
// form, and a mode or page left by one test does not reach the next.
class MachineCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = h.machines();
        // A fatal failure here ends SetUp(), and GoogleTest then skips the test body. That is why
        // the tests use form without checking it again.
        ASSERT_NE(form, nullptr);
        form->showRecordPage();
        goToKey(*form, "0042");
    }
    InventoryHarness h;
    // Obtained from the harness in SetUp() and not deleted by the fixture.
    inventory::MaterielvrnForm* form = nullptr;
};

TEST_F(MachineCardTest, EveryControlByPathWithItsCaptionTipAndField) {
    for (const CardCase& c : kCard) {
        SCOPED_TRACE(c.path);
        // The paths and expected texts are UTF-8 bytes, so they are converted with fromUtf8(); a
        // Latin-1 conversion would break the accented captions and tooltips.
        auto* w = control<QWidget>(*form, QString::fromUtf8(c.path));
        if (!w) continue;
        if (*c.text) {
            EXPECT_EQ(captionOf(w), QString::fromUtf8(c.text));
        }
        if (*c.tip) {
            EXPECT_EQ(w->toolTip(), QString::fromUtf8(c.tip));
        }
        // Bindings are checked in both directions. A row with a field needs a binding to exactly
        // that name, and a row without one needs no binding at all, so a display box such as
        // txtNomfour fails if it is ever bound to a field.
        const recordform::FieldBinding* b = form->recordPage().binding(w);
        if (*c.field) {
            // Fatal because b is dereferenced next. It ends the whole test, so the rows after the
            // failing one are not checked in that run.
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->info().name, c.field);
        } else if (QString::fromUtf8(c.path) != QStringLiteral("Page3/txtref")) {
            EXPECT_EQ(b, nullptr);
        }
    }
}

// The same table is checked three times because cancel() must undo what modify() did. The Modifier
// button, for example, has to be shown, then hidden, then shown again; a control that stays in its
// edit state is caught by the third pass alone.
TEST_F(MachineCardTest, ViewModeThenEditModeThenViewModeAgain) {
    for (const CardCase& c : kCard)
        if (auto* w = control<QWidget>(*form, QString::fromUtf8(c.path))) checkLook(c, w, false);
    // Fatal, because if edit mode is refused the next pass would report a failure for nearly every
    // row that depends on the mode.
    ASSERT_TRUE(form->modify());
    for (const CardCase& c : kCard)
        if (auto* w = control<QWidget>(*form, QString::fromUtf8(c.path))) checkLook(c, w, true);
    form->cancel();
    for (const CardCase& c : kCard)
        if (auto* w = control<QWidget>(*form, QString::fromUtf8(c.path))) checkLook(c, w, false);
}

TEST_F(MachineCardTest, CaptionAndInnerPages) {
    EXPECT_EQ(form->formWindow()->objectName(), QStringLiteral("FormMatos"));
    EXPECT_EQ(form->formWindow()->windowTitle(), QStringLiteral("Fichier matériel - Répertoire : ") + h.choix());
    auto* inner = control<QTabWidget>(*form, QStringLiteral("Page3/Pageframe1"));
    ASSERT_NE(inner, nullptr);
    // The count must hold before the tabs are read by index.
    ASSERT_EQ(inner->count(), 3);
    EXPECT_EQ(inner->tabText(0), QStringLiteral("Administration"));
    EXPECT_EQ(inner->tabText(1), QStringLiteral("Configuration"));
    EXPECT_EQ(inner->tabText(2), QStringLiteral("Divers"));
    // The tab in front has yellow text. The first check takes whichever page is current on
    // opening; after showInnerPage() the yellow must be on Divers and Configuration must be black.
    // The page constants serve directly as tab indexes here.
    EXPECT_EQ(inner->tabBar()->tabTextColor(inner->currentIndex()), QColor(255, 255, 0));
    form->showInnerPage(inventory::kDivers);
    EXPECT_EQ(inner->tabBar()->tabTextColor(inventory::kDivers), QColor(255, 255, 0));
    EXPECT_EQ(inner->tabBar()->tabTextColor(inventory::kConfiguration), QColor(0, 0, 0));
}

TEST_F(MachineCardTest, CardShowsTheMachineAndWhatItsCodesName) {
    // The record stores codes, and the card looks up the names for them in boxes that are bound to
    // no field. The supplier code 0003, for instance, appears as "Bureau Plus". Most of the texts
    // below thus test a lookup in another table and not just the loading of this record.
    const inventory::AdministrationPage& a = form->card().adm;
    EXPECT_EQ(form->recordPage().txtref->text(), QStringLiteral("0042"));
    EXPECT_EQ(a.txtDesignmat->text(), QStringLiteral("PC Compta"));
    EXPECT_EQ(a.txtDesign->text(), QStringLiteral("Micro-ordinateur"));
    // The type's designation is repeated on the inner pages, so the lookup has to fill more than
    // the Administration box.
    EXPECT_EQ(form->card().div.txtDesign->text(), QStringLiteral("Micro-ordinateur"));
    EXPECT_EQ(a.txtDetail->text(), QStringLiteral("Dell"));
    EXPECT_EQ(a.txtNomfour->text(), QStringLiteral("Bureau Plus"));
    EXPECT_EQ(a.txtNomfour2->text(), QStringLiteral("Info Sud"));  // the contract's supplier
    EXPECT_EQ(a.txtDetsalle->text(), QStringLiteral("Comptabilité"));
    EXPECT_EQ(a.text1->text(), QStringLiteral("Martin"));
    EXPECT_EQ(a.text3->text(), QStringLiteral("Anne"));
    EXPECT_EQ(form->card().conf.txtRam->text(), QStringLiteral("2048"));
    // Its software (title, version) and its components (type, designation, yellow).
    const auto& software = form->card().conf.grdInstallations->rows();
    // The sizes are asserted before the rows are indexed, since reading past the end of the list
    // would be undefined behaviour.
    ASSERT_EQ(software.size(), 2u);
    EXPECT_EQ(software[0].cells, (QStringList{QStringLiteral("Tableur"), QStringLiteral("5.1")}));
    EXPECT_EQ(software[1].cells, (QStringList{QStringLiteral("Traitement"), QStringLiteral("2.0")}));
    const auto& parts = form->card().conf.grdComposan->rows();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].cells, (QStringList{QStringLiteral("Disque dur"), QStringLiteral("DD 40 Go")}));
    // Yellow is the colour of a component in working order; the links test finds red on a
    // component whose breakdown flag is set.
    EXPECT_EQ(parts[0].text, QColor(255, 255, 0));
    EXPECT_EQ(parts[1].key, QStringLiteral("0108"));
    EXPECT_TRUE(form->card().conf.grdInstallations->horizontalHeader()->isHidden());
}

// The column is tied to the mode because declaring a component broken down is refused in view
// mode. The width is checked as well as the hidden state, as a column can be shown and still be
// too narrow to use, and cancel() has to hide it again.
TEST_F(MachineCardTest, BreakdownColumnReachableInEditModeOnly) {
    recordform::RelatedGrid* parts = form->card().conf.grdComposan;
    EXPECT_TRUE(parts->isColumnHidden(parts->flagColumn()));
    ASSERT_TRUE(form->modify());
    EXPECT_FALSE(parts->isColumnHidden(parts->flagColumn()));
    EXPECT_EQ(parts->columnWidth(parts->flagColumn()), inventory::kBreakdownColumnWidth);
    form->cancel();
    EXPECT_TRUE(parts->isColumnHidden(parts->flagColumn()));
}

}  // namespace
}  // namespace gardalis::test
