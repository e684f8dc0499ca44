// The users form's record page: the name line (its labels in edit mode
// only), the address, the telephones, the mail address and the quality.
#include "recordform/card_controls.h"
#include "recordform/picture_button.h"
#include "records/utilivrn_form.h"

namespace gardalis::records {

namespace {

using recordform::label;
using recordform::textBox;

constexpr int kFieldX = 110;

QRect caption(int row) {
    return {8, 90 + row * 26, 100, 18};
}

QRect box(int row, int width, int dx = 0) {
    return {kFieldX + dx, 88 + row * 26, width, 20};
}

// The title's caption is wider than its five characters need: the box
// takes the caption's width.
void buildNameLine(QWidget* p, UserCard& c) {
    constexpr int kTitleWidth = 120;
    constexpr int kSurnameX = kFieldX + kTitleWidth + 4;
    constexpr int kFirstNameX = kSurnameX + 204;
    c.lbl1 = label(p, QStringLiteral("lbl1"), QStringLiteral("M., Mme, Melle :"), {kFieldX, 36, kTitleWidth, 16});
    c.lbl2 = label(p, QStringLiteral("lbl2"), QStringLiteral("Nom :"), {kSurnameX, 36, 100, 16});
    c.lbl3 = label(p, QStringLiteral("lbl3"), QStringLiteral("Prénom :"), {kFirstNameX, 36, 100, 16});
    c.txtSexe = textBox(p, QStringLiteral("txtSexe"), {kFieldX, 54, kTitleWidth, 20});
    c.txtUtilisateu = textBox(p, QStringLiteral("txtUtilisateu"), {kSurnameX, 54, 200, 20});
    c.txtPrenom = textBox(p, QStringLiteral("txtPrenom"), {kFirstNameX, 54, 180, 20});
}

void buildDetails(QWidget* p, UserCard& c) {
    label(p, QStringLiteral("lblAdresse"), QStringLiteral("Adresse :"), caption(0));
    c.txtAdresse = textBox(p, QStringLiteral("txtAdresse"), box(0, 320));
    label(p, QStringLiteral("lblCodepost"), QStringLiteral("Code postal :"), caption(1));
    c.txtCodepost = textBox(p, QStringLiteral("txtCodepost"), box(1, 60));
    label(p, QStringLiteral("lblVille"), QStringLiteral("Ville :"), {kFieldX + 74, 90 + 26, 44, 18});
    c.txtVille = textBox(p, QStringLiteral("txtVille"), box(1, 260, 120));
    label(p, QStringLiteral("lblBoitepost"), QStringLiteral("Boite postale :"), caption(2));
    c.txtBoitepost = textBox(p, QStringLiteral("txtBoitepost"), box(2, 60));
    label(p, QStringLiteral("lblTelephone"), QStringLiteral("Téléphone :"), caption(3));
    c.txtTelephone = textBox(p, QStringLiteral("txtTelephone"), box(3, 110));
    label(p, QStringLiteral("lblPortable"), QStringLiteral("Portable :"), caption(4));
    c.txtPortable = textBox(p, QStringLiteral("txtPortable"), box(4, 110));
    c.lblEmail = recordform::drillLabel(p, QStringLiteral("lblEmail"), QStringLiteral("Email :"), caption(5),
                                        QStringLiteral("Cliquez pour correspondre"));
    c.txtEmail = textBox(p, QStringLiteral("txtEmail"), box(5, 380));
    label(p, QStringLiteral("lblQualite"), QStringLiteral("Qualite :"), caption(6));
    c.txtQualite = textBox(p, QStringLiteral("txtQualite"), box(6, 380));
    c.hyperlink1 = new QObject(p);
    c.hyperlink1->setObjectName(QStringLiteral("Hyperlink1"));
}

}  // namespace

void buildUserCard(QWidget* page, UserCard& card) {
    buildNameLine(page, card);
    buildDetails(page, card);
}

}  // namespace gardalis::records
