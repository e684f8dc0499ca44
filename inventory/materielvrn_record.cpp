// The machine card: its bindings and lookups, the states it derives from
// the machine shown (the Configuration page, the breakdown), and the
// machines form's steps around Modifier, New, Valider and Annuler.
#include <QGridLayout>
#include <QTabBar>

#include "core/context/app_context.h"
#include "recordform/key_lookup.h"
#include "inventory/materielvrn_form.h"
#include "inventory/type_categories.h"
#include "recordform/view_text.h"
#include "recordform/picture_button.h"

namespace gardalis::inventory {

using namespace recordform;

namespace {

const QString kMachineHeading = QStringLiteral("Brevanne");

}  // namespace

void MaterielvrnForm::buildRecordPage(recordform::RecordPage& page) {
    buildMachineCard(page, m_card);
    bindCard();
    makeLookups();
    makePickLists();
    makeQuickFilters();
    m_price = addPricePair(m_card.adm.txtPxmat, m_card.adm.txtPxeuro, recordform::PriceRule::kFillIfEmpty);
}

void MaterielvrnForm::bindCard() {
    const AdministrationPage& a = m_card.adm;
    const ConfigurationPage& c = m_card.conf;
    const std::pair<QWidget*, const char*> bound[] = {
        {a.txtDesignmat, "designmat"}, {c.txtDesignmat, "designmat"}, {m_card.div.txtDesignmat, "designmat"},
        {a.txtTypemat, "typemat"},     {a.txtMarque, "marque"},         {a.txtRefconstr, "refconstr"},
        {a.txtReffour, "reffour"},     {a.txtDachat, "dachat"},         {a.txtPxmat, "pxmat"},
        {a.txtPxeuro, "pxeuro"},       {a.txtAmortis, "amortis"},       {a.txtFingar, "fingar"},
        {a.txtRefmaint, "refmaint"},   {a.txtNumsalle, "numsalle"},     {a.txtUtilisateu, "utilisateu"},
        {c.txtSysexpl, "sysexpl"},     {c.txtRam, "ram"},               {c.spinner1, "ram"},
        {c.txtBarrettes, "barrettes"}, {c.spinner2, "barrettes"},       {c.txtTypram, "typram"},
        {m_card.div.edtDivers, "divers"}};
    for (const auto& [control, field] : bound)
        if (xbase::Status st = recordPage().bind(control, mainView(), QString::fromLatin1(field)); !st) showError(st);
    // The spinners offer the steps a machine usually has; a stored value
    // outside them (a probed machine's memory) is shown, never clipped.
    recordPage().binding(c.spinner1)->setUserRange(1, 1000);
    recordPage().binding(c.spinner2)->setUserRange(1, 9);
}

void MaterielvrnForm::makeLookups() {
    makeAdministrationLookups();
    makeConfigurationLookups();
}

void MaterielvrnForm::makeAdministrationLookups() {
    const AdministrationPage& a = m_card.adm;
    const MachineViews& v = m_views;
    recordform::LookupSetup type{a.txtTypemat, a.combo4, {a.txtDesign, m_card.conf.txtDesign, m_card.div.txtDesign},
                                v.types, QStringLiteral("type"), fieldNames({"design", "design", "design"}),
                                v.types3, fieldNames({"type", "design"})};
    type.offered = typesOfKind(*v.types3, isMachineType);
    type.refusal = [this](const QString& code) { return typeRefusal(code); };
    m_lookups.type = addLookup(std::move(type));
    m_lookups.brand = addLookup({a.txtMarque, a.combo3, {a.txtDetail}, v.marques, QStringLiteral("marque"),
                                 fieldNames({"detail"}), v.marques4, fieldNames({"marque", "detail"})});
    m_lookups.supplier = addLookup({a.txtReffour, a.combo5, {a.txtNomfour}, v.fourniss, QStringLiteral("reffour"),
                                    fieldNames({"nomfour"}), v.fourniss2, fieldNames({"reffour", "nomfour"})});
    m_lookups.contract = addLookup({a.txtRefmaint, a.combo2, {}, v.ctrmaint, QStringLiteral("numcontrt"), {},
                                    v.ctrmaint1, fieldNames({"numcontrt", "detail"})});
    m_lookups.room = addLookup({a.txtNumsalle, a.combo1, {a.txtDetsalle}, v.salles, QStringLiteral("numsalle"),
                                fieldNames({"detsalle"}), v.salles1, fieldNames({"numsalle", "detsalle"})});
    m_lookups.user = addLookup({a.txtUtilisateu, a.combo6, {a.text1, a.text3}, v.utilisat,
                                QStringLiteral("matricule"), fieldNames({"utilisateu", "prenom"}), v.utilisat1,
                                fieldNames({"matricule", "utilisateu", "prenom"})});
}

// Value lists: what the user picks or types is kept as it is.
void MaterielvrnForm::makeConfigurationLookups() {
    const ConfigurationPage& c = m_card.conf;
    m_lookups.system = addLookup({c.txtSysexpl, c.combo2, {}, nullptr, {}, {}, m_views.sysex, fieldNames({"sysex"})});
    m_lookups.memory = addLookup({c.txtTypram, c.combo1, {}, nullptr, {}, {}, m_views.sysex, fieldNames({"typram"})});
}

void MaterielvrnForm::makePickLists() {
    MachinePickLists& p = m_pickLists;
    p.choixmodif12 = addPickList<recordform::ChoixTypes>(m_lookups.type, QStringLiteral("Choixmodif12"),
                                                         *m_views.types3, *m_views.categori1);
    p.choixmodif12->choosesOnlyWhileViewing = true;
    // After the type is taken, the room is the next thing to give.
    auto takeType = p.choixmodif12->handBack;
    p.choixmodif12->handBack = [this, takeType](const QString& code) {
        if (takeType) takeType(code);
        m_card.adm.combo1->setFocus();
    };
    p.directable12 = addPickList<recordform::ChoixMarques>(m_lookups.brand, QStringLiteral("Directable12"),
                                                           *m_views.marques4);
    p.directable13 = addPickList<recordform::DirecTable>(nullptr, QStringLiteral("Directable13"));
    recordform::DirecTable& systems = *p.directable13;
    systems.setWindowTitle(QStringLiteral("Systèmes d'exploitation et types de mémoires"));
    systems.label3->setText(QStringLiteral("Systèmes d'exploitation et mémoires"));
    systems.hints.label2->setText(QStringLiteral("Double-cliquez sur un système ou un type de mémoire disponible"));
    systems.command2->setText(QStringLiteral("Nouveau"));
    systems.choosesOnDoubleClick = false;
    systems.setList(QStringLiteral("grdSysex"), *m_views.sysex,
                    {{QStringLiteral("sysex"), QStringLiteral("Systèmes d'exploitation")},
                     {QStringLiteral("typram"), QStringLiteral("Types de mémoires")}},
                    /*appending=*/true);
    systems.label4 = new QLabel(QStringLiteral("Pour ajouter un élément, si une cellule du tableau est vide, cliquez "
                                               "sur modifier puis saisissez y un nouvel élément, sinon, cliquez sur "
                                               "nouveau"),
                                &systems);
    systems.label4->setObjectName(QStringLiteral("Label4"));
    systems.label4->setWordWrap(true);
    if (auto* grid = qobject_cast<QGridLayout*>(systems.layout())) grid->addWidget(systems.label4, 4, 0, 1, 3);
}

void MaterielvrnForm::showTypes() {
    m_pickLists.choixmodif12->showOver();
}

void MaterielvrnForm::showBrands() {
    m_pickLists.directable12->showOver();
}

void MaterielvrnForm::showSystems() {
    m_pickLists.directable13->showOver();
}

// A machine's type is a type of a machine: never a component's or a
// software's, even one a pick list just moved to such a category.
QString MaterielvrnForm::typeRefusal(const QString& code) const {
    xbase::View& types = *m_views.types3;
    xbase::Status st = types.seek(xbase::Value(code.toStdString()));
    if (st && !types.eof() && currentText(types, "type") == code) {
        auto row = types.current();
        if (row && isMachineType(**row)) return {};
    }
    return QStringLiteral("« %1 » n'est pas un type de matériel : choisissez un type de la liste.").arg(code);
}

void MaterielvrnForm::connectCard() {
    QTabWidget* inner = m_card.pageframe;
    connect(inner, &QTabWidget::currentChanged, this, [this](int index) { showInnerPage(index); });
    // The three identification boxes are one field: they show one text.
    const std::vector<QLineEdit*> designs = {m_card.adm.txtDesignmat, m_card.conf.txtDesignmat,
                                             m_card.div.txtDesignmat};
    for (QLineEdit* box : designs)
        connect(box, &QLineEdit::textEdited, this, [designs, box](const QString& text) {
            for (QLineEdit* other : designs)
                if (other != box) other->setText(text);
        });
    const ConfigurationPage& c = m_card.conf;
    for (auto [spin, shown] : {std::pair{c.spinner1, c.txtRam}, std::pair{c.spinner2, c.txtBarrettes}})
        connect(spin, &QSpinBox::valueChanged, this, [this, spin, shown](int value) {
            if (recordform::FieldBinding* b = recordPage().binding(spin); b && b->dirty())
                shown->setText(QString::number(value));
        });
    // A choice validated refreshes the form: the type decides the
    // Configuration page.
    for (const auto& lookup : lookups())
        connect(lookup.get(), &recordform::LookupField::codeChanged, this, [this] { refresh(); });
}

void MaterielvrnForm::showInnerPage(int index) {
    colourInnerTabs(index);
    if (m_card.pageframe->currentIndex() != index) m_card.pageframe->setCurrentIndex(index);
    if (index != kDivers) refresh();
}

// The page shown has its caption in yellow, the others in black.
void MaterielvrnForm::colourInnerTabs(int shown) {
    QTabBar* bar = m_card.pageframe->tabBar();
    for (int i = 0; i < bar->count(); ++i)
        bar->setTabTextColor(i, i == shown ? QColor(255, 255, 0) : QColor(0, 0, 0));
}

// ------------------------------------------------------------ states of the card

// Configuration belongs to computers ("micr") and other machines ("mach",
// part of the page covered); any other category has none.
void MaterielvrnForm::applyConfigurationState() {
    const QString categ = m_views.types->recno() != 0 ? currentText(*m_views.types, "categ") : QString();
    const bool micr = sameCategory(categ, "micr");
    const bool mach = sameCategory(categ, "mach");
    QTabWidget* inner = m_card.pageframe;
    // Away from the page before it is disabled, or the page frame would
    // show the next page instead.
    if (!micr && !mach && inner->currentIndex() == kConfiguration) inner->setCurrentIndex(kAdministration);
    inner->setTabEnabled(kConfiguration, micr || mach);
    ConfigurationPage& c = m_card.conf;
    c.shape5->setVisible(mach);
    c.shape6->setVisible(mach);
    if (mach) {
        c.shape5->raise();
        c.shape6->raise();
    }
    // What the panels cover is out of reach of the keyboard too.
    for (QWidget* covered : {static_cast<QWidget*>(c.spinner1), static_cast<QWidget*>(c.spinner2),
                             static_cast<QWidget*>(c.txtTypram), static_cast<QWidget*>(c.combo1),
                             static_cast<QWidget*>(c.cmdPlus7), static_cast<QWidget*>(c.grdInstallations)})
        covered->setEnabled(!mach);
    recordform::applyMode(*c.page, mode(), recordform::kEditBackground);
}

void MaterielvrnForm::applyBreakdownState() {
    const bool broken = currentFlag(mainView(), "panne");
    m_card.lblPanne->setVisible(broken);
    m_card.cmdPanne->setEnabled(!broken && context().fullAccess() && mainView().recno() != 0);
}

// Software and components go with a machine already saved: a new one
// could be dropped by Annuler and leave them pointing at nothing.
void MaterielvrnForm::applyAddButtons() {
    const bool saved = mainView().recno() != 0 && !neverSaved();
    m_card.conf.cmdAjoutLog->setEnabled(saved && !m_card.conf.shape6->isVisibleTo(m_card.conf.page));
    m_card.conf.cmdloccomp->setEnabled(saved);
}

void MaterielvrnForm::applyEditAdditions(bool edit) {
    m_card.lbltype->setVisible(edit);
    m_card.lbldesign->setVisible(edit);
    m_card.conf.grdComposan->setFlagReachable(edit, kBreakdownColumnWidth);
}

void MaterielvrnForm::reloadLists() {
    for (const auto& lookup : lookups()) lookup->reloadList();
}

// ------------------------------------------------------------ record-page events

bool MaterielvrnForm::beforeModify() {
    m_card.adm.txtDesignmat->setFocus();
    return true;
}

// New enters edit mode through the same step.
void MaterielvrnForm::afterModify() {
    applyEditAdditions(true);
    reloadLists();
    refresh();
    m_card.adm.txtDesignmat->setFocus();
}

void MaterielvrnForm::afterNew(bool made) {
    if (made) m_card.adm.txtDesignmat->setFocus();
}

void MaterielvrnForm::afterSave(const recordform::SaveContext&, const recordform::SaveOutcome& outcome) {
    if (!outcome.saved) return;  // still in edit mode, nothing written
    applyEditAdditions(false);
    refresh();
}

void MaterielvrnForm::afterCancel() {
    applyEditAdditions(false);
    refresh();
}

// Once the deletion is confirmed, the machine's installation rows go in
// its own commit. A machine never saved has none.
xbase::Status MaterielvrnForm::stageWithDeletion(std::vector<xbase::View*>& views) {
    if (mainView().recno() == 0 || neverSaved()) return {};
    views.push_back(m_views.instalog1);
    return stageRemovalByKey(*m_views.instalog1, "ref_matos", textOf(mainView(), "refmat"));
}

QString MaterielvrnForm::cardHeading() const {
    return kMachineHeading;
}

void MaterielvrnForm::offerRelatedTables(report::ViewRowSource& rows) {
    rows.addLookup(QStringLiteral("types"), *m_views.types, QStringLiteral("typemat"));
    rows.addLookup(QStringLiteral("marques"), *m_views.marques, QStringLiteral("marque"));
    rows.addLookup(QStringLiteral("fourniss"), *m_views.fourniss, QStringLiteral("reffour"));
    rows.addLookup(QStringLiteral("salles"), *m_views.salles, QStringLiteral("numsalle"));
    rows.addLookup(QStringLiteral("utilisat"), *m_views.utilisat, QStringLiteral("utilisateu"));
}

}  // namespace gardalis::inventory
