#include "grid/row_source.h"

#include <QString>
#include <algorithm>
#include <limits>

namespace gardalis::grid {

namespace {

using xbase::Status;

bool isPendingNew(uint32_t recno) { return recno >= xbase::kNewRowBase; }

// Rows whose record numbers a refresh takes at once: a few screens.
constexpr size_t kFirstRows = 256;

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

Status RowSource::refresh(bool countLater) {
    ++m_generation;
    m_rows.clear();
    m_positions.clear();
    m_complete = false;
    m_byRecno = false;
    m_counted = true;
    m_newRow = isPendingNew(m_view.recno()) ? m_view.recno() : 0;
    m_countIsAll = !m_view.filtered() && !m_view.showDeleted();
    if (auto tag = servingTag()) {
        // A few rows a tag finds: all of them at once, the count with them.
        GARDALIS_RETURN_IF_ERROR(takeThroughTag(*tag));
        m_count = int(m_rows.size());
        return {};
    }
    if (countLater && !m_view.filtered() && !m_view.hasChanges()) {
        m_counted = false;
        m_count = 0;
        return takeRows(kFirstRows);
    }
    auto n = countRows();
    if (!n) return n.status();
    m_count = int(*n);
    return takeRows(kFirstRows);
}

void RowSource::applyCount(uint32_t count) {
    if (m_counted) return;
    m_count = int(std::max<size_t>(count, m_rows.size()));
    m_counted = true;
    m_complete = m_rows.size() >= size_t(m_count);
}

Status RowSource::reorder() {
    m_rows.clear();
    m_positions.clear();
    m_complete = false;
    m_byRecno = false;
    if (auto tag = servingTag()) return takeThroughTag(*tag);
    return takeRows(kFirstRows);
}

xbase::Result<uint32_t> RowSource::countRows() {
    xbase::Table& table = m_view.table();
    if (m_view.filtered() || m_view.hasChanges()) return m_view.count();
    if (m_view.showDeleted()) {
        GARDALIS_RETURN_IF_ERROR(table.refresh());
        return table.recordCount();
    }
    // Every row of the table but the deleted ones: their marks alone are read.
    uint32_t n = 0;
    GARDALIS_RETURN_IF_ERROR(table.scanInPlace([&](const xbase::RecordView& rec) {
        if (!rec.deleted()) ++n;
        return true;
    }));
    return n;
}

// The walk starts from the first row each time; taking at least twice as
// many rows as before keeps the rows read in all proportional to the rows
// shown.
Status RowSource::takeRows(size_t rows) {
    if (m_complete || rows <= m_rows.size()) return {};
    size_t wanted = std::max(rows, 2 * m_rows.size());
    if (m_counted) wanted = std::min(wanted, size_t(m_count));
    const size_t known = m_rows.size();
    size_t seen = 0;
    GARDALIS_RETURN_IF_ERROR(m_view.forEachRow([&](uint32_t recno, const xbase::Record&) {
        if (seen++ >= known) m_rows.push_back(recno);
        return m_rows.size() < wanted;
    }));
    if (m_rows.size() < wanted) {
        // The walk ended: every row is taken (fewer than counted when
        // another user removed some meanwhile).
        m_count = int(m_rows.size());
        m_counted = true;
    }
    m_complete = m_counted && m_rows.size() >= size_t(m_count);
    index(known);
    return {};
}

Status RowSource::takeThroughTag(const std::string& tag) {
    std::vector<uint32_t> rows;
    auto direct = takeKeyRange(tag, rows);
    if (!direct) return direct.status();
    if (!*direct) {
        const std::string order = m_view.orderName();
        const bool descending = m_view.descending();
        GARDALIS_RETURN_IF_ERROR(m_view.setOrder(tag));
        Status st = m_view.forEachRow([&](uint32_t recno, const xbase::Record&) {
            rows.push_back(recno);
            return true;
        });
        GARDALIS_RETURN_IF_ERROR(m_view.setOrder(order, descending));
        GARDALIS_RETURN_IF_ERROR(st);
    }
    std::sort(rows.begin(), rows.end());  // record order
    m_rows = std::move(rows);
    m_complete = true;
    m_byRecno = true;
    return {};
}

xbase::Result<bool> RowSource::takeKeyRange(const std::string& tag, std::vector<uint32_t>& rows) {
    xbase::Table& table = m_view.table();
    xbase::Order* order = table.index() ? table.index()->order(tag) : nullptr;
    if (!order || m_filter.size() != 1 || m_view.hasChanges()) return false;
    const xbase::Condition& c = m_filter.front();
    const auto* text = std::get_if<std::string>(&c.value);
    // A text longer than its field admits no row: the view says so itself.
    if (text && text->size() > size_t(table.field(order->field()).width)) return false;
    auto key = xbase::searchKey(table, order->field(), c.value);
    if (!key) return key.status();
    const std::string& prefix = *key;
    const bool showDeleted = m_view.showDeleted();
    Status failed;
    Status st = order->walk(prefix, 0, true, [&](const xbase::OrderEntry& e) {
        if (e.key.compare(0, prefix.size(), prefix) != 0) return false;
        if (!showDeleted) {
            auto deleted = table.isDeleted(e.recno);
            if (!deleted) {
                failed = deleted.status();
                return false;
            }
            if (*deleted) return true;
        }
        rows.push_back(e.recno);
        return true;
    });
    GARDALIS_RETURN_IF_ERROR(st);
    GARDALIS_RETURN_IF_ERROR(failed);
    return true;
}

std::optional<std::string> RowSource::servingTag() const {
    xbase::TableIndex* tags = m_view.table().index();
    if (!m_view.orderName().empty() || m_filter.empty() || !tags) return std::nullopt;
    for (const xbase::Condition& c : m_filter) {
        if (!c.alias.empty() || c.op != xbase::CompareOp::kEqual) continue;
        const std::string name = xbase::lowerAscii(c.field);
        if (tags->order(name)) return name;
    }
    return std::nullopt;
}

void RowSource::index(size_t from) {
    uint32_t highest = 0;
    for (size_t i = from; i < m_rows.size(); ++i) highest = std::max(highest, m_rows[i]);
    if (highest >= m_positions.size()) m_positions.resize(size_t(highest) + 1, -1);
    for (size_t i = from; i < m_rows.size(); ++i) m_positions[m_rows[i]] = int32_t(i);
}

uint32_t RowSource::recnoAt(int row) {
    const int stored = storedRowCount();
    if (row == stored && m_newRow) return m_newRow;
    if (row < 0 || row >= stored) return 0;
    if (size_t(row) >= m_rows.size()) {
        // A row not taken yet: the view failing here shows it unreadable.
        Status st = takeRows(size_t(row) + 1);
        static_cast<void>(st);
    }
    return size_t(row) < m_rows.size() ? m_rows[size_t(row)] : 0;
}

int RowSource::rowOf(uint32_t recno) {
    if (recno == 0) return -1;
    if (isPendingNew(recno)) return recno == m_newRow ? storedRowCount() : -1;
    if (m_byRecno) {
        const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), recno);
        return it != m_rows.end() && *it == recno ? int(it - m_rows.begin()) : -1;
    }
    if (recno < m_positions.size() && m_positions[recno] >= 0) return m_positions[recno];
    if (m_complete) return -1;
    // Not among the rows taken so far: the others are taken.
    Status st = takeRows(m_counted ? size_t(m_count) : std::numeric_limits<size_t>::max());
    static_cast<void>(st);  // a failed walk leaves the row unlisted
    return recno < m_positions.size() ? m_positions[recno] : -1;
}

const std::vector<uint32_t>& RowSource::recnos() {
    Status st = takeRows(m_counted ? size_t(m_count) : std::numeric_limits<size_t>::max());
    static_cast<void>(st);  // the rows the walk could take
    return m_rows;
}

RowData RowSource::read(int row) {
    if (row < 0 || row >= rowCount()) {
        RowData out;
        out.status = {xbase::Code::kRecordOutOfRange, "Ligne hors de la liste"};
        return out;
    }
    const uint32_t recno = recnoAt(row);
    ++m_rowsRead;
    if (recno == 0) {
        RowData out;
        out.status = {xbase::Code::kRecordOutOfRange, "Ligne disparue de la table"};
        return out;
    }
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
    m_countIsAll = false;
    ++m_generation;
    return {};
}

void RowSource::clearFilter() {
    m_view.clearFilter();
    m_filter.clear();
    m_countIsAll = false;
    ++m_generation;
}

xbase::Result<uint32_t> RowSource::countAll() {
    // The rows just taken are all of them: no second pass over the table.
    if (m_countIsAll && m_counted && !m_view.filtered() && !m_view.showDeleted()) return uint32_t(m_count);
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
