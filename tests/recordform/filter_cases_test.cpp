// The list page's filter, case by case, driven as the user does it
// (filter mode on, a header click, the operator boxes, typing, Enter) and
// checked against a plain scan of the table read through its own session.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>

#include "tests/recordform/form_harness.h"

namespace gardalis::recordform {
namespace {

using test::dec;
using test::ymd;
using xbase::CompareOp;
using xbase::Value;

// A refused case still has rows to compare: the test expects a message and the list left with
// every undeleted row, which scanned() returns without consulting op or value.
enum class Expect { kRows, kRefused };

// The flags stand in the order greater, equal, less, and aggregate initialization would take them
// swapped without complaint. op and value state the expected outcome on their own account, not
// derived from typed: "1500,01" is typed, and rows are held against dec("1500.01").
struct FilterCase {
    const char* name;
    const char* field;
    bool greater, equal, less;  // the operator boxes, for numbers and dates
    const char* typed;          // typed after the blank the value box starts with
    Expect expect;
    CompareOp op;  // what the rows must meet (kRows)
    Value value;
    // A warned case still filters, unlike a refused one. Refused cases leave this false, since the
    // test adds their message itself.
    bool warns = false;               // a message before the filter
    // Null leaves the box unchecked.
    const char* boxAfter = nullptr;  // the value box's text afterwards
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is reported by its name
// rather than as raw bytes.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

// Whether a stored value meets the condition, computed here from the
// decoded value alone: the oracle shares no code with the engine's filter.
bool meets(const xbase::FieldInfo& field, const Value& stored, CompareOp op, const Value& wanted) {
    // c is the order of stored against wanted, negative when stored is the smaller. A stored 1499
    // against 1500 gives -1, which meets kLess, kLessOrEqual and kNotEqual.
    auto holds = [op](int c) {
        switch (op) {
            case CompareOp::kEqual: return c == 0;
            case CompareOp::kGreaterOrEqual: return c >= 0;
            case CompareOp::kLessOrEqual: return c <= 0;
            case CompareOp::kGreater: return c > 0;
            case CompareOp::kLess: return c < 0;
            case CompareOp::kNotEqual: return c != 0;
        }
        // Reached only by a value outside the listed operators. With no default label, a compiler
        // can still warn when a new CompareOp is left out of the switch.
        return false;
    };
    // Asks only for operator<, so one lambda orders decimals, dates and logicals alike, with false
    // before true.
    auto order = [](const auto& a, const auto& b) { return a < b ? -1 : (b < a ? 1 : 0); };
    if (field.type == 'C' || field.type == 'M') {
        std::string text = std::get<std::string>(stored);
        // A character field counts as filled with blanks to its width, so a wanted text reaching
        // into the padding can still match. A memo has no such width and is compared as stored.
        if (field.type == 'C') text.resize(size_t(field.width), ' ');
        const std::string& prefix = std::get<std::string>(wanted);
        // For texts op is not looked at: the condition is "begins with", byte by byte, so "dell"
        // does not admit "Dell". An empty prefix admits every row, and a text shorter than the
        // prefix admits none.
        return text.compare(0, prefix.size(), prefix) == 0 && text.size() >= prefix.size();
    }
    if (field.type == 'N') return holds(order(std::get<xbase::Decimal>(stored), std::get<xbase::Decimal>(wanted)));
    if (field.type == 'D') return holds(order(std::get<xbase::Date>(stored), std::get<xbase::Date>(wanted)));
    return holds(order(std::get<bool>(stored), std::get<bool>(wanted)));
}

// The references of the rows a plain scan admits, in reference order.
QStringList scanned(const std::string& path, const FilterCase& c) {
    // Shared access, because the form being tested is still open on the same table when this scan
    // runs.
    auto table = xbase::Table::open(xbase::FileSystem::local(), path, {xbase::Access::kShared, true});
    EXPECT_TRUE(table.isOk());
    QStringList refs;
    // The EXPECT above records a failure but does not stop, and ASSERT cannot be used in a
    // function that returns a value, so this return keeps the empty result from being
    // dereferenced.
    if (!table) return refs;
    const int field = (*table)->fieldIndex(c.field);
    // Record numbers run from 1 up to and including recordCount(), and deleted records take up
    // numbers too, hence the skip below.
    for (uint32_t r = 1; r <= (*table)->recordCount(); ++r) {
        xbase::Record rec;
        EXPECT_TRUE((*table)->readRecord(r, rec).isOk());
        if (rec.deleted()) continue;
        auto value = (*table)->value(rec, field);
        EXPECT_TRUE(value.isOk());
        // The refusal is tested first so that meets() is not called with kNone, where std::get
        // could ask for a type the value does not hold. Field 0 is the reference.
        if (c.expect == Expect::kRefused || meets((*table)->field(field), *value, c.op, c.value))
            refs << QString::fromStdString(std::get<std::string>(*(*table)->value(rec, 0)));
    }
    // The list is ordered by the clicked column and the scan by record number; both sides are
    // sorted so that only the set of rows counts.
    refs.sort();
    return refs;
}

// Reaches the wanted state by clicks from whatever is ticked now. Less goes first because ticking
// it clears greater. For "less alone", starting from greater and equal: the click on less leaves
// less and equal, the greater and less steps then find nothing to do, and the last click removes
// equal.
void setTicks(ConditionControls& c, const FilterCase& want) {
    // A memo keeps its boxes enabled, so its flags are clicked in like a number's.
    if (!c.greater->isEnabled()) return;  // texts and logicals: the boxes are set for them
    if (want.less && !c.less->isChecked()) c.less->click();
    if (want.greater && !c.greater->isChecked()) c.greater->click();
    if (!want.greater && c.greater->isChecked()) c.greater->click();
    if (!want.less && c.less->isChecked()) c.less->click();
    if (want.equal != c.equal->isChecked()) c.equal->click();
}

class FilterCases : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterCases, ListShowsWhatAPlainScanAdmits) {
    const FilterCase& c = GetParam();
    test::FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    form->listPage().filterToggle->click();
    ASSERT_TRUE(form->filterMode());
    // Grid columns are one ahead of field indexes: the reference is field 0 and column 1.
    const int column = form->rows().fieldIndex(QString::fromLatin1(c.field)) + 1;
    // The answer has to be lined up before the click that raises the message. This message is
    // counted again in the total below.
    if (c.field == std::string("notes")) h.dialogs.answerMessage();  // no sort on a memo
    form->grid().headerClick(column);
    ConditionControls& cond = form->listPage().conditions[0];
    ASSERT_FALSE(cond.value->isHidden());
    setTicks(cond, c);
    QTest::keyClicks(cond.value, QString::fromUtf8(c.typed));
    // Enter builds the condition and raises any message at once, so the answer must already be
    // waiting.
    if (c.warns || c.expect == Expect::kRefused) h.dialogs.answerMessage();
    QTest::keyClick(cond.value, Qt::Key_Return);

    QStringList shown = test::listColumn(*form, 1);
    shown.sort();
    EXPECT_EQ(shown, scanned(h.essaiPath(), c));
    EXPECT_EQ(form->listPage().text7->text(), QString::number(shown.size()));
    // The total counts the table's undeleted rows and stays at ten however few the filter admits.
    EXPECT_EQ(form->listPage().text8->text(), QStringLiteral("10"));
    const auto messages = h.dialogs.messages();
    // Each comparison adds 0 or 1: an ordinary case expects no message, "memo_prefix" one for the
    // sort, "not_a_number" one for the refusal.
    EXPECT_EQ(messages.size(), size_t(c.warns || c.expect == Expect::kRefused) + (c.field == std::string("notes")));
    if (c.expect == Expect::kRefused) {
        // The count above is only an EXPECT, so back() needs this stop when no message came.
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().icon, forms::MessageIcon::kExclamation);
        EXPECT_TRUE(messages.back().text.contains(QStringLiteral("« %1 »").arg(form->grid().viewModel()->caption(column))))
            << messages.back().text.toStdString();
    }
    if (c.boxAfter) {
        EXPECT_EQ(cond.value->text(), QString::fromUtf8(c.boxAfter));
    }
}

const Value kNone;
constexpr Expect R = Expect::kRows;

// kEqual on a text means "begins with". Outer blanks are dropped before the comparison, so "  Dell
// " and "Dell " both expect the prefix "Dell".
INSTANTIATE_TEST_SUITE_P(
    Text, FilterCases,
    ::testing::Values(
        FilterCase{"prefix", "design", 1, 1, 0, "Dell", R, CompareOp::kEqual, std::string("Dell")},
        FilterCase{"case_counts", "design", 1, 1, 0, "dell", R, CompareOp::kEqual, std::string("dell")},
        FilterCase{"empty_admits_all", "design", 1, 1, 0, "", R, CompareOp::kEqual, std::string("")},
        FilterCase{"trimmed_both_ends", "design", 1, 1, 0, "  Dell  ", R, CompareOp::kEqual, std::string("Dell")},
        FilterCase{"trailing_blank", "design", 1, 1, 0, "Dell ", R, CompareOp::kEqual, std::string("Dell")},
        FilterCase{"longer_than_the_field", "design", 1, 1, 0, "Dell Optiplex GX270 de la salle B",
                   R, CompareOp::kEqual, std::string("Dell Optiplex GX270 de la salle B")},
        // The operator boxes play no part in a text condition.
        FilterCase{"boxes_ignored", "design", 0, 0, 1, "Compaq", R, CompareOp::kEqual, std::string("Compaq")},
        FilterCase{"memo_prefix", "notes", 1, 1, 0, "Ecran", R, CompareOp::kEqual, std::string("Ecran")}));

// Three flags at 0 mean "different from". A number is read as far as it goes: "1500abc" gives
// 1500, while "abc" yields none and is refused.
INSTANTIATE_TEST_SUITE_P(
    Number, FilterCases,
    ::testing::Values(
        FilterCase{"ge", "prix", 1, 1, 0, "1500", R, CompareOp::kGreaterOrEqual, dec("1500")},
        FilterCase{"gt", "prix", 1, 0, 0, "1500", R, CompareOp::kGreater, dec("1500")},
        FilterCase{"le", "prix", 0, 1, 1, "1500", R, CompareOp::kLessOrEqual, dec("1500")},
        FilterCase{"lt", "prix", 0, 0, 1, "1500", R, CompareOp::kLess, dec("1500")},
        FilterCase{"eq", "prix", 0, 1, 0, "1500", R, CompareOp::kEqual, dec("1500")},
        FilterCase{"ne", "prix", 0, 0, 0, "1500", R, CompareOp::kNotEqual, dec("1500")},
        // Exact decimals: each of these fails with doubles.
        FilterCase{"gt_hundredth", "prix", 1, 0, 0, "2", R, CompareOp::kGreater, dec("2")},
        FilterCase{"gt_4000_01", "prix", 1, 0, 0, "4000.01", R, CompareOp::kGreater, dec("4000.01")},
        FilterCase{"lt_4000_02", "prix", 0, 0, 1, "4000.02", R, CompareOp::kLess, dec("4000.02")},
        FilterCase{"lt_0_06", "prix", 0, 0, 1, "0.06", R, CompareOp::kLess, dec("0.06")},
        FilterCase{"decimal_comma", "prix", 1, 1, 0, "1500,01", R, CompareOp::kGreaterOrEqual, dec("1500.01")},
        FilterCase{"number_then_letters", "prix", 0, 1, 0, "1500abc", R, CompareOp::kEqual, dec("1500")},
        FilterCase{"negative", "prix", 0, 1, 1, "-5", R, CompareOp::kLessOrEqual, dec("-5")},
        FilterCase{"not_a_number", "prix", 1, 1, 0, "abc", Expect::kRefused, CompareOp::kEqual, kNone}));

// Dates are typed day first, so 01/02/2001 is the first of February. Short years 01 and 49 both
// fall in the 2000s. An empty box is a real condition, equal to the empty date, whereas the
// impossible 31/02/2001 is refused.
INSTANTIATE_TEST_SUITE_P(
    Date, FilterCases,
    ::testing::Values(
        FilterCase{"ge", "dachat", 1, 1, 0, "01/02/2001", R, CompareOp::kGreaterOrEqual, ymd(2001, 2, 1)},
        FilterCase{"gt", "dachat", 1, 0, 0, "01/02/2001", R, CompareOp::kGreater, ymd(2001, 2, 1)},
        FilterCase{"le_with_empty", "dachat", 0, 1, 1, "01/02/2001", R, CompareOp::kLessOrEqual, ymd(2001, 2, 1)},
        FilterCase{"lt_with_empty", "dachat", 0, 0, 1, "01/02/2001", R, CompareOp::kLess, ymd(2001, 2, 1)},
        FilterCase{"eq", "dachat", 0, 1, 0, "01/02/2001", R, CompareOp::kEqual, ymd(2001, 2, 1)},
        FilterCase{"ne", "dachat", 0, 0, 0, "01/02/2001", R, CompareOp::kNotEqual, ymd(2001, 2, 1)},
        FilterCase{"two_digit_year", "dachat", 0, 1, 0, "1/2/01", R, CompareOp::kEqual, ymd(2001, 2, 1)},
        FilterCase{"year_49", "dachat", 1, 1, 0, "01/06/49", R, CompareOp::kGreaterOrEqual, ymd(2049, 6, 1)},
        FilterCase{"empty_date", "dachat", 0, 1, 0, "", R, CompareOp::kEqual, xbase::Date()},
        FilterCase{"no_such_day", "dachat", 0, 1, 0, "31/02/2001", Expect::kRefused, CompareOp::kEqual, kNone}));

// Letter case is ignored and longer words such as "vraiment" or "fauxxx" still count. In the last
// two rows the first true is the value and the second is warns: an unreadable entry filters on
// true after a message, and the box then shows "VRAI".
INSTANTIATE_TEST_SUITE_P(
    Logical, FilterCases,
    ::testing::Values(
        FilterCase{"vrai", "dispo", 1, 1, 0, "vrai", R, CompareOp::kEqual, true},
        FilterCase{"VRAI", "dispo", 1, 1, 0, "VRAI", R, CompareOp::kEqual, true},
        FilterCase{"Vrai_any_case", "dispo", 1, 1, 0, "Vrai", R, CompareOp::kEqual, true},
        FilterCase{"vraiment", "dispo", 1, 1, 0, "vraiment", R, CompareOp::kEqual, true},
        FilterCase{"oui", "dispo", 1, 1, 0, "oui", R, CompareOp::kEqual, true},
        FilterCase{"faux", "dispo", 1, 1, 0, "faux", R, CompareOp::kEqual, false},
        FilterCase{"FAUX", "dispo", 1, 1, 0, "FAUX", R, CompareOp::kEqual, false},
        // "Faux" filters on false, never on true.
        FilterCase{"Faux", "dispo", 1, 1, 0, "Faux", R, CompareOp::kEqual, false},
        FilterCase{"fauxxx", "dispo", 1, 1, 0, "fauxxx", R, CompareOp::kEqual, false},
        FilterCase{"non", "dispo", 1, 1, 0, "Non", R, CompareOp::kEqual, false},
        FilterCase{"dotted", "dispo", 1, 1, 0, ".F.", R, CompareOp::kEqual, false},
        FilterCase{"neither", "dispo", 1, 1, 0, "peutetre", R, CompareOp::kEqual, true, true, "VRAI"},
        FilterCase{"nothing_typed", "dispo", 1, 1, 0, "", R, CompareOp::kEqual, true, true, "VRAI"}));

}  // namespace
}  // namespace gardalis::recordform
