/*
 * Finds the row at a position and the position of a row, over runs placed end to end: rows read on
 * demand, rows in m_stored, then pending new rows. After assign, m_stored holds all the stored
 * rows and there is no on-demand part; after takeOnDemand it holds only those appended since. Read
 * failures inside size, at and positionOf are kept in m_failure, as their return types carry no
 * status.
 */
#include "platform/xbase/row_set.h"

#include <algorithm>

#include "platform/xbase/row_set_on_demand.h"

namespace gardalis::xbase {

// Defined here because destroying m_onDemand needs the full OnDemand type, which row_set.h only
// declares.
RowSet::RowSet() = default;
RowSet::~RowSet() = default;

// Stored rows: those taken, then those appended since.
size_t RowSet::storedCount() const {
    if (!m_onDemand) return m_stored.size();
    // A failed count is only recorded; the size then uses the rows counted so far.
    if (Status st = m_onDemand->count(); !st) m_failure = st;
    return m_onDemand->countSoFar() + m_stored.size();
}

size_t RowSet::size() const { return storedCount() + m_pending.size(); }

bool RowSet::counted() const { return !m_onDemand || m_onDemand->counted(); }

Status RowSet::count() const { return m_onDemand ? m_onDemand->count() : Status(); }

size_t RowSet::sizeBound() const {
    if (!m_onDemand) return size();
    return m_onDemand->countOrBound() + m_stored.size() + m_pending.size();
}

RowId RowSet::at(size_t i) const {
    if (m_onDemand) {
        auto recno = m_onDemand->at(i);
        m_failure = recno.status();
        if (!recno) return RowId();
        if (*recno) return RowId::stored(*recno);
        // With 10 rows taken, 2 appended and 3 pending, at(13) leaves 3 here, then 1 after the
        // appended rows, and gives the second pending row.
        i -= m_onDemand->countSoFar();  // past the rows taken, now counted
    }
    if (i < m_stored.size()) return RowId::stored(m_stored[i]);
    i -= m_stored.size();
    return i < m_pending.size() ? RowId::pending(m_pending[i]) : RowId();
}

std::optional<size_t> RowSet::positionOf(RowId id) const {
    if (id.isNew()) {
        auto it = std::find(m_pending.begin(), m_pending.end(), id.serial());
        if (it == m_pending.end()) return std::nullopt;
        return storedCount() + static_cast<size_t>(it - m_pending.begin());
    }
    if (!id.isStored()) return std::nullopt;
    if (m_onDemand) {
        auto at = m_onDemand->positionOf(id.recno());
        if (!at) {
            m_failure = at.status();
            return std::nullopt;
        }
        if (*at) return *at;
        auto appended = std::find(m_stored.begin(), m_stored.end(), id.recno());
        if (appended == m_stored.end()) return std::nullopt;
        return storedCount() - m_stored.size() + size_t(appended - m_stored.begin());
    }
    if (!m_inverseMade) {
        // The table is indexed by record number, so its size follows the highest one. Positions
        // are held plus one so that 0 can mean not listed: stored {7, 3} gives m_inverse[7] = 1
        // and m_inverse[3] = 2, so record 3 is at position 1.
        uint32_t top = m_stored.empty() ? 0 : *std::max_element(m_stored.begin(), m_stored.end());
        m_inverse.assign(size_t(top) + 1, 0);
        for (size_t i = 0; i < m_stored.size(); ++i) m_inverse[m_stored[i]] = static_cast<uint32_t>(i + 1);
        m_inverseMade = true;
    }
    const uint32_t recno = id.recno();
    if (recno >= m_inverse.size() || m_inverse[recno] == 0) return std::nullopt;
    return size_t(m_inverse[recno] - 1);
}

void RowSet::assign(std::vector<uint32_t> stored, std::vector<uint32_t> pending) {
    m_onDemand.reset();
    m_stored = std::move(stored);
    m_pending = std::move(pending);
    m_inverse.clear();
    m_inverse.shrink_to_fit();
    m_inverseMade = false;
    m_failure = {};
}

Status RowSet::takeOnDemand(std::unique_ptr<RowSetReader> reader, const OnDemandTake& take,
                            std::vector<uint32_t> pending) {
    // Drops the previous list first and leaves m_stored empty, ready for rows appended later.
    assign({}, std::move(pending));
    m_onDemand = std::make_unique<OnDemand>(std::move(reader), take);
    if (take.countNow) return m_onDemand->count();
    return {};
}

void RowSet::addPending(uint32_t serial) {
    if (std::find(m_pending.begin(), m_pending.end(), serial) == m_pending.end()) m_pending.push_back(serial);
}

void RowSet::removePending(uint32_t serial) {
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), serial), m_pending.end());
}

void RowSet::appendStored(const std::vector<uint32_t>& recnos) {
    m_stored.insert(m_stored.end(), recnos.begin(), recnos.end());
    // The next positionOf on a list taken whole rebuilds the table with the new rows.
    m_inverseMade = false;
}

void RowSet::pendingCommitted(const std::vector<uint32_t>& recnos) {
    appendStored(recnos);
    m_pending.clear();
}

}  // namespace gardalis::xbase
