/*
 * Shows related rows in a table and turns mouse clicks into signals that carry a row number. The
 * constructor fixes the columns and leaves the check column hidden; setRows replaces the content
 * and setFlagReachable shows or hides the check column. The rows are kept beside the table items
 * in the same order, so a signalled number also indexes rows(). Text widths are computed only in
 * setRows, from the check column's width at that moment.
 */
#include "recordform/related_grid.h"

#include <QHeaderView>

#include "recordform/picture_button.h"

namespace gardalis::recordform {

namespace {

constexpr int kRowHeight = 20;

QTableWidgetItem* readOnlyItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

RelatedGrid::RelatedGrid(QWidget* parent, const QString& name, const QRect& at, int textColumns,
                         const QString& flagCaption, const QString& tip, const QString& cellTip)
    : QTableWidget(parent), m_textColumns(textColumns), m_cellTip(cellTip) {
    setObjectName(name);
    setGeometry(at);
    // The check column comes right after the text: with 2 text columns its index is 2 and the
    // count 3. Without a caption the index stays -1.
    if (!flagCaption.isEmpty()) m_flagColumn = textColumns;
    setColumnCount(textColumns + (m_flagColumn >= 0 ? 1 : 0));
    if (m_flagColumn >= 0) setHorizontalHeaderItem(m_flagColumn, new QTableWidgetItem(flagCaption));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalHeader()->setStretchLastSection(false);
    setTip(this, tip);
    viewport()->setCursor(Qt::WhatsThisCursor);
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column < m_textColumns) activateRow(row);
    });
    // With no check column the index is -1, which no clicked cell has, so nothing is emitted.
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == m_flagColumn) clickFlag(row);
    });
    setFlagReachable(false, 0);
}

void RelatedGrid::setRows(std::vector<RelatedRow> rows) {
    m_rows = std::move(rows);
    // Removes the old items but keeps the header items, and with them the caption set in the
    // constructor.
    clearContents();
    setRowCount(int(m_rows.size()));
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const RelatedRow& row = m_rows[size_t(r)];
        for (int c = 0; c < m_textColumns; ++c) {
            // A row with fewer cells than text columns gets empty text in the rest; extra cells
            // are not shown.
            QTableWidgetItem* item = readOnlyItem(row.cells.value(c));
            item->setToolTip(m_cellTip);
            if (row.text.isValid()) item->setForeground(row.text);
            if (row.background.isValid()) item->setBackground(row.background);
            setItem(r, c, item);
        }
        if (m_flagColumn >= 0) {
            // Shown, not checkable: the click is the form's to handle.
            QTableWidgetItem* flag = readOnlyItem(QString());
            flag->setData(Qt::CheckStateRole, row.flag ? Qt::Checked : Qt::Unchecked);
            setItem(r, m_flagColumn, flag);
        }
    }
    // The text columns share the width the check column leaves.
    const int flagWidth = m_flagColumn >= 0 ? columnWidth(m_flagColumn) : 0;
    // A hidden column has width 0. A viewport of 300 with a check column of 40 and 2 text columns
    // gives 130 each, or 150 each when it is hidden; 20 is the least.
    const int textWidth = std::max(20, (viewport()->width() - flagWidth) / std::max(1, m_textColumns));
    for (int c = 0; c < m_textColumns; ++c) setColumnWidth(c, textWidth);
}

void RelatedGrid::setFlagReachable(bool reachable, int width) {
    if (m_flagColumn >= 0) {
        setColumnHidden(m_flagColumn, !reachable);
        if (reachable) setColumnWidth(m_flagColumn, width);
    }
    // Text widths are not recomputed here, so a column just shown may overflow the viewport; the
    // horizontal scroll bar then reaches it.
    setHorizontalScrollBarPolicy(reachable ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

}  // namespace gardalis::recordform
