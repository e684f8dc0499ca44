// The components form's record page.
#include "recordform/card_controls.h"
#include "inventory/compvrn_form.h"
#include "recordform/picture_button.h"

namespace gardalis::inventory {

using namespace recordform;

namespace {

using recordform::label;
using recordform::textBox;

constexpr int kFieldX = 128;  // room for the longest caption, "Dans la machine :"
constexpr int kLine = 24;
constexpr int kFirstLine = 38;

// Top edge of row n, counted from 0: row 3 lies at 38 + 3 * 24 = 110.
int line(int n) {
    return kFirstLine + n * kLine;
}

// Two pixels lower than the box of the same row, to level the text with it; the width of 118 ends
// at x = 126, just short of the field column at 128.
QRect caption(int n) {
    return {8, line(n) + 2, kFieldX - 10, 18};
}

// dx counts from the field column, not from the page edge: box(0, 100, 204) starts at x = 332, 4
// pixels after a 200 wide box at dx 0. The height of 20 leaves 4 pixels between rows.
QRect box(int n, int width, int dx = 0) {
    return {kFieldX + dx, line(n), width, 20};
}

void buildTypeAndBrand(QWidget* p, ComponentCard& c) {
    c.lbltype = label(p, QStringLiteral("Lbltype"), QStringLiteral("Type :"), caption(0));
    // The code box stays hidden under txtDesign, which shows the wording instead. It must still
    // exist, because the form binds the record's field to it and its lookup works from it. The
    // brand and supplier rows are built the same way.
    c.txtTypemat = textBox(p, QStringLiteral("txtTypemat"), box(0, 40));
    c.txtTypemat->hide();
    c.txtDesign = shownBox(p, QStringLiteral("txtDesign"), box(0, 200));
    c.combo4 = dropDown(p, QStringLiteral("Combo4"), box(0, 100, 204));
    c.cmdPlus = plusButton(p, QStringLiteral("CmdPlus"), box(0, 20, 308));
    c.lbldesign = label(p, QStringLiteral("Lbldesign"), QStringLiteral("Désignation :"), caption(1));
    c.txtDesignmat = textBox(p, QStringLiteral("txtDesignmat"), box(1, 360));
    c.lblDetail = label(p, QStringLiteral("lblDetail"), QStringLiteral("Marque :"), caption(2));
    c.txtMarque = textBox(p, QStringLiteral("txtMarque"), box(2, 40));
    c.txtMarque->hide();
    c.txtDetail = shownBox(p, QStringLiteral("txtDetail"), box(2, 200));
    c.combo3 = dropDown(p, QStringLiteral("Combo3"), box(2, 100, 204));
    c.cmdPlus2 = plusButton(p, QStringLiteral("CmdPlus2"), box(2, 20, 308));
    c.lblRefconstr = label(p, QStringLiteral("lblRefconstr"), QStringLiteral("N° de série :"), caption(3));
    c.txtRefconstr = textBox(p, QStringLiteral("txtRefconstr"), box(3, 200));
}

void buildSupplierAndPurchase(QWidget* p, ComponentCard& c) {
    c.lblFournisseur = drillLabel(p, QStringLiteral("lblFournisseur"), QStringLiteral("Fournisseur :"), caption(4));
    c.txtReffour = textBox(p, QStringLiteral("txtReffour"), box(4, 40));
    c.txtReffour->hide();
    c.txtNomfour = shownBox(p, QStringLiteral("txtNomfour"), box(4, 200));
    c.combo1 = dropDown(p, QStringLiteral("Combo1"), box(4, 100, 204));
    c.command1 = plusButton(p, QStringLiteral("Command1"), box(4, 20, 308));
    c.lblDachat = label(p, QStringLiteral("lblDachat"), QStringLiteral("Date d'achat :"), caption(5));
    c.txtDachat = textBox(p, QStringLiteral("txtDachat"), box(5, 200));
    c.lblPxmat = label(p, QStringLiteral("lblPxmat"), QStringLiteral("Prix :"), caption(6));
    c.txtPxmat = textBox(p, QStringLiteral("txtPxmat"), box(6, 100));
    // The unit captions are not kept in the card, since the form has no later use for them.
    label(p, QStringLiteral("lblFrancs"), QStringLiteral("F"), box(6, 12, 104));
    c.txtPxeuro = textBox(p, QStringLiteral("txtPxeuro"), box(6, 100, 124));
    c.txtPxeuro->setFocusPolicy(Qt::ClickFocus);  // out of the tab order
    label(p, QStringLiteral("lblEuros"), QStringLiteral("Euro"), box(6, 30, 228));
    for (QLineEdit* price : {c.txtPxmat, c.txtPxeuro}) price->setAlignment(Qt::AlignRight);
    c.lblAmortis = label(p, QStringLiteral("lblAmortis"), QStringLiteral("Amortissement :"), caption(7));
    c.txtAmortis = textBox(p, QStringLiteral("txtAmortis"), box(7, 40));
    c.lblFingar = label(p, QStringLiteral("lblFingar"), QStringLiteral("Fin de garantie :"), caption(8));
    c.txtFingar = textBox(p, QStringLiteral("txtFingar"), box(8, 200));
}

void buildHostAndNotes(QWidget* p, ComponentCard& c) {
    c.lblMachine = drillLabel(p, QStringLiteral("lblMachine"), QStringLiteral("Dans la machine :"), caption(9));
    // Unlike the type, brand and supplier codes, this one stays visible, so the machine's
    // description starts 54 pixels further right, after the 50 wide code box.
    c.txtRefpc = textBox(p, QStringLiteral("txtRefpc"), box(9, 50));
    c.txtMachine = shownBox(p, QStringLiteral("txtMachine"), box(9, 250, 54));
    c.combo2 = dropDown(p, QStringLiteral("Combo2"), box(9, 120, 308));
    c.cmdPlus4 = plusButton(p, QStringLiteral("CmdPlus4"), box(9, 20, 432));
    c.lblSalle = drillLabel(p, QStringLiteral("lblSalle"), QStringLiteral("Salle :"), caption(10));
    // Neither room box is bound to a component field: the host lookup fills Text1 with the
    // machine's room number, and the form's refresh fills Text2 with the room's description.
    c.text1 = shownBox(p, QStringLiteral("Text1"), box(10, 60));
    c.text2 = shownBox(p, QStringLiteral("Text2"), box(10, 240, 64));
    c.lblComment = label(p, QStringLiteral("lblComment"), QStringLiteral("Détail :"), caption(11));
    c.edtComment = new QPlainTextEdit(p);
    c.edtComment->setObjectName(QStringLiteral("edtComment"));
    // The memo runs from y = 302 to 378 and so covers the places of rows 12 to 14; a control added
    // below it in the field column can start at row 15, y = 398.
    c.edtComment->setGeometry(kFieldX, line(11), 480, 76);
    // Placed above row 0, which starts at y = 38, and hidden until the form's refresh finds the
    // record's panne flag set.
    c.lblPanne = label(p, QStringLiteral("LblPanne"), QStringLiteral("En panne"), {470, 8, 80, 20});
    QPalette red = c.lblPanne->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    c.lblPanne->setPalette(red);
    c.lblPanne->hide();
}

}  // namespace

// Fills the card's pointers, so it has to run before the form binds fields, makes lookups or
// connects signals, as each of these reads them.
void buildComponentCard(QWidget* page, ComponentCard& card) {
    buildTypeAndBrand(page, card);
    buildSupplierAndPurchase(page, card);
    buildHostAndNotes(page, card);
    // These two captions start hidden; showEditLabels in the form shows them when a modification
    // begins and hides them again after a successful save or a cancel.
    card.lbltype->hide();
    card.lbldesign->hide();
}

}  // namespace gardalis::inventory
