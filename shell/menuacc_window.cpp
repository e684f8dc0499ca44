/*
 * Builds the welcome window at its design size and paints the parts that are not stock controls.
 * The constructor sets the font, then creates the folder row, the three alert lists and the
 * picture grid, each placed by fixed design coordinates. Nothing is connected here: the controls
 * are left in public members for the owner of the window to fill and wire. Each child is parented
 * to the window, so those raw pointers stay valid as long as the window does. The picture buttons
 * rescale their pictures when resized, so a later fitting has only to change their geometry.
 */
#include "shell/menuacc_window.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "platform/forms/fitting.h"
#include "platform/forms/shell_opener.h"
#include "shell/pictures.h"

namespace gardalis::shell {

namespace {

const QColor kBackground(0xe4, 0xeb, 0xf2);
const QColor kHeading(0x18, 0x48, 0x8c);
const QColor kPoint(0x18, 0x48, 0x8c);
constexpr double kDesignPointSize = 8.0;
constexpr double kHeadingPointSize = 9.0;
constexpr double kPictureGrowth = 1.5;  // a picture is drawn at most half as large again

// What the screen draws stays above kContentBottom: the main window's
// title and menu bars take some of the screen the fitting counts on.
// The alert blocks: a heading, a "see them all" button, column labels and
// the list, from the block's top.
constexpr int kBlockLeft = 8;
// The blocks end at 8 + 322 = 330, which is also the right edge of the "see them all" buttons (302
// + 28) and leaves room for the dividing line at 338.
constexpr int kBlockWidth = 322;
// The column labels start 16 below the block's top and are 14 high, so they end at 30 and the list
// begins just under them.
constexpr int kListOffset = 31;
constexpr int kListHeight = 84;
constexpr int kLabelOffset = 16;
constexpr int kMachinesTop = 36;
constexpr int kSoftwareTop = 158;
// The last list ends at 280 + 31 + 84 = 395, one unit above kContentBottom; a taller list or a
// lower block would cross that limit.
constexpr int kContractsTop = 280;

// The picture buttons: two columns of five.
constexpr int kButtonsLeft = 350;
constexpr int kButtonsTop = 36;
constexpr int kButtonWidth = 132;
constexpr int kButtonHeight = 64;
constexpr int kButtonStepX = 140;
// The fifth row starts at 36 + 4 * 73 = 328 and ends at 392, still above kContentBottom.
constexpr int kButtonStepY = 73;

QRect listRect(int blockTop) {
    return {kBlockLeft, blockTop + kListOffset, kBlockWidth, kListHeight};
}

// Left of the column labels: where the column starts in its list.
int columnLeft(double share) {
    // The 2 and the 4 allow for a margin of 2 on either side of the list. A share of 0.48 gives 8
    // + 2 + int(0.48 * 318) = 162.
    return kBlockLeft + 2 + int(share * (kBlockWidth - 4));
}

}  // namespace

// The order counts twice: it sets each button's place in the grid, and an index here is the index
// of the same button in MenuaccWindow::pictureButtons. The tooltips hold accented letters and are
// read as UTF-8, while names and file names are read as Latin-1.
const std::array<PictureButtonDef, 10> kPictureButtons = {{
    {"Command7", "salles.gif",
     "Salles : Voir la disposition géographique du matériel, Atteindre une fiche matériel, Voir le "
     "planning d'occupation des salles",
     kSallvrn},
    {"Command8", "materiel.gif",
     "Matériel : Voir l'inventaire complet du matériel, Déclarer une anomalie", kMaterielvrn},
    {"Command9", "composants2.gif", "Composants : Lister l'ensemble des composants machines",
     kCompvrn},
    {"Command10", "pannes.gif",
     "Pannes : Récapitulatif de toutes les pannes, interrogeable par date, par coût "
     "d'intervention...",
     kPanvrn},
    {"Command11", "logiciels.gif",
     "Logiciels : Inventaire détaillé, Disponibilités, Machines équipées...", kLogivrn},
    {"Command12", "utilisateurs.gif", "Utilisateurs : Fichier du personnel utilisateur du parc",
     kUtilivrn},
    {"Command13", "fournisseur.gif",
     "Fournisseurs : Fichier des entreprises , fournisseurs, prestataires de services, "
     "sous-traitants...",
     kFournvrn},
    {"Command14", "contrats.gif", "Contrats : de maintenance, d'assistance...", kContrvrn},
    {"Command15", "prets.gif",
     "Prêts : Suivi des CDRoms et disquettes d'installation des logiciels", kPretvrn},
    {"Command16", "reseau.gif",
     "Connections réseau : Lister les machines connectées aux serveurs", kReseau},
}};

PictureButton::PictureButton(const QString& name, const QString& file, const QString& tooltip,
                             QWidget* parent)
    : QPushButton(parent) {
    setObjectName(name);
    setToolTip(tooltip);
    // The picture is kept at its original size so that every later resize scales from it, not from
    // an already scaled copy that would blur a little more each time.
    m_picture = picture(file);
    setIcon(QIcon(m_picture));
    setIconSize(m_picture.size());
}

// Fits the picture into the button's shorter side, less 6 on each edge, without passing the growth
// limit. In a 132 x 64 button the room is 64 - 12 = 52; a 32 x 32 picture may reach 48, so it is
// drawn at 48 x 48.
void PictureButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    // Besides having nothing to draw, a null picture would make the upper bound below 0, under the
    // lower bound of 1, which std::clamp does not allow.
    if (m_picture.isNull()) return;
    const int room = std::min(width(), height()) - 12;
    const int largest = int(std::max(m_picture.width(), m_picture.height()) * kPictureGrowth);
    // The lower bound of 1 keeps the size positive when the button is 12 or less in one direction.
    const int side = std::clamp(room, 1, largest);
    const QSize size = m_picture.size().scaled(side, side, Qt::KeepAspectRatio);
    // Spares a smooth rescale when the result would be the same, as when only the longer side of
    // the button changes.
    if (size == iconSize()) return;
    // An icon never draws larger than its picture: the picture is scaled.
    setIcon(QIcon(m_picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    setIconSize(size);
}

PointShape::PointShape(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pointI"));
    // A shape keeps its font when the screen is fitted.
    setProperty(forms::kKeepFontProperty, true);
}

void PointShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(kPoint);
    // The inset of 1 keeps the outline inside the widget, since half of the 1.5 wide pen falls
    // outside the ellipse's edge.
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void PointShape::mouseReleaseEvent(QMouseEvent* event) {
    // The position is tested because Qt still sends the release to the pressed widget after the
    // pointer has left it; dragging away before releasing thus cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

// The opener is borrowed, not owned, and has to outlive this control; it may be null, in which
// case navigate answers false.
HyperlinkControl::HyperlinkControl(forms::ShellOpener* opener, QObject* parent)
    : QObject(parent), m_opener(opener) {
    setObjectName(QStringLiteral("Hyperlink1"));
}

bool HyperlinkControl::navigate(const QUrl& url) {
    return m_opener && m_opener->open(url);
}

MenuaccWindow::MenuaccWindow(forms::ShellOpener* opener)
    : QWidget(nullptr, Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Menu"));
    // Lets the tooltips appear even while this window is not the active one.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // The background is painted, not put in the palette: a palette of its
    // own would give every control a palette of its own too, whose key
    // the style's cache of drawn buttons and boxes misses at every opening.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Set on the window so that the controls inherit it; only headings choose a size of their own.
    QFont f = font();
    f.setPointSizeF(kDesignPointSize);
    setFont(f);
    resize(kWelcomeDesignSize);
    buildFolderRow();
    buildLists();
    buildPictureButtons();
    hyperlink = new HyperlinkControl(opener, this);
}

// WA_OpaquePaintEvent tells Qt not to clear the window first, so this fill has to cover the whole
// exposed area or old pixels would remain there.
void MenuaccWindow::paintEvent(QPaintEvent* event) {
    QPainter(this).fillRect(event->rect(), kBackground);
}

void MenuaccWindow::buildFolderRow() {
    point = new PointShape(this);
    point->setGeometry(10, 6, 22, 22);
    folderBox = new QLineEdit(this);
    folderBox->setObjectName(QStringLiteral("Text1"));
    folderBox->setGeometry(40, 6, 548, 22);
    folderBox->setEnabled(false);
    folderBox->setFocusPolicy(Qt::NoFocus);
    QPalette pal = folderBox->palette();
    // The box is permanently disabled, so only the disabled colour matters; black keeps the folder
    // readable instead of greyed out.
    pal.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    folderBox->setPalette(pal);
    changeFolder = new PictureButton(QStringLiteral("Command1"), QStringLiteral("locate.bmp"),
                                     QStringLiteral("Changer de répertoire"), this);
    changeFolder->setGeometry(594, 3, 29, 27);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    // The line runs from the top of the first block down to kContentBottom, 360 high, between the
    // lists and the picture buttons.
    line->setGeometry(338, kMachinesTop, 3, kContentBottom - kMachinesTop);
    line->setProperty(forms::kKeepFontProperty, true);
}

// Creates a label owned by the window. A heading gets altered copies of the label's font and
// palette; the others keep what they inherit.
QWidget* MenuaccWindow::label(const char* name, const QString& text, QRect geometry, bool heading) {
    auto* l = new QLabel(text, this);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    if (heading) {
        QFont f = l->font();
        f.setPointSizeF(kHeadingPointSize);
        f.setBold(true);
        l->setFont(f);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, kHeading);
        l->setPalette(pal);
    }
    return l;
}

QPushButton* MenuaccWindow::seeAllButton(const char* name, const char* tooltip, QRect geometry) {
    auto* b = new PictureButton(QString::fromLatin1(name), QStringLiteral("wzlocate.bmp"),
                                QString::fromUtf8(tooltip), this);
    b->setGeometry(geometry);
    return b;
}

void MenuaccWindow::buildLists() {
    // The shares add up to 1, and a column starts at the sum of the shares before it: the second
    // at 0.48, the third at 0.48 + 0.2 = 0.68. The labels repeat these sums as literals, so
    // changing a share means changing its labels too.
    const std::vector<double> machineShares{0.48, 0.2, 0.32};
    label("Label5", QStringLiteral("Matériel en panne :"), {8, kMachinesTop, 250, 16}, true);
    breakdownsOpen = seeAllButton("Command2", "Voir l'ensemble des pannes plus en détail",
                                  {302, kMachinesTop - 3, 28, 22});
    label("Label1", QStringLiteral("Salle :"), {columnLeft(0.48), kMachinesTop + kLabelOffset, 62, 14}, false);
    label("Label10", QStringLiteral("Type :"), {columnLeft(0.68), kMachinesTop + kLabelOffset, 100, 14}, false);
    machines = new AlertList(QStringLiteral("grdMateriel"), machineShares, this);
    machines->setGeometry(listRect(kMachinesTop));
    machines->setToolTip(QStringLiteral(
        "Double cliquez sur une machine en panne pour voir le détail de celle-ci"));

    label("Label6", QStringLiteral("Logiciels en prêt :"), {8, kSoftwareTop, 250, 16}, true);
    loansOpen = seeAllButton("Command4", "Voir l'ensemble des logiciels prêtés plus en détail",
                             {302, kSoftwareTop - 3, 28, 22});
    label("Label9", QStringLiteral("Retour prévu :"), {columnLeft(0.66), kSoftwareTop + kLabelOffset, 108, 14}, false);
    // The second column starts at 0.66, the value given to its label above. As in the other
    // blocks, the first column has no label of its own and stands under the heading.
    software = new AlertList(QStringLiteral("grdLogiciel"), {0.66, 0.34}, this);
    software->setGeometry(listRect(kSoftwareTop));
    software->setToolTip(QStringLiteral("Double cliquez sur un logiciel pour voir le détail du prêt"));

    label("Label2", QStringLiteral("Contrats périmés :"), {8, kContractsTop, 250, 16}, true);
    contractsOpen = seeAllButton("Command3", "Voir l'ensemble des contrats périmés plus en détail",
                                 {302, kContractsTop - 3, 28, 22});
    label("Label7", QStringLiteral("Depuis le :"), {columnLeft(0.46), kContractsTop + kLabelOffset, 76, 14}, false);
    label("Label8", QStringLiteral("N° contrat :"), {columnLeft(0.70), kContractsTop + kLabelOffset, 90, 14}, false);
    // The labels above stand at 0.46 and 0.46 + 0.24 = 0.70, the starts of the second and third
    // columns.
    contracts = new AlertList(QStringLiteral("Grid1"), {0.46, 0.24, 0.30}, this);
    contracts->setGeometry(listRect(kContractsTop));
    contracts->setToolTip(QStringLiteral("Double cliquez sur un contrat pour voir le détail de celui-ci"));
    // The breakdowns and contracts lists are no tab stops.
    machines->setFocusPolicy(Qt::ClickFocus);
    contracts->setFocusPolicy(Qt::ClickFocus);
}

void MenuaccWindow::buildPictureButtons() {
    for (size_t i = 0; i < kPictureButtons.size(); ++i) {
        const PictureButtonDef& def = kPictureButtons[i];
        auto* b = new PictureButton(QString::fromLatin1(def.name), QString::fromLatin1(def.picture),
                                    QString::fromUtf8(def.tooltip), this);
        // The grid fills from left to right, then downwards. Index 3, Command10, gives column 1
        // and row 1, hence the position 350 + 140 = 490 by 36 + 73 = 109.
        const int column = int(i % 2), row = int(i / 2);
        b->setGeometry(kButtonsLeft + column * kButtonStepX, kButtonsTop + row * kButtonStepY,
                       kButtonWidth, kButtonHeight);
        pictureButtons[i] = b;
    }
}

}  // namespace gardalis::shell
