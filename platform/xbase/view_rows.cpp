// A view's row set: what a list shows, taken on request and read by position.
#include <bit>
#include <limits>

#include "platform/xbase/view_walk.h"

namespace gardalis::xbase {
namespace {

// Decoded rows kept for rowAt(): a screen or two of a list, slot by position.
constexpr size_t kCachedRows = 128;

}  // namespace

Status View::refreshRows() {
    m_keepsRows = true;
    GARDALIS_RETURN_IF_ERROR(refresh());
    return retakeRows();
}

void View::rowsChanged() { m_rowsStale = m_keepsRows; }

// The entries of the order a row set was taken in, and the table's
// deletion marks. The order is named, not held: the table may have to
// read its orders in memory meanwhile (a damaged index).
class View::ListReader : public RowSetReader {
public:
    ListReader(View& view, std::string order, bool ascending)
        : m_view(view), m_order(std::move(order)), m_ascending(ascending) {}

    Status walk(const OrderEntry* after, bool forward, const std::function<bool(const OrderEntry&)>& visit) override {
        Table& table = *m_view.m_table;
        Order* o = table.index() ? table.index()->order(m_order) : nullptr;
        if (!o) return {Code::kNotFound, "Pas d'index « " + m_order + " » pour la table « " + table.path() + " »"};
        const bool up = forward == m_ascending;
        if (after) return o->walk(after->key, up ? after->recno + 1 : after->recno - 1, up, visit);
        if (up) return o->walk({}, 0, true, visit);
        return o->walk(std::string(size_t(o->keyLength()) + 1, '\xFF'), std::numeric_limits<uint32_t>::max(), false,
                       visit);
    }
    Status deletionMarks(uint32_t first, uint32_t count, uint64_t* bits) override {
        return m_view.m_table->deletionMarks(first, count, bits);
    }
    Result<bool> deleted(uint32_t recno) override { return m_view.m_table->isDeleted(recno); }

private:
    View& m_view;
    std::string m_order;
    bool m_ascending;
};

// Every row of the table but the deleted ones (or every row), with no
// changed row to place by its edited key: what is listed follows from the
// order and the deletion marks alone.
bool View::takesRowsOnDemand() const {
    const bool changedStored = !m_buffer.empty() && m_buffer.begin()->first.isStored();
    return m_filter.empty() && !m_scoped && !changedStored;
}

Status View::takeRowsOnDemand() {
    GARDALIS_RETURN_IF_ERROR(m_table->refresh());
    std::vector<uint32_t> pending;
    for (auto it = m_buffer.lower_bound(RowId::pending(1)); it != m_buffer.end(); ++it)
        if (m_showDeleted || !it->second.edited.deleted()) pending.push_back(it->first.serial());
    Order* order = currentOrder();
    OnDemandTake take;
    take.records = m_table->recordCount();
    take.tagOrder = order != nullptr;
    take.showDeleted = m_showDeleted;
    take.countNow = take.records <= m_options.countRowsAtOnceUpTo;
    auto reader = std::make_unique<ListReader>(*this, order ? order->name() : std::string(), !m_descending);
    return m_rows.takeOnDemand(std::move(reader), take, std::move(pending));
}

// The rows of the table that are shown, nothing pending: their deletion
// marks are all a count reads.
Result<uint32_t> View::countShown() {
    GARDALIS_RETURN_IF_ERROR(m_table->refresh());
    const uint32_t records = m_table->recordCount();
    if (m_showDeleted) return records;
    std::vector<uint64_t> deleted((size_t(records) + 63) / 64);
    GARDALIS_RETURN_IF_ERROR(m_table->deletionMarks(1, records, deleted.data()));
    uint32_t n = records;
    for (uint64_t w : deleted) n -= uint32_t(std::popcount(w));
    return n;
}

Status View::retakeRows() {
    if (!m_keepsRows) return {};
    if (takesRowsOnDemand()) {
        GARDALIS_RETURN_IF_ERROR(takeRowsOnDemand());
        m_rowsStale = false;
        forgetDecoded();
        return {};
    }
    std::vector<uint32_t> stored;
    std::vector<uint32_t> pending;
    if (m_filter.empty() && !m_scoped) stored.reserve(m_table->recordCount());
    auto walked = walkList(true, false, currentOrder(), [&](WalkRow& row) -> WalkStep {
        if (row.id.isStored()) stored.push_back(row.id.recno());
        else pending.push_back(row.id.serial());
        return Visit::kContinue;
    });
    if (walked.failed()) return walked.status();
    m_rows.assign(std::move(stored), std::move(pending));
    m_rowsStale = false;
    forgetDecoded();
    return {};
}

const Record& View::blankRecord() const {
    if (!m_blank) m_blank = m_table->blankRecord();
    return *m_blank;
}

Status View::decodeRow(RowId row, const Record& image, bool memoTexts, Row& out) const {
    out.setIdentity(row, changeOf(row), m_description, memoTexts);
    return m_table->decodeFlat(image, out.cells(), memoTexts);
}

Result<RowHandle> View::rowAt(size_t i, MemoTexts memo) const {
    const RowId id = m_rows.at(i);
    if (id.isNone() && !m_rows.failure()) return m_rows.failure();
    if (id.isNone())
        return Status{Code::kRecordOutOfRange, "Ligne " + std::to_string(i + 1) + " hors de la liste de « " + m_alias +
                                                   " » (" + std::to_string(m_rows.size()) + " lignes)"};
    if (m_rowCache.empty()) m_rowCache.resize(kCachedRows);
    RowHandle& slot = m_rowCache[i % kCachedRows];
    const bool memoTexts = memo == MemoTexts::kRead;
    if (slot && slot->id() == id && (slot->memoTexts() || !memoTexts)) return slot;
    auto pending = m_buffer.find(id);
    const Record* image = nullptr;
    if (pending != m_buffer.end()) {
        image = &pending->second.edited;
    } else {
        GARDALIS_RETURN_IF_ERROR(readRow(id.recno(), m_readScratch));
        image = &m_readScratch;
    }
    auto row = std::make_shared<Row>();
    GARDALIS_RETURN_IF_ERROR(decodeRow(id, *image, memoTexts, *row));
    slot = row;
    return RowHandle(std::move(row));
}

}  // namespace gardalis::xbase
