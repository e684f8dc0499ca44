// Whole-table scans of decoded rows: with helper threads, the rows come in
// file order with the values a scan on one thread reads, memo texts
// included, and a visitor that stops or a row that cannot be read (a
// number, a memo pointer) ends the scan at that row.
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

enum class Fault { kNone, kNumber, kMemoPointer };

// A table of kRows rows with texts, accents, numbers, dates, logicals,
// memos and deleted rows; record kBadRow holds a number nobody can read,
// or a memo pointer past the end of the memo file, as `fault` says.
std::string makeTable(const TempDir& dir, Fault fault) {
    const std::string path = dir.file("rows" + std::to_string(static_cast<int>(fault)) + ".dbf");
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
            EXPECT_TRUE(table.setValue(rec, 5, "suivi n°" + std::to_string(i)).isOk());
        }
        EXPECT_TRUE(table.setValue(rec, 6, Decimal::fromUnits(int64_t(i) * 1001, 3)).isOk());
        if (fault == Fault::kNumber && i == kBadRow) rec.bytes.replace(table.field(2).offset, 10, "  12x45.00");
        if (fault == Fault::kMemoPointer && i == kBadRow)
            rec.bytes.replace(table.field(5).offset, 4, std::string("\x00\x00\x10\x00", 4));  // block 1 << 20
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

Status scanAll(Table& table, const ScanOptions& options, std::vector<Seen>& out, uint32_t stopAt = 0) {
    return table.scanRows(
        [&](const FlatRow& row) {
            const bool memo = row.kind(5) == FlatRow::Kind::kText ? !row.text(5).empty() : row.memoBlock(5) != 0;
            Seen s{row.recno(), row.deleted(), memo, {}};
            for (int i = 0; i < row.size(); ++i) s.values.push_back(row.value(i));
            out.push_back(std::move(s));
            return row.recno() != stopAt;
        },
        options);
}

}  // namespace

TEST(ScanRows, HelpersReadWhatOneThreadReads) {
    TempDir dir;
    auto t = Table::open(FileSystem::local(), makeTable(dir, Fault::kNone), {.readOnly = true});
    ASSERT_TRUE(t.isOk());
    for (bool memoTexts : {false, true}) {
        SCOPED_TRACE(memoTexts);
        std::vector<Seen> alone, helped;
        ASSERT_TRUE(scanAll(**t, {.helpers = 0, .memoTexts = memoTexts}, alone).isOk());
        ASSERT_TRUE(scanAll(**t, {.helpers = 3, .memoTexts = memoTexts}, helped).isOk());
        ASSERT_EQ(alone.size(), kRows);
        ASSERT_EQ(helped.size(), kRows);
        for (uint32_t i = 0; i < kRows; ++i) {
            ASSERT_EQ(helped[i].recno, i + 1);
            ASSERT_EQ(helped[i].deleted, (i + 1) % 13 == 0);
            ASSERT_EQ(helped[i].memo, (i + 1) % 11 == 0);
            ASSERT_EQ(alone[i].memo, helped[i].memo);
            ASSERT_EQ(helped[i].values, alone[i].values) << "record " << i + 1;
        }
        // The values themselves, as read field by field.
        const Seen& r = helped[kRows - 2];  // record 8999
        EXPECT_EQ(std::get<std::string>(r.values[0]), "008999");
        EXPECT_EQ(std::get<std::string>(r.values[1]), "Écran n°" + std::to_string(8999 % 97));
        EXPECT_EQ(std::get<Decimal>(r.values[2]), Decimal::fromUnits(8999 * 37 - 150000, 2));
        EXPECT_EQ(std::get<Date>(helped[6].values[3]), Date());  // record 7
        // Record 8998 has a memo, 8999 none.
        if (memoTexts) {
            EXPECT_EQ(std::get<std::string>(helped[kRows - 3].values[5]), "suivi n°8998");
            EXPECT_EQ(std::get<std::string>(r.values[5]), "");
        } else {
            EXPECT_TRUE(std::holds_alternative<std::monostate>(r.values[5]));
        }
    }
}

TEST(ScanRows, StopsWhereTheVisitorStopsOrAtARowThatCannotBeRead) {
    TempDir dir;
    auto good = Table::open(FileSystem::local(), makeTable(dir, Fault::kNone), {.readOnly = true});
    auto number = Table::open(FileSystem::local(), makeTable(dir, Fault::kNumber), {.readOnly = true});
    auto memo = Table::open(FileSystem::local(), makeTable(dir, Fault::kMemoPointer), {.readOnly = true});
    ASSERT_TRUE(good.isOk() && number.isOk() && memo.isOk());
    for (int helpers : {0, 1, 3}) {
        SCOPED_TRACE(helpers);
        std::vector<Seen> seen;
        ASSERT_TRUE(scanAll(**good, {.helpers = helpers, .memoTexts = true}, seen, 5000).isOk());
        EXPECT_EQ(seen.size(), 5000u);
        EXPECT_EQ(seen.back().recno, 5000u);
        struct Case {
            Table& table;
            bool memoTexts;
            const char* named;  // in the message
        } cases[] = {{**number, false, "12x45.00"}, {**memo, true, "au-delà de la fin du fichier"}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.named);
            seen.clear();
            Status st = scanAll(c.table, {.helpers = helpers, .memoTexts = c.memoTexts}, seen);
            EXPECT_EQ(st.code(), Code::kDamaged) << st.message();
            EXPECT_NE(st.message().find(c.named), std::string::npos) << st.message();
            ASSERT_EQ(seen.size(), kBadRow - 1);
            EXPECT_EQ(seen.back().recno, kBadRow - 1);
        }
        // Without its text, the damaged memo is only a block number.
        seen.clear();
        EXPECT_TRUE(scanAll(**memo, {.helpers = helpers}, seen).isOk());
        EXPECT_EQ(seen.size(), kRows);
    }
}
