// Inside the view: what a walk over the rows a view lists is made of.
// Only the view's own sources include this.
#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "platform/xbase/session.h"

namespace gardalis::xbase {

// What a visitor of a walk inside the view returns: go on, stop, or stop
// with a failure that the walk returns. A failure is kept aside, so a step
// that goes on costs no status (a walk may meet a million rows).
class WalkStep {
public:
    WalkStep(Visit visit) : m_visit(visit) {}  // NOLINT: implicit by design
    // An ok status goes on; a failure stops the walk, which returns it.
    WalkStep(Status status)  // NOLINT
        : m_visit(status ? Visit::kContinue : Visit::kStop),
          m_failure(status ? nullptr : std::make_unique<Status>(std::move(status))) {}

    bool stops() const { return m_visit == Visit::kStop; }  // a failure stops too
    bool failed() const { return m_failure != nullptr; }
    Status status() const { return m_failure ? *m_failure : Status(); }

private:
    Visit m_visit;
    std::unique_ptr<Status> m_failure;
};

// A row a walk meets: its identity, then its image and cells, read and
// decoded only as far as deciding whether it is listed needed. Reused from
// row to row, so a walk allocates nothing per row once warm.
struct View::WalkRow {
    RowId id;
    const Record* record = nullptr;  // the image once read (a pending row: its edited image)
    RecordView inPlace;              // a scan's record, valid during the visit only
    Record read;                     // storage of a stored row read for its test
    Row row;
    bool decoded = false;
    bool decodedMemos = false;

    void reset(RowId rowId) {
        id = rowId;
        record = nullptr;
        inPlace = RecordView{};
        decoded = decodedMemos = false;
    }
    std::string_view bytes() const { return record ? std::string_view(record->bytes) : inPlace.bytes; }
};

// Which stored rows a walk meets and from where.
struct View::StoredWalk {
    Order* order = nullptr;  // null: record order
    bool ascending = true;   // in the order (record order: by record number)
    bool fromCurrent = false;  // start past the current stored row
    std::optional<std::string> range;  // only keys starting with these bytes
    bool scoped = false;               // only keys equal to the relation's key
    // The range expresses the whole filter: a stored row needs no test but
    // its deletion mark (pending rows, whose tag entries are stale, are
    // tested all the same).
    bool filterCovered = false;
};

// Where a walk of an order starts: the first entry >= (key, recno) going
// up, the last one <= it going down.
struct View::WalkStart {
    std::string key;
    uint32_t recno;
};

// A pending changed row, met at the place of its edited key.
struct View::MovedRow {
    std::string key;
    uint32_t recno;
};

// Visits the entries of an order with a visitor that may fail (it returns
// a WalkStep); returns the first failure. The one place the order's
// bool visitor is adapted.
template <class Visitor>
Status walkEntries(Order& order, std::string_view key, uint32_t recno, bool ascending, Visitor&& visit) {
    Status failed;
    GARDALIS_RETURN_IF_ERROR(order.walk(key, recno, ascending, [&](const OrderEntry& e) {
        WalkStep step = visit(e);
        if (step.failed()) failed = step.status();
        return !step.stops();
    }));
    return failed;
}

// Pads an order key to the key length with blanks.
std::string paddedKey(std::string bytes, size_t width);
bool blankText(std::string_view s);

}  // namespace gardalis::xbase
