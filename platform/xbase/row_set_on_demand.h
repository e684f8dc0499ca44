// Inside the row set: the stored rows of a row set taken on demand (see
// row_set.h). Only row_set.cpp includes this.
#pragma once

#include <string>
#include <tuple>

#include "platform/xbase/row_set.h"

namespace gardalis::xbase {

// One bit per record of the take: bit r - 1 for record r.
class RecordBits {
public:
    void resize(uint32_t records) { m_words.assign((size_t(records) + 63) / 64, 0); }
    bool test(uint32_t recno) const { return (m_words[(recno - 1) >> 6] >> ((recno - 1) & 63)) & 1; }
    void set(uint32_t recno) { m_words[(recno - 1) >> 6] |= uint64_t(1) << ((recno - 1) & 63); }
    uint64_t& word(size_t w) { return m_words[w]; }
    uint64_t word(size_t w) const { return m_words[w]; }
    size_t words() const { return m_words.size(); }
    uint64_t* data() { return m_words.data(); }

private:
    std::vector<uint64_t> m_words;
};

class RowSet::OnDemand {
public:
    OnDemand(std::unique_ptr<RowSetReader> reader, const OnDemandTake& take);

    bool counted() const { return m_counted; }
    // The rows listed, counted first when they are not yet.
    Status count();
    // Listed so far when not counted: the bound of RowSet::sizeBound().
    size_t countOrBound() const { return m_counted ? m_count : m_take.records; }
    size_t countSoFar() const { return m_counted ? m_count : 0; }
    // The record at position i; 0 past the last one (the count is then known).
    Result<uint32_t> at(size_t i);
    Result<std::optional<size_t>> positionOf(uint32_t recno);

private:
    // Record order: the marks read from the first record on.
    Status readPrefix(uint32_t upTo);
    Result<uint32_t> atInRecordOrder(size_t i);
    uint32_t select(size_t i) const;
    size_t rank(uint32_t recno) const;
    // A tag's order: windows walked from either end.
    Result<uint32_t> atInTagOrder(size_t i);
    Result<std::optional<size_t>> positionInTagOrder(uint32_t recno);
    Result<bool> decide(uint32_t recno);
    // Walks the front window (from the first entry) or the back one until
    // it holds `rows` rows or the windows meet.
    Status grow(bool front, size_t rows);
    // What the windows hold, to see that a step moved on.
    using Progress = std::tuple<size_t, size_t, bool, bool, bool>;
    Progress progress() const { return {m_front.size(), m_back.size(), m_counted, m_frontDone, m_backDone}; }
    Status movedOn(const Progress& before) const;
    void place(uint32_t recno, bool front);
    bool closed() const { return m_counted && m_front.size() + m_back.size() >= m_count; }
    // Once the walks met every entry: the listed rows they did not meet
    // (moved meanwhile in the tag) go after the front window.
    void placeUnmet();
    std::optional<size_t> placedAt(uint32_t recno);
    Status countMarks();

    std::unique_ptr<RowSetReader> m_reader;
    OnDemandTake m_take;
    bool m_counted = false;
    size_t m_count = 0;  // once counted
    RecordBits m_listed;
    // Record order: records 1..m_known decided; m_blockBase[b] rows listed
    // before block b of them.
    uint32_t m_known = 0;
    size_t m_knownListed = 0;
    std::vector<uint32_t> m_blockBase;
    // A tag's order.
    RecordBits m_decided;
    RecordBits m_placed;
    std::vector<uint32_t> m_front;  // positions 0, 1, ...
    std::vector<uint32_t> m_back;   // positions count - 1, count - 2, ...
    std::optional<OrderEntry> m_frontEdge, m_backEdge;  // the last entries each walk met
    bool m_frontDone = false, m_backDone = false;       // a walk met the last entry of its way
    std::vector<uint32_t> m_where;  // recno -> position + 1, once the windows are large
};

}  // namespace gardalis::xbase
