// The row set taken on demand, over a stand-in for the view: every way of
// reading it gives the list a plain sort of the entries gives; it reads
// only what the rows asked for need; rows another user moves, deletes or
// recalls meanwhile leave its positions as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "platform/xbase/row_set.h"

using namespace gardalis::xbase;

namespace {

// A table as the row set sees it: tag entries (key, recno) and deletion
// marks, which a test changes between reads as another user would.
struct FakeTable {
    std::vector<OrderEntry> entries;  // sorted by (key, recno)
    std::vector<bool> deleted;        // by recno; [0] unused
    uint64_t entriesRead = 0;
    uint64_t marksRead = 0;
    bool failWalks = false;

    uint32_t records() const { return uint32_t(deleted.size() - 1); }
    void sort() {
        std::sort(entries.begin(), entries.end(), [](const OrderEntry& a, const OrderEntry& b) {
            return std::tie(a.key, a.recno) < std::tie(b.key, b.recno);
        });
    }
    void rekey(uint32_t recno, std::string key) {
        for (auto& e : entries)
            if (e.recno == recno) e.key = std::move(key);
        sort();
    }
};

bool entryBefore(const OrderEntry& a, const OrderEntry& b) {
    return std::tie(a.key, a.recno) < std::tie(b.key, b.recno);
}

class FakeReader : public RowSetReader {
public:
    FakeReader(FakeTable& table, bool ascending) : m_table(table), m_ascending(ascending) {}

    Status walk(const OrderEntry* after, bool forward, const std::function<bool(const OrderEntry&)>& visit) override {
        if (m_table.failWalks) return {Code::kIo, "Erreur d'entrée-sortie : lecture de « essai.cdx »"};
        std::vector<OrderEntry> order = m_table.entries;
        if (forward != m_ascending) std::reverse(order.begin(), order.end());
        const bool up = forward == m_ascending;
        for (const OrderEntry& e : order) {
            if (after && !(up ? entryBefore(*after, e) : entryBefore(e, *after))) continue;
            ++m_table.entriesRead;
            if (!visit(e)) break;
        }
        return {};
    }
    Status deletionMarks(uint32_t first, uint32_t count, uint64_t* bits) override {
        std::fill(bits, bits + (count + 63) / 64, 0);
        for (uint32_t j = 0; j < count; ++j)
            if (m_table.deleted.at(first + j)) bits[j / 64] |= uint64_t(1) << (j % 64);
        m_table.marksRead += count;
        return {};
    }
    Result<bool> deleted(uint32_t recno) override {
        ++m_table.marksRead;
        return bool(m_table.deleted.at(recno));
    }

private:
    FakeTable& m_table;
    bool m_ascending;
};

// `records` rows, keys repeated, about one in nine deleted.
FakeTable makeTable(uint32_t records, uint32_t seed = 7) {
    FakeTable t;
    std::mt19937 rng(seed);
    t.deleted.assign(size_t(records) + 1, false);
    for (uint32_t r = 1; r <= records; ++r) {
        t.entries.push_back({"k" + std::to_string(rng() % (records / 3 + 1) + 1000), r});
        t.deleted[r] = rng() % 9 == 0;
    }
    t.sort();
    return t;
}

struct Take {
    bool tagOrder;
    bool ascending;
    bool showDeleted;
    bool countNow;
};

// The list the row set must give, from a plain sort of the entries.
std::vector<uint32_t> expectedList(const FakeTable& t, const Take& take) {
    std::vector<uint32_t> out;
    if (take.tagOrder) {
        for (const auto& e : t.entries) out.push_back(e.recno);
        if (!take.ascending) std::reverse(out.begin(), out.end());
    } else {
        for (uint32_t r = 1; r <= t.records(); ++r) out.push_back(r);
    }
    if (!take.showDeleted) std::erase_if(out, [&](uint32_t r) { return t.deleted[r]; });
    return out;
}

void takeRows(RowSet& rows, FakeTable& t, const Take& take, std::vector<uint32_t> pending = {}) {
    OnDemandTake how{t.records(), take.tagOrder, take.showDeleted, take.countNow};
    ASSERT_TRUE(rows.takeOnDemand(std::make_unique<FakeReader>(t, take.ascending), how, std::move(pending)).isOk());
}

// The whole list as the row set gives it, row by row.
std::vector<uint32_t> listOf(const RowSet& rows) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < rows.size(); ++i) out.push_back(rows.at(i).recno());
    return out;
}

enum class Access { kFromTheTop, kLastFirst, kMiddleOut, kPositionsFirst, kScattered };

// Reads the row set in one order, checking each answer against the list.
void readAs(const RowSet& rows, const std::vector<uint32_t>& want, uint32_t records, Access access) {
    const size_t n = want.size();
    std::vector<size_t> order;
    switch (access) {
        case Access::kFromTheTop:
            for (size_t i = 0; i < n; ++i) order.push_back(i);
            break;
        case Access::kLastFirst:
            for (size_t i = n; i-- > 0;) order.push_back(i);
            break;
        case Access::kMiddleOut:
            for (size_t d = 0; d <= n / 2; ++d) {
                if (n / 2 + d < n) order.push_back(n / 2 + d);
                if (d > 0 && d <= n / 2) order.push_back(n / 2 - d);
            }
            break;
        case Access::kPositionsFirst: {
            std::vector<uint32_t> byRecno(want);
            std::mt19937 rng(3);
            std::shuffle(byRecno.begin(), byRecno.end(), rng);
            std::map<uint32_t, size_t> at;
            for (size_t i = 0; i < n; ++i) at[want[i]] = i;
            for (uint32_t r : byRecno) EXPECT_EQ(rows.positionOf(RowId::stored(r)), at[r]) << "record " << r;
            return;
        }
        case Access::kScattered: {
            std::mt19937 rng(5);
            for (size_t k = 0; k < n; ++k) order.push_back(rng() % std::max<size_t>(n, 1));
            break;
        }
    }
    for (size_t i : order) EXPECT_EQ(rows.at(i), RowId::stored(want[i])) << "position " << i;
    EXPECT_EQ(rows.at(n), RowId());
    std::set<uint32_t> listed(want.begin(), want.end());
    for (uint32_t r = 1; r <= records; ++r) {
        if (listed.count(r)) continue;
        EXPECT_EQ(rows.positionOf(RowId::stored(r)), std::nullopt) << "record " << r;
    }
}

}  // namespace

TEST(OnDemandRowSet, EveryWayOfReadingGivesThePlainList) {
    const Take takes[] = {
        {false, true, false, false}, {false, true, true, false}, {false, true, false, true},
        {true, true, false, false},  {true, false, false, false}, {true, true, true, false},
        {true, false, true, true},   {true, true, false, true},
    };
    const Access accesses[] = {Access::kFromTheTop, Access::kLastFirst, Access::kMiddleOut, Access::kPositionsFirst,
                               Access::kScattered};
    for (uint32_t records : {0u, 1u, 7u, 300u, 9000u}) {
        for (const Take& take : takes) {
            for (Access access : accesses) {
                SCOPED_TRACE(testing::Message() << records << " records, tag " << take.tagOrder << ", ascending "
                                                << take.ascending << ", deleted shown " << take.showDeleted
                                                << ", counted at once " << take.countNow << ", access "
                                                << int(access));
                FakeTable t = makeTable(records);
                RowSet rows;
                takeRows(rows, t, take);
                const auto want = expectedList(t, take);
                EXPECT_LE(want.size(), rows.sizeBound());
                readAs(rows, want, records, access);
                EXPECT_TRUE(rows.counted());
                EXPECT_EQ(rows.size(), want.size());
                EXPECT_EQ(listOf(rows), want);
            }
        }
    }
}

TEST(OnDemandRowSet, TheFirstScreenAndTheLastOneReadLittle) {
    for (bool tagOrder : {false, true}) {
        SCOPED_TRACE(tagOrder ? "a tag's order" : "record order");
        FakeTable t = makeTable(200'000);
        RowSet rows;
        const Take take{tagOrder, true, false, false};
        takeRows(rows, t, take);
        EXPECT_EQ(t.entriesRead + t.marksRead, 0u);
        const auto want = expectedList(t, take);
        for (size_t i = 0; i < 30; ++i) ASSERT_EQ(rows.at(i), RowId::stored(want[i]));
        EXPECT_EQ(rows.positionOf(RowId::stored(want[3])), 3u);
        EXPECT_FALSE(rows.counted());
        EXPECT_EQ(rows.sizeBound(), 200'000u);
        EXPECT_LT(t.entriesRead, 1000u);
        EXPECT_LT(t.marksRead, 5000u);
        // The count reads every mark once; the last screen then few entries.
        EXPECT_EQ(rows.size(), want.size());
        EXPECT_LT(t.marksRead, 200'000u + 5000u);
        const uint64_t walked = t.entriesRead;
        for (size_t i = want.size() - 30; i < want.size(); ++i) ASSERT_EQ(rows.at(i), RowId::stored(want[i]));
        EXPECT_LT(t.entriesRead - walked, 1000u);
    }
}

// Another user changes keys and marks between the reads of one take: the
// rows read keep their positions, every row of the take is listed once,
// the count does not change.
TEST(OnDemandRowSet, RowsChangedMeanwhileKeepTheListWhole) {
    for (bool countFirst : {false, true}) {
        SCOPED_TRACE(countFirst ? "counted before the changes" : "counted after them");
        FakeTable t = makeTable(3000);
        RowSet rows;
        const Take take{true, true, false, false};
        takeRows(rows, t, take);
        const auto want = expectedList(t, take);
        std::vector<uint32_t> seen;
        for (size_t i = 0; i < 200; ++i) seen.push_back(rows.at(i).recno());
        if (countFirst) {
            ASSERT_EQ(rows.size(), want.size());
        }
        const uint32_t farDown = want[2500];   // not read yet: moves above the rows read
        const uint32_t alreadyRead = want[10];  // read: moves below, where the walk will pass
        t.rekey(farDown, "a");
        t.rekey(alreadyRead, "zzz");
        const uint32_t shownThenDeleted = want[20];
        t.deleted[shownThenDeleted] = true;
        // A deleted row far down, recalled before anything read its mark, is listed.
        uint32_t recalled = 0;
        for (size_t k = 2000; k < t.entries.size() && !recalled; ++k)
            if (t.deleted[t.entries[k].recno]) recalled = t.entries[k].recno;
        ASSERT_NE(recalled, 0u);
        t.deleted[recalled] = false;

        const size_t count = rows.size();
        EXPECT_EQ(count, countFirst ? want.size() : want.size() + 1);
        for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(rows.at(i).recno(), seen[i]);
        const auto all = listOf(rows);
        EXPECT_EQ(all.size(), count);
        EXPECT_EQ(std::set<uint32_t>(all.begin(), all.end()).size(), count);  // each row once
        EXPECT_NE(rows.positionOf(RowId::stored(farDown)), std::nullopt);
        EXPECT_EQ(rows.positionOf(RowId::stored(alreadyRead)), 10u);
        EXPECT_EQ(rows.positionOf(RowId::stored(shownThenDeleted)), 20u);
        for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(rows.positionOf(RowId::stored(all[i])), i);
    }
}

TEST(OnDemandRowSet, AppendedAndPendingRowsFollowTheStoredOnes) {
    FakeTable t = makeTable(500);
    RowSet rows;
    const Take take{true, false, false, false};
    takeRows(rows, t, take, {1, 2});
    const auto want = expectedList(t, take);
    // Rows appended at once by the view itself (record numbers past the take).
    rows.appendStored({501});
    EXPECT_EQ(rows.positionOf(RowId::pending(2)), want.size() + 2);
    EXPECT_EQ(rows.at(want.size()), RowId::stored(501));
    EXPECT_EQ(rows.at(want.size() + 1), RowId::pending(1));
    EXPECT_EQ(rows.positionOf(RowId::stored(501)), want.size());
    EXPECT_EQ(rows.size(), want.size() + 3);
    rows.removePending(1);
    rows.pendingCommitted({502});
    EXPECT_EQ(rows.at(want.size() + 1), RowId::stored(502));
    EXPECT_EQ(rows.positionOf(RowId::pending(2)), std::nullopt);
    EXPECT_EQ(rows.size(), want.size() + 2);
    EXPECT_EQ(rows.positionOf(RowId::stored(600)), std::nullopt);
}

TEST(OnDemandRowSet, AFailedReadIsKeptAndNothingIsMadeUp) {
    FakeTable t = makeTable(400);
    RowSet rows;
    takeRows(rows, t, {true, true, false, false});
    const RowId first = rows.at(0);
    EXPECT_FALSE(first.isNone());
    t.failWalks = true;
    EXPECT_EQ(rows.at(300), RowId());
    EXPECT_EQ(rows.failure().code(), Code::kIo);
    EXPECT_EQ(rows.at(0), first);  // what was read stays
    EXPECT_TRUE(rows.failure().isOk());
    t.failWalks = false;
    EXPECT_FALSE(rows.at(300).isNone());
}
