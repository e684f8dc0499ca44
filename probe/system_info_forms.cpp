#include "probe/system_info_forms.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/context/app_context.h"
#include "core/context/errors.h"
#include "probe/field_text.h"
#include "probe/references.h"
#include "recordform/picture_button.h"

namespace gardalis::probe {

namespace {

using forms::MessageIcon;
using recordform::label;
using recordform::textBox;

// The caption of the save button: the word eleven times.
QString saveCaption() {
    QStringList words;
    for (int i = 0; i < 11; ++i) words << QStringLiteral("Enregistrer");
    return words.join(QLatin1Char(' '));
}

}  // namespace

void centreOnScreen(QWidget& window, const forms::ScreenInfo& screen) {
    const QSize room = screen.fullScreenSize();
    window.move(std::max(0, (room.width() - window.width()) / 2),
                std::max(0, (room.height() - window.height()) / 2));
}

// ------------------------------------------------------------ waitscan

WaitscanForm::WaitscanForm(core::AppContext& ctx)
    : m_ctx(ctx), m_window(std::make_unique<QWidget>()) {
    m_window->setObjectName(QStringLiteral("waitscan"));
    // No title bar; tovane, opened after it and modal, comes over it.
    m_window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(m_window.get());
    for (const QString& text : {QStringLiteral("Recherche des informations machine..."),
                                QStringLiteral("Veuillez patienter...")}) {
        auto* line = new QLabel(text, m_window.get());
        line->setAlignment(Qt::AlignCenter);
        layout->addWidget(line);
    }
    m_window->resize(320, 90);
    centreOnScreen(*m_window, ctx.screen());
}

WaitscanForm::~WaitscanForm() = default;

void WaitscanForm::activated() {
    // Once: tovane releases this form when its probe is done.
    if (m_started) return;
    m_started = true;
    m_window->repaint();  // on screen before the probe holds the events up
    m_ctx.forms().open(QString::fromLatin1(kTovaneModule));
}

// ------------------------------------------------------------ tovane

TovaneForm::TovaneForm(core::AppContext& ctx, ProbeServices& services)
    : m_ctx(ctx),
      m_services(services),
      m_window(std::make_unique<QWidget>()),
      m_boxes(std::make_unique<Boxes>()),
      m_session(ctx.fileSystem()) {
    buildWindow();
    centreOnScreen(*m_window, ctx.screen());
}

TovaneForm::~TovaneForm() = default;

void TovaneForm::buildWindow() {
    QWidget* w = m_window.get();
    w->setObjectName(QString::fromLatin1(kTovaneModule));
    w->setWindowTitle(QStringLiteral("Informations récupérées sur cette machine :"));
    w->resize(640, 520);
    const int bottom = buildBoxes();
    Boxes& b = *m_boxes;
    b.label11 = label(w, QStringLiteral("Label11"), QStringLiteral("Liste des lecteurs :"),
                      {470, 8, 160, 18});
    b.list1 = new QTreeWidget(w);
    b.list1->setObjectName(QStringLiteral("List1"));
    b.list1->setColumnCount(2);
    b.list1->setHeaderHidden(true);
    b.list1->setRootIsDecorated(false);
    b.list1->setGeometry(470, 28, 162, 200);
    b.list1->setColumnWidth(0, 36);
    b.command1 = new QPushButton(saveCaption(), w);
    b.command1->setObjectName(QStringLiteral("Command1"));
    b.command1->setGeometry(8, bottom + 8, 624, 28);
    connect(b.command1, &QPushButton::clicked, this, [this] { static_cast<void>(save()); });
}

namespace {

// A box of tovane: where it goes, its name, its caption, its typing limit.
struct BoxRow {
    QLineEdit** box;
    const char* name;
    const char* caption;
    int limit;
};

std::vector<BoxRow> boxRows(TovaneForm::Boxes& b) {
    return {
        {&b.txtMachine, "txtMachine", "Nom & Organisation :", 100},
        {&b.txtSystem, "txtSystem", "Système d'exploitation :", 100},
        {&b.txtId, "txtId", "N° d'identification :", 50},
        {&b.txtRam, "txtRam", "Ram :", 50},
        {&b.txtCpu, "txtCpu", "Cpu", 100},
        {&b.text2, "Text2", "Carte Graphique", 100},
        {&b.txtEcran, "txtEcran", "Moniteur", 100},
        {&b.txtImprim, "txtImprim", "Imprimante", 100},
        {&b.text1, "Text1", "Modem", 100},
        {&b.txtClavier, "txtClavier", "Clavier", 100},
        {&b.txtSouris, "txtSouris", "Souris", 100},
        {&b.txtType, "txtType", "Carte réseau", 100},
        {&b.text3, "Text3", "Protocole", 50},
        {&b.txtip, "txtip", "Adresse IP", 50},
        {&b.text4, "Text4", "Disque dur :", 0},
        {&b.text25, "Text25", "Système de fichiers :", 0},
        {&b.text22, "Text22", "N° de série :", 0},
        {&b.text7, "Text7", "Capacité :", 0},
        {&b.text8, "Text8", "Place disponible :", 0},
        {&b.text5, "Text5", "Lecteurs :", 0},
        {&b.text10, "Text10", "Nb lecteurs :", 0},
    };
}

}  // namespace

// The boxes with their captions, one under the other; returns the bottom.
int TovaneForm::buildBoxes() {
    QWidget* w = m_window.get();
    Boxes& b = *m_boxes;
    int y = 8;
    for (const BoxRow& r : boxRows(b)) {
        const QString name = QString::fromLatin1(r.name);
        QLabel* caption = label(w, QStringLiteral("lbl") + name, QString::fromUtf8(r.caption),
                                {8, y + 2, 150, 18});
        *r.box = textBox(w, name, {160, y, 300, 20});
        if (r.limit > 0) (*r.box)->setMaxLength(r.limit);
        // The drive letters and their number are kept out of sight.
        if (*r.box == b.text5 || *r.box == b.text10) {
            caption->hide();
            (*r.box)->hide();
        } else {
            y += 22;
        }
    }
    // At most five digits and two decimals ("99999.99"), shown without padding.
    static const QRegularExpression figureForm(QStringLiteral("^\\d{0,5}([.,]\\d{0,2})?$"));
    for (QLineEdit* figure : {b.text7, b.text8})
        figure->setValidator(new QRegularExpressionValidator(figureForm, figure));
    b.label9 =
        label(w, QStringLiteral("Label9"), QStringLiteral("Mo"), {466, b.text7->y() + 2, 30, 18});
    b.label12 =
        label(w, QStringLiteral("Label12"), QStringLiteral("Mo"), {466, b.text8->y() + 2, 30, 18});
    return y;
}

void TovaneForm::opened() {
    auto view = m_session.open(m_ctx.dataFile("materiel.dbf"), "materiel", {});
    if (!view) {
        core::showNumberedError(m_ctx.dialogs(), view.status());
        release();
        return;
    }
    m_materiel = *view;
    // The probe runs while the wait form is on screen, then the wait form goes.
    if (m_services.system) showFindings(probeMachine(*m_services.system));
    if (forms::Form* wait = m_ctx.forms().find(QStringLiteral("waitscan"))) wait->release();
}

void TovaneForm::releasing() {
    if (m_materiel) static_cast<void>(m_materiel->revertAll());  // nothing pending survives a close
}

void TovaneForm::showFindings(const MachineFindings& f) {
    Boxes& b = *m_boxes;
    const std::pair<QLineEdit*, const QString*> texts[] = {
        {b.txtMachine, &f.txtMachine}, {b.txtSystem, &f.txtSystem}, {b.txtId, &f.txtId},
        {b.txtRam, &f.txtRam},         {b.txtCpu, &f.txtCpu},       {b.text2, &f.text2},
        {b.txtEcran, &f.txtEcran},     {b.txtImprim, &f.txtImprim}, {b.text1, &f.text1},
        {b.txtClavier, &f.txtClavier}, {b.txtSouris, &f.txtSouris}, {b.txtType, &f.txtType},
        {b.text3, &f.text3},           {b.txtip, &f.txtip},         {b.text4, &f.text4},
        {b.text25, &f.text25},         {b.text22, &f.text22},       {b.text7, &f.text7},
        {b.text8, &f.text8},           {b.text5, &f.text5},         {b.text10, &f.text10}};
    for (const auto& [box, text] : texts) box->setText(*text);
    b.label9->setText(f.label9);
    b.label12->setText(f.label12);
    b.label11->setText(f.label11);
    b.list1->clear();
    for (const DriveRow& d : f.drives)
        b.list1->addTopLevelItem(new QTreeWidgetItem({d.root, d.typeText}));
}

MachineFindings TovaneForm::boxes() const {
    const Boxes& b = *m_boxes;
    MachineFindings f;
    f.txtMachine = b.txtMachine->text(), f.txtSystem = b.txtSystem->text(),
    f.txtId = b.txtId->text();
    f.txtRam = b.txtRam->text(), f.txtCpu = b.txtCpu->text(), f.text2 = b.text2->text();
    f.txtEcran = b.txtEcran->text(), f.txtImprim = b.txtImprim->text(), f.text1 = b.text1->text();
    f.txtClavier = b.txtClavier->text(), f.txtSouris = b.txtSouris->text(),
    f.txtType = b.txtType->text();
    f.text3 = b.text3->text(), f.txtip = b.txtip->text(), f.text4 = b.text4->text();
    f.text25 = b.text25->text(), f.text22 = b.text22->text(), f.text7 = b.text7->text();
    f.text8 = b.text8->text(), f.text5 = b.text5->text(), f.text10 = b.text10->text();
    f.label9 = b.label9->text(), f.label12 = b.label12->text(), f.label11 = b.label11->text();
    for (int i = 0; i < b.list1->topLevelItemCount(); ++i)
        f.drives.push_back({b.list1->topLevelItem(i)->text(0), b.list1->topLevelItem(i)->text(1)});
    return f;
}

xbase::Result<xbase::NamedValues> TovaneForm::newMachine(const MachineFindings& boxes) {
    auto highest = highestReference(*m_materiel, "refmat");
    if (!highest) return highest.status();
    auto ram = xbase::Decimal::parse(
        boxes.txtRam.trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toStdString());
    xbase::Decimal figure = ram ? *ram : xbase::Decimal();
    if (auto whole = figure.rescaled(0)) figure = *whole;
    return xbase::NamedValues{
        {"refmat", referenceAfter(*highest)},
        {"typemat", std::string("pc")},
        {"designmat",
         storableText(*m_materiel, cutToField(*m_materiel, "designmat", boxes.txtMachine))},
        {"ram", figure},
        {"sysexpl", storableText(*m_materiel, cutToField(*m_materiel, "sysexpl", boxes.txtSystem))},
        {"divers", storableText(*m_materiel, machineReport(boxes))},
    };
}

bool TovaneForm::save() {
    if (!m_materiel) return false;
    auto values = newMachine(boxes());
    xbase::Status st = values ? m_materiel->insert(*values) : values.status();
    if (st) st = m_materiel->commit();
    if (!st) {
        // Nothing stays pending: the next save numbers afresh.
        static_cast<void>(m_materiel->revertAll());
        core::gesterr(
            m_ctx,
            core::ErrorFacts::of(st, QStringLiteral("Enregistrer"), QStringLiteral("tovane")), {});
        return false;
    }
    m_ctx.dialogs().inform(MessageIcon::kInformation, QString(),
                           QStringLiteral("Terminé.\nVous pouvez consulter la fiche matériel."));
    release();
    return true;
}

}  // namespace gardalis::probe
