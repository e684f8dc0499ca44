// The network connections form's record page: the server above, the
// station below, each with its list of machines, its "+" button, its
// designation and type, and its room.
#include "recordform/card_controls.h"
#include "recordform/picture_button.h"
#include "records/reseau_form.h"

namespace gardalis::records {

namespace {

using recordform::label;
using recordform::textBox;

constexpr int kFieldX = 90;

// The eight names go by position: machine label, list, plus button, designation, type, room label,
// room number, room details. Each array passed must hold all eight in this order. Three rows are
// laid out from top, 26 pixels apart.
void buildEnd(QWidget* p, EndControls& e, int top, const char* const names[8], const QString& caption) {
    auto name = [&](int i) { return QString::fromLatin1(names[i]); };
    e.machineLabel = recordform::drillLabel(p, name(0), caption, {8, top + 2, 80, 18});
    e.list = recordform::dropDown(p, name(1), {kFieldX, top, 250, 22});
    e.list->view()->setMinimumWidth(360);  // reference, type, designation, room
    e.plus = recordform::plusButton(p, name(2), {kFieldX + 254, top, 20, 22});
    e.txtDesignmat = recordform::shownBox(p, name(3), {kFieldX, top + 26, 250, 20});
    e.txtDesign = recordform::shownBox(p, name(4), {kFieldX + 254, top + 26, 200, 20});
    e.roomLabel = recordform::drillLabel(p, name(5), QStringLiteral("Salle :"), {8, top + 54, 80, 18});
    e.txtNumsalle = recordform::shownBox(p, name(6), {kFieldX, top + 52, 60, 20});
    e.txtDetsalle = recordform::shownBox(p, name(7), {kFieldX + 64, top + 52, 250, 20});
}

}  // namespace

void buildNetworkCard(QWidget* page, NetworkCard& card) {
    card.label5 = label(page, QStringLiteral("Label5"), QStringLiteral("Connection :"), {8, 40, 120, 18});
    static const char* const kServer[] = {"Label6",    "Combo1", "CmdPlus4", "txtDesignmat",
                                          "txtDesign", "Label4", "txtNumsalle", "txtDetsalle"};
    static const char* const kStation[] = {"Label2",     "Combo2", "Command1", "txtDesignmat2",
                                           "txtDesign2", "Label3", "txtNumsalle2", "txtDetsalle2"};
    // Starting at 66, the server's rows fall at 66, 92 and 118 and end at 138, which leaves 32
    // pixels before the station's block at 170.
    buildEnd(page, card.server, 66, kServer, QStringLiteral("Serveur :"));
    buildEnd(page, card.station, 170, kStation, QStringLiteral("Station :"));
    // These two boxes carry the machine codes that the form binds to the record and hands to its
    // lookups, so they must exist before either step. Being hidden, they can share one position.
    card.server.txtRef = textBox(page, QStringLiteral("txtRefserv"), {0, 0, 40, 20});
    card.station.txtRef = textBox(page, QStringLiteral("txtRefpost"), {0, 0, 40, 20});
    for (QLineEdit* hidden : {card.server.txtRef, card.station.txtRef}) {
        // The limit also cuts text set by code: "12345" would be kept as "1234".
        hidden->setMaxLength(4);
        hidden->hide();
    }
}

}  // namespace gardalis::records
