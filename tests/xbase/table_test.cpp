/*
 * Tests the xbase engine against real files in a temporary folder. The table tests create a file,
 * open it through openOk, write through the row helpers, and check what comes back from the same
 * table, from a second open or from a reopen. Nearly all of them share one six-field layout, so
 * positions such as 0 for the first text and 5 for the memo are fixed by sampleFields. One test
 * writes raw field images instead, to hold the whole-row decoders to the results of the
 * field-by-field one. Two tests wrap the local file system to imitate a read-only folder and a
 * size read too early. The last two check decimal arithmetic and date conversion without any file.
 */
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/xbase/bytes.h"
#include "platform/xbase/memo.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"
#include "tests/xbase/table_rows.h"

using namespace gardalis::xbase;
using namespace gardalis::test;

namespace {

// One field of each type the tests need, in an order they depend on: refmat is field 0 and divers,
// the memo, is field 5. The widths add up to a record of 58 bytes, and a change here also changes
// the lengths expected in CreateAppendReadBack.
std::vector<FieldSpec> sampleFields() {
    return {{"refmat", 'C', 4}, {"designmat", 'C', 30}, {"pxmat", 'N', 10, 2},
            {"dachat", 'D'},    {"panne", 'L'},         {"divers", 'M'}};
}

// A failed open is recorded without ending the test and gives nullptr, so a caller that must not
// go on asserts the pointer itself. With the default options the open is shared and writable.
std::unique_ptr<Table> openOk(const std::string& path, OpenOptions o = {}) {
    auto t = Table::open(FileSystem::local(), path, o);
    EXPECT_TRUE(t.isOk()) << t.status().message();
    return t.isOk() ? std::move(*t) : nullptr;
}

// Takes the result without checking it, so it is for dates known to exist; a date that should be
// refused goes to Date::fromYmd directly.
Date ymd(int y, int m, int d) { return *Date::fromYmd(y, m, d); }

// As with ymd, the text must be a readable number; refusals are tested on Decimal::parse itself.
Decimal dec(const char* s) { return *Decimal::parse(s); }

}  // namespace

TEST(Table, CreateAppendReadBack) {
    TempDir dir;
    std::string path = dir.file("materiel.dbf");
    ASSERT_TRUE(Table::create(FileSystem::local(), path, sampleFields()).isOk());
    {
        auto t = openOk(path);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->typeByte(), 0x30);
        EXPECT_EQ(t->fieldCount(), 6);
        // One block of 32 bytes for the table and one for each of the six fields make 224; with 1
        // and 263 more, the first record starts at byte 488.
        EXPECT_EQ(t->headerLength(), 32u * 7 + 1 + 263);
        // The leading byte is the deletion mark, then come the widths in field order. A date takes
        // 8 bytes and a memo only a 4-byte block number, which gives 58.
        EXPECT_EQ(t->recordLength(), 1u + 4 + 30 + 10 + 8 + 1 + 4);
        EXPECT_EQ(t->recordCount(), 0u);
        // A blank record appended, then its fields written one by one.
        ASSERT_EQ(*appendRow(*t), 1u);
        // Each call rereads the record before changing one field, so a write that damaged the
        // fields set earlier would show in the read-back after the reopen.
        ASSERT_TRUE(setField(*t, 1, "refmat", std::string("0001")).isOk());
        ASSERT_TRUE(setField(*t, 1, "designmat", std::string("Écran déporté à l'accueil")).isOk());
        ASSERT_TRUE(setField(*t, 1, "pxmat", dec("1234.5")).isOk());
        ASSERT_TRUE(setField(*t, 1, "dachat", ymd(2024, 2, 29)).isOk());
        ASSERT_TRUE(setField(*t, 1, "panne", true).isOk());
        std::string longMemo(1000, 'x');
        longMemo += " fin é";
        ASSERT_TRUE(setField(*t, 1, "divers", longMemo).isOk());
        ASSERT_EQ(*appendRow(*t), 2u);
        EXPECT_EQ(t->recordCount(), 2u);
    }
    // The block above has destroyed its table, so everything from here on comes from a new open
    // and not from state the writer kept.
    auto t = openOk(path);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->recordCount(), 2u);
    // The field was created as "refmat"; asking for it in capitals checks that the lookup ignores
    // case.
    EXPECT_EQ(std::get<std::string>(*fieldOf(*t, 1, "REFMAT")), "0001");
    EXPECT_EQ(std::get<std::string>(*fieldOf(*t, 1, "designmat")), "Écran déporté à l'accueil");
    // Decimal equality ignores trailing zeros, so this compares the amount and says nothing about
    // the number of decimals.
    EXPECT_EQ(std::get<Decimal>(*fieldOf(*t, 1, "pxmat")), dec("1234.50"));
    EXPECT_EQ(std::get<Date>(*fieldOf(*t, 1, "dachat")), ymd(2024, 2, 29));
    EXPECT_TRUE(std::get<bool>(*fieldOf(*t, 1, "panne")));
    // The texts are UTF-8 in memory: " fin " is 5 bytes and the accented letter 2, hence the 7
    // added to the 1000.
    EXPECT_EQ(std::get<std::string>(*fieldOf(*t, 1, "divers")).size(), 1000u + 7);
    // A blank row: blank texts, zero numbers, empty dates, false logicals, no memo.
    EXPECT_EQ(std::get<std::string>(*fieldOf(*t, 2, "refmat")), "");
    EXPECT_TRUE(std::get<Decimal>(*fieldOf(*t, 2, "pxmat")).isZero());
    EXPECT_TRUE(std::get<Date>(*fieldOf(*t, 2, "dachat")).isEmpty());
    EXPECT_FALSE(std::get<bool>(*fieldOf(*t, 2, "panne")));
    EXPECT_EQ(std::get<std::string>(*fieldOf(*t, 2, "divers")), "");
    Record beyond;
    // Record numbers start at 1, so with two records both 3 and 0 are out of range.
    EXPECT_EQ(t->readRecord(3, beyond).code(), Code::kRecordOutOfRange);
    EXPECT_EQ(t->readRecord(0, beyond).code(), Code::kRecordOutOfRange);
    // As a list reads them: the memo's text only when asked for, otherwise
    // whether there is one.
    const int memo = t->fieldIndex("divers");
    std::vector<std::pair<uint32_t, std::string>> memos;
    FlatRow flat, withTexts;
    // Both rows are decoded from the same view: the one without texts gives the memo's block
    // number, the other its text. The text is copied into a string because the next decode reuses
    // the row.
    ASSERT_TRUE(t->scanInPlace([&](const RecordView& rec) {
                     EXPECT_TRUE(t->decodeFlat(rec, flat).isOk());
                     EXPECT_TRUE(t->decodeFlat(rec, withTexts, true).isOk());
                     EXPECT_EQ(flat.recno(), rec.recno);
                     EXPECT_EQ(flat.kind(memo), FlatRow::Kind::kMemoRef);
                     EXPECT_EQ(withTexts.kind(memo), FlatRow::Kind::kText);
                     memos.emplace_back(flat.memoBlock(memo), std::string(withTexts.text(memo)));
                     return true;
                 }).isOk());
    ASSERT_EQ(memos.size(), 2u);
    // A block number of 0 means that the record has no memo, which is what the blank second record
    // must give along with an empty text.
    EXPECT_NE(memos[0].first, 0u);
    EXPECT_EQ(memos[0].second.size(), 1000u + 7);
    EXPECT_EQ(memos[1], std::make_pair(0u, std::string()));
    // The scan has ended, but withTexts still holds record 2, the last one decoded, so its fields
    // are the blank ones.
    EXPECT_EQ(withTexts.text(0), "");
    EXPECT_TRUE(withTexts.decimal(t->fieldIndex("pxmat")).isZero());
    // A record's memo text set and not written yet is the one decoded.
    Record pending;
    ASSERT_TRUE(t->readRecord(1, pending).isOk());
    ASSERT_TRUE(t->setValue(pending, memo, std::string("à écrire")).isOk());
    ASSERT_TRUE(t->decodeFlat(pending, withTexts, true).isOk());
    EXPECT_EQ(withTexts.text(memo), "à écrire");
}

TEST(Table, RefusesValuesThatDoNotFit) {
    TempDir dir;
    std::string path = dir.file("t.dbf");
    ASSERT_TRUE(Table::create(FileSystem::local(), path, sampleFields()).isOk());
    auto t = openOk(path);
    ASSERT_TRUE(appendRow(*t).isOk());
    // The cases run in order on one record, so each refusal must leave the last accepted value in
    // place. The limits are in stored characters: pxmat is 10 wide with 2 decimals, so 9999999.99
    // just fits and 10000000.00 needs 11. The minus sign counts too, which is why -999999.99 fits
    // and -9999999.99 does not.
    struct Case {
        const char* field;
        Value value;
        Code code;
    } cases[] = {
        {"refmat", std::string("00012"), Code::kDoesNotFit},
        {"refmat", std::string("ééé"), Code::kOk},       // 3 characters, 3 bytes in 1252
        {"refmat", std::string("€€€€"), Code::kOk},      // the euro sign is one byte in 1252
        {"refmat", std::string("日本"), Code::kCodePage},
        {"pxmat", dec("9999999.99"), Code::kOk},
        {"pxmat", dec("10000000.00"), Code::kDoesNotFit},
        {"pxmat", dec("-999999.99"), Code::kOk},
        {"pxmat", dec("-9999999.99"), Code::kDoesNotFit},
        {"pxmat", std::string("12"), Code::kInvalidArgument},
        {"panne", dec("1"), Code::kInvalidArgument},
    };
    for (const auto& c : cases) {
        Status st = setField(*t, 1, c.field, c.value);
        EXPECT_EQ(st.code(), c.code) << c.field << " " << toDisplayText(c.value) << ": " << st.message();
    }
    // The last accepted values, although refused writes to the same fields came after them.
    EXPECT_EQ(std::get<Decimal>(*fieldOf(*t, 1, "pxmat")), dec("-999999.99"));
    EXPECT_EQ(std::get<std::string>(*fieldOf(*t, 1, "refmat")), "€€€€");
}

// Values read whole rows at a time are the values read field by field, in
// every case the row decoder reads on its own: the same alternative, the
// same number of decimals, the same refusals.
TEST(Table, RowDecodingMatchesFieldDecoding) {
    using namespace std::string_literals;
    TempDir dir;
    std::string path = dir.file("rows.dbf");
    // The order matters: brut must stay third, since both the descriptor patched below and the
    // isBinary check count on index 2. There is no memo field, so asking the decoders for memo
    // texts or not must give the same values.
    const std::vector<FieldSpec> fields = {{"code", 'C', 6},  {"texte", 'C', 20}, {"brut", 'C', 9},
                                           {"prix", 'N', 10, 2}, {"qte", 'N', 6},   {"long", 'N', 19},
                                           {"taux", 'F', 8, 3}, {"jour", 'D'},      {"ok", 'L'},
                                           {"remarque", 'C', 70}};
    ASSERT_TRUE(Table::create(FileSystem::local(), path, fields).isOk());
    {
        // "brut" becomes a binary text field: descriptor flags byte 0x04.
        constexpr long kBrutFlags = 32 + 32 * 2 + 18;
        // The offset is 114: 32 bytes of table header, 64 for the descriptors of code and texte,
        // then byte 18 of brut's own. "r+b" changes that byte and keeps the rest of the file. This
        // comes before the first open, so that the table reads the flag along with its fields.
        std::FILE* f = std::fopen(path.c_str(), "r+b");
        ASSERT_TRUE(f);
        std::fseek(f, kBrutFlags, SEEK_SET);
        std::fputc(0x04, f);
        std::fclose(f);
    }
    // Stored images of each field, in the table's code page (1252).
    const std::vector<std::vector<std::string>> images = {
        {"abc   ", "      ", "\0\0\0\0\0\0"s, "ab\0 c "s, "\xC9" "cran ", "n\xB0 1 \0"s, "\xE9\xE8\xEA\xE0\xE7\xF9", "x     ", "\xE9     "},
        {"Poste bureautique   ", "12345678901234567890", "abcdefgh            ", "abcdefghabcdefgh\0\0\0\0"s,
         "Portable de pr\xEAt    ", "Imprimante r\xE9seau n\xB0", "                    ", "a       b        \0  "s},
        {"\xFF\0ab \0   "s, "         ", "\0\0\0\0\0\0\0\0\0"s, "\x80\x81 x     "},
        {"    123.45", "   -123.45", "      -.50", "          ", "      1.5 ", "  1,50    ", "    12.345", "  +12.00  ", "    123x45", "   -123-45",
         "abc       ", "-         ", "  1e3     ", "9999999.99", "         0", "     -0.00", ".         ", "   12.    "},
        {"   -42", "  0042", "      ", "  42. ", "  -0  ", "4 2   ", "     -"},
        {"1234567890123456789", " 123456789012345678", "-123456789012345678", "                   ",
         "       0.5         "},
        {"   1.500", "  -0.125", "1.5E+002", "        ", "   2.5  "},
        {"20240229", "20230229", "        ", "00000000", "\0\0\0\0\0\0\0\0"s, "2024-1-1", "19991231", "00010101",
         "99991231", "20241301", "20240431", "20240100", "0000 101", "18000228", "19000229", "20000229"},
        {"T", "t", "Y", "F", " ", "?", "n"},
        // Wider than the texts read at once: accents before and after the 56th byte, trailing NULs.
        {std::string(70, ' '), "\xC9" "cran d\xE9port\xE9 \xE0 l'accueil" + std::string(45, ' '),
         std::string(60, 'a') + "\xE9t\xE9" + std::string(7, ' '), std::string(69, 'z') + "\xB0",
         "x" + std::string(68, ' ') + "\xE9", "\xE9" + std::string(60, '\0') + "abc" + std::string(6, '\0')},
    };
    // One row per case: the field's case among the first case of every
    // other field (all readable), so that a refusal is the case's own.
    std::vector<std::pair<size_t, size_t>> rowCases;
    // Pairs of field and image, all images of one field before the next. The first field has nine,
    // so rows 0 to 8 vary code and row 9 starts texte with the pair (1, 0).
    for (size_t f = 0; f < images.size(); ++f)
        for (size_t k = 0; k < images[f].size(); ++k) rowCases.emplace_back(f, k);
    // Row 10 holds the pair (1, 1): field 1 gets its second image, "12345678901234567890", and
    // every other field its first, so code is "abc   ".
    auto image = [&](size_t row, size_t field) -> const std::string& {
        return images[field][rowCases[row].first == field ? rowCases[row].second : 0];
    };
    const size_t rows = rowCases.size();
    {
        auto t = openOk(path);
        ASSERT_TRUE(t);
        // Without the flag the brut images would go through as ordinary text, and the binary case
        // would not be compared at all.
        ASSERT_TRUE(t->field(2).isBinary());
        for (size_t r = 0; r < rows; ++r) {
            // The images go straight into the record's bytes, because setValue takes typed values
            // and could not store text such as "123x45" in a number field. Each image must be
            // exactly as wide as its field, or the replacement would change the record's length
            // and shift the fields after it.
            Record rec = t->blankRecord();
            for (int i = 0; i < t->fieldCount(); ++i) {
                const std::string& img = image(r, size_t(i));
                ASSERT_EQ(img.size(), size_t(t->field(i).width)) << t->field(i).name << " case " << r;
                rec.bytes.replace(t->field(i).offset, img.size(), img);
            }
            ASSERT_TRUE(t->appendRecord(rec).isOk());
        }
    }
    auto t = openOk(path);
    ASSERT_TRUE(t);
    // Equality alone is too weak here, since 2.10 equals 2.1; two decimals must also have the same
    // scale. Comparing the index first makes sure both values hold the same alternative.
    auto same = [](const Value& a, const Value& b) {
        if (a.index() != b.index() || !(a == b)) return false;
        const auto* x = std::get_if<Decimal>(&a);
        return !x || x->scale() == std::get<Decimal>(b).scale();
    };
    // Field by field, the reference; then the row from a record and from a view.
    std::vector<std::vector<Value>> expected;
    std::vector<bool> readable;
    std::vector<Value> row;
    FlatRow flat;
    // The row and the flat row are reused from one record to the next, so a value left over from
    // the previous record would show as a difference.
    ASSERT_TRUE(t->scan([&](const Record& rec) {
                     std::vector<Value> values(size_t(t->fieldCount()));
                     bool ok = true;
                     // The call stands before "&& ok" so that each field is still decoded after
                     // one has been refused; the other way round, the rest would be skipped.
                     for (int i = 0; i < t->fieldCount(); ++i) ok = t->valueInto(rec, i, values[size_t(i)]) && ok;
                     expected.push_back(values);
                     readable.push_back(ok);
                     // The whole row must be accepted exactly when every field was readable on its
                     // own. The values are compared only when both sides accept, as nothing is
                     // expected of a refused row's contents.
                     Status st = t->decodeRow(rec, row);
                     EXPECT_EQ(st.isOk(), ok) << "record " << rec.recno << ": " << st.message();
                     for (int i = 0; ok && st && i < t->fieldCount(); ++i)
                         EXPECT_TRUE(same(row[size_t(i)], values[size_t(i)]))
                             << "record " << rec.recno << " " << t->field(i).name << ": "
                             << toDisplayText(row[size_t(i)]) << " / " << toDisplayText(values[size_t(i)]);
                     st = t->decodeFlat(rec, flat, true);
                     EXPECT_EQ(st.isOk(), ok) << "record " << rec.recno << ": " << st.message();
                     for (int i = 0; ok && st && i < t->fieldCount(); ++i)
                         EXPECT_TRUE(same(flat.value(i), values[size_t(i)]))
                             << "flat record " << rec.recno << " " << t->field(i).name << ": "
                             << toDisplayText(flat.value(i)) << " / " << toDisplayText(values[size_t(i)]);
                     return true;
                 }).isOk());
    // The second pass looks up expected and readable by record number, so there must be one entry
    // for every row before it starts.
    ASSERT_EQ(expected.size(), rows);
    // Some cases are refused: the comparison covers both outcomes.
    EXPECT_NE(std::count(readable.begin(), readable.end(), false), 0);
    EXPECT_NE(std::count(readable.begin(), readable.end(), true), 0);
    size_t seen = 0;
    ASSERT_TRUE(t->scanInPlace([&](const RecordView& rec) {
                     // Record 1 is entry 0 of what the first pass collected.
                     const size_t r = rec.recno - 1;
                     Status st = t->decodeRow(rec, row, false);
                     EXPECT_EQ(st.isOk(), bool(readable[r])) << "record " << rec.recno << ": " << st.message();
                     for (int i = 0; st && i < t->fieldCount(); ++i)
                         EXPECT_TRUE(same(row[size_t(i)], expected[r][size_t(i)]))
                             << "view of record " << rec.recno << " " << t->field(i).name;
                     // The raw field is the stored bytes with their padding, neither trimmed nor
                     // converted from the code page: "abc   " stays six bytes long.
                     EXPECT_EQ(t->rawField(rec, 0), std::string_view(image(r, 0)));
                     st = t->decodeFlat(rec, flat);
                     EXPECT_EQ(st.isOk(), bool(readable[r])) << "record " << rec.recno << ": " << st.message();
                     for (int i = 0; st && i < t->fieldCount(); ++i)
                         EXPECT_TRUE(same(flat.value(i), expected[r][size_t(i)]))
                             << "flat view of record " << rec.recno << " " << t->field(i).name;
                     ++seen;
                     return true;
                 }).isOk());
    // A scan that ended early would compare fewer rows and still succeed, so the visits are
    // counted.
    EXPECT_EQ(seen, rows);
}

// Nothing more is visited once the visitor says stop.
TEST(Table, ScanInPlaceStopsWhenAsked) {
    TempDir dir;
    std::string path = dir.file("t.dbf");
    ASSERT_TRUE(Table::create(FileSystem::local(), path, sampleFields()).isOk());
    auto t = openOk(path);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(appendRow(*t).isOk());
    std::vector<uint32_t> seen;
    ASSERT_TRUE(t->scanInPlace([&](const RecordView& rec) {
                     seen.push_back(rec.recno);
                     // False at record 3 ends the scan after that record has been visited, so 3 is
                     // in the list and 4 and 5 are not. Stopping this way is not an error: the
                     // scan still returns ok.
                     return rec.recno < 3;
                 }).isOk());
    EXPECT_EQ(seen, (std::vector<uint32_t>{1, 2, 3}));
}

// Deletion marks a record and recalling it clears the mark; both are
// seen by the readers of records and rows, and by another open.
TEST(Table, DeletionMarksAndRecall) {
    TempDir dir;
    std::string path = dir.file("t.dbf");
    ASSERT_TRUE(Table::create(FileSystem::local(), path, sampleFields()).isOk());
    auto t = openOk(path);
    // The texts run from "0001" to "0005", so the last character of each gives its record number.
    for (int i = 1; i <= 5; ++i) ASSERT_TRUE(appendRow(*t, {{0, std::string("000") + char('0' + i)}}).isOk());
    ASSERT_TRUE(t->setDeleted(2, true).isOk());
    ASSERT_TRUE(t->setDeleted(4, true).isOk());
    // Record 4 is marked and then recalled, which leaves 2 as the only deleted one.
    ASSERT_TRUE(t->setDeleted(4, false).isOk());
    EXPECT_EQ(t->setDeleted(6, true).code(), Code::kRecordOutOfRange);
    // The scan passes deleted records to the visitor too, so both groups can be listed: kept ones
    // before the slash, deleted ones after it, each by the last character of its first field.
    auto marks = [](Table& table) {
        std::string kept, deleted;
        Status st = table.scan([&](const Record& rec) {
            (rec.deleted() ? deleted : kept) += std::get<std::string>(*table.value(rec, 0)).substr(3);
            return true;
        });
        EXPECT_TRUE(st.isOk()) << st.message();
        return kept + "/" + deleted;
    };
    EXPECT_EQ(marks(*t), "1345/2");
    // The first table is still open here, so the marks must reach another open without waiting for
    // the writer to close.
    auto other = openOk(path);
    EXPECT_EQ(marks(*other), "1345/2");
    EXPECT_TRUE(*other->isDeleted(2));
    EXPECT_FALSE(*other->isDeleted(4));
    std::string flags;
    ASSERT_TRUE(other->scanRows([&](const FlatRow& row) {
                         flags += row.deleted() ? '*' : '.';
                         return true;
                     }).isOk());
    EXPECT_EQ(flags, ".*...");
}

TEST(Table, MemoRewriteInPlaceOrAtTheEnd) {
    TempDir dir;
    std::string path = dir.file("t.dbf");
    ASSERT_TRUE(Table::create(FileSystem::local(), path, sampleFields()).isOk());
    auto t = openOk(path);
    ASSERT_TRUE(appendRow(*t).isOk());
    // The block the record's memo pointer names, once the text is written.
    auto blockAfter = [&](const std::string& text) {
        // Reads the memo pointer as stored: field 5 is divers, and its 4 bytes hold the block
        // number, lowest byte first. Each call starts from the memo left by the one before, so the
        // order of the checks below matters.
        EXPECT_TRUE(setField(*t, 1, "divers", text).isOk());
        Record r;
        EXPECT_TRUE(t->readRecord(1, r).isOk());
        return le32(t->rawField(r, 5).data());
    };
    EXPECT_EQ(blockAfter(std::string(100, 'a')), 8u);   // 108 bytes: 2 blocks of 64 after the 512-byte header
    EXPECT_EQ(blockAfter(std::string(110, 'b')), 8u);   // still 2 blocks: in place
    // 308 bytes with the memo's own 8 need five blocks, and the old place has only 8 and 9, so the
    // text moves to the next free block, 10.
    EXPECT_EQ(blockAfter(std::string(300, 'c')), 10u);  // grows: goes at the end
    EXPECT_EQ(std::get<std::string>(*fieldOf(*t, 1, "divers")), std::string(300, 'c'));
    // An empty text is stored as no memo at all, so the pointer goes back to 0.
    EXPECT_EQ(blockAfter(std::string()), 0u);
}

TEST(Table, PackAndSchemaChangesKeepValues) {
    TempDir dir;
    std::string path = dir.file("materiel.dbf");
    std::vector<FieldSpec> fields = {
        {"refmat", 'C', 4}, {"numsalle", 'N', 8, 0}, {"refconfig", 'C', 4}, {"prix", 'N', 8, 2}};
    ASSERT_TRUE(Table::create(FileSystem::local(), path, fields).isOk());
    // Packing and the field changes below are refused on a shared open, as
    // RewritesNeedExclusiveUse checks.
    auto t = openOk(path, {Access::kExclusive});
    for (int i = 1; i <= 6; ++i) {
        auto n = appendRow(*t, {{0, std::string("000") + char('0' + i)},
                                {1, Decimal::fromInt(1234567 * i)},
                                {2, std::string("U") + char('0' + i)}});
        ASSERT_TRUE(n.isOk()) << n.status().message();
        // The even records are marked, so packing keeps 1, 3 and 5 and renumbers them 1, 2 and 3.
        // Record 3 in the checks below is therefore the one appended fifth.
        if (i % 2 == 0) {
            ASSERT_TRUE(t->setDeleted(*n, true).isOk());
        }
    }
    ASSERT_TRUE(t->pack().isOk());
    EXPECT_EQ(t->recordCount(), 3u);
    // Positions hold through the three changes: the renamed field stays at 2, the added one goes
    // last at 4, and the altered one stays at 1.
    ASSERT_TRUE(t->renameField("refconfig", "utilisateu").isOk());
    ASSERT_TRUE(t->addField({"divers", 'M'}).isOk());
    ASSERT_TRUE(t->alterToChar("numsalle", 6).isOk());
    ASSERT_EQ(t->fieldCount(), 5);
    EXPECT_EQ(t->field(2).name, "utilisateu");
    EXPECT_EQ(t->field(1).type, 'C');
    EXPECT_EQ(t->field(1).width, 6);
    EXPECT_EQ(t->field(4).type, 'M');
    // The table was created without a memo field, so adding one must also give it a memo file.
    EXPECT_NE(t->memoPath(), "");
    EXPECT_EQ(std::get<std::string>(*fieldOf(*t, 3, "refmat")), "0005");
    EXPECT_EQ(std::get<std::string>(*fieldOf(*t, 3, "numsalle")), "617283");  // 6172835 cut to 6
    EXPECT_EQ(std::get<std::string>(*fieldOf(*t, 3, "utilisateu")), "U5");
    ASSERT_TRUE(setField(*t, 3, "divers", std::string("notes")).isOk());
    // The exclusive open has to end first, or the shared open on the next line would be refused.
    t.reset();
    auto again = openOk(path);
    EXPECT_EQ(std::get<std::string>(*fieldOf(*again, 3, "divers")), "notes");
}

TEST(Table, RewritesNeedExclusiveUse) {
    TempDir dir;
    std::string path = dir.file("t.dbf");
    ASSERT_TRUE(Table::create(FileSystem::local(), path, sampleFields()).isOk());
    auto t = openOk(path);
    // The table is empty, so the refusal depends on how it was opened and not on there being
    // records to move.
    EXPECT_EQ(t->pack().code(), Code::kAccessDenied);
    EXPECT_EQ(t->addField({"x", 'C', 3}).code(), Code::kAccessDenied);
}

TEST(Table, OpenLocksConflictInsideOneProcess) {
    TempDir dir;
    std::string path = dir.file("t.dbf");
    ASSERT_TRUE(Table::create(FileSystem::local(), path, sampleFields()).isOk());
    {
        // Two shared opens live together, and both are held until the end of the block so that the
        // exclusive open meets them.
        auto shared1 = openOk(path);
        auto shared2 = openOk(path);
        auto ex = Table::open(FileSystem::local(), path, {Access::kExclusive});
        EXPECT_EQ(ex.status().code(), Code::kAccessDenied);
    }
    // Once the shared opens are gone the exclusive one succeeds, and while it lasts it keeps out
    // both kinds. The conflict has to be found between opens: a lock owned by the process as a
    // whole would let the later ones through.
    auto ex = openOk(path, {Access::kExclusive});
    auto shared = Table::open(FileSystem::local(), path);
    EXPECT_EQ(shared.status().code(), Code::kAccessDenied);
    auto ex2 = Table::open(FileSystem::local(), path, {Access::kExclusive});
    EXPECT_EQ(ex2.status().code(), Code::kAccessDenied);
}

TEST(Table, RecordLocksConflictAtOnce) {
    TempDir dir;
    std::string path = dir.file("t.dbf");
    ASSERT_TRUE(Table::create(FileSystem::local(), path, sampleFields()).isOk());
    auto a = openOk(path);
    auto b = openOk(path);
    // Table b was opened while the file was still empty, yet its attempt on record 1 must end in a
    // lock conflict and not in a record out of range.
    ASSERT_TRUE(appendRow(*a).isOk());
    ASSERT_TRUE(a->lockRecord(1).isOk());
    // Refused at once with 1705, the number a lock conflict has everywhere
    // above the engine, and the row and file named.
    const Status refused = b->lockRecord(1);
    EXPECT_EQ(refused.number(), 1705);
    EXPECT_NE(refused.message().find("L'enregistrement 1 de « " + path +
                                     " » est en cours de modification par un autre utilisateur"),
              std::string::npos)
        << refused.message();
    // Once a lets go, b gets the lock, so the earlier refusal came from a's lock and left nothing
    // behind that blocks a second try.
    ASSERT_TRUE(a->unlockRecord(1).isOk());
    EXPECT_TRUE(b->lockRecord(1).isOk());
}

TEST(Table, ReadOnlyFolderRefusesWritesWith1705) {
    TempDir dir;
    std::string path = dir.file("t.dbf");
    ASSERT_TRUE(Table::create(FileSystem::local(), path, sampleFields()).isOk());
    // The table is created through the local file system first, as the wrapper refuses creation
    // once it is read-only.
    FaultyFileSystem fs(FileSystem::local());
    fs.setReadOnly(true);
    // A writable open is refused outright instead of quietly becoming a read-only one; the caller
    // has to ask for that, as the next open does.
    auto rw = Table::open(fs, path);
    EXPECT_EQ(rw.status().code(), Code::kAccessDenied);
    auto ro = Table::open(fs, path, {Access::kShared, true});
    ASSERT_TRUE(ro.isOk()) << ro.status().message();
    EXPECT_EQ(appendRow(**ro).status().code(), Code::kAccessDenied);
    EXPECT_EQ(Table::create(fs, dir.file("u.dbf"), sampleFields()).code(), Code::kAccessDenied);
}

// Another user appends while the table opens: the size read before the
// record count is one record short, and the count must not make the file
// look damaged.
TEST(Table, OpensWhileAnotherUserAppends) {
    TempDir dir;
    std::string path = dir.file("t.dbf");
    ASSERT_TRUE(Table::create(FileSystem::local(), path, sampleFields()).isOk());
    uint32_t recordLength = 0;
    {
        auto t = openOk(path);
        ASSERT_TRUE(appendRow(*t).isOk());
        ASSERT_TRUE(appendRow(*t).isOk());
        recordLength = t->recordLength();
    }
    FaultyFileSystem fs(FileSystem::local());
    // The header counts two records, but the next size read comes out one record short, 58 bytes
    // with these fields, as if it had been taken before the second append.
    fs.shortenNextSize(recordLength);
    auto t = Table::open(fs, path, {Access::kShared, true});
    ASSERT_TRUE(t.isOk()) << t.status().message();
    // The count is the header's 2, not the 1 that the short size would suggest.
    EXPECT_EQ((*t)->recordCount(), 2u);
}

TEST(Table, FindsFilesWhateverTheCaseOfTheirName) {
    TempDir dir;
    ASSERT_TRUE(Table::create(FileSystem::local(), dir.file("LOGICIEL.DBF"), sampleFields()).isOk());
    // Neither file now matches the name asked for: the table differs in case, and the memo file
    // differs from both the table and the request. The paths given back must be the names as they
    // are on disk.
    std::rename(dir.file("LOGICIEL.fpt").c_str(), dir.file("Logiciel.FPT").c_str());
    auto t = openOk(dir.file("logiciel.dbf"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->path(), dir.file("LOGICIEL.DBF"));
    EXPECT_EQ(t->memoPath(), dir.file("Logiciel.FPT"));
}

TEST(Decimal, ExactArithmetic) {
    EXPECT_GT(dec("2.01"), dec("2"));
    EXPECT_EQ(dec("2.10"), dec("2.1"));
    // Spaces around the number are dropped, but the scale as written is kept, so the last zero
    // survives even though it makes no difference to equality.
    EXPECT_EQ(dec(" -0.50 ").toString(), "-0.50");
    EXPECT_EQ(dec("").toString(), "0");
    EXPECT_EQ(dec("12,5").toString(), "12.5");
    EXPECT_FALSE(Decimal::parse("1.2.3").isOk());
    EXPECT_FALSE(Decimal::parse("****").isOk());
    EXPECT_EQ(dec("0.1").plus(dec("0.2"))->toString(), "0.3");
    // 500 euros in francs: 3279.785 rounds half away from zero.
    EXPECT_EQ(dec("500").times(dec("6.55957"), 2)->toString(), "3279.79");
    // The quotient is about 500.0008, so two decimals bring back the 500 of the line above.
    EXPECT_EQ(dec("3279.79").dividedBy(dec("6.55957"), 2)->toString(), "500.00");
    EXPECT_EQ(dec("-1").dividedBy(dec("3"), 2)->toString(), "-0.33");
    EXPECT_EQ(*dec("0.5").format(4, 2), "0.50");
    // The width is a hard limit: "0.50" needs four characters, so with three the leading zero is
    // given up before the value is refused. Spare width is filled with spaces on the left, and six
    // digits in a width of 5 have nothing to give up.
    EXPECT_EQ(*dec("0.5").format(3, 2), ".50");
    EXPECT_EQ(*dec("7").format(5, 0), "    7");
    EXPECT_EQ(dec("123456").format(5, 0).status().code(), Code::kDoesNotFit);
}

TEST(Date, JulianDaysAndText) {
    EXPECT_EQ(ymd(2000, 1, 1).julianDay(), 2451545);
    EXPECT_EQ(ymd(1996, 7, 4).julianDay(), 2450269);
    // Day numbers follow the Gregorian calendar carried back to year 1; the Julian calendar would
    // give a number two days lower.
    EXPECT_EQ(ymd(1, 1, 1).julianDay(), 1721426);
    int y, m, d;
    Date::fromJulianDay(2440552).toYmd(&y, &m, &d);
    // The three parts are packed into one number, so a single comparison checks them all and a
    // failure prints a readable date.
    EXPECT_EQ(y * 10000 + m * 100 + d, 19691126);
    EXPECT_FALSE(Date::fromYmd(2023, 2, 29).isOk());
    // Eight spaces are a valid empty date and not an error, whereas one stray letter among the
    // digits is refused.
    EXPECT_TRUE(Date::parseDbf("        ")->isEmpty());
    EXPECT_EQ(Date::parseDbf("20240229")->toDbf(), "20240229");
    EXPECT_FALSE(Date::parseDbf("2024022x").isOk());
}
