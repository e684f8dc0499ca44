// The machine card's links to other forms: the drill-down labels, the
// "+" buttons, the grids of installed software and components, the
// add-component protocol and the breakdown declarations.
#include "core/context/app_context.h"
#include "core/context/breakdown_target.h"
#include "core/context/named_forms.h"
#include "inventory/compvrn_form.h"
#include "inventory/materielvrn_form.h"
#include "recordform/view_text.h"

namespace gardalis::inventory {

using namespace recordform;

namespace {

using recordform::Opening;
using xbase::CompareOp;

const QString kNotSavedYet = QStringLiteral(
    "Cette machine n'est pas encore enregistrée : validez-la d'abord, puis ajoutez-lui ses %1.");

QString text(const QLineEdit* box) {
    return box->text().trimmed();
}

QString module(const core::NamedForm& form) {
    return QString::fromUtf8(form.module);
}

}  // namespace

void MaterielvrnForm::connectButtons() {
    const AdministrationPage& a = m_card.adm;
    const ConfigurationPage& c = m_card.conf;
    connect(a.cmdPlus, &QPushButton::clicked, this, [this] { showTypes(); });
    connect(a.cmdPlus2, &QPushButton::clicked, this, [this] { showBrands(); });
    connect(a.cmdPlus3, &QPushButton::clicked, this, [this] { createSupplier(); });
    connect(a.cmdPlus5, &QPushButton::clicked, this, [this] { createContract(); });
    connect(a.cmdPlus4, &QPushButton::clicked, this, [this] { createRoom(); });
    connect(a.command1, &QPushButton::clicked, this, [this] { createUser(); });
    connect(c.cmdPlus6, &QPushButton::clicked, this, [this] { showSystems(); });
    connect(c.cmdPlus7, &QPushButton::clicked, this, [this] { showSystems(); });
    connect(c.cmdAjoutLog, &QPushButton::clicked, this, [this] { addSoftware(); });
    connect(c.cmdloccomp, &QPushButton::clicked, this, [this] { addComponent(); });
    connect(m_card.cmdPanne, &QPushButton::clicked, this, [this] { declareBreakdown(); });
}

void MaterielvrnForm::connectLinks() {
    const AdministrationPage& a = m_card.adm;
    const ConfigurationPage& c = m_card.conf;
    connect(a.label7, &recordform::DrillLabel::clicked, this, [this] { drillToRoom(); });
    connect(a.label8, &recordform::DrillLabel::clicked, this, [this] { drillToContract(); });
    connect(a.label3, &recordform::DrillLabel::clicked, this, [this] { drillToSupplier(); });
    connect(a.label2, &recordform::DrillLabel::clicked, this, [this] { drillToUser(); });
    connect(c.label2, &recordform::DrillLabel::clicked, this, [this] { listComponents(); });
    // Queued: the form opened refreshes this one's grids, which must not
    // happen while the grid's own event is being handled; the breakdowns
    // link closes this form.
    connect(c.grdInstallations, &RelatedGrid::rowActivated, this, [this](int row) { openSoftware(row); },
            Qt::QueuedConnection);
    connect(c.grdComposan, &RelatedGrid::rowActivated, this, [this](int row) { openComponent(row); },
            Qt::QueuedConnection);
    connect(c.grdComposan, &RelatedGrid::flagClicked, this, [this](int row) { declareComponentBreakdown(row); },
            Qt::QueuedConnection);
    connect(m_card.lblPanne, &recordform::DrillLabel::doubleClicked, this, [this] { openBreakdowns(); },
            Qt::QueuedConnection);
}

// ------------------------------------------------------------ drill-down labels

void MaterielvrnForm::drillToRoom() {
    if (text(m_card.adm.txtDetsalle).isEmpty()) return;
    drillDown(module(core::kSallvrn), QStringLiteral("numsalle"), text(m_card.adm.txtNumsalle));
}

void MaterielvrnForm::drillToContract() {
    drillDown(module(core::kContrvrn), QStringLiteral("numcontrt"), text(m_card.adm.txtRefmaint));
}

void MaterielvrnForm::drillToSupplier() {
    if (text(m_card.adm.txtNomfour).isEmpty()) return;
    drillDown(module(core::kFournvrn), QStringLiteral("reffour"), text(m_card.adm.txtReffour));
}

// A user code that names nobody shows no surname, and opens nothing.
void MaterielvrnForm::drillToUser() {
    if (text(m_card.adm.text1).isEmpty()) return;
    drillDown(module(core::kUtilivrn), QStringLiteral("matricule"), text(m_card.adm.txtUtilisateu));
}

// ------------------------------------------------------------ create-reference buttons

void MaterielvrnForm::createSupplier() {
    createReferenceIn(module(core::kFournvrn), false);
}

void MaterielvrnForm::createContract() {
    createReferenceIn(module(core::kContrvrn), true);
}

void MaterielvrnForm::createRoom() {
    createReferenceIn(module(core::kSallvrn), true);
}

void MaterielvrnForm::createUser() {
    createReferenceIn(module(core::kUtilivrn), false);
}

// ------------------------------------------------------------ related grids

void MaterielvrnForm::loadRelatedGrids() {
    loadInstallations();
    loadComponents();
}

// Each row of a grid is a row of the relation's child for this machine;
// the child is back on its first row afterwards.
void MaterielvrnForm::loadInstallations() {
    std::vector<RelatedRow> rows;
    xbase::View& links = *m_views.instalog;
    xbase::Status st = links.top();
    for (; st && !links.eof(); st = links.next())
        rows.push_back({{currentText(*m_views.logiciel, "titre"), currentText(*m_views.logiciel, "version")},
                        false, {}, currentText(links, "ref_log")});
    if (st) st = links.top();
    if (!st) showError(st);
    m_card.conf.grdInstallations->setRows(std::move(rows));
}

void MaterielvrnForm::loadComponents() {
    std::vector<RelatedRow> rows;
    xbase::View& parts = *m_views.composan;
    xbase::Status st = parts.top();
    for (; st && !parts.eof(); st = parts.next()) {
        const bool broken = currentFlag(parts, "panne");
        rows.push_back({{currentText(*m_views.types2, "design"), currentText(parts, "designmat")},
                        broken,
                        broken ? QColor(255, 0, 0) : QColor(255, 255, 0),
                        currentText(parts, "refmat")});
    }
    if (st) st = parts.top();
    if (!st) showError(st);
    m_card.conf.grdComposan->setRows(std::move(rows));
}

void MaterielvrnForm::openSoftware(int row) {
    const auto& rows = m_card.conf.grdInstallations->rows();
    if (row < 0 || row >= int(rows.size())) return;
    if (recordform::RecordFormSet* software =
            drillDown(module(core::kLogivrn), QStringLiteral("reflog"), rows[size_t(row)].key))
        software->refresh();
}

void MaterielvrnForm::openComponent(int row) {
    const auto& rows = m_card.conf.grdComposan->rows();
    if (row < 0 || row >= int(rows.size())) return;
    drillDown(module(core::kCompvrn), QStringLiteral("refmat"), rows[size_t(row)].key);
}

// The machine's components on the components form's list page, New disabled.
void MaterielvrnForm::listComponents() {
    const QString machine = text(recordPage().txtref);
    recordform::openForm(context(), Opening::filteredList(module(core::kCompvrn),
                                                          {{QStringLiteral("refpc"), machine.toStdString()}}));
}

// ------------------------------------------------------------ adding software and components

void MaterielvrnForm::addSoftware() {
    if (neverSaved()) {
        context().dialogs().inform(forms::MessageIcon::kInformation, QStringLiteral("Gardalis"),
                                   kNotSavedYet.arg(QStringLiteral("logiciels")));
        return;
    }
    // The assignment dialog writes the installation rows itself; the grid
    // shows them as it left them when this form is active again.
    context().vars().matos = text(recordPage().txtref);
    core::openNamedForm(context(), core::kChoixlog);
    refresh();
}

void MaterielvrnForm::addComponent() {
    if (neverSaved()) {
        context().dialogs().inform(forms::MessageIcon::kInformation, QStringLiteral("Gardalis"),
                                   kNotSavedYet.arg(QStringLiteral("composants")));
        return;
    }
    const QString machine = text(recordPage().txtref);
    Opening opening = Opening::newRecord(module(core::kCompvrn));
    opening.filtre = machine;
    if (auto* components = dynamic_cast<CompvrnForm*>(recordform::openForm(context(), opening)))
        components->addComponentTo(machine);
}

// ------------------------------------------------------------ breakdowns

namespace {

// The breakdowns form on its record page with a new breakdown of the
// machine (and of one of its components, a single blank for none), saved
// as far as the user's urgency allows.
void declareTo(core::AppContext& ctx, Opening opening, const QString& machine, const QString& fault,
               const QString& component) {
    recordform::RecordFormSet* form = recordform::openForm(ctx, opening);
    core::BreakdownTarget* breakdowns = form ? core::breakdownTargetOf(form) : nullptr;
    if (!breakdowns || form->mode() != recordform::Mode::kEdit) return;
    breakdowns->chooseMachine(machine);
    breakdowns->setFault(fault);
    breakdowns->setComponent(component);
    breakdowns->pressSave();
}

}  // namespace

void MaterielvrnForm::declareBreakdown() {
    if (mainView().recno() == 0 || currentFlag(mainView(), "panne") || !mayChange())
        return;
    if (!context().dialogs().askYesNo(forms::MessageIcon::kQuestion, QString(),
                                      QStringLiteral("Voulez vous déclarer ce matériel en panne ?")))
        return;
    const QString machine = text(recordPage().txtref);
    Opening opening = Opening::newRecord(module(core::kPanvrn));
    opening.filtre = machine;
    declareTo(context(), opening, machine, QStringLiteral("En panne"), QStringLiteral(" "));
}

// Reached in edit mode only, where the "Panne" column is shown.
void MaterielvrnForm::declareComponentBreakdown(int row) {
    const auto& rows = m_card.conf.grdComposan->rows();
    if (mode() != recordform::Mode::kEdit || row < 0 || row >= int(rows.size()) || rows[size_t(row)].flag) return;
    if (!context().dialogs().askYesNo(forms::MessageIcon::kQuestion, QString(),
                                      QStringLiteral("Voulez vous déclarer ce composant en panne ?")))
        return;
    const RelatedRow& part = rows[size_t(row)];
    const QString machine = text(recordPage().txtref);
    Opening opening = Opening::newRecord(module(core::kPanvrn));
    opening.filtre = part.key;
    opening.filtre2 = machine;
    const QString fault = part.cells.value(0).trimmed() + QLatin1Char(' ') + part.cells.value(1).trimmed();
    declareTo(context(), opening, machine, fault, part.key);
}

// The open breakdowns of the machine; this form then closes, which it may
// in view mode only (its edits would go unsaved).
void MaterielvrnForm::openBreakdowns() {
    if (mode() != recordform::Mode::kView || deletionMode() || mainView().recno() == 0) return;
    const QString machine = text(recordPage().txtref);
    if (!recordform::openForm(context(),
                              Opening::drillDown(module(core::kPanvrn),
                                                 {{QStringLiteral("refmatos"), machine.toStdString()},
                                                  {QStringLiteral("dateinterv"), xbase::Date()}})))
        return;
    close();
}

}  // namespace gardalis::inventory
