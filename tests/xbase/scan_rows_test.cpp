// Whole-table scans of decoded rows: with helper threads, the rows come in
// file order with the values a scan on one thread reads, and a visitor that
// stops or a row that cannot be read ends the scan at that row.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/xbase/table.h"
#include "tests/support/temp_dir.h"

using namespace gardalis::xbase;
using gardalis::test::TempDir;

namespace {

constexpr uint32_t kRows = 9000;  // enough batches for the helpers to be used
constexpr uint32_t kBadRow = 7321;

// A table of kRows rows with texts, accents, numbers, dates, logicals,
// memos and deleted rows; record kBadRow holds a number nobody can read
// when `withBadRow`.
std::string makeTable(const TempDir& dir, bool withBadRow) {
    const std::string path = dir.file(withBadRow ? "bad.dbf" : "rows.dbf");
    const std::vector<FieldSpec> fields = {{"code", 'C', 6},      {"nom", 'C', 30}, {"prix", 'N', 10, 2},
                                           {"jour", 'D'},         {"ok", 'L'},      {"note", 'M'},
                                           {"qte", 'N', 20, 3}};
    EXPECT_TRUE(Table::create(FileSystem::local(), path, fields).isOk());
    auto t = Table::open(FileSystem::local(), path, {Access::kExclusive});
    EXPECT_TRUE(t.isOk());
    Table& table = **t;
    for (uint32_t i = 1; i <= kRows; ++i) {
        Record rec = table.blankRecord();
        char code[8];
        std::snprintf(code, sizeof code, "%06u", i);
        EXPECT_TRUE(table.setValue(rec, 0, std::string(code)).isOk());
        EXPECT_TRUE(table.setValue(rec, 1, "Écran n°" + std::to_string(i % 97)).isOk());
        EXPECT_TRUE(table.setValue(rec, 2, Decimal::fromUnits(int64_t(i) * 37 - 150000, 2)).isOk());
        if (i % 7) {
            EXPECT_TRUE(table.setValue(rec, 3, Date::fromJulianDay(2450000 + int32_t(i))).isOk());
        }
        EXPECT_TRUE(table.setValue(rec, 4, i % 3 == 0).isOk());
        if (i % 11 == 0) {
            EXPECT_TRUE(table.setValue(rec, 5, "suivi " + std::to_string(i)).isOk());
        }
        EXPECT_TRUE(table.setValue(rec, 6, Decimal::fromUnits(int64_t(i) * 1001, 3)).isOk());
        if (withBadRow && i == kBadRow) rec.bytes.replace(table.field(2).offset, 10, "  12x45.00");
        EXPECT_TRUE(table.appendRecord(rec).isOk());
        if (i % 13 == 0) {
            EXPECT_TRUE(table.setDeleted(i, true).isOk());
        }
    }
    return path;
}

struct Seen {
    uint32_t recno;
    bool deleted;
    bool memo;
    std::vector<Value> values;
};

Status scanAll(Table& table, int helpers, std::vector<Seen>& out, uint32_t stopAt = 0) {
    return table.scanRows(
        [&](const FlatRow& row) {
            Seen s{row.recno(), row.deleted(), row.memoBlock(5) != 0, {}};
            for (int i = 0; i < row.size(); ++i) s.values.push_back(row.value(i));
            out.push_back(std::move(s));
            return row.recno() != stopAt;
        },
        helpers);
}

}  // namespace

TEST(ScanRows, HelpersReadWhatOneThreadReads) {
    TempDir dir;
    auto t = Table::open(FileSystem::local(), makeTable(dir, false), {.readOnly = true});
    ASSERT_TRUE(t.isOk());
    std::vector<Seen> alone, helped;
    ASSERT_TRUE(scanAll(**t, 0, alone).isOk());
    ASSERT_TRUE(scanAll(**t, 3, helped).isOk());
    ASSERT_EQ(alone.size(), kRows);
    ASSERT_EQ(helped.size(), kRows);
    for (uint32_t i = 0; i < kRows; ++i) {
        ASSERT_EQ(helped[i].recno, i + 1);
        ASSERT_EQ(helped[i].deleted, (i + 1) % 13 == 0);
        ASSERT_EQ(helped[i].memo, alone[i].memo);
        ASSERT_EQ(helped[i].values, alone[i].values) << "record " << i + 1;
    }
    // The values themselves, as read field by field.
    const Seen& r = helped[kRows - 2];  // record 8999
    EXPECT_EQ(std::get<std::string>(r.values[0]), "008999");
    EXPECT_EQ(std::get<std::string>(r.values[1]), "Écran n°" + std::to_string(8999 % 97));
    EXPECT_EQ(std::get<Decimal>(r.values[2]), Decimal::fromUnits(8999 * 37 - 150000, 2));
    EXPECT_FALSE(r.memo);
    EXPECT_EQ(std::get<Date>(helped[6].values[3]), Date());  // record 7
    EXPECT_TRUE(helped[10].memo);                             // record 11
}

TEST(ScanRows, StopsWhereTheVisitorStopsOrAtARowThatCannotBeRead) {
    TempDir dir;
    auto good = Table::open(FileSystem::local(), makeTable(dir, false), {.readOnly = true});
    auto bad = Table::open(FileSystem::local(), makeTable(dir, true), {.readOnly = true});
    ASSERT_TRUE(good.isOk() && bad.isOk());
    for (int helpers : {0, 1, 3}) {
        SCOPED_TRACE(helpers);
        std::vector<Seen> seen;
        ASSERT_TRUE(scanAll(**good, helpers, seen, 5000).isOk());
        EXPECT_EQ(seen.size(), 5000u);
        EXPECT_EQ(seen.back().recno, 5000u);
        seen.clear();
        Status st = scanAll(**bad, helpers, seen);
        EXPECT_EQ(st.code(), Code::kDamaged) << st.message();
        EXPECT_NE(st.message().find("12x45.00"), std::string::npos) << st.message();
        ASSERT_EQ(seen.size(), kBadRow - 1);
        EXPECT_EQ(seen.back().recno, kBadRow - 1);
    }
}
