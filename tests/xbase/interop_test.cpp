// The engine against independent readers and writers: tables we write are
// read back with the same values by dbfread, pgdbf and Perl's XBase; tables
// python dbf writes are read by us with the values it was given.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/xbase/memo.h"
#include "platform/xbase/table.h"
#include "tests/support/temp_dir.h"
#include "tests/xbase/referee.h"
#include "tests/xbase/table_rows.h"

using namespace gardalis::xbase;
using namespace gardalis::test;

namespace {

// Both helpers unwrap the result without looking at it, so they are meant for literals known to be
// valid, such as ymd(2024, 2, 29), which is a leap day.
Date ymd(int y, int m, int d) { return *Date::fromYmd(y, m, d); }
Decimal dec(const char* s) { return *Decimal::parse(s); }

// Each line starts with its own number, counted from 1, so a memo whose blocks were dropped or
// swapped cannot compare equal by accident. repeatLines("x", 2) gives "1 x\r\n2 x\r\n", and n = 0
// gives an empty string.
std::string repeatLines(const std::string& line, int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += std::to_string(i) + " " + line + "\r\n";
    return s;
}

// The order matters: sampleRows and writeRandomTable give their values by position, and index 7 is
// used directly for notes. A field added or moved here has to be matched in both.
const std::vector<FieldSpec> kFields = {
    {"code", 'C', 6},     {"libelle", 'C', 60}, {"prix", 'N', 12, 2}, {"qte", 'N', 5, 0},
    {"taux", 'F', 10, 4}, {"dachat", 'D'},      {"actif", 'L'},       {"notes", 'M'},
    {"remarque", 'M'},    {"ecart", 'N', 4, 2},  // -0.5 only fits as "-.50"
};

// The values stand in the order of kFields. An empty list means a record appended without setting
// anything, not a record of empty strings.
struct Row {
    bool deleted;
    std::vector<Value> values;
};

// Every type we write, accented French text in Windows-1252, memos of
// one, several and exactly one full block, empty memos and deleted rows.
std::vector<Row> sampleRows() {
    // These 42 characters would take 82 bytes as UTF-8. They fit the 60 bytes of libelle only
    // because the engine stores one byte per character in Windows-1252.
    const std::string accents = "àâäçéèêëîïôöùûüÿ ÀÂÇÉÈÊËÎÏÔÙÛÜŸ Œœ Ææ «»’…";
    // Several numbers fill their field to the last character: -99999999.99 takes all 12 of prix,
    // -9999.9999 all 10 of taux and 99999 all 5 of qte. The memos of 56 and 57 characters lie on
    // either side of a full block: with the eight-byte header a .fpt memo carries, they come to 64
    // and 65 bytes. The marks of the five rows run live, deleted, live, deleted, live, and the
    // tests below count on that pattern.
    return {
        {false,
         {std::string("A001"), std::string("Écran 17\" — Noël à l'accueil"), dec("1234.5"), dec("42"),
          dec("3.1416"), ymd(2024, 2, 29), true,
          repeatLines("Écran réparé, œuvre d'art à 1 000 € — « Noël »\ttab \\ barre", 8), std::string("Noël"),
          dec("-0.5")}},
        {true,
         {std::string("A002"), std::string("œuvre d'art : 1 000 €"), dec("-0.5"), dec("-7"), dec("-0.0001"),
          Date(), false, std::string(), std::string("supprimé"), dec("0.25")}},
        {false,
         {std::string("A003"), accents, dec("-99999999.99"), dec("0"), dec("-9999.9999"), ymd(1999, 12, 31),
          true, std::string(56, 'n'), std::string(57, 'r'), dec("9.99")}},
        {true, {}},  // a blank record
        {false,
         {std::string("A005"), std::string("Fin"), dec("0.01"), dec("99999"), dec("99999.9999"),
          ymd(2000, 1, 1), false, repeatLines("ligne de mémo", 60), std::string(), dec("0.5")}},
    };
}

// What the engine must read back from the sample after `writeSample`.
std::vector<Row> expectedRows() {
    // Only the notes of record 3 differ from the sample. The remarque that writeSample stores in
    // record 5 is emptied again, which is what the sample already says.
    auto rows = sampleRows();
    rows[2].values[7] = std::string(300, 'N');  // grown after the append: moved to the end
    return rows;
}

// The ASSERT macros return from this function only, so callers wrap it in ASSERT_NO_FATAL_FAILURE
// to stop as well. The table is released on return, before the caller opens it again.
void writeSample(const std::string& path, uint8_t typeByte) {
    CreateOptions options;
    options.typeByte = typeByte;
    ASSERT_TRUE(Table::create(FileSystem::local(), path, kFields, options).isOk());
    auto t = Table::open(FileSystem::local(), path);
    ASSERT_TRUE(t.isOk()) << t.status().message();
    for (const auto& row : sampleRows()) {
        Record r = (*t)->blankRecord();
        // A row without values skips this loop, so the blank record is appended untouched.
        for (size_t i = 0; i < row.values.size(); ++i) {
            Status st = (*t)->setValue(r, static_cast<int>(i), row.values[i]);
            ASSERT_TRUE(st.isOk()) << st.message();
        }
        // The append puts the new record's number in r.recno, which the deletion below relies on.
        // Every record is therefore first stored live and then marked, as two separate writes.
        ASSERT_TRUE((*t)->appendRecord(r).isOk());
        if (row.deleted) {
            ASSERT_TRUE((*t)->setDeleted(r.recno, true).isOk());
        }
    }
    // A memo that grows leaves its old blocks behind; one that is emptied
    // after it was stored points nowhere.
    ASSERT_TRUE(setField(**t, 3, "notes", std::string(300, 'N')).isOk());
    ASSERT_TRUE(setField(**t, 5, "remarque", std::string("provisoire")).isOk());
    ASSERT_TRUE(setField(**t, 5, "remarque", std::string()).isOk());
}

// The engine reads back what it wrote (the tools are compared with this reading).
void expectEngineReadsSample(Table& t, const std::vector<Row>& rows) {
    // The deleted records count too: they keep their place in the file, so row n of the list is
    // always record n + 1.
    ASSERT_EQ(t.recordCount(), rows.size());
    Record blank = t.blankRecord();
    for (size_t n = 0; n < rows.size(); ++n) {
        Record r;
        ASSERT_TRUE(t.readRecord(static_cast<uint32_t>(n + 1), r).isOk());
        EXPECT_EQ(r.deleted(), rows[n].deleted) << "record " << n + 1;
        for (int i = 0; i < t.fieldCount(); ++i) {
            auto v = t.value(r, i);
            ASSERT_TRUE(v.isOk()) << v.status().message();
            // For a row without values the expected value is whatever the engine reads from a
            // fresh blank record, so this checks that a blank record survives storage, not what
            // each type's blank value is.
            Value want = rows[n].values.empty() ? *t.value(blank, i) : rows[n].values[static_cast<size_t>(i)];
            EXPECT_TRUE(*v == want) << "record " << n + 1 << " " << t.field(i).name << ": "
                                    << toDisplayText(*v) << " for " << toDisplayText(want);
        }
    }
}

struct Variant {
    uint8_t typeByte;
    const char* memoExtension;
};

// What we write: the current type with its memo file of blocks, and the
// older variants a rewrite keeps.
const Variant kVariants[] = {{kTypeFox, ".fpt"}, {kTypeFoxOld, ".fpt"}, {kTypeClassicMemo, ".dbt"}};

// The buffer needs five of its eight bytes, as in "0x30" and its terminator. The name only labels
// failures through SCOPED_TRACE.
std::string variantName(const Variant& v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", v.typeByte);
    return buf;
}

}  // namespace

// The tool tests compare each dump with the engine's own reading. This test ties that reading to
// the literal values of the sample; without it, an error made alike in writing and reading would
// be harder to place.
TEST(Interop, EngineReadsBackTheSample) {
    for (const auto& variant : kVariants) {
        SCOPED_TRACE(variantName(variant));
        TempDir dir;
        std::string path = dir.file("materiel.dbf");
        ASSERT_NO_FATAL_FAILURE(writeSample(path, variant.typeByte));
        auto t = Table::open(FileSystem::local(), path);
        ASSERT_TRUE(t.isOk()) << t.status().message();
        EXPECT_EQ((*t)->typeByte(), variant.typeByte);
        // The memo file's extension must follow from the type byte alone, since writeSample passes
        // nothing else that could choose it.
        EXPECT_EQ((*t)->memoPath(), dir.file(std::string("materiel") + variant.memoExtension));
        expectEngineReadsSample(**t, expectedRows());
    }
}

TEST(Interop, DbfreadReadsWhatWeWrite) {
    if (!haveSystemPythonModule("dbfread"))
        GTEST_SKIP() << "dbfread is missing: apt-get install python3-dbfread (used via /usr/bin/python3)";
    for (const auto& variant : kVariants) {
        SCOPED_TRACE(variantName(variant));
        TempDir dir;
        std::string path = dir.file("materiel.dbf");
        ASSERT_NO_FATAL_FAILURE(writeSample(path, variant.typeByte));
        auto t = Table::open(FileSystem::local(), path, {Access::kExclusive});
        ASSERT_TRUE(t.isOk()) << t.status().message();
        // dbfread opens the files by path while this table is still open, so everything written,
        // and later the result of the pack, must have reached the files by then and not wait for
        // the table to close.
        ToolDump dump = dbfreadDump(path, "cp1252");
        // The sample's marks in file order are "-*-*-", so listing the live records first gives
        // three dashes and then two stars. After the pack only the three live records are left.
        EXPECT_EQ(deletionMarks(dump.records), "---**") << "dbfread lists live records, then deleted ones";
        auto diffs = compareWithTool(**t, dump);
        EXPECT_TRUE(diffs.empty()) << joinLines(diffs);
        // After a pack (a rewrite of the table and its memo file) as well.
        ASSERT_TRUE((*t)->pack().isOk());
        dump = dbfreadDump(path, "cp1252");
        EXPECT_EQ(deletionMarks(dump.records), "---");
        diffs = compareWithTool(**t, dump);
        EXPECT_TRUE(diffs.empty()) << joinLines(diffs);
    }
}

// The referee itself: a value changed behind the tool's back is reported,
// on the record and field where it changed.
TEST(Interop, ComparisonReportsEveryChangedValue) {
    if (!haveSystemPythonModule("dbfread"))
        GTEST_SKIP() << "dbfread is missing: apt-get install python3-dbfread (used via /usr/bin/python3)";
    TempDir dir;
    std::string path = dir.file("materiel.dbf");
    ASSERT_NO_FATAL_FAILURE(writeSample(path, kTypeFox));
    // The dump is taken once and kept. From here on only the table changes, so each difference
    // reported comes from the change just made.
    ToolDump dump = dbfreadDump(path, "cp1252");
    auto t = Table::open(FileSystem::local(), path);
    ASSERT_TRUE(t.isOk()) << t.status().message();
    ASSERT_TRUE(compareWithTool(**t, dump).empty());
    // Each patch overwrites one stored character without changing the field's length. The position
    // counts from the start of the field: 99999.9999 fills the ten characters of taux, so a write
    // at 9 makes it 99999.9998, and position 7 of the stored date 20240229 is its last digit.
    struct Patch {
        uint32_t recno;
        const char* field;
        size_t at;  // in the field
        const char* bytes;
    } patches[] = {
        {1, "libelle", 0, "\xC8"},  // É -> È
        {3, "prix", 11, "8"},       // -99999999.99 -> .98
        {5, "taux", 9, "8"},
        {1, "dachat", 7, "8"},      // 2024-02-29 -> 28
        {3, "actif", 0, "F"},
        {2, "qte", 4, "8"},         // a deleted record
    };
    for (const auto& p : patches) {
        SCOPED_TRACE(p.field);
        Record r;
        ASSERT_TRUE((*t)->readRecord(p.recno, r).isOk());
        Record original = r;
        // The bytes are laid over the raw record and do not pass through setValue, so no
        // conversion takes place: \xC8 is already the Windows-1252 code of È. As many bytes are
        // replaced as are put in, which keeps the later fields at their offsets.
        r.bytes.replace((*t)->field((*t)->fieldIndex(p.field)).offset + p.at, std::strlen(p.bytes), p.bytes);
        ASSERT_TRUE((*t)->writeRecord(r).isOk());
        auto diffs = compareWithTool(**t, dump);
        // Exactly one difference is required, so a comparison that also blamed neighbouring fields
        // or records would fail here.
        ASSERT_EQ(diffs.size(), 1u) << joinLines(diffs);
        // The search from position 0 tests that the message starts with this text. The blank after
        // the number keeps record 1 from matching record 10.
        EXPECT_EQ(diffs[0].rfind("record " + std::to_string(p.recno) + " ", 0), 0u) << diffs[0];
        EXPECT_NE(diffs[0].find(std::string("« ") + p.field + " »"), std::string::npos) << diffs[0];
        // The original bytes go back before the next patch; otherwise the differences would add up
        // and the count of one would fail.
        ASSERT_TRUE((*t)->writeRecord(original).isOk());
    }
    // The memo had 60 numbered lines and now has 59, so a comparison that looked only at the
    // beginning of a memo would miss the change.
    ASSERT_TRUE(setField(**t, 5, "notes", repeatLines("ligne de mémo", 59)).isOk());
    auto diffs = compareWithTool(**t, dump);
    ASSERT_EQ(diffs.size(), 1u) << joinLines(diffs);
    EXPECT_NE(diffs[0].find("« notes »"), std::string::npos) << diffs[0];
    ASSERT_TRUE((*t)->setDeleted(5, true).isOk());
    EXPECT_FALSE(compareWithTool(**t, dump).empty());
}

TEST(Interop, PgdbfReadsWhatWeWrite) {
    if (!haveProgram("pgdbf")) GTEST_SKIP() << "pgdbf is missing: apt-get install pgdbf";
    for (const auto& variant : kVariants) {
        SCOPED_TRACE(variantName(variant));
        TempDir dir;
        std::string path = dir.file("materiel.dbf");
        ASSERT_NO_FATAL_FAILURE(writeSample(path, variant.typeByte));
        auto t = Table::open(FileSystem::local(), path);
        ASSERT_TRUE(t.isOk()) << t.status().message();
        // pgdbf leaves deleted records out.
        ToolDump dump = pgdbfDump(path, (*t)->memoPath(), "cp1252");
        // Of the five records written, 1, 3 and 5 are live. The count is checked separately so
        // that a short dump is noticed whatever the comparison makes of absent records.
        EXPECT_EQ(dump.records.size(), 3u);
        auto diffs = compareWithTool(**t, dump);
        EXPECT_TRUE(diffs.empty()) << joinLines(diffs);
    }
}

TEST(Interop, PerlXBaseReadsWhatWeWrite) {
    if (!havePerlXBase()) GTEST_SKIP() << "Perl XBase is missing: apt-get install libdbd-xbase-perl";
    for (const auto& variant : kVariants) {
        SCOPED_TRACE(variantName(variant));
        TempDir dir;
        std::string path = dir.file("materiel.dbf");
        ASSERT_NO_FATAL_FAILURE(writeSample(path, variant.typeByte));
        auto t = Table::open(FileSystem::local(), path);
        ASSERT_TRUE(t.isOk()) << t.status().message();
        // Perl hands over the stored bytes; the script decodes them as Windows-1252.
        ToolDump dump = perlXBaseDump(path, "cp1252");
        // Unlike dbfread, which puts the deleted records last, this dump keeps them between the
        // live ones, so the marks alternate as in the sample.
        EXPECT_EQ(deletionMarks(dump.records), "-*-*-") << "Perl lists records in file order";
        auto diffs = compareWithTool(**t, dump);
        EXPECT_TRUE(diffs.empty()) << joinLines(diffs);
    }
}

namespace {

// A table of random values (fixed seed): texts from the French repertoire
// of Windows-1252, numbers of every sign and size the fields take, memos
// from empty to many blocks, some rewritten, some records deleted.
void writeRandomTable(const std::string& path, uint8_t typeByte, std::vector<std::vector<Value>>* written) {
    // Every piece is one character in Windows-1252, though many take two or three bytes in this
    // source. A text of n pieces therefore fits a C field of width n.
    static const char* const kPieces[] = {"a", "e", "z", " ", "'", "\"", "é", "è", "ê", "à", "ç", "ù", "ô", "î",
                                          "ï", "ë", "Œ", "œ", "€", "É", "«", "»", "’", "…", "—", "0", "9", "-"};
    std::mt19937 rng(20240229);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // With `lines` set, about one piece in twenty is a tab or a line break. A line break is two
    // characters, so the text can grow past maxChars; only the memo fields, which have no fixed
    // width, ask for it.
    auto text = [&](int maxChars, bool lines) {
        std::string s;
        int n = pick(maxChars + 1);
        for (int i = 0; i < n; ++i) {
            if (lines && pick(20) == 0) s += pick(2) ? "\r\n" : "\t";
            else s += kPieces[pick(static_cast<int>(std::size(kPieces)))];
        }
        return s;
    };
    // The width left for whole digits is the field's width less the decimals, their point and one
    // place for a sign. For number(12, 2) that is 12 - 3 - 1 = 8 digits, so the limit is 100000000
    // and the whole part is below it. The decimals are then appended digit by digit. For number(4,
    // 2) no whole digit is left, the limit stays 1, and the values run from 0.00 to 0.99.
    auto number = [&](int width, int decimals) {
        int64_t limit = 1;
        for (int i = 0; i < width - (decimals ? decimals + 1 : 0) - 1; ++i) limit *= 10;
        int64_t units = static_cast<int64_t>(rng() % static_cast<uint64_t>(limit)) * (pick(2) ? 1 : -1);
        for (int i = 0; i < decimals; ++i) units = units * 10 + pick(10);
        return Decimal::fromUnits(units, decimals);
    };
    ASSERT_TRUE(Table::create(FileSystem::local(), path, kFields, CreateOptions{typeByte}).isOk());
    auto t = Table::open(FileSystem::local(), path);
    ASSERT_TRUE(t.isOk()) << t.status().message();
    for (int n = 0; n < 120; ++n) {
        // The values are drawn in the order of kFields. Julian day 2415021 is 1 January 1900, so
        // the dates cover about 164 years from there. One notes memo in four may have up to 900
        // pieces, the others up to 80, which mixes short memos with long ones.
        std::vector<Value> v = {text(6, false),   text(60, false),     number(12, 2),
                                number(5, 0),     number(10, 4),       Date::fromJulianDay(2415021 + pick(60000)),
                                pick(2) == 1,     text(pick(4) ? 80 : 900, true), text(30, true),
                                number(4, 2)};
        if (pick(8) == 0) v[5] = Date();
        Record r = (*t)->blankRecord();
        for (size_t i = 0; i < v.size(); ++i) {
            Status st = (*t)->setValue(r, static_cast<int>(i), v[i]);
            ASSERT_TRUE(st.isOk()) << st.message();
        }
        ASSERT_TRUE((*t)->appendRecord(r).isOk());
        if (pick(6) == 0) {
            // The new text replaces the one in v before v is kept, so `written` holds what the
            // record contains last, not what was first appended.
            v[7] = text(300, true);  // rewritten in place or moved to the end
            ASSERT_TRUE(setField(**t, r.recno, 7, v[7]).isOk());
        }
        if (pick(5) == 0) {
            ASSERT_TRUE((*t)->setDeleted(r.recno, true).isOk());
        }
        // One entry is added for each record, deleted or not, so written[n] belongs to record n +
        // 1. Moving v is fine here because it is not used again in this round.
        written->push_back(std::move(v));
    }
}

}  // namespace

// The engine's reading is first checked against the values that were written, and then serves as
// the measure for each tool. A tool that is not installed leaves out its own comparison only, so
// the engine is tested on any machine.
TEST(Interop, RandomTablesReadTheSameEverywhere) {
    for (const auto& variant : kVariants) {
        SCOPED_TRACE(variantName(variant));
        TempDir dir;
        std::string path = dir.file("hasard.dbf");
        std::vector<std::vector<Value>> written;
        ASSERT_NO_FATAL_FAILURE(writeRandomTable(path, variant.typeByte, &written));
        auto t = Table::open(FileSystem::local(), path);
        ASSERT_TRUE(t.isOk()) << t.status().message();
        Status st;
        auto records = engineRecords(**t, &st);
        ASSERT_TRUE(st.isOk()) << st.message();
        // The records read include the deleted ones, as `written` does. Were they left out, the
        // two lists would no longer match by position.
        ASSERT_EQ(records.size(), written.size());
        for (size_t n = 0; n < records.size(); ++n) {
            for (int i = 0; i < (*t)->fieldCount(); ++i) {
                // This is a copy, since the trimming below changes it. A text of blanks only
                // becomes empty: find_last_not_of returns npos, and adding 1 wraps it to 0. Memos
                // keep their trailing blanks and are compared as written.
                Value want = written[n][static_cast<size_t>(i)];
                // Texts lose their trailing blanks in C fields.
                if (auto* s = std::get_if<std::string>(&want); s && (*t)->field(i).type == 'C')
                    s->erase(s->find_last_not_of(' ') + 1);
                auto v = (*t)->value(records[n], i);
                ASSERT_TRUE(v.isOk()) << v.status().message();
                EXPECT_TRUE(*v == want) << "record " << n + 1 << " " << (*t)->field(i).name << ": « "
                                        << toDisplayText(*v) << " » for « " << toDisplayText(want) << " »";
            }
        }
        if (haveSystemPythonModule("dbfread")) {
            auto diffs = compareWithTool(**t, dbfreadDump(path, "cp1252"));
            EXPECT_TRUE(diffs.empty()) << "dbfread:\n" << joinLines(diffs);
        }
        if (havePerlXBase()) {
            auto diffs = compareWithTool(**t, perlXBaseDump(path, "cp1252"));
            EXPECT_TRUE(diffs.empty()) << "Perl XBase:\n" << joinLines(diffs);
        }
        if (haveProgram("pgdbf")) {
            auto diffs = compareWithTool(**t, pgdbfDump(path, (*t)->memoPath(), "cp1252"));
            EXPECT_TRUE(diffs.empty()) << "pgdbf:\n" << joinLines(diffs);
        }
    }
}

namespace {

// Rows for python dbf in the dump scripts' text form.
struct WrittenTable {
    const char* dbfType;
    const char* spec;
    // The mark takes the first cell, so field i of the table is cell i + 1 of the row.
    std::vector<std::vector<std::string>> rows;  // deletion mark, then the values
    uint8_t typeByte;
    MemoKind memoKind;
};

// The rows travel as lines of cells separated by tabs, so a tab or line break inside a value would
// split it. The backslash is doubled as well, so that a backslash followed by t in a text is not
// taken for a tab. Cells holding \N must not pass through here, or their backslash would be
// doubled too.
std::string escapeForTool(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out.push_back(c);
    }
    return out;
}

std::vector<WrittenTable> pythonTables() {
    const std::string longMemo = escapeForTool(repeatLines("Noël : œuvre à 1 000 € — « très » long", 20));
    // The thirty lines come to 1311 bytes in Windows-1252, so the memo runs across three of the
    // 512-byte blocks of a dBASE III memo file.
    const std::string dbtMemo = escapeForTool(repeatLines("mémo d'un fichier .dbt, bloc après bloc", 30));
    // The first table brings in the types I, Y, B and T, which kFields does not have, so reading
    // them is tested only on files from another writer. Every row needs one cell more than its
    // specification has fields.
    return {
        {"vfp",
         "NOM C(30); QTE N(8,2); PRIX F(12,3); QUAND D; OK L; NOTES M; CNT I; AMT Y; DBL B; TS T",
         {
             {"-", "Écran", "12.50", "-3.250", "2024-02-29", "T", longMemo, "7", "12.3456", "2.5",
              "2024-01-02 10:11:12"},
             {"*", "œuvre €", "-0.50", "0.000", "\\N", "F", "\\N", "-3", "-0.0001", "-1e300", "\\N"},
             {"-", "Noël", "0.00", "1.000", "1999-12-31", "\\N", "court", "-123456789", "-12345.6789", "0.1",
              "2000-02-29 23:59:59"},
         },
         kTypeFox, MemoKind::kBlocks},
        {"db3",
         "NOM C(30); QTE N(8,2); QUAND D; OK L; NOTES M",
         {
             {"-", "Écran", "12.50", "2024-02-29", "T", dbtMemo},
             {"*", "œuvre €", "-0.50", "\\N", "F", "\\N"},
             {"-", "Noël", "99999.99", "1999-12-31", "\\N", "court"},
         },
         kTypeClassicMemo, MemoKind::kDbt1},
    };
}

// Has python dbf write `rows` (deletion mark, then values) into a new table;
// returns its complaint, empty on success.
std::string writeWithPythonDbf(const std::string& dbfType, const std::string& path, const std::string& spec,
                               const std::vector<std::vector<std::string>>& rows) {
    std::string text;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) text += (i ? "\t" : "") + row[i];
        text += "\n";
    }
    std::string rowsPath = path + ".rows";
    {
        // The inner block closes the stream before the command starts. Otherwise the script could
        // read a file whose last rows are still in the buffer.
        std::ofstream out(rowsPath, std::ios::binary);
        out << text;
    }
    int rc = 0;
    // The specification contains blanks, parentheses and semicolons, which the shell would
    // interpret without the quoting. Standard error is joined to the output, so the script's own
    // message ends up in the text returned on failure.
    std::string out = runCommand(std::string(kSystemPython) + " " + shellQuote(toolScript("pydbf_write.py")) + " " +
                                     dbfType + " " + shellQuote(path) + " cp1252 " + shellQuote(spec) + " < " +
                                     shellQuote(rowsPath) + " 2>&1",
                                 &rc);
    return rc == 0 ? std::string() : "python dbf failed (exit " + std::to_string(rc) + "): " + out;
}

}  // namespace

TEST(Interop, WeReadWhatPythonDbfWrites) {
    if (!haveSystemPythonModule("dbf"))
        GTEST_SKIP() << "python dbf is missing: apt-get install python3-dbf (used via /usr/bin/python3)";
    for (const auto& w : pythonTables()) {
        SCOPED_TRACE(w.dbfType);
        TempDir dir;
        std::string path = dir.file("ecrit.dbf");
        ASSERT_EQ(writeWithPythonDbf(w.dbfType, path, w.spec, w.rows), "");

        // Both of the writer's formats go through the same checks: first what the file header
        // says, then every cell against the text given to python dbf.
        auto t = Table::open(FileSystem::local(), path, {Access::kShared, true});
        ASSERT_TRUE(t.isOk()) << t.status().message();
        EXPECT_EQ((*t)->typeByte(), w.typeByte);
        EXPECT_EQ((*t)->codePage(), CodePage::k1252);
        ASSERT_NE((*t)->memo(), nullptr);
        EXPECT_EQ((*t)->memo()->kind(), w.memoKind);
        ASSERT_EQ((*t)->recordCount(), w.rows.size());
        ASSERT_EQ((*t)->fieldCount(), static_cast<int>(w.rows[0].size() - 1));
        for (size_t n = 0; n < w.rows.size(); ++n) {
            Record r;
            ASSERT_TRUE((*t)->readRecord(static_cast<uint32_t>(n + 1), r).isOk());
            EXPECT_EQ(r.deleted(), w.rows[n][0] == "*") << "record " << n + 1;
            for (int i = 0; i < (*t)->fieldCount(); ++i) {
                auto v = (*t)->value(r, i);
                ASSERT_TRUE(v.isOk()) << v.status().message();
                // The cell is parsed from the same text that python dbf was given, so the engine
                // is measured against the input and not against another tool's reading.
                ToolValue given = toolCell(w.rows[n][static_cast<size_t>(i) + 1]);
                EXPECT_EQ(valueMismatch((*t)->rawField(r, i), *v, given), "")
                    << "record " << n + 1 << " " << (*t)->field(i).name;
            }
        }
        // The first handle is let go before the table is opened again for changes.
        t->reset();

        // Our changes to the other writer's files (its memo block size and
        // next-free word) leave them readable to dbfread.
        if (!haveSystemPythonModule("dbfread")) continue;
        auto rw = Table::open(FileSystem::local(), path);
        ASSERT_TRUE(rw.isOk()) << rw.status().message();
        // One memo grows to forty lines, another stays short, and the added record gets its first
        // memo, so new memo text is stored in several ways in a file laid out by the other writer.
        // Record 2 is left alone and must still read the same.
        ASSERT_TRUE(setField(**rw, 1, "notes", repeatLines("agrandi après coup", 40)).isOk());
        ASSERT_TRUE(setField(**rw, 3, "notes", std::string("court aussi")).isOk());
        auto added = appendRow(**rw);
        ASSERT_TRUE(added.isOk()) << added.status().message();
        // `added` holds the number of the new record. Both tables of pythonTables have the fields
        // NOM and NOTES, which is why the same changes serve for either.
        ASSERT_TRUE(setField(**rw, *added, "nom", std::string("Ajouté par nous")).isOk());
        ASSERT_TRUE(setField(**rw, *added, "notes", repeatLines("mémo ajouté", 12)).isOk());
        auto diffs = compareWithTool(**rw, dbfreadDump(path, "cp1252"));
        EXPECT_TRUE(diffs.empty()) << joinLines(diffs);
    }
}

TEST(Interop, UpperCaseFieldNamesOfOtherWritersAreFoundInLowerCase) {
    if (!haveSystemPythonModule("dbf"))
        GTEST_SKIP() << "python dbf is missing: apt-get install python3-dbf (used via /usr/bin/python3)";
    TempDir dir;
    std::string path = dir.file("MATERIEL.DBF");
    ASSERT_EQ(writeWithPythonDbf("vfp", path, "REFMAT C(4); DESIGNMAT M", {{"-", "M001", "Écran"}}), "");
    // The descriptors hold upper-case names, as the writers of the family store them.
    std::ifstream in(path, std::ios::binary);
    // A name takes 11 bytes in the descriptor, padded with zeros, so "REFMAT" is followed by five
    // of them and the string made from the buffer ends at the first.
    char name[11] = {};
    in.seekg(32);  // the first field descriptor, name first
    in.read(name, sizeof name);
    ASSERT_EQ(std::string(name), "REFMAT");

    // The file was created as MATERIEL.DBF and is asked for in lower case, so on a file system
    // that tells case apart the open succeeds only if the engine matches file names without regard
    // to it.
    auto t = Table::open(FileSystem::local(), dir.file("materiel.dbf"), {Access::kShared, true});
    ASSERT_TRUE(t.isOk()) << t.status().message();
    // The engine hands out names in lower case whatever the file holds, and a lookup accepts any
    // mixture of case, as "DesignMat" shows.
    EXPECT_EQ((*t)->field(0).name, "refmat");
    EXPECT_EQ((*t)->field(1).name, "designmat");
    EXPECT_EQ((*t)->fieldIndex("refmat"), 0);
    EXPECT_EQ((*t)->fieldIndex("DesignMat"), 1);
    EXPECT_EQ(std::get<std::string>(*fieldOf(**t, 1, "refmat")), "M001");
    EXPECT_EQ(std::get<std::string>(*fieldOf(**t, 1, "designmat")), "Écran");
}
