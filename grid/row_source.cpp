#include "grid/row_source.h"

#include <QString>

namespace gardalis::grid {

namespace {

using xbase::Status;

bool isPendingNew(uint32_t recno) { return recno >= xbase::kNewRowBase; }

}  // namespace

RowSource::RowSource(xbase::View& view) : m_view(view) {}

const std::vector<xbase::FieldInfo>& RowSource::fields() const {
    return m_view.table().fields();
}

int RowSource::fieldIndex(const QString& name) const {
    return m_view.table().fieldIndex(name.toStdString());
}

QString RowSource::tableName() const {
    std::string base = xbase::baseName(m_view.table().path());
    const auto dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    return QString::fromStdString(base);
}

Status RowSource::refresh() {
    std::vector<uint32_t> rows;
    uint32_t highest = 0;
    GARDALIS_RETURN_IF_ERROR(m_view.forEachRow([&](uint32_t recno, const xbase::Record&) {
        rows.push_back(recno);
        if (recno > highest) highest = recno;
        return true;
    }));
    // A new row not yet written stands after the stored ones.
    if (isPendingNew(m_view.recno())) rows.push_back(m_view.recno());
    m_rowsAreAll = m_filter.empty() && !m_view.filtered() && !m_view.showDeleted() &&
                   !isPendingNew(m_view.recno());
    m_rows = std::move(rows);
    ++m_generation;
    m_positions.assign(size_t(highest) + 1, -1);
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (!isPendingNew(m_rows[i])) m_positions[m_rows[i]] = int32_t(i);
    return {};
}

int RowSource::rowOf(uint32_t recno) const {
    if (recno == 0) return -1;
    if (isPendingNew(recno)) {
        for (size_t i = m_rows.size(); i-- > 0;)
            if (m_rows[i] == recno) return int(i);
        return -1;
    }
    return recno < m_positions.size() ? m_positions[recno] : -1;
}

RowData RowSource::read(int row) {
    if (row < 0 || row >= rowCount()) {
        RowData out;
        out.status = {xbase::Code::kRecordOutOfRange, "Ligne hors de la liste"};
        return out;
    }
    const uint32_t recno = recnoAt(row);
    ++m_rowsRead;
    // Without pending changes the stored row is what the form sees.
    return m_view.hasChanges() ? readThroughView(recno) : readStored(recno);
}

RowData RowSource::readStored(uint32_t recno) {
    RowData out;
    out.recno = recno;
    xbase::Record rec;
    xbase::Table& table = m_view.table();
    out.status = table.readRecord(recno, rec);
    if (out.status) out.status = table.decodeRow(rec, out.values, true);
    if (!out.status) out.values.clear();
    out.deleted = rec.deleted();
    return out;
}

RowData RowSource::readThroughView(uint32_t recno) {
    RowData out;
    out.recno = recno;
    out.status = withCurrent(recno, [&]() -> Status {
        out.deleted = m_view.deleted();
        const int n = m_view.table().fieldCount();
        out.values.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            auto v = m_view.get(i);
            if (!v) return v.status();
            out.values.push_back(std::move(*v));
        }
        return {};
    });
    if (!out.status) out.values.clear();
    return out;
}

Status RowSource::withCurrent(uint32_t recno, const std::function<Status()>& read) {
    const uint32_t saved = m_view.recno();
    if (recno != saved) GARDALIS_RETURN_IF_ERROR(m_view.goTo(recno));
    Status st = read();
    Status back = recno != saved ? restoreCurrent(saved) : Status();
    return st ? back : st;
}

Status RowSource::restoreCurrent(uint32_t recno) {
    if (recno != 0) return m_view.goTo(recno);
    // Past the last row: the view has no call to go there directly.
    GARDALIS_RETURN_IF_ERROR(m_view.bottom());
    return m_view.next();
}

Status RowSource::moveToRow(int row) {
    if (row < 0 || row >= rowCount()) return restoreCurrent(0);
    return m_view.goTo(recnoAt(row));
}

Status RowSource::setFilter(const xbase::Filter& filter) {
    GARDALIS_RETURN_IF_ERROR(m_view.setFilter(filter));
    m_filter = filter;
    m_rowsAreAll = false;
    ++m_generation;
    return {};
}

void RowSource::clearFilter() {
    m_view.clearFilter();
    m_filter.clear();
    m_rowsAreAll = false;
    ++m_generation;
}

xbase::Result<uint32_t> RowSource::countAll() {
    // The rows just taken are all of them: no second pass over the table.
    if (m_rowsAreAll && !m_view.filtered() && !m_view.showDeleted()) return uint32_t(m_rows.size());
    const bool showDeleted = m_view.showDeleted();
    m_view.clearFilter();
    m_view.setShowDeleted(false);
    auto n = m_view.count();
    m_view.setShowDeleted(showDeleted);
    // Setting back a filter the view took before cannot fail.
    Status back = m_view.setFilter(m_filter);
    if (!back) return back;
    return n;
}

Status RowSource::setDeleted(int row, bool deleted) {
    if (row < 0 || row >= rowCount())
        return {xbase::Code::kRecordOutOfRange, "Ligne hors de la liste"};
    ++m_generation;
    return withCurrent(recnoAt(row), [&] { return m_view.setDeleted(deleted); });
}

Status RowSource::lockCurrent() {
    const uint32_t recno = m_view.recno();
    if (recno == 0 || isPendingNew(recno)) return {};
    GARDALIS_RETURN_IF_ERROR(m_view.table().lockRecord(recno));
    m_locked = recno;
    return {};
}

void RowSource::unlockLocked() {
    if (m_locked == 0) return;
    // The lock may already be gone with the commit or revert of the row;
    // releasing a range not held does nothing.
    Status st = m_view.table().unlockRecord(m_locked);
    static_cast<void>(st);
    m_locked = 0;
}

Status RowSource::indexProblem() const {
    return m_view.table().indexStatus();
}

}  // namespace gardalis::grid
