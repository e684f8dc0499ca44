/*
 * Feeds the table view from a row source, decoding a row when one of its cells is first asked for
 * and keeping it in a cache of limited size. The number of rows comes from the source, so it can
 * be an upper bound until the rows are counted; takeCount then resets the model if the number
 * differs. Changes that leave the set of rows alone go through contentsChanged, which empties the
 * cache and has the view ask again. The one edit accepted is the deletion mark, passed on to the
 * source.
 */
#include "grid/view_model.h"

#include "grid/cell_text.h"

namespace gardalis::grid {

namespace {

// Rows kept decoded: a few screens of a list.
constexpr int kCachedRows = 512;
const QColor kWhite(255, 255, 255);
const QString kUnreadable = QStringLiteral("?");

}  // namespace

ViewModel::ViewModel(RowSource& source, QObject* parent)
    : QAbstractTableModel(parent), m_source(source), m_cache(kCachedRows) {}

void ViewModel::setCaptions(const QStringList& captions) {
    m_captions = captions;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QString ViewModel::caption(int column) const {
    // With three captions, column 3 takes the third and column 4 falls back to the default
    // caption; column 1 without a caption stays blank.
    if (column >= 1 && column <= m_captions.size()) return m_captions[column - 1];
    return column == 1 ? QString() : kDefaultCaption;
}

void ViewModel::setRowColour(RowColour colour) {
    m_rowColour = std::move(colour);
    contentsChanged();
}

void ViewModel::setMarksEditable(bool editable) {
    m_marksEditable = editable;
    contentsChanged();
}

xbase::Status ViewModel::reload() {
    beginResetModel();
    m_cache.clear();
    // The source is refreshed inside the reset, so that the view does not ask for rows while they
    // change. The reset is ended on a failure too.
    xbase::Status st = m_source.refresh();
    m_uncounted = !m_source.counted();
    m_bound = m_source.rowCountSoFar();
    endResetModel();
    return st;
}

bool ViewModel::takeCount() {
    if (!m_uncounted || !m_source.counted()) return false;
    m_uncounted = false;
    // A bound of 5000 with 4800 rows counted needs a reset; if both are 5000 the view already has
    // the right size and keeps its selection and scroll position.
    if (m_source.rowCount() == m_bound) return false;
    beginResetModel();
    m_cache.clear();
    endResetModel();
    return true;
}

void ViewModel::contentsChanged() {
    m_cache.clear();
    // The range covers the whole list, but the view asks again just for what it paints. An empty
    // list has no valid corner cells to announce.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// The cache owns the row, and reading another may evict it, so the reference must not be kept
// across a later call or a clearing of the cache. A failed read is cached as well and is not tried
// again until its entry goes.
const RowData& ViewModel::row(int r) const {
    if (RowData* cached = m_cache.object(r)) return *cached;
    auto* read = new RowData(m_source.read(r));
    m_cache.insert(r, read);
    return *read;
}

int ViewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_source.rowCountSoFar();
}

int ViewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_source.fields().size()) + 1;
}

QVariant ViewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // The roles are sorted out first so that a request for any other role does not read a row.
    switch (role) {
        case Qt::DisplayRole:
        case Qt::CheckStateRole:
        case Qt::BackgroundRole:
        case Qt::ToolTipRole:
        case Qt::TextAlignmentRole: return cellData(row(index.row()), index.column(), role);
        default: return {};
    }
}

QVariant ViewModel::cellData(const RowData& r, int column, int role) const {
    // Comes before the tests on column and status, so the colour covers the mark column and
    // unreadable rows too. A colour rule must therefore cope with empty values.
    if (role == Qt::BackgroundRole) return m_rowColour ? m_rowColour(r) : kWhite;
    if (column == 0)
        return role == Qt::CheckStateRole ? QVariant(r.deleted ? Qt::Checked : Qt::Unchecked) : QVariant();
    if (role == Qt::ToolTipRole) {
        if (!r.status) return QString::fromStdString(r.status.message());
        return column == 1 ? QVariant(kOpenRecordTip) : QVariant();
    }
    const xbase::FieldInfo& field = m_source.fields()[size_t(column - 1)];
    if (role == Qt::TextAlignmentRole) {
        const bool number = field.type == 'N' || field.type == 'F' || field.type == 'Y' ||
                            field.type == 'I' || field.type == 'B';
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    // This test has to stay ahead of the values, which are empty for an unreadable row; the first
    // field column would already index past them.
    if (!r.status) return role == Qt::DisplayRole ? QVariant(kUnreadable) : QVariant();
    const xbase::Value& value = r.values[size_t(column - 1)];
    // A logical field shows a tick box and no text; a value that holds no bool shows unticked.
    // flags lets the user tick column 0 alone.
    if (field.type == 'L') {
        if (role != Qt::CheckStateRole) return {};
        const auto* b = std::get_if<bool>(&value);
        return (b && *b) ? Qt::Checked : Qt::Unchecked;
    }
    return role == Qt::DisplayRole ? displayValue(field, value) : QVariant();
}

QVariant ViewModel::displayValue(const xbase::FieldInfo& field, const xbase::Value& value) const {
    const QString text = valueText(field, value);
    return field.type == 'M' ? firstLine(text) : text;
}

QVariant ViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The vertical header gets nothing, so no row numbers appear beside the rows.
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::ForegroundRole) return QColor(0, 0, 160);
    if (role != Qt::DisplayRole) return {};
    return section == 0 ? QString() : caption(section);
}

Qt::ItemFlags ViewModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0 && m_marksEditable) f |= Qt::ItemIsUserCheckable;
    return f;
}

bool ViewModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole || !m_marksEditable)
        return false;
    const bool deleted = value.toInt() == Qt::Checked;
    xbase::Status st = m_source.setDeleted(index.row(), deleted);
    // The row is dropped and repainted even after a refusal, so that the tick goes back to what
    // the source holds. All its cells are repainted because the row's colour may depend on the
    // mark.
    m_cache.remove(index.row());
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    if (!st) {
        emit changeRefused(st);
        return false;
    }
    return true;
}

}  // namespace gardalis::grid
