/*
 * Creates and places the controls of the machine list and of the machine card, and stores their
 * pointers in the structures the caller passes in. No signal is connected and no field is bound
 * here. buildMachineCard() makes the labels above the tabs, then the tab frame, then its three
 * pages; each page builder creates its page first, because that page is the parent of what
 * follows, and repeats the same heading on it. Creation order matters in two places: it numbers
 * the tabs, and it decides which widget lies on top. buildMachineList() instead rearranges
 * controls that the list page already has and adds a few of its own.
 */
#include "inventory/materielvrn_card.h"

#include "recordform/card_controls.h"
#include "recordform/list_page.h"
#include "recordform/picture_button.h"
#include "recordform/record_page.h"

namespace gardalis::inventory {

using namespace recordform;

namespace {

using recordform::label;
using recordform::textBox;

// A caption ends at 8 + 160 = 168, two pixels before the boxes at 170. A wider caption column
// means moving kFieldX too, and with it the fixed x positions of the controls to the right of the
// boxes.
constexpr int kLabelX = 8;    // the captions of the Administration page
constexpr int kLabelW = 160;
constexpr int kFieldX = 170;  // its boxes
constexpr int kLine = 24;     // one line of a page
constexpr int kFirstLine = 34;

// Lines count from 0: line(0) is 34, just under the heading, and line(9), the last one used, is 34
// + 9 * 24 = 250.
int line(int n) {
    return kFirstLine + n * kLine;
}

// Captions sit 2 pixels lower than their 20-pixel boxes and are 2 pixels less high, so both end at
// the same height: caption(3) runs from 108 to 126, as its box runs from 106 to 126.
QRect caption(int n) {
    return {kLabelX, line(n) + 2, kLabelW, 18};
}

// The type and the identification, repeated at the top of each page.
void buildHeading(QWidget* page, QLineEdit** design, QLineEdit** designmat) {
    *design = shownBox(page, QStringLiteral("txtDesign"), {8, 6, 150, 20});
    *designmat = textBox(page, QStringLiteral("txtDesignmat"), {250, 6, 356, 20});
}

// The page is created without a parent; addTab gives it to the frame, which then owns it. Inside
// this function the parameter hides the function caption() above.
QWidget* innerPage(QTabWidget* frame, const char* name, const QString& caption) {
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    frame->addTab(page, caption);
    return page;
}

void buildType(AdministrationPage& a) {
    a.txtTypemat = textBox(a.page, QStringLiteral("txtTypemat"), {8, 6, 40, 20});
    // This box lies at the same corner as the heading's txtDesign, so it is hidden and the
    // description is seen in its place. The explicit hide() also keeps it hidden when the page
    // itself is shown.
    a.txtTypemat->hide();
    // The list and its button fill the gap between the two heading boxes: the first ends at 158,
    // these take 162 to 246, and the second starts at 250.
    a.combo4 = dropDown(a.page, QStringLiteral("Combo4"), {162, 6, 62, 20});
    a.cmdPlus = plusButton(a.page, QStringLiteral("CmdPlus"), {226, 6, 20, 20});
}

void buildBrandAndSerial(AdministrationPage& a) {
    a.lblDetail = label(a.page, QStringLiteral("lblDetail"), QStringLiteral("Marque :"), caption(0));
    a.txtMarque = textBox(a.page, QStringLiteral("txtMarque"), {kFieldX, line(0), 40, 20});
    // The code box shares its place with the wider txtDetail and stays hidden under it; the
    // supplier's code box below is handled the same way.
    a.txtMarque->hide();
    a.txtDetail = shownBox(a.page, QStringLiteral("txtDetail"), {kFieldX, line(0), 200, 20});
    // The box to the left ends at 370, the list takes 374 to 504 and the button starts at 508. The
    // supplier line uses the same positions, so the two lines stay aligned.
    a.combo3 = dropDown(a.page, QStringLiteral("Combo3"), {374, line(0), 130, 20});
    a.cmdPlus2 = plusButton(a.page, QStringLiteral("CmdPlus2"), {508, line(0), 20, 20});
    a.lblRefconstr = label(a.page, QStringLiteral("lblRefconstr"), QStringLiteral("N° de série :"), caption(1));
    a.txtRefconstr = textBox(a.page, QStringLiteral("txtRefconstr"), {kFieldX, line(1), 200, 20});
}

void buildSupplier(AdministrationPage& a) {
    a.label3 = drillLabel(a.page, QStringLiteral("Label3"), QStringLiteral("Fournisseur :"), caption(2));
    a.txtReffour = textBox(a.page, QStringLiteral("txtReffour"), {kFieldX, line(2), 40, 20});
    a.txtReffour->hide();
    a.txtNomfour = shownBox(a.page, QStringLiteral("txtNomfour"), {kFieldX, line(2), 200, 20});
    a.combo5 = dropDown(a.page, QStringLiteral("Combo5"), {374, line(2), 130, 20});
    a.cmdPlus3 = plusButton(a.page, QStringLiteral("CmdPlus3"), {508, line(2), 20, 20});
}

void buildPurchase(AdministrationPage& a) {
    a.lblDachat = label(a.page, QStringLiteral("lblDachat"), QStringLiteral("Date d'achat :"), caption(3));
    a.txtDachat = textBox(a.page, QStringLiteral("txtDachat"), {kFieldX, line(3), 90, 20});
    a.lblPxmat = label(a.page, QStringLiteral("lblPxmat"), QStringLiteral("Prix :"), caption(4));
    a.txtPxmat = textBox(a.page, QStringLiteral("txtPxmat"), {kFieldX, line(4), 110, 20});
    // The pointers of the two currency labels are not kept. Code that needs them later has to find
    // them by object name.
    label(a.page, QStringLiteral("lblFrancs"), QStringLiteral("F"), {kFieldX + 114, line(4) + 2, 12, 18});
    // The offsets count from kFieldX: the franc box takes 170 to 280, its letter starts at 284,
    // the euro box takes 300 to 410 and its sign starts at 414.
    a.txtPxeuro = textBox(a.page, QStringLiteral("txtPxeuro"), {kFieldX + 130, line(4), 110, 20});
    label(a.page, QStringLiteral("lblEuros"), QStringLiteral("€"), {kFieldX + 244, line(4) + 2, 12, 18});
    for (QLineEdit* price : {a.txtPxmat, a.txtPxeuro}) price->setAlignment(Qt::AlignRight);
    a.lblAmortis = label(a.page, QStringLiteral("lblAmortis"), QStringLiteral("Amortissement :"), caption(5));
    a.txtAmortis = textBox(a.page, QStringLiteral("txtAmortis"), {kFieldX, line(5), 40, 20});
    a.label1 = label(a.page, QStringLiteral("Label1"), QStringLiteral("an(s)"), {kFieldX + 44, line(5) + 2, 40, 18});
    a.lblFingar = label(a.page, QStringLiteral("lblFingar"), QStringLiteral("Fin de garantie :"), caption(6));
    a.txtFingar = textBox(a.page, QStringLiteral("txtFingar"), {kFieldX, line(6), 90, 20});
}

void buildContract(AdministrationPage& a) {
    a.label8 = drillLabel(a.page, QStringLiteral("Label8"), QStringLiteral("Contrat de maintenance :"),
                                  caption(7));
    // Unlike the type, brand and supplier codes, the contract reference stays visible, so the
    // description gets a place of its own further right instead of covering it.
    a.txtRefmaint = textBox(a.page, QStringLiteral("txtRefmaint"), {kFieldX, line(7), 140, 20});
    a.label5 = label(a.page, QStringLiteral("Label5"), QStringLiteral("avec :"), {314, line(7) + 2, 40, 18});
    // The box and the controls after it are packed more tightly than on the lines above, so that
    // the button still ends at 608; the room and user lines end there too.
    a.txtNomfour2 = shownBox(a.page, QStringLiteral("txtNomfour2"), {356, line(7), 150, 20});
    a.combo2 = dropDown(a.page, QStringLiteral("Combo2"), {510, line(7), 76, 20});
    a.cmdPlus5 = plusButton(a.page, QStringLiteral("CmdPlus5"), {588, line(7), 20, 20});
}

void buildRoomAndUser(AdministrationPage& a) {
    a.label7 = drillLabel(a.page, QStringLiteral("Label7"), QStringLiteral("Lieu :"), caption(8));
    a.txtNumsalle = textBox(a.page, QStringLiteral("txtNumsalle"), {kFieldX, line(8), 60, 20});
    a.txtDetsalle = shownBox(a.page, QStringLiteral("txtDetsalle"), {234, line(8), 210, 20});
    a.combo1 = dropDown(a.page, QStringLiteral("Combo1"), {448, line(8), 136, 20});
    a.cmdPlus4 = plusButton(a.page, QStringLiteral("CmdPlus4"), {588, line(8), 20, 20});
    a.label2 = drillLabel(a.page, QStringLiteral("Label2"), QStringLiteral("Utilisateur :"), caption(9));
    a.txtUtilisateu = textBox(a.page, QStringLiteral("txtUtilisateu"), {kFieldX, line(9), 50, 20});
    // The user takes two description boxes after the code, 224 to 364 and 368 to 488, which leaves
    // the list 92 pixels before the button at 588.
    a.text1 = shownBox(a.page, QStringLiteral("Text1"), {224, line(9), 140, 20});
    a.text3 = shownBox(a.page, QStringLiteral("Text3"), {368, line(9), 120, 20});
    a.combo6 = dropDown(a.page, QStringLiteral("Combo6"), {492, line(9), 92, 20});
    a.command1 = plusButton(a.page, QStringLiteral("Command1"), {588, line(9), 20, 20});
}

void buildAdministration(QTabWidget* frame, AdministrationPage& a) {
    a.page = innerPage(frame, "Page1", QStringLiteral("Administration"));
    // The heading comes first and the groups follow from top to bottom. Qt's default tab order is
    // the order of creation, so moving a call also changes where the Tab key goes.
    buildHeading(a.page, &a.txtDesign, &a.txtDesignmat);
    buildType(a);
    buildBrandAndSerial(a);
    buildSupplier(a);
    buildPurchase(a);
    buildContract(a);
    buildRoomAndUser(a);
}

void buildSystemAndMemory(ConfigurationPage& c) {
    // This page uses fixed coordinates. Its boxes stand at 34, 58, 82 and 106, the same heights as
    // line(0) to line(3), but a change to kFirstLine or kLine does not move them.
    c.lblSysexpl = label(c.page, QStringLiteral("lblSysexpl"), QStringLiteral("Système :"), {8, 36, 90, 18});
    c.txtSysexpl = textBox(c.page, QStringLiteral("txtSysexpl"), {100, 34, 250, 20});
    c.combo2 = dropDown(c.page, QStringLiteral("Combo2"), {354, 34, 200, 20});
    c.cmdPlus6 = plusButton(c.page, QStringLiteral("CmdPlus6"), {558, 34, 20, 20});
    c.lblRam = label(c.page, QStringLiteral("lblRam"), QStringLiteral("Ram :"), {8, 60, 90, 18});
    c.txtRam = shownBox(c.page, QStringLiteral("txtRam"), {100, 58, 60, 20});
    c.txtRam->setAlignment(Qt::AlignRight);
    c.label6 = label(c.page, QStringLiteral("Label6"), QStringLiteral("Mo"), {164, 60, 24, 18});
    c.spinner1 = spinner(c.page, QStringLiteral("Spinner1"), {190, 58, 80, 20});
    c.lblBarrettes = label(c.page, QStringLiteral("lblBarrettes"), QStringLiteral("Barrette(s) :"), {8, 84, 90, 18});
    c.txtBarrettes = shownBox(c.page, QStringLiteral("txtBarrettes"), {100, 82, 40, 20});
    c.txtBarrettes->setAlignment(Qt::AlignRight);
    c.spinner2 = spinner(c.page, QStringLiteral("Spinner2"), {144, 82, 50, 20});
    c.lblTypram = label(c.page, QStringLiteral("lblTypram"), QStringLiteral("Type :"), {8, 108, 90, 18});
    c.txtTypram = textBox(c.page, QStringLiteral("txtTypram"), {100, 106, 160, 20});
    c.combo1 = dropDown(c.page, QStringLiteral("Combo1"), {264, 106, 170, 20}, true, 15);
    c.cmdPlus7 = plusButton(c.page, QStringLiteral("CmdPlus7"), {438, 106, 20, 20});
}

void buildRelatedGrids(ConfigurationPage& c) {
    c.label1 = label(c.page, QStringLiteral("Label1"), QStringLiteral("Logiciels :"), {8, 134, 120, 18});
    // The two grids stand side by side, 8 to 300 and 310 to 608, and both end at 270, above their
    // buttons at 274. The software panel in buildPanels() is sized to this left half.
    c.grdInstallations = new RelatedGrid(c.page, QStringLiteral("grdInstallations"), {8, 152, 292, 118}, 2, {},
                                         QStringLiteral("Double cliquez sur un logiciel pour voir les détails"),
                                         QStringLiteral("Double cliquez pour en voir plus"));
    c.cmdAjoutLog = button(c.page, QStringLiteral("CmdAjoutLog"), QStringLiteral("Ajouter logiciel"),
                           {8, 274, 140, 24}, QStringLiteral("Cliquez pour affecter des logiciels"));
    c.label2 = drillLabel(c.page, QStringLiteral("Label2"), QStringLiteral("Composants :"), {310, 134, 120, 18});
    const QString componentTip = QStringLiteral("Double cliquez sur un composant pour voir les détails de celui-ci");
    c.grdComposan = new RelatedGrid(c.page, QStringLiteral("grdComposan"), {310, 152, 298, 118}, 2,
                                    QStringLiteral("Panne"), componentTip, componentTip);
    c.cmdloccomp = button(c.page, QStringLiteral("cmdloccomp"), QStringLiteral("Ajouter composants"),
                          {310, 274, 150, 24}, QStringLiteral("Cliquez pour ajouter des composants"));
}

// The panels of the category "mach": over the memory and the software.
void buildPanels(ConfigurationPage& c) {
    // Qt puts a new sibling on top of the earlier ones, so the panels must be created after the
    // controls they cover. The filled background makes them opaque, and they start hidden.
    for (QFrame** panel : {&c.shape5, &c.shape6}) {
        *panel = new QFrame(c.page);
        (*panel)->setFrameShape(QFrame::StyledPanel);
        (*panel)->setAutoFillBackground(true);
        (*panel)->hide();
    }
    c.shape5->setObjectName(QStringLiteral("Shape5"));
    // This covers heights 56 to 130, which takes in the memory lines from 58 to 126 and leaves the
    // system line, ending at 54, in view.
    c.shape5->setGeometry(4, 56, 604, 74);
    c.shape6->setObjectName(QStringLiteral("Shape6"));
    // The right edge at 304 covers the software grid and its button and stops short of the
    // components at 310.
    c.shape6->setGeometry(4, 132, 300, 168);
}

void buildConfiguration(QTabWidget* frame, ConfigurationPage& c) {
    c.page = innerPage(frame, "Page2", QStringLiteral("Configuration"));
    buildHeading(c.page, &c.txtDesign, &c.txtDesignmat);
    buildSystemAndMemory(c);
    buildRelatedGrids(c);
    // The panels come last; built earlier, they would lie under the grids and hide nothing.
    buildPanels(c);
}

void buildDivers(QTabWidget* frame, DiversPage& d) {
    d.page = innerPage(frame, "Page3", QStringLiteral("Divers"));
    buildHeading(d.page, &d.txtDesign, &d.txtDesignmat);
    d.edtDivers = new QPlainTextEdit(d.page);
    d.edtDivers->setObjectName(QStringLiteral("edtDivers"));
    // The text area fills the page below the heading, from 34 to 296.
    d.edtDivers->setGeometry(8, 34, 600, 262);
}

}  // namespace

void buildMachineList(recordform::ListPage& page, MachineListControls& list) {
    // The counts read "12 / 40": the framework's words give way to a slash.
    page.label2->setText(QStringLiteral("/"));
    // The slash needs less room than the words it replaces, so the second count moves up beside
    // it, which frees the space from 146 on for the two value boxes.
    page.label2->setGeometry(68, 394, 10, 16);
    page.text8->setGeometry(80, 392, 60, 20);
    list.label1 = label(&page, QStringLiteral("Label1"), QStringLiteral("Valeur :"), {146, 394, 48, 16});
    list.text10 = shownBox(&page, QStringLiteral("Text10"), {196, 392, 90, 20});
    list.text11 = shownBox(&page, QStringLiteral("Text11"), {288, 392, 80, 20});
    for (QLineEdit* value : {list.text10, list.text11}) value->setAlignment(Qt::AlignRight);
    // The buttons move 110 pixels from where the page put them, so this function must run once per
    // page: a second call would move them another 110. The casts give the list a single element
    // type.
    for (QWidget* w : {static_cast<QWidget*>(page.cmdSuppr), static_cast<QWidget*>(page.cmdSuptout),
                       static_cast<QWidget*>(page.cmdValid)})
        w->move(w->x() + 110, w->y());
    page.command4->setGeometry(478, 384, 114, 36);
    list.command1 = recordform::pictureButton(&page, QStringLiteral("Command1"), QStyle::SP_ComputerIcon,
                                              QStringLiteral("Récupérer les informations système de cette machine"),
                                              {595, 40, 28, 26});
}

void buildMachineCard(recordform::RecordPage& page, MachineCard& card) {
    // These two captions stand above the heading boxes of the pages: the frame starts at 4, so 4 +
    // 8 = 12 and 4 + 250 = 254. They stay hidden until other code shows them.
    card.lbltype = label(&page, QStringLiteral("Lbltype"), QStringLiteral("Type :"), {12, 38, 150, 16});
    card.lbldesign = label(&page, QStringLiteral("Lbldesign"), QStringLiteral("Identification :"), {254, 38, 150, 16});
    card.lbltype->hide();
    card.lbldesign->hide();
    card.lblPanne = drillLabel(&page, QStringLiteral("LblPanne"), QStringLiteral("En panne"), {470, 8, 80, 20},
                                       QStringLiteral("Double Cliquez sur 'En panne' pour voir le détail de la panne"));
    // palette() and font() give read access to the label's own; a copy is changed and set back,
    // which leaves other labels as they are.
    QPalette red = card.lblPanne->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    card.lblPanne->setPalette(red);
    QFont bold = card.lblPanne->font();
    bold.setBold(true);
    card.lblPanne->setFont(bold);
    card.lblPanne->hide();
    card.cmdPanne = button(&page, QStringLiteral("cmdPanne"), QStringLiteral("Déclarer en panne"), {420, 390, 130, 26});
    card.pageframe = new QTabWidget(&page);
    card.pageframe->setObjectName(QStringLiteral("Pageframe1"));
    // The frame ends at 56 + 330 = 386, just above the button at 390.
    card.pageframe->setGeometry(4, 56, 619, 330);
    // The order of these calls numbers the tabs: Administration 0, Configuration 1, Divers 2.
    // kConfiguration has to match it.
    buildAdministration(card.pageframe, card.adm);
    buildConfiguration(card.pageframe, card.conf);
    buildDivers(card.pageframe, card.div);
    // The start page is chosen after the tabs exist, since an index without a tab has no effect.
    card.pageframe->setCurrentIndex(kConfiguration);
}

}  // namespace gardalis::inventory
