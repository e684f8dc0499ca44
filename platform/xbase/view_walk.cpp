// The rows a view lists, met in its order: stored rows through a tag (or
// in record order), pending changed rows at the place of their edited key,
// then the view's pending new rows. Navigation, counts, sums, row sets and
// forEachRow all walk through here.
#include <algorithm>
#include <bit>
#include <limits>

#include "platform/xbase/view_walk.h"

namespace gardalis::xbase {

std::string paddedKey(std::string bytes, size_t width) {
    if (bytes.size() < width) bytes.resize(width, ' ');
    return bytes;
}

bool blankText(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\0'; });
}

namespace {

// Visits rows of a table in place (a scan), with a visitor that may fail.
template <class Visitor>
Status scanEntries(Table& table, Visitor&& visit) {
    Status failed;
    GARDALIS_RETURN_IF_ERROR(table.scanInPlace([&](const RecordView& rec) {
        WalkStep step = visit(rec);
        if (step.failed()) failed = step.status();
        return !step.stops();
    }));
    return failed;
}

// (key, recno) pairs in an order's direction.
bool before(bool ascending, std::string_view k1, uint32_t r1, std::string_view k2, uint32_t r2) {
    const int c = k1.compare(k2);
    const bool less = c < 0 || (c == 0 && r1 < r2);
    const bool greater = c > 0 || (c == 0 && r1 > r2);
    return ascending ? less : greater;
}

}  // namespace

Order* View::currentOrder() const {
    if (m_orderName.empty() || !m_table->index()) return nullptr;
    return m_table->index()->order(m_orderName);
}

std::string View::keyOf(const Order& o, const Record& image) const {
    return orderKey(m_table->field(o.field()), m_table->rawField(image, o.field()));
}

// The key range an equality condition of the filter gives on an order: a
// text prefix, or the exact key of another type. Empty when none applies.
std::optional<std::string> View::rangeOf(Order* o) const {
    if (!o) return std::nullopt;
    for (const auto& c : m_filter.conditions()) {
        // A condition of a group may not hold for a row the group lets through.
        if (c.source != 0 || c.op != CompareOp::kEqual || c.field != o->field() || c.anyOf != 0) continue;
        if (c.type == 'C') return c.bytes.substr(0, static_cast<size_t>(o->keyLength()));
        auto key = searchKey(*m_table, c.field, c.value);
        if (key) return *key;
    }
    return std::nullopt;
}

bool View::rangeCoversFilter(Order* o, const std::optional<std::string>& range) const {
    if (!o || !range || m_filter.conditions().size() != 1) return false;
    const auto& c = m_filter.conditions()[0];
    return c.type != 'C' || c.bytes.size() <= static_cast<size_t>(o->keyLength());
}

// A tag whose key range serves an equality condition of the filter (the
// current order first); null when none does.
Order* View::tagServingFilter() const {
    // A relation child lists the rows of one key of its own order.
    if (!m_table->index() || !m_options.filterThroughTags || m_scoped) return nullptr;
    if (Order* current = currentOrder(); rangeOf(current)) return current;
    for (Order* o : m_table->index()->orders())
        if (rangeOf(o)) return o;
    return nullptr;
}

// The order counts and sums walk: any order will do, the cheapest first.
Order* View::orderServingFilter() {
    Order* serving = tagServingFilter();
    return serving ? serving : currentOrder();
}

Status View::decode(WalkRow& row, bool memoTexts) {
    if (row.decoded && (row.decodedMemos || !memoTexts)) return {};
    row.row.setIdentity(row.id, changeOf(row.id), m_description, memoTexts);
    if (!row.record && row.inPlace.bytes.empty()) {
        // Listed on its deletion mark alone: read now.
        GARDALIS_RETURN_IF_ERROR(readRow(row.id.recno(), row.read));
        row.record = &row.read;
    }
    if (row.record) GARDALIS_RETURN_IF_ERROR(m_table->decodeFlat(*row.record, row.row.cells(), memoTexts));
    else GARDALIS_RETURN_IF_ERROR(m_table->decodeFlat(row.inPlace, row.row.cells(), memoTexts));
    row.decoded = true;
    row.decodedMemos = memoTexts;
    return {};
}

// The filter over a row and the rows its related views have for it (the
// first shown row of the child's tag equal to the link; a blank row when none).
Result<bool> View::passesFilter(const FlatRow& own) {
    bool related = false;
    for (size_t k = 0; k < m_relations.size(); ++k) related = related || m_filter.uses(k + 1);
    if (!related) return m_filter.matches(own);
    std::vector<const FlatRow*> rows{&own};
    std::vector<FlatRow> found(m_relations.size());
    for (size_t k = 0; k < m_relations.size(); ++k) {
        if (m_filter.uses(k + 1)) GARDALIS_RETURN_IF_ERROR(relatedRow(m_relations[k], own, m_filter.needsMemoTexts(k + 1), found[k]));
        rows.push_back(&found[k]);  // a row no condition reads stays empty
    }
    return m_filter.matches(rows);
}

Status View::relatedRow(const Relation& rel, const FlatRow& own, bool memoTexts, FlatRow& out) {
    View& child = *rel.child;
    Record image = child.blankRecord();
    Order* o = child.m_table->index() ? child.m_table->index()->order(rel.tag) : nullptr;
    auto key = o ? searchKey(*child.m_table, o->field(), own.value(rel.field)) : Result<std::string>(std::string());
    if (o && key && !blankText(*key)) {
        const std::string k = paddedKey(*key, static_cast<size_t>(o->keyLength()));
        GARDALIS_RETURN_IF_ERROR(walkEntries(*o, k, 0, true, [&](const OrderEntry& e) -> WalkStep {
            if (e.key != k) return Visit::kStop;
            Record r;
            GARDALIS_RETURN_IF_ERROR(child.viewImage(RowId::stored(e.recno), r));
            if (!child.m_showDeleted && r.deleted()) return Visit::kContinue;
            image = std::move(r);
            return Visit::kStop;
        }));
    }
    return child.m_table->decodeFlat(image, out, memoTexts);
}

// Whether a row met by a walk is listed: shown (deleted rows hidden unless
// asked for) and passing the filter. New rows are tested by walkNewRows.
Result<bool> View::listed(WalkRow& row, const StoredWalk& plan) {
    bool pending = false;
    if (!m_buffer.empty()) {
        auto it = m_buffer.find(row.id);
        if (it != m_buffer.end()) {
            row.record = &it->second.edited;
            pending = true;
        }
    }
    const bool testFilter = !m_filter.empty() && (pending || !plan.filterCovered);
    if (!row.record && row.inPlace.bytes.empty()) {
        if (!testFilter) {
            // Only the deletion mark decides: one byte, not the record.
            if (m_showDeleted) return true;
            auto deleted = m_table->isDeleted(row.id.recno());
            if (!deleted) return deleted.status();
            return !*deleted;
        }
        GARDALIS_RETURN_IF_ERROR(readRow(row.id.recno(), row.read));
        row.record = &row.read;
    }
    const std::string_view bytes = row.bytes();
    if (!m_showDeleted && !bytes.empty() && bytes[0] == '*') return false;
    if (!testFilter) return true;
    GARDALIS_RETURN_IF_ERROR(decode(row, m_filter.needsMemoTexts(0)));
    return passesFilter(row.row.cells());
}

WalkStep View::visitIfListed(WalkRow& row, const StoredWalk& plan, const WalkVisitor& visit) {
    auto ok = listed(row, plan);
    if (!ok) return ok.status();
    if (!*ok) return Visit::kContinue;
    return visit(row);
}

WalkStep View::walkList(bool forward, bool fromCurrent, Order* order, const WalkVisitor& visit) {
    if (fromCurrent && m_current.isNone()) return Visit::kContinue;
    if (!fromCurrent && m_scoped && m_scopeKey.empty()) return Visit::kContinue;  // a blank link finds nothing
    const bool fromNew = fromCurrent && m_current.isNew();
    StoredWalk plan;
    plan.order = order;
    plan.ascending = forward != (order && order == currentOrder() && m_descending);
    plan.fromCurrent = fromCurrent && !fromNew;
    plan.scoped = m_scoped;
    plan.range = m_scoped ? std::nullopt : rangeOf(order);
    plan.filterCovered = rangeCoversFilter(order, plan.range);
    if (forward) {
        if (!fromNew) {
            auto r = walkStored(plan, visit);
            if (r.stops()) return r;
        }
        return walkNewRows(true, fromNew ? m_current.serial() : 0, visit);
    }
    // Backward: the new rows (from the current one when it is new), then the stored rows.
    if (!fromCurrent || fromNew) {
        auto r = walkNewRows(false, fromNew ? m_current.serial() : 0, visit);
        if (r.stops()) return r;
    }
    return walkStored(plan, visit);
}

WalkStep View::walkNewRows(bool forward, uint32_t afterSerial, const WalkVisitor& visit) {
    std::vector<RowId> rows;
    for (auto it = m_buffer.lower_bound(RowId::pending(1)); it != m_buffer.end(); ++it) {
        const Record& image = it->second.edited;
        if (!m_showDeleted && image.deleted()) continue;
        if (m_scoped) {
            Order* o = currentOrder();
            if (!o || keyOf(*o, image) != m_scopeKey) continue;
        }
        const uint32_t serial = it->first.serial();
        if (afterSerial != 0 && (forward ? serial <= afterSerial : serial >= afterSerial)) continue;
        rows.push_back(it->first);
    }
    if (!forward) std::reverse(rows.begin(), rows.end());
    WalkRow row;
    for (RowId id : rows) {
        auto it = m_buffer.find(id);
        if (it == m_buffer.end()) continue;  // dropped by the visitor
        row.reset(id);
        row.record = &it->second.edited;
        auto r = visit(row);
        if (r.stops()) return r;
    }
    return Visit::kContinue;
}

View::WalkStart View::startOf(const StoredWalk& plan) const {
    const Order& o = *plan.order;
    const auto keyLength = static_cast<size_t>(o.keyLength());
    WalkStart start{{}, plan.ascending ? 0 : std::numeric_limits<uint32_t>::max()};
    if (plan.fromCurrent) {
        start.key = keyOf(o, currentImage());
        start.recno = plan.ascending ? m_current.recno() + 1 : m_current.recno() - 1;
    } else if (plan.scoped) {
        start.key = m_scopeKey;
    } else if (plan.range) {
        // The first key of the range, or (walking back) the last one.
        start.key = *plan.range;
        if (!plan.ascending) start.key.resize(keyLength, '\xFF');
    } else if (!plan.ascending) {
        start.key.assign(keyLength + 1, '\xFF');  // past every key
    }
    return start;
}

bool View::inBounds(const StoredWalk& plan, std::string_view key) const {
    if (plan.scoped) return key == m_scopeKey;
    return !plan.range || key.compare(0, plan.range->size(), *plan.range) == 0;
}

// Pending changed rows: their tag entries are stale, so they are met at the
// place of their edited key instead, in the walk's direction.
std::vector<View::MovedRow> View::movedRows(const StoredWalk& plan) const {
    const bool up = plan.ascending;
    const std::string currentKey = plan.fromCurrent ? keyOf(*plan.order, currentImage()) : std::string();
    std::vector<MovedRow> moved;
    for (auto it = m_buffer.begin(); it != m_buffer.end() && it->first.isStored(); ++it) {
        MovedRow m{keyOf(*plan.order, it->second.edited), it->first.recno()};
        if (!inBounds(plan, m.key)) continue;
        if (plan.fromCurrent && !before(up, currentKey, m_current.recno(), m.key, m.recno)) continue;
        moved.push_back(std::move(m));
    }
    std::sort(moved.begin(), moved.end(),
              [&](const MovedRow& a, const MovedRow& b) { return before(up, a.key, a.recno, b.key, b.recno); });
    return moved;
}

// A stored row met by the tag walk. With no pending row and no filter to
// test (the common case, kept short) only the deletion mark decides.
WalkStep View::visitEntry(WalkRow& row, const StoredWalk& plan, bool markOnly, const WalkVisitor& visit) {
    if (!markOnly) {
        if (!m_buffer.empty() && m_buffer.count(row.id)) return Visit::kContinue;  // met by its edited key
        return visitIfListed(row, plan, visit);
    }
    if (!m_showDeleted) {
        auto deleted = m_table->isDeleted(row.id.recno());
        if (!deleted) return deleted.status();
        if (*deleted) return Visit::kContinue;
    }
    return visit(row);
}

WalkStep View::walkStored(const StoredWalk& plan, const WalkVisitor& visit) {
    if (!plan.order) return walkRecordOrder(plan, visit);
    const bool up = plan.ascending;
    const WalkStart start = startOf(plan);
    const std::vector<MovedRow> moved = movedRows(plan);
    const bool markOnly = m_buffer.empty() && (m_filter.empty() || plan.filterCovered);
    size_t nextMoved = 0;
    bool stopped = false;  // by the visitor, not by the end of the range
    WalkRow row;
    auto visitMoved = [&]() -> WalkStep {
        row.reset(RowId::stored(moved[nextMoved++].recno));
        return visitIfListed(row, plan, visit);
    };
    GARDALIS_RETURN_IF_ERROR(walkEntries(*plan.order, start.key, start.recno, up, [&](const OrderEntry& e) -> WalkStep {
        if (!inBounds(plan, e.key)) return Visit::kStop;
        while (nextMoved < moved.size() && before(up, moved[nextMoved].key, moved[nextMoved].recno, e.key, e.recno)) {
            auto r = visitMoved();
            stopped = r.stops();
            if (stopped) return r;
        }
        row.reset(RowId::stored(e.recno));
        auto r = visitEntry(row, plan, markOnly, visit);
        stopped = r.stops();
        return r;
    }));
    if (stopped) return Visit::kStop;
    while (nextMoved < moved.size()) {
        auto r = visitMoved();
        if (r.stops()) return r;
    }
    return Visit::kContinue;
}

namespace {

// Visits the set bits of `bits` (record numbers) going up from `from`, or
// down from below `below`, until `visit` stops.
template <class Visitor>
WalkStep visitBits(const std::vector<uint64_t>& bits, bool ascending, size_t from, size_t below, Visitor&& visit) {
    if (ascending) {
        for (size_t w = from / 64; w < bits.size(); ++w) {
            uint64_t word = bits[w] & (w == from / 64 ? ~uint64_t(0) << (from % 64) : ~uint64_t(0));
            for (; word; word &= word - 1) {
                WalkStep r = visit(uint32_t(w * 64 + size_t(std::countr_zero(word))));
                if (r.stops()) return r;
            }
        }
        return Visit::kContinue;
    }
    for (size_t w = std::min(bits.size(), (below + 63) / 64); w-- > 0;) {
        const size_t used = below - w * 64;
        uint64_t word = bits[w] & (used >= 64 ? ~uint64_t(0) : (uint64_t(1) << used) - 1);
        for (; word; word &= ~(uint64_t(1) << (63 - std::countl_zero(word)))) {
            WalkStep r = visit(uint32_t(w * 64 + size_t(63 - std::countl_zero(word))));
            if (r.stops()) return r;
        }
    }
    return Visit::kContinue;
}

}  // namespace

// Record order under a filter a tag serves: the rows of the tag's key range
// (and the pending rows, which may have come into it), by record number.
// The record numbers are kept as bits, read in either direction: no sort.
WalkStep View::walkRecordsOfRange(Order& serving, const StoredWalk& plan, const WalkVisitor& visit) {
    const std::string range = *rangeOf(&serving);
    std::vector<uint64_t> bits((size_t(m_table->recordCount()) + 64) / 64);
    auto add = [&](uint32_t n) {
        if (n / 64 >= bits.size()) bits.resize(n / 64 + 1, 0);  // appended meanwhile
        bits[n / 64] |= uint64_t(1) << (n % 64);
    };
    GARDALIS_RETURN_IF_ERROR(serving.walk(range, 0, true, [&](const OrderEntry& e) {
        if (e.key.compare(0, range.size(), range) != 0) return false;
        add(e.recno);
        return true;
    }));
    for (auto it = m_buffer.begin(); it != m_buffer.end() && it->first.isStored(); ++it) add(it->first.recno());
    StoredWalk ranged = plan;
    ranged.filterCovered = rangeCoversFilter(&serving, range);
    WalkRow row;
    const size_t current = m_current.recno();
    return visitBits(bits, plan.ascending, plan.fromCurrent ? current + 1 : 0,
                     plan.fromCurrent ? current : bits.size() * 64, [&](uint32_t n) {
                         row.reset(RowId::stored(n));
                         return visitIfListed(row, ranged, visit);
                     });
}

WalkStep View::walkRecordOrder(const StoredWalk& plan, const WalkVisitor& visit) {
    if (Order* serving = tagServingFilter()) return walkRecordsOfRange(*serving, plan, visit);
    WalkRow row;
    if (plan.ascending && !plan.fromCurrent) {
        // One pass over the file in large chunks, the records read in place.
        bool stopped = false;
        GARDALIS_RETURN_IF_ERROR(scanEntries(*m_table, [&](const RecordView& rec) -> WalkStep {
            row.reset(RowId::stored(rec.recno));
            row.inPlace = rec;
            auto r = visitIfListed(row, plan, visit);
            if (r.stops() && !r.failed()) stopped = true;
            return r;
        }));
        return stopped ? Visit::kStop : Visit::kContinue;
    }
    GARDALIS_RETURN_IF_ERROR(m_table->refresh());
    const int64_t count = m_table->recordCount();
    const int step = plan.ascending ? 1 : -1;
    int64_t n = plan.fromCurrent ? int64_t(m_current.recno()) + step : (plan.ascending ? 1 : count);
    for (; n >= 1 && n <= count; n += step) {
        row.reset(RowId::stored(static_cast<uint32_t>(n)));
        auto r = visitIfListed(row, plan, visit);
        if (r.stops()) return r;
    }
    return Visit::kContinue;
}

}  // namespace gardalis::xbase
