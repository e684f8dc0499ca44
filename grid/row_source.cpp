/*
 * Reads and changes the rows of a view by their position in a list. It keeps a reference to the
 * view and does not own it, so the view must outlive it and a change of order, filter or current
 * row made here is a change to the view itself. Work that needs another current row goes through
 * withCurrent, which puts the former one back. Refreshes, filter changes and deletion marks raise
 * the generation, which tells holders of totals to work them out again.
 */
#include "grid/row_source.h"

#include <QString>

namespace gardalis::grid {

namespace {

using xbase::Status;

}  // namespace

RowSource::RowSource(xbase::View& view) : m_view(view) {}

const std::vector<xbase::FieldInfo>& RowSource::fields() const { return m_view.description().fields(); }

int RowSource::fieldIndex(const QString& name) const {
    return m_view.description().fieldIndex(name.toStdString());
}

QString RowSource::tableName() const {
    std::string base = xbase::baseName(m_view.description().path());
    // Only the last extension is cut: materiel.dbf gives materiel, and a.b.dbf gives a.b.
    const auto dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    return QString::fromStdString(base);
}

Status RowSource::refresh() {
    // Raised before the outcome is known, so that a failed refresh also makes totals be worked out
    // again.
    ++m_generation;
    return m_view.refreshRows();
}

Status RowSource::count() { return m_view.countRows(); }

int RowSource::rowOf(xbase::RowId row) const {
    const auto at = m_view.positionOf(row);
    return at ? int(*at) : -1;
}

std::vector<uint32_t> RowSource::recnos() const {
    std::vector<uint32_t> out(m_view.rowCount());
    for (size_t i = 0; i < out.size(); ++i) out[i] = m_view.rowIdAt(i).recno();
    return out;
}

RowData RowSource::read(int row) {
    RowData out;
    // Past the end is the view's to say: the rows may not be counted yet.
    if (row < 0) {
        out.status = {xbase::Code::kRecordOutOfRange, "Ligne hors de la liste"};
        return out;
    }
    ++m_rowsRead;
    auto decoded = m_view.rowAt(size_t(row), xbase::MemoTexts::kRead);
    if (!decoded) {
        // A row that cannot be decoded still carries its identity, so the caller can tell which
        // record failed; its values stay empty.
        out.id = m_view.rowIdAt(size_t(row));
        out.recno = out.id.recno();
        out.status = decoded.status();
        return out;
    }
    const xbase::Row& r = **decoded;
    out.id = r.id();
    out.recno = r.id().recno();
    out.deleted = r.deleted();
    out.values.resize(size_t(r.fieldCount()));
    for (int i = 0; i < r.fieldCount(); ++i) r.cells().valueInto(i, out.values[size_t(i)]);
    return out;
}

Status RowSource::withCurrent(xbase::RowId row, const std::function<Status()>& change) {
    const xbase::RowId saved = m_view.rowId();
    // If the move fails the change is not run at all.
    if (row != saved) GARDALIS_RETURN_IF_ERROR(m_view.goTo(row));
    Status st = change();
    Status back = row != saved ? restoreCurrent(saved) : Status();
    // The current row is put back even when the change failed, and the change's own failure is the
    // one returned.
    return st ? back : st;
}

Status RowSource::restoreCurrent(xbase::RowId row) {
    if (!row.isNone()) return m_view.goTo(row);
    // Past the last row: the view has no call to go there directly.
    GARDALIS_RETURN_IF_ERROR(m_view.bottom());
    return m_view.next();
}

Status RowSource::moveToRow(int row) {
    // In a list of 12 rows, 12 is treated like -1: the view goes past its last row.
    if (row < 0 || row >= rowCount()) return restoreCurrent(xbase::RowId());
    return m_view.goTo(m_view.rowIdAt(size_t(row)));
}

Status RowSource::setFilter(const xbase::Filter& filter) {
    ++m_generation;
    return m_view.setFilter(filter);
}

Status RowSource::clearFilter() {
    ++m_generation;
    return m_view.clearFilter();
}

xbase::Result<uint32_t> RowSource::countAll() {
    // With no filter the list just taken holds exactly those rows.
    if (!m_view.filtered() && !m_view.showDeleted() && m_view.rowsTaken() && !m_view.rowsStale() &&
        m_view.changedRows().empty())
        return uint32_t(m_view.rowCount());
    const bool showDeleted = m_view.showDeleted();
    // Copied, since the view's own filter is cleared next. The view is called directly so that the
    // generation does not rise for a filter that is put back.
    const xbase::Filter filter = m_view.filter();
    GARDALIS_RETURN_IF_ERROR(m_view.clearFilter());
    GARDALIS_RETURN_IF_ERROR(m_view.setShowDeleted(false));
    auto n = m_view.count();
    GARDALIS_RETURN_IF_ERROR(m_view.setShowDeleted(showDeleted));
    // Setting back a filter the view took before cannot fail.
    GARDALIS_RETURN_IF_ERROR(m_view.setFilter(filter));
    // A failed count is returned only here, after the view has its settings back.
    return n;
}

Status RowSource::setDeleted(int row, bool deleted) {
    if (row < 0 || row >= rowCount())
        return {xbase::Code::kRecordOutOfRange, "Ligne hors de la liste"};
    ++m_generation;
    return withCurrent(m_view.rowIdAt(size_t(row)), [&] { return m_view.setDeleted(deleted); });
}

Status RowSource::lockCurrent() {
    // Past the end there is no record to lock, and a new row is not in the file yet. The locked
    // number is then left unchanged.
    if (m_view.eof() || m_view.rowId().isNew()) return {};
    GARDALIS_RETURN_IF_ERROR(m_view.lockRow());
    m_locked = m_view.recno();
    return {};
}

Status RowSource::indexProblem() const { return m_view.description().indexStatus(); }

}  // namespace gardalis::grid
