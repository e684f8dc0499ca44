// The machine card's links to other forms: the drill-down labels, the
// "+" buttons that create a missing reference, the grids of installed
// software and components, the add-component protocol and the breakdown
// declarations.
#include <QTimer>

#include "core/context/app_context.h"
#include "core/context/breakdown_target.h"
#include "core/counters.h"
#include "inventory/compvrn_form.h"
#include "inventory/links.h"
#include "inventory/materielvrn_form.h"

namespace gardalis::inventory {

namespace {

using xbase::CompareOp;

// References of machines, software and components: four characters.
constexpr int kKeyWidth = int(core::kReferenceDigits);

const QString kNotSavedYet = QStringLiteral(
    "Cette machine n'est pas encore enregistrée : validez-la d'abord, puis ajoutez-lui ses %1.");

QString text(const QLineEdit* box) {
    return box->text().trimmed();
}

}  // namespace

void MaterielvrnForm::connectLinks() {
    const AdministrationPage& a = m_card.adm;
    const ConfigurationPage& c = m_card.conf;
    connect(a.label7, &ClickableLabel::clicked, this, [this] { drillToRoom(); });
    connect(a.label8, &ClickableLabel::clicked, this, [this] { drillToContract(); });
    connect(a.label3, &ClickableLabel::clicked, this, [this] { drillToSupplier(); });
    connect(a.label2, &ClickableLabel::clicked, this, [this] { drillToUser(); });
    connect(a.cmdPlus3, &QPushButton::clicked, this, [this] { createSupplier(); });
    connect(a.cmdPlus5, &QPushButton::clicked, this, [this] { createContract(); });
    connect(a.cmdPlus4, &QPushButton::clicked, this, [this] { createRoom(); });
    connect(a.command1, &QPushButton::clicked, this, [this] { createUser(); });
    connect(c.label2, &ClickableLabel::clicked, this, [this] { listComponents(); });
    connect(c.cmdAjoutLog, &QPushButton::clicked, this, [this] { addSoftware(); });
    connect(c.cmdloccomp, &QPushButton::clicked, this, [this] { addComponent(); });
    // Queued: the opened form refreshes this one's grids while the grid's
    // own event is still being handled otherwise.
    connect(c.grdInstallations, &RelatedGrid::rowActivated, this, [this](int row) { openSoftware(row); },
            Qt::QueuedConnection);
    connect(c.grdComposan, &RelatedGrid::rowActivated, this, [this](int row) { openComponent(row); },
            Qt::QueuedConnection);
    connect(c.grdComposan, &RelatedGrid::flagClicked, this, [this](int row) { declareComponentBreakdown(row); },
            Qt::QueuedConnection);
    connect(m_card.cmdPanne, &QPushButton::clicked, this, [this] { declareBreakdown(); });
    connect(m_card.lblPanne, &ClickableLabel::doubleClicked, this, [this] { openBreakdowns(); },
            Qt::QueuedConnection);
}

// ------------------------------------------------------------ drill-down labels

namespace {

// The key of a link field at its full width, so that the form opened
// finds that key alone.
core::HandedCondition keyOf(xbase::View& main, const char* field, const QString& targetField,
                            const QString& key) {
    const int f = main.table().fieldIndex(field);
    return {targetField, CompareOp::kEqual, fullWidthKey(key, f >= 0 ? main.table().field(f).width : 0)};
}

}  // namespace

void MaterielvrnForm::drillToRoom() {
    const QString room = text(m_card.adm.txtNumsalle);
    if (room.isEmpty() || text(m_card.adm.txtDetsalle).isEmpty()) return;
    context().vars().filtre = room;
    drillDown(context(), core::kSallvrn, {keyOf(mainView(), "numsalle", QStringLiteral("numsalle"), room)});
}

void MaterielvrnForm::drillToContract() {
    const QString contract = text(m_card.adm.txtRefmaint);
    if (contract.isEmpty()) return;
    context().vars().filtre = contract;
    drillDown(context(), core::kContrvrn, {keyOf(mainView(), "refmaint", QStringLiteral("numcontrt"), contract)});
}

void MaterielvrnForm::drillToSupplier() {
    const QString supplier = text(m_card.adm.txtReffour);
    if (supplier.isEmpty() || text(m_card.adm.txtNomfour).isEmpty()) return;
    context().vars().filtre = supplier;
    drillDown(context(), core::kFournvrn, {keyOf(mainView(), "reffour", QStringLiteral("reffour"), supplier)});
}

// A user code that names nobody shows no surname, and opens nothing.
void MaterielvrnForm::drillToUser() {
    if (text(m_card.adm.text1).isEmpty()) return;
    const QString user = text(m_card.adm.txtUtilisateu);
    context().vars().filtre = user;
    drillDown(context(), core::kUtilivrn, {keyOf(mainView(), "utilisateu", QStringLiteral("matricule"), user)});
}

// ------------------------------------------------------------ create-reference buttons

void MaterielvrnForm::createSupplier() {
    createReference(context(), core::kFournvrn, false);
}

void MaterielvrnForm::createContract() {
    createReference(context(), core::kContrvrn, true);
}

void MaterielvrnForm::createRoom() {
    createReference(context(), core::kSallvrn, true);
}

void MaterielvrnForm::createUser() {
    createReference(context(), core::kUtilivrn, false);
}

// ------------------------------------------------------------ related grids

void MaterielvrnForm::loadRelatedGrids() {
    loadInstallations();
    loadComponents();
}

// Each row of the grid is a row of the relation's child for this machine;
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
        const bool broken = currentText(parts, "panne") == QStringLiteral("Vrai");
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
    if (row < 0 || row >= int(rows.size()) || rows[size_t(row)].key.isEmpty()) return;
    const QString key = rows[size_t(row)].key;
    context().vars().filtre = key;
    if (recordform::RecordFormSet* software = drillDown(
            context(), core::kLogivrn, {{QStringLiteral("reflog"), CompareOp::kEqual, fullWidthKey(key, kKeyWidth)}}))
        software->refresh();
}

void MaterielvrnForm::openComponent(int row) {
    const auto& rows = m_card.conf.grdComposan->rows();
    if (row < 0 || row >= int(rows.size()) || rows[size_t(row)].key.isEmpty()) return;
    const QString key = rows[size_t(row)].key;
    context().vars().filtre = key;
    drillDown(context(), core::kCompvrn, {{QStringLiteral("refmat"), CompareOp::kEqual, fullWidthKey(key, kKeyWidth)}});
}

// The machine's components, on the components form's list page.
void MaterielvrnForm::listComponents() {
    const QString machine = text(recordPage().txtref);
    filteredList(context(), core::kCompvrn,
                 {{QStringLiteral("refpc"), CompareOp::kEqual, fullWidthKey(machine, kKeyWidth)}});
}

// ------------------------------------------------------------ adding software and components

void MaterielvrnForm::addSoftware() {
    if (neverSaved()) {
        context().dialogs().inform(forms::MessageIcon::kInformation, QStringLiteral("Gardalis"),
                                   kNotSavedYet.arg(QStringLiteral("logiciels")));
        return;
    }
    // The assignment dialog writes the installation rows itself; the grid
    // shows them as it left them.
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
    context().vars().filtre = machine;
    if (auto* components = dynamic_cast<CompvrnForm*>(openRecordForm(context(), core::kCompvrn)))
        components->addComponentTo(machine);
}

// ------------------------------------------------------------ breakdowns

namespace {

// The breakdowns form opened on its record page with a new breakdown of
// `machine` (and of `component`, a single blank for none) saved as far as
// the user's urgency allows.
void declareTo(core::AppContext& ctx, const QString& machine, const QString& fault, const QString& component) {
    recordform::RecordFormSet* form = openRecordForm(ctx, core::kPanvrn);
    core::BreakdownTarget* breakdowns = form ? core::breakdownTargetOf(form) : nullptr;
    if (!breakdowns) return;
    form->putRecordPageFirst();
    if (!breakdowns->beginBreakdown()) return;
    breakdowns->chooseMachine(machine);
    breakdowns->setFault(fault);
    breakdowns->setComponent(component);
    breakdowns->pressSave();
}

}  // namespace

void MaterielvrnForm::declareBreakdown() {
    if (mainView().recno() == 0 || currentText(mainView(), "panne") == QStringLiteral("Vrai") || !mayChange())
        return;
    if (!context().dialogs().askYesNo(forms::MessageIcon::kQuestion, QString(),
                                      QStringLiteral("Voulez vous déclarer ce matériel en panne ?")))
        return;
    const QString machine = text(recordPage().txtref);
    context().vars().filtre = machine;
    declareTo(context(), machine, QStringLiteral("En panne"), QStringLiteral(" "));
}

// Reached in edit mode only, where the "Panne" column is shown.
void MaterielvrnForm::declareComponentBreakdown(int row) {
    const auto& rows = m_card.conf.grdComposan->rows();
    if (mode() != recordform::Mode::kEdit || row < 0 || row >= int(rows.size()) || rows[size_t(row)].flag) return;
    if (!context().dialogs().askYesNo(forms::MessageIcon::kQuestion, QString(),
                                      QStringLiteral("Voulez vous déclarer ce composant en panne ?")))
        return;
    const RelatedRow& part = rows[size_t(row)];
    context().vars().filtre = part.key;
    const QString fault = part.cells.value(0).trimmed() + QLatin1Char(' ') + part.cells.value(1).trimmed();
    declareTo(context(), text(recordPage().txtref), fault, part.key);
}

// The open breakdowns of the machine; the machines form then closes,
// which it may only in view mode (its edits would go unsaved).
void MaterielvrnForm::openBreakdowns() {
    if (mode() != recordform::Mode::kView || deletionMode() || mainView().recno() == 0) return;
    const QString machine = text(recordPage().txtref);
    context().vars().filtre = machine;
    if (!drillDown(context(), core::kPanvrn,
                   {{QStringLiteral("refmatos"), CompareOp::kEqual, fullWidthKey(machine, kKeyWidth)},
                    {QStringLiteral("dateinterv"), CompareOp::kEqual, xbase::Date()}}))
        return;
    close();
}

}  // namespace gardalis::inventory
