// The rows a view lists, as its last refreshRows() took them: the record
// numbers of its stored rows in the list's order (never a copy of the
// rows), then its pending new rows.
//
// Two ways of holding the stored rows:
//  - taken whole (assign): every record number, four bytes a row, when
//    deciding which rows are listed needs their values anyway (a filter, a
//    relation's scope, rows changed in the buffer);
//  - on demand (takeOnDemand): the list of every row not deleted (or of
//    every row), in record order or in a tag's order. Only what is asked
//    for is read: in record order the deletion marks from the first record
//    up to the rows asked for (positions are ranks among them); in a tag's
//    order a window of record numbers walked from the first entries and
//    one from the last, grown towards the rows asked for. The total is
//    counted when first asked for (one pass over the deletion marks), not
//    before the first screen.
// Either way the list is a snapshot: the records the table held at the
// take, each listed or not as its deletion mark was when the row set first
// looked at it, each at one position, positions stable until the next
// take. A row another user moves in the tag meanwhile is listed once all
// the same (where the walk meets it, or after the walked rows when the
// walk no longer can).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/xbase/order.h"
#include "platform/xbase/row_id.h"
#include "platform/xbase/status.h"

namespace gardalis::xbase {

// What a row set taken on demand reads through: the view behind it.
class RowSetReader {
public:
    virtual ~RowSetReader() = default;
    // The entries of the list's order, in the list's direction (forward)
    // or against it, from the first one past `after` (null: from the first
    // or the last entry), until `visit` returns false.
    virtual Status walk(const OrderEntry* after, bool forward, const std::function<bool(const OrderEntry&)>& visit) = 0;
    // The deletion marks of records [first, first + count): bit j of
    // bits[j / 64] set when record first + j is deleted (bits zeroed first).
    virtual Status deletionMarks(uint32_t first, uint32_t count, uint64_t* bits) = 0;
    virtual Result<bool> deleted(uint32_t recno) = 0;
};

// How a row set is taken on demand.
struct OnDemandTake {
    uint32_t records = 0;      // the table's records at the take: later ones are not listed
    bool tagOrder = false;     // the reader walks a tag; else record order
    bool showDeleted = false;  // every record listed, no mark read
    bool countNow = false;     // count at once (a small table)
};

class RowSet {
public:
    RowSet();
    ~RowSet();
    RowSet(const RowSet&) = delete;
    RowSet& operator=(const RowSet&) = delete;

    // Rows listed: counted first when the row set was taken on demand and
    // not counted yet.
    size_t size() const;
    // Whether size() reads nothing.
    bool counted() const;
    // Counts the rows now when they are not counted (size() without the
    // failure dropped).
    Status count() const;
    // size() when counted, else an upper bound read from nothing (every
    // record of the take listed): what a list sizes its scroll bar by
    // until the count.
    size_t sizeBound() const;
    // Row i (0-based), or no row past the end (or when a read failed: failure()).
    RowId at(size_t i) const;
    // Where a row is listed; nullopt when it is not.
    std::optional<size_t> positionOf(RowId id) const;
    // The failure of the last read of a row set taken on demand (ok: none).
    const Status& failure() const { return m_failure; }

    // Taken whole.
    void assign(std::vector<uint32_t> stored, std::vector<uint32_t> pending);
    void clear() { assign({}, {}); }
    // Taken on demand through `reader`; counted at once when the take asks.
    Status takeOnDemand(std::unique_ptr<RowSetReader> reader, const OnDemandTake& take, std::vector<uint32_t> pending);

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
    class OnDemand;
    size_t storedCount() const;

    std::vector<uint32_t> m_stored;  // taken whole
    std::unique_ptr<OnDemand> m_onDemand;
    std::vector<uint32_t> m_pending;
    mutable std::vector<uint32_t> m_inverse;  // recno -> position + 1 (0: not listed), taken whole
    mutable bool m_inverseMade = false;
    mutable Status m_failure;
};

}  // namespace gardalis::xbase
