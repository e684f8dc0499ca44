/*
 * Feeds a table from a row source and writes changes back through the same view. An edit enters at
 * setData and goes on to write, or to setDeleted for a delete mark; the model holds no cell text
 * itself and asks the row source at each read. Column numbers depend on the mode: while editable,
 * column 0 holds the delete marks and the fields start at 1. Failed statuses become messages
 * through refuse.
 */
#include "recordform/pick_list_model.h"

#include "grid/cell_text.h"

namespace gardalis::recordform {

PickListModel::PickListModel(xbase::View& view, std::vector<Column> columns, Refused refused, QObject* parent)
    : QAbstractTableModel(parent), m_rows(view), m_columns(std::move(columns)), m_refused(std::move(refused)) {
    for (const Column& c : m_columns) m_fields.push_back(m_rows.fieldIndex(c.field));
    // Deleted rows show only while their marks can be taken off.
    if (xbase::Status st = view.setShowDeleted(false); !st) refuse(QStringLiteral("La liste"), st);
    reload();
}

void PickListModel::setEditable(bool editable) {
    if (editable == m_editable) return;
    // The reset has to begin before the flag changes, because PickListGrid answers it by asking
    // fieldAt for the current column under the old numbering. The second field, for instance, is
    // column 2 while editable and column 1 when read-only.
    beginResetModel();
    m_editable = editable;
    xbase::Status st = m_rows.view().setShowDeleted(editable);
    if (st) st = m_rows.refresh();
    if (!st) refuse(QStringLiteral("La liste"), st);
    endResetModel();
}

int PickListModel::columnOf(const QString& field) const {
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field == field) return int(i) + markColumns();
    return -1;
}

QString PickListModel::fieldAt(int column) const {
    // The delete-mark column gives -1 here and so an empty name.
    const int i = column - markColumns();
    return i >= 0 && size_t(i) < m_columns.size() ? m_columns[size_t(i)].field : QString();
}

void PickListModel::reload() {
    beginResetModel();
    if (xbase::Status st = m_rows.refresh(); !st) refuse(QStringLiteral("La liste"), st);
    endResetModel();
}

void PickListModel::refuse(const QString& what, const xbase::Status& why) {
    if (m_refused)
        m_refused(QStringLiteral("%1 n'est pas enregistrée : %2")
                      .arg(what, QString::fromStdString(why.message())));
}

int PickListModel::appendRow() {
    if (xbase::Status st = m_rows.view().appendBlank(); !st) {
        refuse(QStringLiteral("La nouvelle ligne"), st);
        return -1;
    }
    // The record number is taken before the reload and looked up again after it, because the
    // view's order, not the moment of appending, decides which row the new record gets.
    const uint32_t recno = m_rows.view().recno();
    reload();
    return m_rows.rowOf(recno);
}

// An unknown field, a row out of range and a failed read all give an empty text, so an empty
// result alone does not prove that the field is blank.
QString PickListModel::text(int row, const QString& field) {
    const int f = m_rows.fieldIndex(field);
    if (f < 0 || row < 0 || row >= m_rows.rowCount()) return {};
    const grid::RowData data = m_rows.read(row);
    if (!data.status || size_t(f) >= data.values.size()) return {};
    return grid::valueText(m_rows.fields()[size_t(f)], data.values[size_t(f)]);
}

bool PickListModel::write(int row, const QString& field, const QString& typed) {
    const int f = m_rows.fieldIndex(field);
    if (f < 0 || row < 0 || row >= m_rows.rowCount()) return false;
    // The rule runs before the comparison. If it lower-cases codes, typing "PC" over a stored "pc"
    // counts as no change and succeeds without a write or a signal.
    const QString value = m_cellRule ? m_cellRule(field, typed) : typed;
    if (value == text(row, field)) return true;
    xbase::View& view = m_rows.view();
    // The view's set takes no row and acts on its current record, so the view is moved first; it
    // stays on that record afterwards.
    xbase::Status st = view.goTo(m_rows.recnoAt(row));
    if (st) st = view.set(f, xbase::Value(value.toStdString()));
    if (!st) {
        refuse(QStringLiteral("La valeur « %1 »").arg(value), st);
        return false;
    }
    const int column = columnOf(field);
    // A field can be written without being among the columns shown; then there is no cell to
    // repaint.
    if (column >= 0) emit dataChanged(index(row, column), index(row, column));
    return true;
}

bool PickListModel::setDeleted(int row, bool deleted) {
    if (xbase::Status st = m_rows.setDeleted(row, deleted); !st) {
        refuse(deleted ? QStringLiteral("La suppression") : QStringLiteral("La restauration"), st);
        return false;
    }
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}

void PickListModel::makeCurrent(int row) {
    if (xbase::Status st = m_rows.moveToRow(row); !st) refuse(QStringLiteral("Le déplacement"), st);
}

int PickListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows.rowCount();
}

int PickListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size()) + markColumns();
}

QVariant PickListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    auto& rows = const_cast<grid::RowSource&>(m_rows);
    if (m_editable && index.column() == 0) {
        if (role != Qt::CheckStateRole) return {};
        return rows.read(index.row()).deleted ? Qt::Checked : Qt::Unchecked;
    }
    // The editor opens with the same text as the cell shows, so that, with no cell rule,
    // committing it untouched is no change for write.
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const int f = m_fields[size_t(index.column() - markColumns())];
    const grid::RowData data = rows.read(index.row());
    if (f < 0 || !data.status || size_t(f) >= data.values.size()) return {};
    return grid::valueText(rows.fields()[size_t(f)], data.values[size_t(f)]);
}

QVariant PickListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    const int i = section - markColumns();
    return i >= 0 && size_t(i) < m_columns.size() ? QVariant(m_columns[size_t(i)].header) : QVariant();
}

Qt::ItemFlags PickListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!m_editable) return f;
    return f | (index.column() == 0 ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

bool PickListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || !m_editable) return false;
    if (index.column() == 0)
        return role == Qt::CheckStateRole && setDeleted(index.row(), value.toInt() == Qt::Checked);
    if (role != Qt::EditRole) return false;
    return write(index.row(), fieldAt(index.column()), value.toString());
}

}  // namespace gardalis::recordform
