// The breakdowns form's record page and the additions of its list page,
// each control under its name at its design place.
#include "recordform/card_controls.h"
#include "recordform/picture_button.h"
#include "records/panvrn_form.h"

namespace gardalis::records {

namespace {

using recordform::button;
using recordform::dropDown;
using recordform::label;
using recordform::shownBox;
using recordform::textBox;

// Left edge of the fields. The wide rows end 404 further right, at 596: a list of 380, a gap of 4
// and a "+" button of 20, or an edit box of 404. Changing one width breaks that common edge.
constexpr int kFieldX = 192;

// For a field at height 40 this gives x 8, y 42, width 182 and height 18. The caption stops at
// 190, two short of the fields, and its bottom is level with that of a box 20 high.
QRect caption(int top) {
    return {8, top + 2, kFieldX - 10, 18};
}

// Holds a code that the user does not see. Being hidden explicitly, it stays hidden when Qt shows
// the page, so its place in the corner covers nothing.
QLineEdit* hiddenBox(QWidget* parent, const QString& name) {
    QLineEdit* box = textBox(parent, name, {0, 0, 40, 20});
    box->hide();
    return box;
}

QPlainTextEdit* editBox(QWidget* parent, const QString& name, const QRect& at) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setGeometry(at);
    // Without this, Tab would put a tab character in the text instead of moving to the next
    // control.
    box->setTabChangesFocus(true);
    return box;
}

// The palette and font are copied, changed and set back, so the label keeps its other attributes.
// It starts hidden, as the notice applies to some machines and not to others.
QLabel* redLabel(QWidget* parent, const QString& name, const QString& text, const QRect& at) {
    QLabel* l = label(parent, name, text, at);
    QPalette red = l->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    l->setPalette(red);
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    l->hide();
    return l;
}

void buildMachineRows(QWidget* p, BreakdownCard& c) {
    label(p, QStringLiteral("lblDatepanne"), QStringLiteral("Date constatée de la panne :"), caption(40));
    c.txtDatepanne = textBox(p, QStringLiteral("txtDatepanne"), {kFieldX, 40, 90, 20});
    c.lblsgar = redLabel(p, QStringLiteral("lblsgar"), QStringLiteral("Sous garantie"), {470, 8, 120, 18});
    c.lblscrt = redLabel(p, QStringLiteral("lblscrt"), QStringLiteral("Sous contrat"), {470, 28, 120, 18});
    label(p, QStringLiteral("lblMateriel"), QStringLiteral("Matériel :"), caption(68));
    c.txtDesign = shownBox(p, QStringLiteral("txtDesign"), {kFieldX, 68, 150, 20});
    c.txtDesignmat = textBox(p, QStringLiteral("txtDesignmat"), {kFieldX + 154, 68, 250, 20});
    c.txtDesignmat->setMaxLength(50);  // materiel.designmat
    c.txtDesignmat->setPlaceholderText(QStringLiteral("Sélectionnez le composant en panne"));
    c.txtRefmatos = hiddenBox(p, QStringLiteral("txtRefmatos"));
    c.combo2 = dropDown(p, QStringLiteral("Combo2"), {kFieldX, 92, 380, 22});
    c.command2 = button(p, QStringLiteral("Command2"), QStringLiteral("+"), {kFieldX + 384, 92, 20, 22},
                        recordform::kCreateReferenceTip);
}

// Laid out like the machine rows: the chosen person's boxes above, the list that chooses below,
// and the code in a hidden box.
void buildUserRows(QWidget* p, BreakdownCard& c) {
    label(p, QStringLiteral("lblUtilisateu"), QStringLiteral("Panne constatée par :"), caption(124));
    c.txtUtilisateu = shownBox(p, QStringLiteral("txtUtilisateu"), {kFieldX, 124, 150, 20});
    c.txtPrenom = shownBox(p, QStringLiteral("txtPrenom"), {kFieldX + 154, 124, 150, 20});
    c.txtMatricule = hiddenBox(p, QStringLiteral("txtMatricule"));
    c.combo1 = dropDown(p, QStringLiteral("Combo1"), {kFieldX, 148, 380, 22});
    c.cmdPlus4 = button(p, QStringLiteral("CmdPlus4"), QStringLiteral("+"), {kFieldX + 384, 148, 20, 22},
                        recordform::kCreateReferenceTip);
}

void buildRepairRows(QWidget* p, BreakdownCard& c) {
    label(p, QStringLiteral("lblNiveaudurg"), QStringLiteral("Niveau d'urgence :"), caption(180));
    c.txtNiveaudurg = textBox(p, QStringLiteral("txtNiveaudurg"), {kFieldX, 180, 40, 20});
    // In a Qt mask 9 takes one digit, while the slash and the 5 are fixed characters. Level 3
    // therefore reads "3/5".
    c.txtNiveaudurg->setInputMask(QStringLiteral("9/5"));
    c.spinner1 = new QSpinBox(p);
    c.spinner1->setObjectName(QStringLiteral("Spinner1"));
    c.spinner1->setGeometry(kFieldX + 44, 180, 44, 20);
    // A spin box clamps to its range, so a value of 0 given to it becomes 1.
    c.spinner1->setRange(1, 5);
    label(p, QStringLiteral("lblAnomalie"), QStringLiteral("Anomalie :"), caption(206));
    c.edtAnomalie = editBox(p, QStringLiteral("edtAnomalie"), {kFieldX, 206, 404, 56});
    label(p, QStringLiteral("lblDateinterv"), QStringLiteral("Date d'intervention :"), caption(268));
    c.txtDateinterv = textBox(p, QStringLiteral("txtDateinterv"), {kFieldX, 268, 90, 20});
    c.cmdReparer = button(p, QStringLiteral("CmdReparer"), QStringLiteral("Réparer"), {kFieldX + 100, 266, 80, 24});
    // Hidden at first, so the button must be shown explicitly when a repair can be entered.
    c.cmdReparer->hide();
    label(p, QStringLiteral("lblInterventi"), QStringLiteral("Intervention :"), caption(294));
    c.edtInterventi = editBox(p, QStringLiteral("edtInterventi"), {kFieldX, 294, 404, 56});
    label(p, QStringLiteral("lblPxrepf"), QStringLiteral("Coût :"), caption(358));
    c.txtPxrepf = textBox(p, QStringLiteral("txtPxrepf"), {kFieldX, 358, 90, 20});
    label(p, QStringLiteral("lblFrancs"), QStringLiteral("F"), {kFieldX + 94, 360, 12, 18});
    c.txtPxrepe = textBox(p, QStringLiteral("txtPxrepe"), {kFieldX + 110, 358, 90, 20});
    label(p, QStringLiteral("lblEuros"), QStringLiteral("€"), {kFieldX + 204, 360, 12, 18});
    for (QLineEdit* price : {c.txtPxrepf, c.txtPxrepe}) price->setAlignment(Qt::AlignRight);
    c.txtrefcomp = hiddenBox(p, QStringLiteral("txtrefcomp"));
}

}  // namespace

// Qt's default Tab order is the order in which the controls are created. The order of these calls,
// and of the lines inside them, is thus also the path of the keyboard through the card.
void buildBreakdownCard(QWidget* page, BreakdownCard& card) {
    buildMachineRows(page, card);
    buildUserRows(page, card);
    buildRepairRows(page, card);
}

// Rearranges a list page whose own controls already exist, then adds the totals and three buttons.
// It must run once per page, because some buttons are moved relative to where they stand.
void buildBreakdownList(recordform::ListPage& page, BreakdownList& list) {
    // The counts read "12 / 40".
    page.label2->setText(QStringLiteral("/"));
    // The row is packed from left to right: the slash from 68 to 78, the second count from 80 to
    // 140, the totals' caption from 146 to 258, then the two totals up to 396. Widening one means
    // moving those after it.
    page.label2->setGeometry(68, 394, 10, 16);
    page.text8->setGeometry(80, 392, 60, 20);
    list.label = label(&page, QStringLiteral("Label1"), QStringLiteral("Total réparation :"), {146, 394, 112, 16});
    list.text10 = textBox(&page, QStringLiteral("Text10"), {258, 392, 70, 20});
    list.text11 = textBox(&page, QStringLiteral("Text11"), {330, 392, 66, 20});
    // The totals are computed and written by updateTotals, so the boxes refuse typing and are left
    // out of the Tab path.
    for (QLineEdit* total : {list.text10, list.text11}) {
        total->setReadOnly(true);
        total->setAlignment(Qt::AlignRight);
        total->setFocusPolicy(Qt::NoFocus);
    }
    // The shift of 130 makes room for the totals and keeps the spacing between the buttons. The
    // casts give the braced list a single element type, which the loop needs.
    for (QWidget* w : {static_cast<QWidget*>(page.cmdSuppr), static_cast<QWidget*>(page.cmdSuptout),
                       static_cast<QWidget*>(page.cmdValid)})
        w->move(w->x() + 130, w->y());
    page.command4->setGeometry(496, 384, 96, 36);
    list.command1 = button(&page, QStringLiteral("Command1"), QStringLiteral("Matériel non réparé"), {52, 24, 150, 24});
    list.command2 = button(&page, QStringLiteral("Command2"), QStringLiteral("Matériel réparé"), {52, 54, 150, 24});
    list.command3 = recordform::pictureButton(&page, QStringLiteral("Command3"), QStyle::SP_FileDialogDetailedView,
                                              QStringLiteral("Statistiques"), {595, 40, 28, 26});
}

}  // namespace gardalis::records
