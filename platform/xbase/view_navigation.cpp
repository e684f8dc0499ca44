// A view's order, filter, moves, relations and the figures of its list.
#include <limits>

#include "platform/xbase/view_walk.h"

namespace gardalis::xbase {

// ---------------------------------------------------------------- order and filter

Status View::setOrder(std::string_view tag, bool descending) {
    // An empty tag skips this check and leaves the view without a named order.
    if (!tag.empty() && !m_description.hasTag(tag))
        return {Code::kNotFound, "Pas d'index « " + std::string(tag) + " » pour la table « " + m_table->path() + " »"};
    m_orderName = lowerAscii(tag);
    m_descending = descending;
    // The scope key belonged to the former tag and means nothing in another. relate() counts on
    // its later afterMove() to set the scope again.
    m_scoped = false;
    rowsChanged();
    return {};
}

Status View::setFilter(const Filter& filter) {
    // The filter can name fields of this view and of the children related so far; a child related
    // later is unknown to it until the filter is set again.
    std::vector<RowFilter::Source> sources{{m_alias, &m_description}};
    for (const auto& r : m_relations) sources.push_back({r.child->alias(), &r.child->m_description});
    // Compiled before any member changes, so a refused filter leaves the former one in force.
    auto compiled = RowFilter::compile(filter, sources);
    if (!compiled) return compiled.status();
    m_filter = std::move(*compiled);
    m_filterSpec = filter;
    rowsChanged();
    return {};
}

Status View::clearFilter() {
    m_filter = RowFilter();
    m_filterSpec.clear();
    rowsChanged();
    return {};
}

Status View::setShowDeleted(bool show) {
    if (show != m_showDeleted) rowsChanged();
    m_showDeleted = show;
    return {};
}

// ---------------------------------------------------------------- moves

void View::forgetDecoded() const {
    // All three caches hold values decoded from earlier images. Whatever alters m_current, m_row
    // or a pending entry must call this before the next read.
    m_currentCells.reset();
    m_currentFull.reset();
    for (auto& slot : m_rowCache) slot.reset();
}

Status View::moveTo(RowId row) {
    Record image;
    // Read before any member changes, so a failed read leaves the view on its present row.
    if (row.isStored() && !m_buffer.count(row)) GARDALIS_RETURN_IF_ERROR(readRow(row.recno(), image));
    return moveTo(row, std::move(image));
}

// `image`: the stored row as read (unused for pending rows and eof).
Status View::moveTo(RowId row, Record image) {
    // Position, image and caches must all be settled before afterMove(), which decodes the new row
    // for its links. If a child then fails to follow, this view has already moved.
    m_current = row;
    m_bof = false;
    m_row = std::move(image);
    forgetDecoded();
    return afterMove();
}

Status View::afterMove() {
    for (auto& r : m_relations) {
        // Stays empty at eof, for a value that makes no key and for a blank text; positionByKey()
        // then sends the child to eof.
        std::string key;
        if (!eof()) {
            auto cells = currentCells();
            if (!cells) return cells.status();
            const Value value = (*cells)->cells().value(r.field);
            Order* o = r.child->m_table->index()->order(r.tag);
            auto k = searchKey(*r.child->m_table, o->field(), value);
            // Padded to the whole key length because ranges match by prefix: with a length of 6, a
            // bare "AB" would also find "ABC".
            if (k && !(std::holds_alternative<std::string>(value) && blankText(*k)))
                key = paddedKey(*k, static_cast<size_t>(o->keyLength()));
        }
        // The child's own move runs its afterMove() in turn, so a whole chain of relations
        // follows. Relations must therefore not form a circle.
        GARDALIS_RETURN_IF_ERROR(r.child->positionByKey(std::move(key)));
    }
    return {};
}

Status View::positionByKey(std::string key) {
    // Set before top(), whose walk has to keep to the rows of this key.
    m_scoped = true;
    m_scopeKey = std::move(key);
    GARDALIS_RETURN_IF_ERROR(m_scopeKey.empty() ? moveTo(RowId()) : top());  // a blank link finds nothing
    return retakeRows();
}

Status View::firstOfWalk(bool forward, bool fromCurrent) {
    RowId found;
    // Stops at the first row the walk offers; if it offers none, found stays none.
    auto walked = walkList(forward, fromCurrent, currentOrder(), [&](WalkRow& row) -> WalkStep {
        found = row.id;
        return Visit::kStop;
    });
    if (walked.failed()) return walked.status();
    if (found.isNone() && !forward && fromCurrent) {
        // Before the first row: stay on it, at the beginning of the list.
        m_bof = true;
        return {};
    }
    // With nothing found this moves to eof: next() from the last row, or top() and bottom() on an
    // empty list.
    return moveTo(found);
}

Status View::top() { return firstOfWalk(true, false); }

Status View::bottom() { return firstOfWalk(false, false); }

Status View::next() {
    if (eof()) return {};
    return firstOfWalk(true, true);
}

Status View::previous() {
    // From eof, stepping back lands on the last row.
    if (eof()) return bottom();
    return firstOfWalk(false, true);
}

Status View::goTo(uint32_t recno) {
    if (recno == 0)
        return {Code::kRecordOutOfRange, "Enregistrement 0 hors limites dans « " + m_table->path() + " »"};
    return goTo(RowId::stored(recno));
}

Status View::goTo(RowId row) {
    if (row.isNone())
        return {Code::kRecordOutOfRange, "Aucun enregistrement à atteindre dans « " + m_table->path() + " »"};
    Record image;
    // Proves that the row exists before leaving the present one. Filter and scope are not
    // consulted, so a row outside the list can be reached.
    GARDALIS_RETURN_IF_ERROR(viewImage(row, image));
    return moveTo(row, m_buffer.count(row) ? Record() : std::move(image));
}

Status View::seek(const Value& key) {
    Order* o = currentOrder();
    if (!o) return {Code::kInvalidArgument, "Recherche sans index dans « " + m_alias + " »"};
    // A value that makes no key for this tag is an error here, whereas a relation treats it as no
    // match.
    auto k = searchKey(*m_table, o->field(), key);
    if (!k) return k.status();
    // Texts by prefix, other keys whole: both a range of the tag.
    StoredWalk plan;
    plan.order = o;
    plan.range = *k;
    RowId found;
    auto walked = walkStored(plan, [&](WalkRow& row) -> WalkStep {
        found = row.id;
        return Visit::kStop;
    });
    if (walked.failed()) return walked.status();
    m_scoped = false;
    // A key without a match moves to eof and returns success, so callers must test eof().
    return moveTo(found);
}

Status View::refresh() {
    forgetDecoded();
    // These have nothing to read again from the table, but the children are still repositioned.
    if (m_current.isNone() || m_current.isNew()) return afterMove();
    Record image;
    Status st = viewImage(m_current, image);
    // The record is no longer in the table: the view goes to eof instead of failing. Other read
    // errors are returned and the position stays.
    if (st.code() == Code::kRecordOutOfRange) return moveTo(RowId());
    GARDALIS_RETURN_IF_ERROR(st);
    return moveTo(m_current, m_buffer.count(m_current) ? Record() : std::move(image));
}

Status View::relate(std::string_view field, View& child, std::string_view childTag) {
    auto f = m_description.requireField(field);
    if (!f) return f.status();
    // Done first, so a tag the child lacks is refused before the relation is recorded.
    GARDALIS_RETURN_IF_ERROR(child.setOrder(childTag));
    // Only a pointer is kept, so the child must live as long as this view uses the relation.
    m_relations.push_back({*f, &child, lowerAscii(childTag)});
    return afterMove();
}

// ---------------------------------------------------------------- figures

Result<uint32_t> View::count() {
    // Tries the cheapest way first. Both shortcuts need an empty buffer, because pending rows can
    // differ from what the table and its tags hold.
    if (m_filter.empty() && !m_scoped && m_buffer.empty()) return countShown();
    if (Order* serving = tagServingFilter(); serving && m_buffer.empty()) {
        const std::string range = *rangeOf(serving);
        if (rangeCoversFilter(serving, range)) return countRange(*serving, range);
    }
    uint32_t n = 0;
    auto walked = walkList(true, false, orderServingFilter(), [&](WalkRow&) -> WalkStep {
        ++n;
        return Visit::kContinue;
    });
    if (walked.failed()) return walked.status();
    return n;
}

// The rows of a tag's key range that the filter covers whole, with nothing
// pending: their entries and deletion marks are all a count needs.
Result<uint32_t> View::countRange(Order& order, const std::string& range) {
    uint32_t n = 0;
    GARDALIS_RETURN_IF_ERROR(walkEntries(order, range, 0, true, [&](const OrderEntry& e) -> WalkStep {
        // Entries come in key order, so the first one outside the range ends the count: for "AB",
        // the keys "AB1" and "AB2" count and "AC0" stops it.
        if (e.key.compare(0, range.size(), range) != 0) return Visit::kStop;
        if (!m_showDeleted) {
            auto deleted = m_table->isDeleted(e.recno);
            if (!deleted) return deleted.status();
            if (*deleted) return Visit::kContinue;
        }
        ++n;
        return Visit::kContinue;
    }));
    return n;
}

Result<Decimal> View::sum(std::string_view field) {
    int f = m_description.fieldIndex(field);
    if (f < 0 || (m_description.field(f).type != 'N' && m_description.field(f).type != 'F'))
        return Status{Code::kInvalidArgument, "Somme impossible du champ « " + std::string(field) + " »"};
    // Starts at zero with the field's own decimals, so an empty list with 2 decimals gives 0.00.
    Decimal total = Decimal::fromUnits(0, m_description.field(f).decimals);
    // The order of the rows does not matter to a sum, so the walk may use whichever tag serves the
    // filter.
    auto walked = walkList(true, false, orderServingFilter(), [&](WalkRow& row) -> WalkStep {
        GARDALIS_RETURN_IF_ERROR(decode(row, false));
        const FlatRow& cells = row.row.cells();
        if (cells.kind(f) != FlatRow::Kind::kDecimal) return Visit::kContinue;  // a NULL adds nothing
        auto s = total.plus(cells.decimal(f));
        // A failed addition ends the walk with its status; no partial total is returned.
        if (!s) return s.status();
        total = *s;
        return Visit::kContinue;
    });
    if (walked.failed()) return walked.status();
    return total;
}

Status View::forEachRow(const RowVisitor& visit, MemoTexts memo) {
    auto walked = walkList(true, false, currentOrder(), [&](WalkRow& row) -> WalkStep {
        // Memo texts are read only on request, which spares their cost for visitors that do not
        // use them.
        GARDALIS_RETURN_IF_ERROR(decode(row, memo == MemoTexts::kRead));
        auto step = visit(row.row);
        // A visitor can end the walk early by returning kStop, or with a failure that becomes the
        // result of the call.
        if (!step) return step.status();
        return *step;
    });
    return walked.status();
}

}  // namespace gardalis::xbase
