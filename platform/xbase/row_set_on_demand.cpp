#include "platform/xbase/row_set_on_demand.h"

#include <algorithm>
#include <bit>

namespace gardalis::xbase {
namespace {

// Record order reads the marks a block at a time (a multiple of 64).
constexpr uint32_t kBlock = 4096;
// A window grows by this many rows past the row asked for: a few screens.
constexpr size_t kStep = 128;
// Before the count, the front window grows this far ahead at most; a row
// further down is reached once the count tells where the back window starts.
constexpr size_t kAheadUncounted = 8192;
// Positions are looked up in the windows themselves up to this many rows.
constexpr size_t kSearchedWindows = 256;
// The count reads the marks this many records at a time.
constexpr uint32_t kCountChunk = 64 * 1024;

// The bits of the last word past `records` are not records.
uint64_t tailMask(uint32_t records, size_t word) {
    const size_t used = size_t(records) - word * 64;
    return used >= 64 ? ~uint64_t(0) : (uint64_t(1) << used) - 1;
}

// Position of the n-th set bit (0-based) of a word holding more than n.
int nthBit(uint64_t word, size_t n) {
    for (; n > 0; --n) word &= word - 1;
    return std::countr_zero(word);
}

}  // namespace

RowSet::OnDemand::OnDemand(std::unique_ptr<RowSetReader> reader, const OnDemandTake& take)
    : m_reader(std::move(reader)), m_take(take) {
    if (m_take.showDeleted || m_take.records == 0) {
        m_counted = true;
        m_count = m_take.records;
    }
    if (m_take.tagOrder) {
        m_decided.resize(m_take.records);
        m_placed.resize(m_take.records);
        m_listed.resize(m_take.records);
    } else if (!m_take.showDeleted) {
        m_listed.resize(m_take.records);
        m_blockBase.push_back(0);
    }
}

Status RowSet::OnDemand::count() {
    if (m_counted) return {};
    if (!m_take.tagOrder) return readPrefix(m_take.records);
    GARDALIS_RETURN_IF_ERROR(countMarks());
    if (m_frontDone || m_backDone) placeUnmet();
    return {};
}

Result<uint32_t> RowSet::OnDemand::at(size_t i) {
    if (m_take.tagOrder) return atInTagOrder(i);
    if (m_take.showDeleted) return i < m_take.records ? uint32_t(i + 1) : 0u;
    return atInRecordOrder(i);
}

Result<std::optional<size_t>> RowSet::OnDemand::positionOf(uint32_t recno) {
    if (recno == 0 || recno > m_take.records) return std::optional<size_t>();
    if (m_take.tagOrder) return positionInTagOrder(recno);
    if (m_take.showDeleted) return std::optional<size_t>(recno - 1);
    GARDALIS_RETURN_IF_ERROR(readPrefix(recno));
    if (!m_listed.test(recno)) return std::optional<size_t>();
    return std::optional<size_t>(rank(recno));
}

// ---------------------------------------------------------------- record order

Status RowSet::OnDemand::readPrefix(uint32_t upTo) {
    if (upTo <= m_known) return {};
    const uint32_t end = std::min(m_take.records, (upTo + kBlock - 1) / kBlock * kBlock);
    const uint32_t first = m_known + 1;  // 1 past a multiple of kBlock: word-aligned
    const size_t w0 = size_t(m_known) / 64;
    GARDALIS_RETURN_IF_ERROR(m_reader->deletionMarks(first, end - m_known, m_listed.data() + w0));
    const size_t w1 = (size_t(end) + 63) / 64;
    for (size_t w = w0; w < w1; ++w) {
        m_listed.word(w) = ~m_listed.word(w) & tailMask(m_take.records, w);
        m_knownListed += size_t(std::popcount(m_listed.word(w)));
        if ((w + 1) % (kBlock / 64) == 0) m_blockBase.push_back(uint32_t(m_knownListed));
    }
    m_known = end;
    if (m_known == m_take.records) {
        m_counted = true;
        m_count = m_knownListed;
    }
    return {};
}

Result<uint32_t> RowSet::OnDemand::atInRecordOrder(size_t i) {
    while (m_knownListed <= i) {
        if (m_known == m_take.records) return 0u;
        // Twice as far each time: a row far down costs few reads.
        GARDALIS_RETURN_IF_ERROR(readPrefix(m_known + std::max(kBlock, m_known)));
    }
    return select(i);
}

// The record of the i-th listed row, among the records decided.
uint32_t RowSet::OnDemand::select(size_t i) const {
    // The last block whose rows before it are at most i.
    auto b = size_t(std::upper_bound(m_blockBase.begin(), m_blockBase.end(), uint32_t(i)) - m_blockBase.begin()) - 1;
    size_t seen = m_blockBase[b];
    for (size_t w = b * (kBlock / 64);; ++w) {
        const auto bits = size_t(std::popcount(m_listed.word(w)));
        if (seen + bits > i) return uint32_t(w * 64 + size_t(nthBit(m_listed.word(w), i - seen)) + 1);
        seen += bits;
    }
}

// Rows listed before a record already decided.
size_t RowSet::OnDemand::rank(uint32_t recno) const {
    const size_t bit = recno - 1;
    const size_t b = bit / kBlock;
    size_t n = m_blockBase[b];
    for (size_t w = b * (kBlock / 64); w < bit / 64; ++w) n += size_t(std::popcount(m_listed.word(w)));
    return n + size_t(std::popcount(m_listed.word(bit / 64) & ((uint64_t(1) << (bit % 64)) - 1)));
}

// ---------------------------------------------------------------- a tag's order

Result<bool> RowSet::OnDemand::decide(uint32_t recno) {
    if (m_take.showDeleted) return true;
    if (m_decided.test(recno)) return m_listed.test(recno);
    auto deleted = m_reader->deleted(recno);
    if (!deleted) return deleted.status();
    m_decided.set(recno);
    if (!*deleted) m_listed.set(recno);
    return !*deleted;
}

Result<uint32_t> RowSet::OnDemand::atInTagOrder(size_t i) {
    for (;;) {
        if (i < m_front.size()) return m_front[i];
        if (m_counted) {
            if (i >= m_count) return 0u;
            if (i >= m_count - m_back.size()) return m_back[m_count - 1 - i];
        }
        const Progress before = progress();
        if (!m_counted && i >= m_front.size() + kAheadUncounted) {
            GARDALIS_RETURN_IF_ERROR(count());
        } else if (!m_counted || i - m_front.size() <= m_count - m_back.size() - 1 - i) {
            GARDALIS_RETURN_IF_ERROR(grow(true, i + 1 + kStep));
        } else {
            GARDALIS_RETURN_IF_ERROR(grow(false, m_count - i + kStep));
        }
        GARDALIS_RETURN_IF_ERROR(movedOn(before));
    }
}

Result<std::optional<size_t>> RowSet::OnDemand::positionInTagOrder(uint32_t recno) {
    auto listed = decide(recno);
    if (!listed) return listed.status();
    if (!*listed) return std::optional<size_t>();
    // Walked to from the front: where a listed row not met yet must be.
    while (!m_placed.test(recno) && !closed()) {
        const Progress before = progress();
        GARDALIS_RETURN_IF_ERROR(grow(true, m_front.size() + 8 * kStep));
        GARDALIS_RETURN_IF_ERROR(movedOn(before));
    }
    return placedAt(recno);
}

// A walk that changed nothing would go round for ever (an index that
// gives no entry where it must).
Status RowSet::OnDemand::movedOn(const Progress& before) const {
    if (progress() != before) return {};
    return {Code::kDamaged, "Liste illisible : l'index ne donne plus de ligne"};
}

Status RowSet::OnDemand::grow(bool front, size_t rows) {
    if (front ? m_frontDone : m_backDone) return {};
    std::vector<uint32_t>& window = front ? m_front : m_back;
    std::optional<OrderEntry>& edge = front ? m_frontEdge : m_backEdge;
    Status failed;
    bool stopped = false;
    OrderEntry met;  // the last entry dealt with: where the next walk starts
    Status walked = m_reader->walk(edge ? &*edge : nullptr, front, [&](const OrderEntry& e) {
        if (e.recno != 0 && e.recno <= m_take.records && !m_placed.test(e.recno)) {
            auto listed = decide(e.recno);
            if (!listed) {
                failed = listed.status();
                return !(stopped = true);
            }
            if (*listed) place(e.recno, front);
        }
        met = e;
        stopped = window.size() >= rows || closed();
        return !stopped;
    });
    if (met.recno != 0) edge = std::move(met);
    GARDALIS_RETURN_IF_ERROR(walked);
    GARDALIS_RETURN_IF_ERROR(failed);
    if (stopped) return {};
    (front ? m_frontDone : m_backDone) = true;
    // Before the count, a front walk that met every entry has counted.
    if (!m_counted) {
        for (size_t w = 0; w < m_decided.words(); ++w) m_decided.word(w) = ~uint64_t(0);
        m_counted = true;
        m_count = 0;
        for (size_t w = 0; w < m_listed.words(); ++w) m_count += size_t(std::popcount(m_listed.word(w)));
    }
    placeUnmet();
    return {};
}

void RowSet::OnDemand::place(uint32_t recno, bool front) {
    m_placed.set(recno);
    std::vector<uint32_t>& window = front ? m_front : m_back;
    window.push_back(recno);
    if (!m_where.empty()) {
        m_where[recno] = uint32_t(front ? window.size() : m_count - window.size() + 1);
    } else if (m_front.size() + m_back.size() > kSearchedWindows) {
        m_where.assign(size_t(m_take.records) + 1, 0);
        for (size_t i = 0; i < m_front.size(); ++i) m_where[m_front[i]] = uint32_t(i + 1);
        for (size_t j = 0; j < m_back.size(); ++j) m_where[m_back[j]] = uint32_t(m_count - j);
    }
}

void RowSet::OnDemand::placeUnmet() {
    if (closed()) return;
    for (size_t w = 0; w < m_listed.words(); ++w) {
        uint64_t unmet = (m_take.showDeleted ? tailMask(m_take.records, w) : m_listed.word(w)) & ~m_placed.word(w);
        for (; unmet; unmet &= unmet - 1) place(uint32_t(w * 64 + size_t(std::countr_zero(unmet)) + 1), true);
    }
}

std::optional<size_t> RowSet::OnDemand::placedAt(uint32_t recno) {
    if (!m_placed.test(recno)) return std::nullopt;
    if (!m_where.empty()) return size_t(m_where[recno] - 1);
    auto f = std::find(m_front.begin(), m_front.end(), recno);
    if (f != m_front.end()) return size_t(f - m_front.begin());
    auto b = std::find(m_back.begin(), m_back.end(), recno);
    return m_count - 1 - size_t(b - m_back.begin());
}

// Every mark not read yet, in one pass over the file.
Status RowSet::OnDemand::countMarks() {
    std::vector<uint64_t> deleted(kCountChunk / 64);
    for (uint32_t first = 1; first <= m_take.records; first += kCountChunk) {
        const uint32_t n = std::min(kCountChunk, m_take.records - first + 1);
        GARDALIS_RETURN_IF_ERROR(m_reader->deletionMarks(first, n, deleted.data()));
        const size_t w0 = (first - 1) / 64;
        for (size_t k = 0; k < (size_t(n) + 63) / 64; ++k) {
            const uint64_t undecided = ~m_decided.word(w0 + k) & tailMask(m_take.records, w0 + k);
            m_listed.word(w0 + k) |= undecided & ~deleted[k];
            m_decided.word(w0 + k) |= undecided;
        }
    }
    m_count = 0;
    for (size_t w = 0; w < m_listed.words(); ++w) m_count += size_t(std::popcount(m_listed.word(w)));
    m_counted = true;
    return {};
}

}  // namespace gardalis::xbase
