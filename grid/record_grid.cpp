/*
 * Shows the rows of a view as a table and turns clicks, keys and moves into operations on that
 * view and on the host form. bind puts a model over the row source; a header click then changes
 * the view's order, goes to its first row and reloads the model. The selection and the view's
 * current row follow each other: showCurrentRow carries the view's row into the selection with
 * m_syncing set, and currentChanged carries the user's move back into the view when it is not set.
 * Rows not yet counted are painted first and counted from a queued call. Handlers that need the
 * source return early before bind and after unbind.
 */
#include "grid/record_grid.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QtMath>

#include "grid/cell_text.h"

namespace gardalis::grid {

namespace {

using forms::MessageIcon;

const QString kNoMemoSort = QStringLiteral("Pas de tri possible sur un champ mémo");
const QString kSortTitle = QStringLiteral("Tri");
constexpr int kMarkWidth = 22;         // the deletion-mark column
constexpr int kRecordMarkWidth = 12;   // the record mark at the left
constexpr int kCellPadding = 6;        // above and below a line of text

}  // namespace

RecordGrid::RecordGrid(GridHost& host, QWidget* parent)
    : QTableView(parent), m_host(host), m_header(new GridHeader(this)) {
    setObjectName(QStringLiteral("Tableau1"));
    setHorizontalHeader(m_header);
    setToolTip(kSortTip);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(kRecordMarkWidth);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    // Section 0 is the deletion mark and has no field behind it, so clicks there are dropped
    // before they reach the handlers.
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 1) headerClick(section);
    });
    connect(m_header, &GridHeader::sectionRightClicked, this, [this](int section) {
        if (section >= 1) headerRightClick(section);
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.column() >= 1) openRecord();
    });
}

RecordGrid::~RecordGrid() = default;

// The source is kept by pointer and not owned: it has to outlive the binding, or unbind must come
// first. The status is that of the first reload; on a failure the grid stays bound to the new
// model.
xbase::Status RecordGrid::bind(RowSource& source, const QStringList& captions) {
    m_source = &source;
    auto* model = new ViewModel(source, this);
    model->setCaptions(captions);
    connect(model, &ViewModel::changeRefused, this, [this](const xbase::Status& st) {
        m_host.reportError(st);
    });
    // A Qt view does not delete the model it is given up for another. The old one goes only once
    // the new one is set, so the table never points at a dead model.
    QAbstractItemModel* old = QTableView::model();
    setModel(model);
    delete old;
    m_model = model;
    // The model counts the mark column too: a table of 9 fields has 10 columns, of which 9 can be
    // shown.
    m_shownColumns = model->columnCount() - 1;
    // Columns are laid out before the rows come: resizing a column of a
    // long list costs more than of an empty one.
    setDeletionMarksShown(false);
    applyColumnWidths();
    xbase::Status st = model->reload();
    showCurrentRow();
    return st;
}

// Ten pixels per character of the field or of its caption, the wider; a
// font too large for the fixed rows and header (a fitting to a large
// screen) makes them taller rather than cut the text.
void RecordGrid::applyColumnWidths() {
    // The width scale is read here and bind is the one caller, so setWidthScale has to come before
    // bind to have an effect.
    const QFontMetricsF metrics(m_header->font());
    const double average = metrics.averageCharWidth() > 0 ? metrics.averageCharWidth() : 1.0;
    const auto& fields = m_source->fields();
    for (int c = 1; c <= int(fields.size()); ++c) {
        // The caption's pixels are turned into a number of average characters to compare with the
        // field's width: a caption 84 pixels wide in a font averaging 7 counts as 12 characters.
        const double captionChars = metrics.horizontalAdvance(m_model->caption(c)) / average;
        setColumnWidth(c, qRound(grid::columnWidth(fields[size_t(c - 1)].width, captionChars) * m_widthScale));
    }
    setColumnWidth(0, kMarkWidth);
    // The fixed height is a minimum: a font 17 high needs 23 and the row stays at 25, while one 21
    // high needs 27 and the row grows to 27.
    const int line = QFontMetrics(font()).height() + kCellPadding;
    verticalHeader()->setDefaultSectionSize(std::max(kRowHeight, line));
    m_header->setFixedHeight(std::max(kHeaderHeight, QFontMetrics(m_header->font()).height() + 4));
}

// The table lets go of the model before it is deleted, and the null source then stops the handlers
// and any count still queued.
void RecordGrid::unbind() {
    QAbstractItemModel* old = QTableView::model();
    setModel(nullptr);
    delete old;
    m_model = nullptr;
    m_source = nullptr;
}

void RecordGrid::setColumnCount(int count) {
    if (!m_model) return;
    // With 9 fields, a count of 4 hides columns 5 to 9, and a count of 12 is brought down to 9.
    // The mark column is left as it is.
    m_shownColumns = std::clamp(count, 0, m_model->columnCount() - 1);
    for (int c = 1; c < m_model->columnCount(); ++c) setColumnHidden(c, c > m_shownColumns);
}

// Overrides are kept by column number and outlive bind and unbind. An empty function gives the
// column its usual click again.
void RecordGrid::setHeaderClickOverride(int column, std::function<void()> handler) {
    m_overrides[column] = std::move(handler);
}

void RecordGrid::setRowColour(ViewModel::RowColour colour) {
    // The colour rule lives in the model, so it has to be set after bind, and again after each new
    // bind.
    if (m_model) m_model->setRowColour(std::move(colour));
}

void RecordGrid::setDeletionMarksShown(bool shown) {
    setColumnHidden(0, !shown);
    if (m_model) m_model->setMarksEditable(shown);
}

QString RecordGrid::fieldName(int column) const {
    if (!m_source || column < 1 || column > int(m_source->fields().size())) return {};
    return QString::fromStdString(m_source->fields()[size_t(column - 1)].name);
}

void RecordGrid::colourHeaders(int column) {
    for (int c = 1; m_model && c < m_model->columnCount(); ++c) m_header->setSectionColour(c, kHeaderGrey);
    m_header->setSectionColour(column, kHeaderGreen);
}

bool RecordGrid::refuseMemo(int column) {
    // The column must already be known to be in range, since it indexes the fields directly. True
    // means the user has been told and the sort is to be skipped.
    if (m_source->fields()[size_t(column - 1)].type != 'M') return false;
    m_host.dialogs().inform(MessageIcon::kExclamation, kSortTitle, kNoMemoSort);
    return true;
}

void RecordGrid::sort(int column, bool descending) {
    xbase::View& view = m_source->view();
    xbase::Status st = view.setOrder(fieldName(column).toStdString(), descending);
    // The view goes to its first row before the reload because the reload ends by selecting the
    // current row. The first step that fails stops the rest and is reported.
    if (st) st = view.top();
    if (st) st = reload();
    if (!st) m_host.reportError(st);
}

void RecordGrid::headerClick(int column) {
    if (!m_source || column < 1 || column >= m_model->columnCount()) return;
    // An override replaces the whole click, header colour and form refreshes included.
    if (auto it = m_overrides.find(column); it != m_overrides.end() && it->second) {
        it->second();
        return;
    }
    colourHeaders(column);
    m_host.setSelectedField(fieldName(column));
    m_host.refreshForm();
    // A memo column skips the sort alone: in filter mode its field is still offered for a
    // condition below.
    if (!refuseMemo(column)) {
        sort(column, false);
        setFocus();
        if (m_model->rowCount() > 0) setCurrentIndex(m_model->index(0, column));
    }
    if (m_host.filterModeOn()) m_host.chooseFilterCondition(fieldName(column), m_model->caption(column));
    m_host.refreshForm();
}

void RecordGrid::headerRightClick(int column) {
    // Overrides and the filter mode play no part here: a column whose left click is replaced still
    // sorts descending.
    if (!m_source || column < 1 || column >= m_model->columnCount()) return;
    colourHeaders(column);
    m_host.setSelectedField(fieldName(column));
    // Every column acts on the grid's own view, so the refresh that makes
    // the grid's table current is done for all of them.
    m_host.refreshForm();
    if (!refuseMemo(column)) sort(column, true);
    m_host.refreshFormSet();
}

void RecordGrid::openRecord() {
    if (m_host.recordPageEnabled()) m_host.openRecordPage();
}

xbase::Status RecordGrid::reload() {
    if (!m_model) return {};
    // Resetting the model disturbs the selection; without the guard those changes could move the
    // view's current row. The guard inside showCurrentRow nests, as it restores the value it
    // found.
    QScopedValueRollback guard(m_syncing, true);
    xbase::Status st = m_model->reload();
    setColumnCount(m_shownColumns);
    showCurrentRow();
    return st;
}

void RecordGrid::showCurrentRow() {
    if (!m_model || !selectionModel()) return;
    QScopedValueRollback guard(m_syncing, true);
    // Rows counted meanwhile (a move to the last row counts them).
    if (!m_model->takeCount()) m_model->contentsChanged();
    const int row = m_source->currentRow();
    // The current record can be missing from the list, left out by the filter or past the end:
    // nothing is selected then.
    if (row < 0) {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::Clear);
        return;
    }
    // The user's column is kept, but the mark column is passed over; with no current cell, as
    // after a reset, column 1 is taken.
    const int column = currentIndex().isValid() && currentIndex().column() >= 1 ? currentIndex().column() : 1;
    const QModelIndex at = m_model->index(row, column);
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(at);
}

// A large table's rows are counted once the first screen is painted: the
// count, posted, comes after it.
void RecordGrid::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    // The flag keeps further paints from queueing a second count before the first has run.
    if (m_source && !m_source->counted() && !m_countPosted) {
        m_countPosted = true;
        QMetaObject::invokeMethod(this, &RecordGrid::countRows, Qt::QueuedConnection);
    }
}

void RecordGrid::countRows() {
    m_countPosted = false;
    // The source may have been unbound between the paint that posted this call and now.
    if (!m_source) return;
    if (xbase::Status st = m_source->count(); !st) m_host.reportError(st);
    showCurrentRow();
    emit rowsCounted();
}

void RecordGrid::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openRecord();
        // Accepting the key keeps Enter from going on to the parent window.
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// The user moved in the list: the view follows, so that the record page
// shows that row.
void RecordGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // A move within the same row changes nothing for the view, and a selection made by
    // showCurrentRow must not be sent back to it.
    if (m_syncing || !m_source || !current.isValid() || current.row() == previous.row()) return;
    const xbase::RowId row = m_source->view().rowIdAt(size_t(current.row()));
    if (row == m_source->view().rowId()) return;
    xbase::Status st = m_source->view().goTo(row);
    if (!st) m_host.reportError(st);
}

}  // namespace gardalis::grid
