/*
 * Runs the maintenance contracts form on top of EntityFormSet, whose hooks it fills in. The views
 * must be open before the card is bound or a supplier cell is read, and each refresh empties the
 * supplier cell cache and reloads the machines grid from the related views. The expired list
 * combines a condition in the filter panel with a second one passed to applyFilter(). New
 * contracts start with a placeholder number that beforeSave() refuses, leaving afterSave() to
 * cancel the page.
 */
#include "records/contrvrn_form.h"

#include <QHeaderView>

#include "core/context/app_context.h"
#include "core/context/named_forms.h"
#include "recordform/data_environment.h"
#include "recordform/nested_cell.h"
#include "recordform/view_text.h"

namespace gardalis::records {

namespace {

using recordform::currentFlag;
using recordform::currentText;
using recordform::fieldNames;
using recordform::kBuffered;
using recordform::kUnbuffered;
using xbase::CompareOp;

// Three entries open the same table `fourniss` because each view has its own current row: one
// follows the contract, one fills the drop-down list, one serves the list's cells. Sharing one
// would let the painting of a cell move the supplier shown on the card.
const recordform::ViewSpec<ContractViews> kViews[] = {
    {&ContractViews::ctrmaint, "ctrmaint", "ctrmaint", "", kBuffered},
    {&ContractViews::fourniss, "fourniss", "fourniss", "reffour", kBuffered},
    {&ContractViews::materiel, "materiel", "materiel", "", kBuffered},
    {&ContractViews::types, "types", "types", "", kBuffered},
    {&ContractViews::fourniss1, "fourniss1", "fourniss", "reffour", kBuffered},
    {&ContractViews::fourniss2, "fourniss2", "fourniss", "reffour", kUnbuffered},
};

// The links chain: the current contract selects its machines, and the current machine selects its
// type. loadMachines() relies on both and does no seek of its own.
const recordform::RelationSpec<ContractViews> kRelations[] = {
    {&ContractViews::ctrmaint, "numcontrt", &ContractViews::materiel, "refmaint"},
    {&ContractViews::materiel, "typemat", &ContractViews::types, "type"},
};

// Grid columns count one ahead of the caption list in definition(): "Fournisseur" has index 2
// there and 3 here, "Fin" 3 there and 4 here. Reordering the captions means changing these too.
constexpr int kSupplierColumn = 3;
constexpr int kEndColumn = 4;
constexpr int kSupplierColumnWidth = 250;
constexpr int kSupplierReferenceWidth = 60;
// Written by newRecordStep() and compared by beforeSave(); both must use this one string.
const QString kPlaceholder = QStringLiteral("????");
const QColor kBrokenDown(255, 128, 128);
const QColor kWhite(255, 255, 255);

}  // namespace

ContrvrnForm::ContrvrnForm(core::AppContext& ctx) : EntityFormSet(ctx) {}

ContrvrnForm::~ContrvrnForm() = default;

recordform::FormDefinition ContrvrnForm::definition() const {
    recordform::FormDefinition d;
    d.caption = QString::fromUtf8(core::kContrvrn.caption);
    // The number's column is captioned as the welcome screen names it.
    d.columnCaptions = {QStringLiteral("N° contrat"), QStringLiteral("Détail"),      QStringLiteral("Fournisseur"),
                        QStringLiteral("Fin"),        QStringLiteral("Délai"),       QStringLiteral("Coût en F"),
                        QStringLiteral("Coût en euro"), QStringLiteral("Règlement"), QStringLiteral("Durée")};
    d.layoutPrefix = QStringLiteral("CONT");
    return d;
}

xbase::Result<xbase::View*> ContrvrnForm::openDataEnvironment(xbase::Session& session) {
    GARDALIS_RETURN_IF_ERROR(recordform::openAndRelate(
        kViews, kRelations, m_views,
        [&](const QString& table, const QString& alias, xbase::Buffering b) { return openTable(session, table, alias, b); }));
    return m_views.ctrmaint;
}

void ContrvrnForm::offerRelatedTables(report::ViewRowSource& rows) {
    rows.addLookup(QStringLiteral("fourniss"), *m_views.fourniss, QStringLiteral("numfour"));
}

// ------------------------------------------------------------ list page

void ContrvrnForm::buildListPage(recordform::ListPage& page) {
    command2 = new QPushButton(QStringLiteral("Contrats périmés"), &page);
    command2->setObjectName(QStringLiteral("Command2"));
    command2->setGeometry(312, 32, 160, 26);
    connect(command2, &QPushButton::clicked, this, [this] { showExpired(); });
}

QStringList ContrvrnForm::supplierCells(const QString& code) {
    // Created at the first cell asked for, which must come after openDataEnvironment() has set
    // fourniss2.
    if (!m_supplierCells) m_supplierCells = std::make_unique<recordform::KeyedCells>(*m_views.fourniss2, "reffour", "nomfour");
    return m_supplierCells->cells(code);
}

// The end date, ascending, on or before today and set (a contract without
// end date never expires); today as the filter is applied.
void ContrvrnForm::showExpired() {
    if (!filterMode()) toggleFilterMode();
    grid().headerClick(kEndColumn);
    const xbase::Date today = xbase::Date::fromJulianDay(int32_t(context().clock().today().toJulianDay()));
    filterPanel().setCondition(0, QStringLiteral("finmaint"), grid().viewModel()->caption(kEndColumn),
                               {"finmaint", CompareOp::kLessOrEqual, xbase::Value(today), {}});
    // The panel's condition keeps dates up to today; this one drops the empty date. With today at
    // 15 March, end dates of 14 and 15 March are listed, 16 March and a blank one are not.
    applyFilter({{"finmaint", CompareOp::kGreater, xbase::Value(xbase::Date()), {}}});
    command2->hide();
}

void ContrvrnForm::afterEntityFilterToggle(bool on) {
    if (command2) command2->setVisible(!on);
}

// ------------------------------------------------------------ the card

void ContrvrnForm::buildRecordPage(recordform::RecordPage& page) {
    page.label1->setText(QStringLiteral("Contrat N°"));
    page.label1->setGeometry(8, 10, 80, 18);
    page.txtref->setGeometry(90, page.txtref->y(), 170, page.txtref->height());
    buildContractCard(&page, m_card);
    bindCard();
    const ContractCard& c = m_card;
    // The card must be built and the views open by now, since the lookup takes both: `fourniss`
    // supplies the three shown boxes and `fourniss1` the drop-down list.
    m_supplier = addLookup({c.txtNumfour, c.combo4, {c.txtNomfour, c.txtVillefour, c.txtCpfour}, m_views.fourniss,
                            QStringLiteral("reffour"), fieldNames({"nomfour", "villefour", "cpfour"}),
                            m_views.fourniss1, fieldNames({"reffour", "nomfour"})});
    addPricePair(c.txtCoutctrt, c.txtCouteuro, recordform::PriceRule::kAlways);
}

void ContrvrnForm::bindCard() {
    const ContractCard& c = m_card;
    const std::pair<QWidget*, const char*> bound[] = {
        {c.txtNumcontrt, "numcontrt"},   {c.txtDetail, "detail"},     {c.txtFinmaint, "finmaint"},
        {c.txtDelaicontr, "delaicontr"}, {c.txtCoutctrt, "coutctrt"}, {c.txtCouteuro, "couteuro"},
        {c.txtDatereglmt, "datereglmt"}, {c.txtDureectrt, "dureectrt"}, {c.txtNumfour, "numfour"}};
    for (const auto& [control, field] : bound)
        if (xbase::Status st = recordPage().bind(control, mainView(), QString::fromLatin1(field)); !st) showError(st);
}

void ContrvrnForm::connectCard() {
    connect(m_card.label3, &recordform::DrillLabel::clicked, this, [this] { drillToSupplier(); });
    connect(m_card.cmdPlus3, &QPushButton::clicked, this, [this] { createSupplier(); });
    // Queued: the machines form opened refreshes this one.
    connect(m_card.grdMaterielvq, &recordform::RelatedGrid::rowActivated, this, [this](int row) { openMachine(row); },
            Qt::QueuedConnection);
    mirrorNumber(recordPage().txtref, m_card.txtNumcontrt);
    mirrorNumber(m_card.txtNumcontrt, recordPage().txtref);
}

// The two boxes of the number show what either takes; the one typed into
// writes it.
void ContrvrnForm::mirrorNumber(QLineEdit* from, QLineEdit* to) {
    // textEdited is emitted for typing only, not for setText(), so the two opposite connections do
    // not call each other endlessly.
    connect(from, &QLineEdit::textEdited, to, [to](const QString& text) { to->setText(text); });
}

void ContrvrnForm::afterEntityInit() {
    connectCard();
    QHeaderView* header = grid().horizontalHeader();
    // The reference width and the column width are scaled by the same ratio to stay in proportion:
    // at 1.25, 60 becomes 75 and 250 becomes 312, the half being cut off.
    grid().setItemDelegateForColumn(
        kSupplierColumn, new recordform::NestedCellDelegate([this](const QString& code) { return supplierCells(code); },
                                                            {int(kSupplierReferenceWidth * fitFactors().ratio())}, &grid()));
    header->resizeSection(kSupplierColumn, int(kSupplierColumnWidth * fitFactors().ratio()));
    // The machines' rows as high as the fitted font needs.
    QTableWidget* machines = m_card.grdMaterielvq;
    machines->verticalHeader()->setDefaultSectionSize(machines->fontMetrics().height() + 6);
}

void ContrvrnForm::afterEntityRefresh() {
    if (m_supplierCells) m_supplierCells->clear();  // another form may have renamed a supplier
    loadMachines();
}

// The machines whose contract is this one; a broken-down one in light red.
void ContrvrnForm::loadMachines() {
    std::vector<recordform::RelatedRow> rows;
    xbase::View& machines = *m_views.materiel;
    // With no current contract the loop is skipped, `st` stays a success and setRows() receives an
    // empty list, which clears the previous contract's machines.
    xbase::Status st = mainView().eof() ? xbase::Status() : machines.top();
    for (; st && !mainView().eof() && !machines.eof(); st = machines.next()) {
        recordform::RelatedRow row;
        row.cells = {currentText(machines, "refmat"), currentText(*m_views.types, "design"),
                     currentText(machines, "designmat")};
        row.key = row.cells.value(0);
        row.background = currentFlag(machines, "panne") ? kBrokenDown : kWhite;
        rows.push_back(std::move(row));
    }
    // Back to the first machine, as a completed walk leaves the view past its last row.
    if (st && !mainView().eof()) st = machines.top();
    if (!st) showError(st);
    m_card.grdMaterielvq->setRows(std::move(rows));
}

// ------------------------------------------------------------ New and save

// The list unfiltered in number order, then a contract numbered "????"
// for the user to number; no counter.
bool ContrvrnForm::newRecordStep() {
    // Filter and order are changed before the row is added; a failure here is shown and the new
    // row is still attempted.
    if (filterMode()) toggleFilterMode();
    xbase::Status st = rows().clearFilter();
    if (st) st = mainView().setOrder("numcontrt");
    if (!st) showError(st);
    if (!frameworkNewRow(kPlaceholder)) return false;
    recordPage().txtref->setFocus();
    return true;
}

// A number left as the placeholder, or none, is no contract number: the
// contract is not saved and the page cancels.
bool ContrvrnForm::beforeSave(recordform::SaveContext& save) {
    if (save.endsDeletion) return true;  // a deletion saves no number
    const QString number = m_card.txtNumcontrt->text().trimmed();
    m_placeholderRefused = number == kPlaceholder || number.isEmpty();
    if (!m_placeholderRefused) return true;
    context().dialogs().inform(forms::MessageIcon::kQuestion, QStringLiteral("Annulation"), kNoContractNumber);
    return false;
}

void ContrvrnForm::afterSave(const recordform::SaveContext&, const recordform::SaveOutcome&) {
    if (!m_placeholderRefused) return;
    // Reset before cancel(), so that a save reached from there would not cancel a second time.
    m_placeholderRefused = false;
    cancel();
}

// ------------------------------------------------------------ links

void ContrvrnForm::drillToSupplier() {
    // The name box is filled by the supplier lookup, so a number without a name beside it is not
    // opened.
    if (m_card.txtNumfour->text().trimmed().isEmpty() || m_card.txtNomfour->text().trimmed().isEmpty()) return;
    drillDown(QString::fromUtf8(core::kFournvrn.module), QStringLiteral("reffour"), m_card.txtNumfour->text());
}

void ContrvrnForm::createSupplier() {
    createReferenceIn(QString::fromUtf8(core::kFournvrn.module), true);
}

void ContrvrnForm::openMachine(int row) {
    const auto& rows = m_card.grdMaterielvq->rows();
    // The connection is queued, so the grid may have been reloaded with fewer rows since the
    // double-click.
    if (row < 0 || row >= int(rows.size())) return;
    drillDown(QString::fromUtf8(core::kMaterielvrn.module), QStringLiteral("refmat"), rows[size_t(row)].key);
}

}  // namespace gardalis::records
