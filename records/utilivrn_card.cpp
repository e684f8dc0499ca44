// The users form's record page: the name line (its labels in edit mode
// only), the address, the telephones, the mail address and the quality.
#include "recordform/card_controls.h"
#include "recordform/picture_button.h"
#include "records/utilivrn_form.h"

namespace gardalis::records {

namespace {

using recordform::label;
using recordform::textBox;

// Left edge of the boxes, two units after the captions, which run from 8 to 108.
constexpr int kFieldX = 110;

// Rows are 26 apart. Row 2 has its caption at y 142 and its box at 140, and both end at 160.
QRect caption(int row) {
    return {8, 90 + row * 26, 100, 18};
}

// dx makes room for a second box on a row: on row 1 the postal code ends at 170 and the town
// starts at 230.
QRect box(int row, int width, int dx = 0) {
    return {kFieldX + dx, 88 + row * 26, width, 20};
}

// The three labels are kept in the card because the form shows and hides them with edit mode,
// while most captions below are fixed and not kept.
void buildNameLine(QWidget* p, UserCard& c) {
    c.lbl1 = label(p, QStringLiteral("lbl1"), QStringLiteral("M., Mme, Melle :"), {kFieldX, 36, 100, 16});
    c.lbl2 = label(p, QStringLiteral("lbl2"), QStringLiteral("Nom :"), {kFieldX + 104, 36, 100, 16});
    c.lbl3 = label(p, QStringLiteral("lbl3"), QStringLiteral("Prénom :"), {kFieldX + 318, 36, 100, 16});
    c.txtSexe = textBox(p, QStringLiteral("txtSexe"), {kFieldX, 54, 100, 20});
    c.txtUtilisateu = textBox(p, QStringLiteral("txtUtilisateu"), {kFieldX + 104, 54, 210, 20});
    c.txtPrenom = textBox(p, QStringLiteral("txtPrenom"), {kFieldX + 318, 54, 190, 20});
}

void buildDetails(QWidget* p, UserCard& c) {
    label(p, QStringLiteral("lblAdresse"), QStringLiteral("Adresse :"), caption(0));
    c.txtAdresse = textBox(p, QStringLiteral("txtAdresse"), box(0, 320));
    label(p, QStringLiteral("lblCodepost"), QStringLiteral("Code postal :"), caption(1));
    c.txtCodepost = textBox(p, QStringLiteral("txtCodepost"), box(1, 60));
    // Placed by hand because it shares row 1 with two boxes: it runs from 184 to 228, between the
    // postal code and the town.
    label(p, QStringLiteral("lblVille"), QStringLiteral("Ville :"), {kFieldX + 74, 90 + 26, 44, 18});
    c.txtVille = textBox(p, QStringLiteral("txtVille"), box(1, 260, 120));
    label(p, QStringLiteral("lblBoitepost"), QStringLiteral("Boite postale :"), caption(2));
    c.txtBoitepost = textBox(p, QStringLiteral("txtBoitepost"), box(2, 60));
    label(p, QStringLiteral("lblTelephone"), QStringLiteral("Téléphone :"), caption(3));
    c.txtTelephone = textBox(p, QStringLiteral("txtTelephone"), box(3, 110));
    label(p, QStringLiteral("lblPortable"), QStringLiteral("Portable :"), caption(4));
    c.txtPortable = textBox(p, QStringLiteral("txtPortable"), box(4, 110));
    // Kept in the card so that the form can connect its click to writeMail.
    c.lblEmail = recordform::drillLabel(p, QStringLiteral("lblEmail"), QStringLiteral("Email :"), caption(5),
                                        QStringLiteral("Cliquez pour correspondre"));
    c.txtEmail = textBox(p, QStringLiteral("txtEmail"), box(5, 380));
    label(p, QStringLiteral("lblQualite"), QStringLiteral("Qualite :"), caption(6));
    c.txtQualite = textBox(p, QStringLiteral("txtQualite"), box(6, 380));
    // A bare QObject that draws nothing; the page is its parent and deletes it.
    c.hyperlink1 = new QObject(p);
    c.hyperlink1->setObjectName(QStringLiteral("Hyperlink1"));
}

}  // namespace

// Must run before the form binds the boxes, since it sets the card's pointers, null until then.
void buildUserCard(QWidget* page, UserCard& card) {
    buildNameLine(page, card);
    buildDetails(page, card);
}

}  // namespace gardalis::records
