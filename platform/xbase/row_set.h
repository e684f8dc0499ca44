// The rows a view lists, as its last refreshRows() took them: the record
// numbers of its stored rows in the list's order (four bytes a row, never
// a copy of the rows), then its pending new rows. Pure bookkeeping: it
// reads no table.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/xbase/row_id.h"

namespace gardalis::xbase {

class RowSet {
public:
    size_t size() const { return m_stored.size() + m_pending.size(); }
    // Row i (0-based), or no row past the end.
    RowId at(size_t i) const;
    // Where a row is listed; nullopt when it is not. The first look-up
    // after a take makes an inverse table (four bytes per record); the
    // following ones are constant time.
    std::optional<size_t> positionOf(RowId id) const;

    void assign(std::vector<uint32_t> stored, std::vector<uint32_t> pending);
    void clear() { assign({}, {}); }
    // A new row of the view goes to the end; a dropped one leaves.
    void addPending(uint32_t serial);
    void removePending(uint32_t serial);
    // The new rows were committed: recnos[i] is the record number of
    // pending()[i]. They keep their places, as stored rows.
    void pendingCommitted(const std::vector<uint32_t>& recnos);
    // Rows the view appended at once (unbuffered): listed at the end of the stored rows.
    void appendStored(const std::vector<uint32_t>& recnos);
    const std::vector<uint32_t>& pending() const { return m_pending; }

private:
    std::vector<uint32_t> m_stored;
    std::vector<uint32_t> m_pending;
    mutable std::vector<uint32_t> m_inverse;  // recno -> position + 1 (0: not listed)
    mutable bool m_inverseMade = false;
};

}  // namespace gardalis::xbase
