/*
 * Maps table rows to positions in a view's row set and reads the row from the view when Qt asks
 * for a cell, so no field text is held here. reload() takes the rows afresh and then calls
 * rebuild(), which refills m_positions; cells, ids and counts go through that list. A tick travels
 * from setData() to setMarked() and into the view, and its outcome comes back as a signal. Until
 * the first reload() or rebuild() the table is empty.
 */
#include "recordform/view_rows_model.h"

namespace gardalis::recordform {

ViewRowsModel::ViewRowsModel(xbase::View& view, std::vector<RowsColumn> columns, bool markColumn,
                             QObject* parent)
    : QAbstractTableModel(parent), m_view(view), m_columns(std::move(columns)), m_markColumn(markColumn) {}

xbase::Status ViewRowsModel::reload() {
    // On failure the list is emptied rather than kept, since the old positions may no longer match
    // the view's rows.
    if (xbase::Status st = m_view.refreshRows(); !st) {
        beginResetModel();
        m_positions.clear();
        endResetModel();
        return st;
    }
    return rebuild();
}

bool ViewRowsModel::listed(size_t position) const {
    if (!m_view.showDeleted()) return true;
    auto row = m_view.rowAt(position);
    if (!row) return true;  // shown blank rather than hidden
    return !(*row)->deleted() || m_view.deletionChanged((*row)->id());
}

// With four view rows of which listed() drops the second, m_positions becomes 0, 2, 3, so table
// row 1 reads view position 2.
xbase::Status ViewRowsModel::rebuild() {
    beginResetModel();
    m_positions.clear();
    for (size_t i = 0; i < m_view.rowCount(); ++i)
        if (listed(i)) m_positions.push_back(i);
    endResetModel();
    return {};
}

xbase::RowHandle ViewRowsModel::rowAt(int row) const {
    if (row < 0 || size_t(row) >= m_positions.size()) return nullptr;
    auto handle = m_view.rowAt(m_positions[size_t(row)]);
    return handle ? *handle : nullptr;
}

xbase::RowId ViewRowsModel::idAt(int row) const {
    if (row < 0 || size_t(row) >= m_positions.size()) return {};
    return m_view.rowIdAt(m_positions[size_t(row)]);
}

int ViewRowsModel::unmarkedCount() const {
    int n = 0;
    for (int r = 0; r < rowCount(); ++r) {
        const xbase::RowHandle row = rowAt(r);
        if (row && !row->deleted()) ++n;
    }
    return n;
}

xbase::Status ViewRowsModel::setMarked(int row, bool marked) {
    const xbase::RowId id = idAt(row);
    if (id.isNone()) return {};
    // setDeleted() acts on the current row, so goTo() must come first; the view's current row
    // therefore moves.
    xbase::Status st = m_view.goTo(id);
    if (st) st = m_view.setDeleted(marked);
    const QModelIndex left = index(row, 0);
    const QModelIndex right = index(row, columnCount() - 1);
    // Sent after a refusal too: the whole row is painted again from the view, which puts the check
    // box back to the mark the row really has and updates the row's colour.
    emit dataChanged(left, right);
    return st;
}

int ViewRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_positions.size());
}

int ViewRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size()) + firstTextColumn();
}

QVariant ViewRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const xbase::RowHandle row = rowAt(index.row());
    if (!row) return {};
    // The mark column answers here whatever the role, so the row colour is not applied to it and
    // the subtraction below cannot go under zero.
    if (m_markColumn && index.column() == 0)
        return role == Qt::CheckStateRole ? QVariant(row->deleted() ? Qt::Checked : Qt::Unchecked) : QVariant();
    const size_t column = size_t(index.column() - firstTextColumn());
    switch (role) {
        case Qt::DisplayRole:
            return column < m_columns.size() && m_columns[column].text ? m_columns[column].text(*row) : QString();
        case Qt::BackgroundRole:
            return m_colour ? QVariant(m_colour(*row)) : QVariant();
        default:
            return {};
    }
}

QVariant ViewRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const int column = section - firstTextColumn();
    if (column < 0 || size_t(column) >= m_columns.size()) return QString();
    return m_columns[size_t(column)].caption;
}

Qt::ItemFlags ViewRowsModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_markColumn && index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

bool ViewRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!m_markColumn || index.column() != 0 || role != Qt::CheckStateRole) return false;
    const bool marked = value.toInt() == Qt::Checked;
    if (xbase::Status st = setMarked(index.row(), marked); !st) {
        emit markRefused(st);
        return false;
    }
    emit markChanged(index.row());
    return true;
}

}  // namespace gardalis::recordform
