#include "platform/xbase/row_set.h"

#include <algorithm>

namespace gardalis::xbase {

RowId RowSet::at(size_t i) const {
    if (i < m_stored.size()) return RowId::stored(m_stored[i]);
    i -= m_stored.size();
    return i < m_pending.size() ? RowId::pending(m_pending[i]) : RowId();
}

std::optional<size_t> RowSet::positionOf(RowId id) const {
    if (id.isNew()) {
        auto it = std::find(m_pending.begin(), m_pending.end(), id.serial());
        if (it == m_pending.end()) return std::nullopt;
        return m_stored.size() + static_cast<size_t>(it - m_pending.begin());
    }
    if (!id.isStored()) return std::nullopt;
    if (!m_inverseMade) {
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
    m_stored = std::move(stored);
    m_pending = std::move(pending);
    m_inverse.clear();
    m_inverse.shrink_to_fit();
    m_inverseMade = false;
}

void RowSet::addPending(uint32_t serial) {
    if (std::find(m_pending.begin(), m_pending.end(), serial) == m_pending.end()) m_pending.push_back(serial);
}

void RowSet::removePending(uint32_t serial) {
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), serial), m_pending.end());
}

void RowSet::appendStored(const std::vector<uint32_t>& recnos) {
    m_stored.insert(m_stored.end(), recnos.begin(), recnos.end());
    m_inverseMade = false;
}

void RowSet::pendingCommitted(const std::vector<uint32_t>& recnos) {
    appendStored(recnos);
    m_pending.clear();
}

}  // namespace gardalis::xbase
