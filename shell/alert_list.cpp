/*
 * Shows rows of text in a read-only table whose columns split the width by fixed shares. AlertList
 * reads through an AlertRows model that holds the texts; setRows replaces them all and then lays
 * out the columns again, as a resize does. Row height follows the font but has a floor. A
 * double-click goes out as rowChosen with the row number.
 */
#include "shell/alert_list.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace gardalis::shell {

namespace {

const QColor kGridLine(0xa0, 0xa8, 0xb4);
constexpr int kRowPadding = 4;  // pixels above and below the text of a row

// Vertical grid lines only: a line at the right edge of every cell.
class VerticalLinesDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The cell is painted first, so the line stays visible over a selected row's background. save
    // and restore keep the pen from leaking into whatever the view draws next with the same
    // painter.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(kGridLine);
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

}  // namespace

AlertRows::AlertRows(int columns, QObject* parent) : QAbstractTableModel(parent), m_columns(columns) {}

void AlertRows::setRows(std::vector<QStringList> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int AlertRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int AlertRows::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant AlertRows::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const QStringList& row = m_rows[size_t(index.row())];
    // A row may hold fewer texts than there are columns: with two texts in a three-column list,
    // column 2 gives an empty string.
    return index.column() < row.size() ? row[index.column()] : QString();
}

Qt::ItemFlags AlertRows::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// m_model is declared before m_shares and so is initialised first: shares.size() is read before
// shares is moved from. Swapping the two fields would give a model without columns.
AlertList::AlertList(const QString& name, std::vector<double> shares, QWidget* parent)
    : QTableView(parent), m_model(new AlertRows(int(shares.size()), this)), m_shares(std::move(shares)) {
    setObjectName(name);
    setModel(m_model);
    setItemDelegate(new VerticalLinesDelegate(this));
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    setShowGrid(false);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    fitRowHeight();
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit rowChosen(index.row());
    });
}

void AlertList::setRows(std::vector<QStringList> rows) {
    m_model->setRows(std::move(rows));
    spreadColumns();
}

int AlertList::rows() const {
    return m_model->rowCount();
}

QString AlertList::text(int row, int column) const {
    return m_model->data(m_model->index(row, column), Qt::DisplayRole).toString();
}

void AlertList::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    spreadColumns();
}

void AlertList::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) fitRowHeight();
}

// The columns share the width left by the scroll bar; the last takes the rest.
void AlertList::spreadColumns() {
    const int width = viewport()->width();
    int used = 0;
    for (size_t i = 0; i < m_shares.size(); ++i) {
        const bool last = i + 1 == m_shares.size();
        // Rounding down leaves pixels for the last column: at width 101 with shares 0.5 and 0.5,
        // the columns get 50 and 51. The max keeps that width from going negative when the earlier
        // columns already fill the list.
        const int w = last ? std::max(0, width - used) : int(width * m_shares[i]);
        setColumnWidth(int(i), w);
        used += w;
    }
}

void AlertList::fitRowHeight() {
    // A font 12 pixels high needs 12 + 4 = 16, so the floor of 17 applies; one 20 pixels high
    // gives rows of 24.
    verticalHeader()->setDefaultSectionSize(
        std::max(kDesignRowHeight, fontMetrics().height() + kRowPadding));
}

}  // namespace gardalis::shell
