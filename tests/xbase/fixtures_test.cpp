// Tables and memo files written by other programs: each opens with the
// schema its summary gives, every value decodes, and the values are the
// ones dbfread reads.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/xbase/memo.h"
#include "platform/xbase/table.h"
#include "tests/support/temp_dir.h"
#include "tests/xbase/referee.h"
#include "tests/xbase/table_rows.h"

using namespace gardalis::xbase;
using namespace gardalis::test;

namespace {

std::string fixture(const std::string& name) { return std::string(GARDALIS_FIXTURES_DIR) + "/" + name; }

struct SummaryField {
    std::string name;
    char type = 0;
    int width = 0;
    int decimals = 0;
};

// What a *_summary.txt says: "Type: (30) ...", "Records: 34", then the
// field table after a line of dashes.
struct Summary {
    int typeByte = -1;
    long records = -1;
    std::vector<SummaryField> fields;
};

Summary readSummary(const std::string& path) {
    Summary s;
    std::ifstream in(path);
    std::string line;
    bool inFields = false;
    while (std::getline(in, line)) {
        if (line.rfind("Type: (", 0) == 0) s.typeByte = std::stoi(line.substr(7, 2), nullptr, 16);
        if (line.rfind("Records: ", 0) == 0) s.records = std::stol(line.substr(9));
        if (line.rfind("-----", 0) == 0) {
            inFields = true;
            continue;
        }
        if (!inFields) continue;
        std::istringstream cells(line);
        SummaryField f;
        std::string type;
        if (cells >> f.name >> type >> f.width >> f.decimals) {
            f.type = type[0];
            s.fields.push_back(f);
        }
    }
    return s;
}

std::unique_ptr<Table> openFixture(const std::string& name) {
    auto t = Table::open(FileSystem::local(), fixture(name), OpenOptions{.readOnly = true});
    EXPECT_TRUE(t.isOk()) << name << ": " << t.status().message();
    return t ? std::move(*t) : nullptr;
}

// The readable fixtures, with the memo file each comes with.
struct FixtureCase {
    const char* name;
    const char* memoExtension;  // "" when the table has no memo file
    MemoKind memoKind;
    int memoPointerWidth;
};

const FixtureCase kReadable[] = {
    {"dbase_03", "", MemoKind::kBlocks, 0},
    {"dbase_30", ".fpt", MemoKind::kBlocks, 4},
    {"dbase_31", "", MemoKind::kBlocks, 0},
    {"dbase_83", ".dbt", MemoKind::kDbt1, 10},
    {"dbase_8b", ".dbt", MemoKind::kDbt2, 10},
    {"dbase_f5", ".fpt", MemoKind::kBlocks, 10},
};

}  // namespace

TEST(Fixtures, OpenWithTheSchemaOfTheirSummary) {
    for (const auto& c : kReadable) {
        SCOPED_TRACE(c.name);
        Summary s = readSummary(fixture(std::string(c.name) + "_summary.txt"));
        ASSERT_GE(s.records, 0) << "summary unreadable";
        auto t = openFixture(std::string(c.name) + ".dbf");
        ASSERT_TRUE(t);
        EXPECT_EQ(t->typeByte(), s.typeByte);
        EXPECT_EQ(t->recordCount(), static_cast<uint32_t>(s.records));
        // The engine hides the system field _NullFlags but keeps its bytes in the record.
        std::vector<SummaryField> shown;
        uint32_t recordLength = 1;
        for (const auto& f : s.fields) {
            recordLength += static_cast<uint32_t>(f.width);
            if (f.type != '0') shown.push_back(f);
        }
        EXPECT_EQ(t->recordLength(), recordLength);
        ASSERT_EQ(t->fieldCount(), static_cast<int>(shown.size()));
        for (int i = 0; i < t->fieldCount(); ++i) {
            const auto& want = shown[static_cast<size_t>(i)];
            const FieldInfo& got = t->field(i);
            EXPECT_EQ(got.name, lowerAscii(want.name));
            EXPECT_EQ(got.type, want.type) << want.name;
            EXPECT_EQ(got.width, want.width) << want.name;
            EXPECT_EQ(got.decimals, want.decimals) << want.name;
        }
        if (*c.memoExtension) {
            ASSERT_NE(t->memo(), nullptr);
            EXPECT_EQ(t->memoPath(), fixture(std::string(c.name) + c.memoExtension));
            EXPECT_EQ(t->memo()->kind(), c.memoKind);
            for (const auto& f : t->fields()) {
                if (f.type == 'M') {
                    EXPECT_EQ(f.width, c.memoPointerWidth) << f.name;
                }
            }
        } else {
            EXPECT_EQ(t->memo(), nullptr);
        }
    }
}

TEST(Fixtures, CodePagesTheEngineReads) {
    // Mark 0x00 (no mark) is taken as Windows-1252, like 0x03.
    struct Case {
        const char* table;
        uint8_t mark;
    } cases[] = {{"dbase_03.dbf", 0x00}, {"dbase_30.dbf", 0x03}, {"dbase_31.dbf", 0x03},
                 {"dbase_83.dbf", 0x00}, {"dbase_8b.dbf", 0x00}, {"dbase_f5.dbf", 0x00}};
    for (const auto& c : cases) {
        auto t = openFixture(c.table);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->codePage(), CodePage::k1252) << c.table;
    }
}

TEST(Fixtures, RefusesAnUnknownCodePageNamingTheFile) {
    auto t = Table::open(FileSystem::local(), fixture("cp1251.dbf"), OpenOptions{.readOnly = true});
    ASSERT_FALSE(t.isOk()) << "a Windows-1251 table must not be read as Windows-1252 text";
    EXPECT_EQ(t.status().code(), Code::kCodePage);
    EXPECT_NE(t.status().message().find(fixture("cp1251.dbf")), std::string::npos) << t.status().message();
    EXPECT_NE(t.status().message().find("0xC9"), std::string::npos) << t.status().message();
}

TEST(Fixtures, IndexFlagWithoutIndexFileStillOpens) {
    ASSERT_FALSE(FileSystem::local().exists(fixture("dbase_30.cdx")));
    auto t = openFixture("dbase_30.dbf");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->tableFlags() & 0x01, 0x01);
    Record r;
    ASSERT_TRUE(t->readRecord(t->recordCount(), r).isOk());
}

// Texts read from each memo dialect, checked by hand against the files.
TEST(Fixtures, MemoTextsOfEachDialect) {
    struct Case {
        const char* table;
        uint32_t recno;
        const char* field;
        std::string prefix;  // start of the text
        size_t length;       // whole length in bytes of the engine's UTF-8 text
    } cases[] = {
        // Dialect 2 lengths count the 8-byte value header. The block goes on
        // with bytes of an older value ("Second memo\n", "Fifth memoo\n").
        {"dbase_8b.dbf", 1, "memo", "First memo\r\n", 12},
        {"dbase_8b.dbf", 2, "memo", "Second memo", 11},
        {"dbase_8b.dbf", 5, "memo", "Fifth memo", 10},
        {"dbase_83.dbf", 1, "desc",
         "Our Original assortment...a little taste of heaven for everyone.  Let us\r\nselect", 0},
        {"dbase_30.dbf", 1, "classes", "Domestic Life\r\nWeddings\r\n", 25},
        // 0x85 is "…" in Windows-1252 (the DOS text had "à" there).
        {"dbase_f5.dbf", 2, "obse", "El meu pare.\r\nGuerra: \r\n- hi va per sant joan del 1937\r\n-26 Div, "
                                    "120 Brig, 1r Bat, m\xE2\x80\xA6quines", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.field);
        auto t = openFixture(c.table);
        ASSERT_TRUE(t);
        auto v = fieldOf(*t, c.recno, c.field);
        ASSERT_TRUE(v.isOk()) << v.status().message();
        const auto& text = std::get<std::string>(*v);
        EXPECT_EQ(text.substr(0, c.prefix.size()), c.prefix);
        if (c.length) {
            EXPECT_EQ(text.size(), c.length);
        }
    }
    // Records without a memo (blank 10-digit pointer) read as empty texts.
    auto f5 = openFixture("dbase_f5.dbf");
    EXPECT_EQ(std::get<std::string>(*fieldOf(*f5, 1, "obse")), "");
}

// A table without a code page mark is read as 1252 unless the caller knows
// better: this DOS-era one is Catalan text in code page 850.
TEST(Fixtures, UnmarkedCodePageChosenByTheCaller) {
    OpenOptions options;
    options.readOnly = true;
    options.unmarkedCodePage = CodePage::k850;
    auto t = Table::open(FileSystem::local(), fixture("dbase_f5.dbf"), options);
    ASSERT_TRUE(t.isOk()) << t.status().message();
    auto text = std::get<std::string>(*fieldOf(**t, 2, "obse"));
    EXPECT_NE(text.find("màquines d'acompanyament"), std::string::npos);
    EXPECT_NE(text.find("Puigcerdà"), std::string::npos);
}

// dbase_31 has seven nullable fields and a _NullFlags byte, zero in every
// record; a copy with bits set reads those fields as NULL, bits handed out
// in field order to the nullable fields only.
TEST(Fixtures, NullFlagsMarkNullValues) {
    TempDir dir;
    std::string copy = dir.file("dbase_31.dbf");
    std::string bytes;
    {
        std::ifstream in(fixture("dbase_31.dbf"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto original = openFixture("dbase_31.dbf");
    ASSERT_TRUE(original);
    // _NullFlags is the last byte of the record; bits 0 and 2: supplierid, quantitype.
    bytes[original->headerLength() + original->recordLength() - 1] = 0x05;
    {
        std::ofstream out(copy, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    auto t = Table::open(FileSystem::local(), copy, OpenOptions{.readOnly = true});
    ASSERT_TRUE(t.isOk()) << t.status().message();
    Table& table = **t;
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*fieldOf(table, 1, "supplierid")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*fieldOf(table, 1, "quantitype")));
    EXPECT_EQ(std::get<int32_t>(*fieldOf(table, 1, "productid")), 1);  // not nullable: no bit
    EXPECT_EQ(std::get<int32_t>(*fieldOf(table, 1, "categoryid")), 1);
    EXPECT_EQ(std::get<std::string>(*fieldOf(table, 1, "productnam")), "Chai");
    EXPECT_EQ(std::get<Decimal>(*fieldOf(table, 1, "unitprice")), Decimal::fromInt(18));
    // The same in a whole row at once.
    Record first;
    ASSERT_TRUE(table.readRecord(1, first).isOk());
    FlatRow row;
    ASSERT_TRUE(table.decodeFlat(first, row).isOk());
    EXPECT_EQ(row.kind((*t)->fieldIndex("supplierid")), FlatRow::Kind::kNull);
    EXPECT_EQ(row.kind((*t)->fieldIndex("quantitype")), FlatRow::Kind::kNull);
    EXPECT_EQ(row.integer((*t)->fieldIndex("productid")), 1);
    EXPECT_EQ(row.text((*t)->fieldIndex("productnam")), "Chai");
    EXPECT_EQ(std::get<int32_t>(*fieldOf(table, 2, "supplierid")), 1);
}

TEST(Fixtures, EveryValueOfEveryRecordDecodes) {
    for (const auto& c : kReadable) {
        SCOPED_TRACE(c.name);
        auto t = openFixture(std::string(c.name) + ".dbf");
        ASSERT_TRUE(t);
        std::vector<std::string> failures;
        Value v;
        std::vector<Value> row;
        FlatRow flat;
        size_t values = 0;
        Status st = t->scan([&](const Record& rec) {
            // A whole row at once reads the same values as field by field.
            Status rs = t->decodeRow(rec, row);
            Status fs = t->decodeFlat(rec, flat, true);
            if (fs.isOk() != rs.isOk() && failures.size() < 10)
                failures.push_back("record " + std::to_string(rec.recno) + ": flat decoding " + fs.message());
            for (int i = 0; i < t->fieldCount(); ++i) {
                Status vs = t->valueInto(rec, i, v);
                ++values;
                if (!vs && failures.size() < 10)
                    failures.push_back("record " + std::to_string(rec.recno) + " " + t->field(i).name + ": " +
                                       vs.message());
                if (vs && rs && !(row[static_cast<size_t>(i)] == v) && failures.size() < 10)
                    failures.push_back("record " + std::to_string(rec.recno) + " " + t->field(i).name +
                                       ": row decoding differs");
                if (vs && fs && !(flat.value(i) == v) && failures.size() < 10)
                    failures.push_back("record " + std::to_string(rec.recno) + " " + t->field(i).name +
                                       ": flat decoding differs");
            }
            return true;
        });
        ASSERT_TRUE(st.isOk()) << st.message();
        EXPECT_EQ(values, size_t(t->recordCount()) * static_cast<size_t>(t->fieldCount()));
        EXPECT_TRUE(failures.empty()) << joinLines(failures);
    }
}

TEST(Fixtures, ValuesMatchDbfread) {
    if (!haveSystemPythonModule("dbfread"))
        GTEST_SKIP() << "dbfread is missing: apt-get install python3-dbfread (used via /usr/bin/python3)";
    for (const auto& c : kReadable) {
        SCOPED_TRACE(c.name);
        auto t = openFixture(std::string(c.name) + ".dbf");
        ASSERT_TRUE(t);
        // dbfread decodes with the code page the engine reads the table in.
        ToolDump dump = dbfreadDump(t->path(), pythonEncoding(t->codePage()));
        // dbfread reads the memos of dbase_8b past their stored length, up to
        // the 0x1F filler ("Fifth memoo\n"); Perl's XBase referees them below.
        std::vector<std::string> skipped;
        if (std::string(c.name) == "dbase_8b") skipped.push_back("memo");
        auto diffs = compareWithTool(*t, dump, skipped);
        EXPECT_TRUE(diffs.empty()) << joinLines(diffs);
    }
}

TEST(Fixtures, Dbt2MemosMatchPerlXBase) {
    if (!havePerlXBase()) GTEST_SKIP() << "Perl XBase is missing: apt-get install libdbd-xbase-perl";
    auto t = openFixture("dbase_8b.dbf");
    ASSERT_TRUE(t);
    ToolDump dump = perlXBaseDump(t->path(), pythonEncoding(t->codePage()));
    // Perl shows N and F values as numbers and D values as YYYYMMDD; the
    // comparison takes both forms.
    auto diffs = compareWithTool(*t, dump);
    EXPECT_TRUE(diffs.empty()) << joinLines(diffs);
}
