// The suppliers form's record page: the coordinates above, the contacts
// below, the discount and the delay, the two buttons that list the
// supplier's machines and contracts.
#include "recordform/card_controls.h"
#include "recordform/picture_button.h"
#include "records/fournvrn_form.h"

namespace gardalis::records {

namespace {

using recordform::label;
using recordform::textBox;

// Vertical step of the layout: at() puts row 0 at y 56 and row 10 at 296, and the two buttons at
// 330 stand clear below. The headings and buttons have fixed rectangles, so a larger step means
// moving them too.
constexpr int kRow = 24;

QRect at(int x, int row, int width) {
    return {x, 56 + row * kRow, width, 20};
}

// Two pixels lower and shorter than at(), so a caption and its box end at the same height: row 2
// gives 106 to 124 against 104 to 124.
QRect captionAt(int x, int row, int width) {
    return {x, 58 + row * kRow, width, 18};
}

// Makes the narrow lists that stand at the right of a text box: 22 pixels show hardly more than
// the arrow, so the contents length is cut to 1 and the popup is given its own width.
QComboBox* choiceList(QWidget* p, const QString& name, const QRect& where) {
    QComboBox* list = recordform::dropDown(p, name, where);
    list->setMinimumContentsLength(1);
    list->view()->setMinimumWidth(160);  // the entries read in full below the narrow list
    return list;
}

// Controls are placed by absolute x, so each width decides where the next one may start: on row 0
// the address ends at 370, "C.P." starts at 380 and its box covers 410 to 460. Rows 0 to 3 are
// used here; the contacts heading takes the place of row 4.
void buildCoordinates(QWidget* p, SupplierCard& c) {
    c.lblnom = label(p, QStringLiteral("lblnom"), QStringLiteral("Nom :"), {150, 10, 40, 18});
    c.txtNomfour = textBox(p, QStringLiteral("txtNomfour"), {190, 8, 260, 20});
    label(p, QStringLiteral("lblCoordonnees"), QStringLiteral("C o o r d o n n é e s  :"), {8, 36, 200, 18});
    label(p, QStringLiteral("lblAdrfour"), QStringLiteral("Adresse :"), captionAt(8, 0, 60));
    c.txtAdrfour = textBox(p, QStringLiteral("txtAdrfour"), at(70, 0, 300));
    label(p, QStringLiteral("lblCpfour"), QStringLiteral("C.P."), captionAt(380, 0, 28));
    c.txtCpfour = textBox(p, QStringLiteral("txtCpfour"), at(410, 0, 50));
    c.lblBpfour = label(p, QStringLiteral("lblBpfour"), QStringLiteral("B.P."), captionAt(472, 0, 28));
    c.txtBpfour = textBox(p, QStringLiteral("txtBpfour"), at(502, 0, 60));
    label(p, QStringLiteral("lblVillefour"), QStringLiteral("Ville :"), captionAt(8, 1, 60));
    c.txtVillefour = textBox(p, QStringLiteral("txtVillefour"), at(70, 1, 200));
    c.lblTelfour = label(p, QStringLiteral("lblTelfour"), QStringLiteral("Tel.:"), captionAt(282, 1, 32));
    c.txtTelfour = textBox(p, QStringLiteral("txtTelfour"), at(316, 1, 110));
    c.lblFaxfour = label(p, QStringLiteral("lblFaxfour"), QStringLiteral("Fax :"), captionAt(438, 1, 32));
    c.txtFaxfour = textBox(p, QStringLiteral("txtFaxfour"), at(472, 1, 110));
    c.lblTypefour =
        label(p, QStringLiteral("lblTypefour"), QStringLiteral("Type de fournisseur :"), captionAt(8, 2, 150));
    c.txtTypefour = textBox(p, QStringLiteral("txtTypefour"), at(160, 2, 210));
    c.combo1 = choiceList(p, QStringLiteral("Combo1"), at(372, 2, 22));
    c.lblEmailfour = recordform::drillLabel(p, QStringLiteral("lblEmailfour"), QStringLiteral("Email :"),
                                            captionAt(8, 3, 60), QStringLiteral("Cliquez pour correspondre"));
    c.txtEmailfour = textBox(p, QStringLiteral("txtEmailfour"), at(70, 3, 240));
    c.lblApefour = recordform::drillLabel(p, QStringLiteral("lblApefour"), QStringLiteral("http :"),
                                          captionAt(322, 3, 40), QStringLiteral("Cliquez pour se connecter au site"));
    c.txtApefour = textBox(p, QStringLiteral("txtApefour"), at(364, 3, 240));
}

// Function, title, name and telephone of each contact; the technician
// has no function.
void buildContacts(QWidget* p, SupplierCard& c) {
    label(p, QStringLiteral("lblContacts"), QStringLiteral("C o n t a c t s  :"), {8, 156, 200, 18});
    const char* captions[] = {"1) Fonction :", "2) Fonction :", "3) Fonction :", "4) Technicien :"};
    // Contacts take rows 5 to 8, whose boxes start at y 176 to 248. `c.contacts` must hold four
    // entries, and the fourth receives neither txtSpec nor functions here, so code that loops over
    // the contacts has to allow for that.
    for (int i = 0; i < 4; ++i) {
        ContactRow& row = c.contacts[size_t(i)];
        const int line = 5 + i;
        const QString n = QString::number(i + 1);
        label(p, QStringLiteral("lblContact") + n, QString::fromUtf8(captions[i]),
              captionAt(8, line, i < 3 ? 90 : 200));
        if (i < 3) {
            row.txtSpec = textBox(p, QStringLiteral("txtSpec") + n, at(100, line, 140));
            // List names are numbered apart from the contacts: functions are Combo6 to Combo8,
            // titles Combo2 to Combo5, and Combo1 is the supplier type list.
            row.functions = choiceList(p, QStringLiteral("Combo") + QString::number(6 + i), at(242, line, 22));
            row.functions->setFocusPolicy(Qt::ClickFocus);
        }
        row.txtSexe = textBox(p, QStringLiteral("txtSexe") + n, at(270, line, 46));
        row.txtSexe->setFocusPolicy(Qt::ClickFocus);
        row.titles = choiceList(p, QStringLiteral("Combo") + QString::number(2 + i), at(318, line, 22));
        row.titles->addItems({QStringLiteral("M."), QStringLiteral("Mme"), QStringLiteral("Melle")});
        // addItems() on an empty list selects its first entry, so without this each contact would
        // appear with "M." chosen.
        row.titles->setCurrentIndex(-1);
        row.txtVendeur = textBox(p, i < 3 ? QStringLiteral("txtVendeur") + n : QStringLiteral("txtTechnicien"),
                                 at(344, line, 160));
        row.txtTel = textBox(p, QStringLiteral("txtTel") + n, at(508, line, 110));
    }
}

void buildTerms(QWidget* p, SupplierCard& c) {
    c.lblRemise = label(p, QStringLiteral("lblRemise"), QStringLiteral("Taux de remise :"), captionAt(8, 10, 112));
    c.txtRemise = textBox(p, QStringLiteral("txtRemise"), at(122, 10, 56));
    c.txtRemise->setAlignment(Qt::AlignRight);
    label(p, QStringLiteral("lblPourcent"), QStringLiteral("%"), captionAt(182, 10, 14));
    c.lblDelai = label(p, QStringLiteral("lblDelai"), QStringLiteral("Délai d'intervention ou de livraison :"),
                       captionAt(204, 10, 250));
    c.txtDelai = textBox(p, QStringLiteral("txtDelai"), at(456, 10, 50));
    c.txtDelai->setAlignment(Qt::AlignRight);
    label(p, QStringLiteral("lblHeures"), QStringLiteral("h"), captionAt(510, 10, 14));
    c.command2 = recordform::button(p, QStringLiteral("Command2"), QStringLiteral("Voir le matériel fourni"),
                                    {8, 330, 220, 26});
    c.command3 = recordform::button(p, QStringLiteral("Command3"),
                                    QStringLiteral("Voir les contrats de maintenance"), {236, 330, 250, 26});
    // Click focus keeps both buttons out of the Tab chain while the mouse still works.
    for (QPushButton* b : {c.command2, c.command3}) b->setFocusPolicy(Qt::ClickFocus);
    // A plain object with no display, reachable by its name and deleted with the page that owns
    // it.
    c.hyperlink1 = new QObject(p);
    c.hyperlink1->setObjectName(QStringLiteral("Hyperlink1"));
}

}  // namespace

// Creates the controls and fills `card`; it connects and binds nothing. Creation order is Qt's
// default tab order, so the three calls lead Tab through coordinates, contacts and terms in turn.
void buildSupplierCard(QWidget* page, SupplierCard& card) {
    buildCoordinates(page, card);
    buildContacts(page, card);
    buildTerms(page, card);
    card.lblnom->hide();
    card.combo1->setFocusPolicy(Qt::ClickFocus);
}

}  // namespace gardalis::records
