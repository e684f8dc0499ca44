// The contracts form's record page: the contract's terms on the left, its
// supplier below them, the machines under it at the foot.
#include <QHeaderView>

#include "recordform/card_controls.h"
#include "recordform/picture_button.h"
#include "records/contrvrn_form.h"

namespace gardalis::records {

namespace {

using recordform::label;
using recordform::textBox;

// Left edge of the boxes; captions run from 8 to 158, which leaves 2 pixels before it.
constexpr int kFieldX = 160;

// Starts 2 pixels below box() of the same row and is 2 shorter, so both end on the same line: row
// 3 gives a caption from 114 to 132 and a box from 112 to 132.
QRect caption(int row) {
    return {8, 42 + row * 24, 150, 18};
}

// `dx` shifts a further control along the row: box(4, 100, 124) starts at x 284, y 136.
QRect box(int row, int width, int dx = 0) {
    return {kFieldX + dx, 40 + row * 24, width, 20};
}

void buildTerms(QWidget* p, ContractCard& c) {
    label(p, QStringLiteral("lblNumcontrt"), QStringLiteral("N° :"), caption(0));
    c.txtNumcontrt = textBox(p, QStringLiteral("txtNumcontrt"), box(0, 170));
    label(p, QStringLiteral("lblDetail"), QStringLiteral("Nature du contrat :"), caption(1));
    c.txtDetail = textBox(p, QStringLiteral("txtDetail"), box(1, 250));
    label(p, QStringLiteral("lblFinmaint"), QStringLiteral("Date de fin de contrat :"), caption(2));
    c.txtFinmaint = textBox(p, QStringLiteral("txtFinmaint"), box(2, 90));
    label(p, QStringLiteral("lblDelaicontr"), QStringLiteral("Délais d'intervention :"), caption(3));
    c.txtDelaicontr = textBox(p, QStringLiteral("txtDelaicontr"), box(3, 50));
    label(p, QStringLiteral("lblHeures"), QStringLiteral("heure(s)"), box(3, 60, 56));
    label(p, QStringLiteral("lblCoutctrt"), QStringLiteral("Coût du contrat :"), caption(4));
    // The row is filled from left to right: francs 160 to 260, their unit at 264, euros 284 to
    // 384, their unit at 388. Widening one box means raising the `dx` of those after it.
    c.txtCoutctrt = textBox(p, QStringLiteral("txtCoutctrt"), box(4, 100));
    label(p, QStringLiteral("lblFrancs"), QStringLiteral("F"), box(4, 12, 104));
    c.txtCouteuro = textBox(p, QStringLiteral("txtCouteuro"), box(4, 100, 124));
    c.txtCouteuro->setFocusPolicy(Qt::ClickFocus);  // out of the tab order
    label(p, QStringLiteral("lblEuros"), QStringLiteral("Euro"), box(4, 34, 228));
    for (QLineEdit* cost : {c.txtCoutctrt, c.txtCouteuro}) cost->setAlignment(Qt::AlignRight);
    label(p, QStringLiteral("lblDatereglmt"), QStringLiteral("Date de règlement :"), caption(5));
    c.txtDatereglmt = textBox(p, QStringLiteral("txtDatereglmt"), box(5, 90));
    label(p, QStringLiteral("lblDureectrt"), QStringLiteral("Durée du contrat :"), caption(6));
    c.txtDureectrt = textBox(p, QStringLiteral("txtDureectrt"), box(6, 130));
}

void buildSupplier(QWidget* p, ContractCard& c) {
    c.label3 = recordform::drillLabel(p, QStringLiteral("Label3"), QStringLiteral("Fournisseur :"), caption(7));
    c.txtNumfour = textBox(p, QStringLiteral("txtNumfour"), box(7, 50));
    c.combo4 = recordform::dropDown(p, QStringLiteral("Combo4"), box(7, 180, 54));
    c.combo4->view()->setMinimumWidth(330);  // reference 80, name 250
    c.cmdPlus3 = recordform::plusButton(p, QStringLiteral("CmdPlus3"), box(7, 20, 238));
    // These three boxes are filled by the supplier lookup the form sets up on them; they are not
    // bound to the contract.
    c.txtNomfour = recordform::shownBox(p, QStringLiteral("txtNomfour"), box(8, 200));
    c.txtVillefour = recordform::shownBox(p, QStringLiteral("txtVillefour"), box(8, 150, 204));
    c.txtCpfour = recordform::shownBox(p, QStringLiteral("txtCpfour"), box(8, 56, 358));
}

void buildMachines(QWidget* p, ContractCard& c) {
    c.label6 = label(p, QStringLiteral("Label6"), QStringLiteral("Matériel sous ce contrat :"), {8, 262, 200, 18});
    c.grdMaterielvq = new recordform::RelatedGrid(p, QStringLiteral("grdMaterielvq"), {8, 282, 612, 100}, 3,
                                                  QString(), QString(), recordform::kDrillTip);
    // The order must match the cells loadMachines() puts in each row: reference, type,
    // description.
    c.grdMaterielvq->setHorizontalHeaderLabels(
        {QStringLiteral("Ref"), QStringLiteral("Type"), QStringLiteral("Désignation")});
    c.grdMaterielvq->horizontalHeader()->show();
}

}  // namespace

// Creates the controls and stores their pointers in `card`; binding and signals come later, in the
// form, so this must run before either. Qt's default tab order follows creation, so moving lines
// within or between the builders changes how Tab travels.
void buildContractCard(QWidget* page, ContractCard& card) {
    buildTerms(page, card);
    buildSupplier(page, card);
    buildMachines(page, card);
}

}  // namespace gardalis::records
