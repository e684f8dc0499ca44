// The filter's predicate alone: decoded rows in, a verdict out, no table read.
#include "platform/xbase/filter.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

using namespace gardalis::xbase;
using gardalis::test::TempDir;

namespace {

// Dereferences the parse result unchecked, so it must only be given literals that parse; ymd asks
// the same of its dates.
Decimal dec(const char* s) { return *Decimal::parse(s); }
Date ymd(int y, int m, int d) { return *Date::fromYmd(y, m, d); }

// Every case shares one schema and differs only in its rows and conditions. The table is created
// on disk just to supply that schema; the rows themselves are never appended to it.
class FilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // row() sets these fields by position, 0 for ref to 4 for notes, so a change of order here
        // must be made there too. The width of 6 for ref also sets how many blanks the exact-match
        // case needs.
        ASSERT_TRUE(Table::create(FileSystem::local(), dir.file("t.dbf"),
                                  {{"ref", 'C', 6}, {"prix", 'N', 8, 2}, {"achat", 'D'}, {"panne", 'L'}, {"notes", 'M'}})
                        .isOk());
        auto t = Table::open(FileSystem::local(), dir.file("t.dbf"));
        ASSERT_TRUE(t.isOk());
        table = std::move(*t);
        // Built from the open table, so it has to come after the move above.
        description = std::make_unique<TableDescription>(*table);
    }

    // A row decoded from values, as a view hands it to its filter.
    FlatRow row(const std::string& ref, const char* prix, Date achat, bool panne, const std::string& notes,
                bool memoTexts = true) {
        // The values go through a record and back out through decodeFlat, so the filter sees them
        // as decoding leaves them rather than as the test wrote them.
        Record rec = table->blankRecord();
        EXPECT_TRUE(table->setValue(rec, 0, ref).isOk());
        EXPECT_TRUE(table->setValue(rec, 1, dec(prix)).isOk());
        EXPECT_TRUE(table->setValue(rec, 2, achat).isOk());
        EXPECT_TRUE(table->setValue(rec, 3, panne).isOk());
        EXPECT_TRUE(table->setValue(rec, 4, notes).isOk());
        FlatRow out;
        // With memoTexts false the row is decoded without its memo text, which lets a test hand
        // the filter a row whose memo was not read.
        EXPECT_TRUE(table->decodeFlat(rec, out, memoTexts).isOk());
        return out;
    }

    // The table is the single source, number 0, under the name "t". Conditions that name no source
    // are resolved against it.
    Result<RowFilter> compile(const Filter& f) { return RowFilter::compile(f, {{"t", description.get()}}); }

    // Members are destroyed in reverse order: the description goes first, then the table, and the
    // directory holding the table's file last.
    TempDir dir;
    std::unique_ptr<Table> table;
    std::unique_ptr<TableDescription> description;
};

}  // namespace

TEST_F(FilterTest, ConditionsOverDecodedRows) {
    const FlatRow pc = row("pc", "2", ymd(2020, 1, 15), true, "Écran fêlé");
    const FlatRow pcx = row("pcx", "-5.25", Date(), false, "");
    const FlatRow oeuvre = row("Œuvre", "2.01", ymd(2021, 6, 1), false, "");
    const FlatRow ecran = row("écran", "0", ymd(2019, 3, 3), false, "");
    // A text condition compares only as many characters as its value has. Against "pc", the ref
    // "pcx" therefore counts as equal, and so is neither "not equal" nor "greater". Six characters
    // fill the field, so "pc" followed by four blanks leaves "pcx" out.
    struct Case {
        const char* name;
        Condition condition;
        const char* expected;  // verdicts for pc, pcx, Œuvre, écran
    } cases[] = {
        {"a text matches by prefix", {"ref", CompareOp::kEqual, std::string("pc")}, "1100"},
        {"letter case counts", {"ref", CompareOp::kEqual, std::string("PC")}, "0000"},
        {"the whole width matches exactly", {"ref", CompareOp::kEqual, std::string("pc    ")}, "1000"},
        {"not equal", {"ref", CompareOp::kNotEqual, std::string("pc")}, "0011"},
        {"texts compare in the code page: Œ (0x8C) before é (0xE9)", {"ref", CompareOp::kLess, std::string("é")}, "1110"},
        {"past a prefix", {"ref", CompareOp::kGreater, std::string("pc")}, "0011"},
        {"numbers compare exactly", {"prix", CompareOp::kEqual, dec("2.00")}, "1000"},
        {"2.01 > 2", {"prix", CompareOp::kGreater, dec("2")}, "0010"},
        {"an integer value on a number field", {"prix", CompareOp::kLessOrEqual, int32_t(0)}, "0101"},
        {"the empty date", {"achat", CompareOp::kEqual, Date()}, "0100"},
        {"dates", {"achat", CompareOp::kGreater, ymd(2020, 1, 1)}, "1010"},
        {"logical", {"panne", CompareOp::kEqual, false}, "0111"},
        {"a memo text by prefix", {"notes", CompareOp::kEqual, std::string("Écran")}, "1000"},
    };
    for (const auto& c : cases) {
        auto f = compile({c.condition});
        ASSERT_TRUE(f.isOk()) << c.name << ": " << f.status().message();
        std::string verdicts;
        // The rows must stay in this order, since each digit of the expected string stands for one
        // of them.
        for (const FlatRow* r : {&pc, &pcx, &oeuvre, &ecran}) verdicts += f->matches(*r) ? '1' : '0';
        EXPECT_EQ(verdicts, c.expected) << c.name;
    }
    // All conditions must hold.
    auto both = compile({{"ref", CompareOp::kEqual, std::string("pc")}, {"panne", CompareOp::kEqual, false}});
    ASSERT_TRUE(both.isOk());
    // pc passes the ref condition but its panne is true, so the second condition rejects it; pcx
    // passes both.
    EXPECT_FALSE(both->matches(pc));
    EXPECT_TRUE(both->matches(pcx));
}

TEST_F(FilterTest, MemoConditionsAskForMemoTexts) {
    auto f = compile({{"notes", CompareOp::kEqual, std::string("Écran")}});
    ASSERT_TRUE(f.isOk());
    // The argument is the source number. A caller can learn from it whether rows must be decoded
    // with their memo texts before matching.
    EXPECT_TRUE(f->needsMemoTexts(0));
    EXPECT_FALSE(compile({{"ref", CompareOp::kEqual, std::string("p")}})->needsMemoTexts(0));
    // A memo not read holds no condition: never a false match on "".
    EXPECT_FALSE(f->matches(row("pc", "1", Date(), false, "Écran", false)));
}

TEST_F(FilterTest, RefusesWhatCannotBeCompared) {
    EXPECT_EQ(compile({{"absent", CompareOp::kEqual, std::string("x")}}).status().code(), Code::kNotFound);
    // Each value has a type its field cannot be compared with: a number on text, a text on a
    // number, a logical on a date, a text on a logical.
    for (const Condition& c : std::vector<Condition>{{"ref", CompareOp::kEqual, dec("1")},
                                                     {"prix", CompareOp::kEqual, std::string("1")},
                                                     {"achat", CompareOp::kEqual, true},
                                                     {"panne", CompareOp::kEqual, std::string("Faux")}}) {
        auto f = compile({c});
        EXPECT_EQ(f.status().code(), Code::kInvalidArgument) << c.field;
        EXPECT_NE(f.status().message().find("« " + c.field + " »"), std::string::npos) << f.status().message();
    }
    // The last member names a source, and "types" is not one that compile() supplies.
    EXPECT_EQ(compile({{"ref", CompareOp::kEqual, std::string("x"), "types"}}).status().code(), Code::kInvalidArgument);
    // This character has no code in the table's code page, so the value cannot be turned into
    // bytes to compare.
    EXPECT_EQ(compile({{"ref", CompareOp::kEqual, std::string("漢")}}).status().code(), Code::kCodePage);
}

TEST_F(FilterTest, ARelatedSourceIsReadFromItsOwnRow) {
    // Both sources share one description, so ref exists in each and only the source name decides
    // which row is read. "Autre" finds "autre": letter case does not count in source names.
    auto f = RowFilter::compile({{"ref", CompareOp::kEqual, std::string("pc"), "Autre"}},
                                {{"t", description.get()}, {"autre", description.get()}});
    ASSERT_TRUE(f.isOk()) << f.status().message();
    EXPECT_FALSE(f->uses(0));
    EXPECT_TRUE(f->uses(1));
    // Its ref would fail the condition, so a match can only come from the related row.
    const FlatRow own = row("serv", "0", Date(), false, "");
    const FlatRow related = row("pc", "0", Date(), false, "");
    const FlatRow blank = row("", "0", Date(), false, "");
    // Rows are passed in the order the sources were given to compile: the table's own first, the
    // related one second.
    const FlatRow* found[] = {&own, &related};
    const FlatRow* none[] = {&own, &blank};
    EXPECT_TRUE(f->matches(found));
    EXPECT_FALSE(f->matches(none));
}

TEST_F(FilterTest, AGroupHoldsWhenOneOfItsConditionsDoes) {
    const FlatRow pc = row("pc", "2", ymd(2020, 1, 15), true, "");
    const FlatRow pcx = row("pcx", "-5.25", ymd(2024, 1, 1), false, "");
    const FlatRow serv = row("serv", "0", ymd(2019, 3, 3), false, "");
    const FlatRow late = row("imp", "0", ymd(2030, 1, 1), false, "");
    // Bought before 2021 or broken down, and among those the refs past "p".
    auto f = compile({{"achat", CompareOp::kLessOrEqual, ymd(2021, 1, 1), {}, 1},
                      {"panne", CompareOp::kEqual, true, {}, 1},
                      {"ref", CompareOp::kGreaterOrEqual, std::string("p")}});
    // pc and serv pass on their dates and both sort at or after "p". pcx, bought in 2024 and not
    // broken down, fails the group although its ref passes. A condition with no group number must
    // hold by itself.
    ASSERT_TRUE(f.isOk()) << f.status().message();
    std::string verdicts;
    for (const FlatRow* r : {&pc, &pcx, &serv, &late}) verdicts += f->matches(*r) ? '1' : '0';
    EXPECT_EQ(verdicts, "1010");
    // Two groups must each hold.
    auto two = compile({{"ref", CompareOp::kEqual, std::string("pc"), {}, 1},
                        {"ref", CompareOp::kEqual, std::string("serv"), {}, 1},
                        {"panne", CompareOp::kEqual, true, {}, 2},
                        {"prix", CompareOp::kEqual, dec("0"), {}, 2}});
    // pcx passes the first group by prefix, but it is not broken down and its prix is -5.25, so
    // the second group fails. serv passes the second through its prix of 0.
    ASSERT_TRUE(two.isOk());
    // The string is reused, so the first filter's digits must go before the second's are added.
    verdicts.clear();
    for (const FlatRow* r : {&pc, &pcx, &serv, &late}) verdicts += two->matches(*r) ? '1' : '0';
    EXPECT_EQ(verdicts, "1010");
}
