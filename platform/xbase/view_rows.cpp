// A view's row set: what a list shows, taken on request and read by position.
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

Status View::retakeRows() {
    if (!m_keepsRows) return {};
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
