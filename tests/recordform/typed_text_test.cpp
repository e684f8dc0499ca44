// Reading typed numbers, dates and truth words (decimal comma, day-first
// dates with the 00-49 / 50-99 century rule, French and xBase words).
#include <gtest/gtest.h>

#include "recordform/typed_text.h"
#include "tests/qtsupport/qt_test_support.h"

namespace gardalis::recordform {
namespace {

using xbase::Decimal;

// Each group of cases is a table: a struct holds the typed text and the expected reading, and one
// parameterized test runs once per row. For numbers the same text goes through two readers, one
// that accepts a number followed by other text and one that wants nothing else. Expected values
// are texts, so the decimals kept count as well as the value.
struct NumberCase {
    const char* typed;
    const char* prefix;  // nullptr: no number
    const char* whole;   // nullptr: not a number
};

class NumberText : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberText, ReadsTheNumberAtTheStartAndTheWholeText) {
    const NumberCase& c = GetParam();
    const QString typed = QString::fromUtf8(c.typed);
    auto prefix = parseNumberPrefix(typed);
    // A mismatch must end the case here, because the next step dereferences the optional and would
    // otherwise do so while it is empty.
    ASSERT_EQ(prefix.has_value(), c.prefix != nullptr);
    if (c.prefix) {
        EXPECT_EQ(prefix->toString(), c.prefix);
    }
    auto whole = parseNumber(typed);
    ASSERT_EQ(whole.has_value(), c.whole != nullptr);
    if (c.whole) {
        EXPECT_EQ(whole->toString(), c.whole);
    }
}

// The readers part in two places. Trailing text leaves a prefix but no whole number: "1,2,3" gives
// 1.2 up to the second comma, then nullptr. Empty or blank text is the reverse, with no prefix but
// a whole value of 0. A lone "-" is a number for neither, and "1500,50" keeps its last zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberText,
    ::testing::Values(NumberCase{"1500", "1500", "1500"}, NumberCase{"1500,50", "1500.50", "1500.50"},
                      NumberCase{"1500.5", "1500.5", "1500.5"}, NumberCase{"  -5 ", "-5", "-5"},
                      NumberCase{"1500abc", "1500", nullptr}, NumberCase{"abc", nullptr, nullptr},
                      NumberCase{"", nullptr, "0"}, NumberCase{"   ", nullptr, "0"},
                      NumberCase{"1,2,3", "1.2", nullptr}, NumberCase{"+7", "7", "7"},
                      NumberCase{"-", nullptr, nullptr}, NumberCase{",5", "0.5", "0.5"}));

// The year, month and day are compared only when the kind is kDate; the zeros in the other rows
// are fillers.
struct DateCase {
    const char* typed;
    DateText::Kind kind;
    int year, month, day;
};

class DateTextCases : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateTextCases, ReadsDayFirst) {
    const DateCase& c = GetParam();
    const DateText d = parseDateDayFirst(QString::fromUtf8(c.typed));
    ASSERT_EQ(d.kind, c.kind) << c.typed;
    // Empty and invalid texts must both leave the date empty, so only the kind tells them apart.
    if (c.kind != DateText::Kind::kDate) {
        EXPECT_TRUE(d.date.isEmpty());
        return;
    }
    EXPECT_EQ(d.date.year(), c.year);
    EXPECT_EQ(d.date.month(), c.month);
    EXPECT_EQ(d.date.day(), c.day);
}

using K = DateText::Kind;
// Two-digit years turn at 50: "31.12.49" is 2049 and "01/01/50" is 1950. One digit works too, "
// 3/4/5 " being 3 April 2005, but three digits are refused. Separators without digits count as
// empty, not as an error. Days are checked against the calendar, so 29/02 passes in 2004 and fails
// in 2001, and two or four parts are invalid.
INSTANTIATE_TEST_SUITE_P(
    Cases, DateTextCases,
    ::testing::Values(DateCase{"01/02/2001", K::kDate, 2001, 2, 1}, DateCase{"1/2/2001", K::kDate, 2001, 2, 1},
                      DateCase{"01-02-01", K::kDate, 2001, 2, 1}, DateCase{"31.12.49", K::kDate, 2049, 12, 31},
                      DateCase{"01/01/50", K::kDate, 1950, 1, 1}, DateCase{"15/06/99", K::kDate, 1999, 6, 15},
                      DateCase{"29/02/2004", K::kDate, 2004, 2, 29}, DateCase{" 3/4/5 ", K::kDate, 2005, 4, 3},
                      DateCase{"", K::kEmpty, 0, 0, 0}, DateCase{"  /  /    ", K::kEmpty, 0, 0, 0},
                      DateCase{"31/02/2001", K::kInvalid, 0, 0, 0}, DateCase{"29/02/2001", K::kInvalid, 0, 0, 0},
                      DateCase{"abc", K::kInvalid, 0, 0, 0}, DateCase{"01/13/2001", K::kInvalid, 0, 0, 0},
                      DateCase{"01/02", K::kInvalid, 0, 0, 0}, DateCase{"01/02/201", K::kInvalid, 0, 0, 0},
                      DateCase{"1/2/3/4", K::kInvalid, 0, 0, 0}, DateCase{"00/01/2001", K::kInvalid, 0, 0, 0}));

// Three outcomes fit in one int: a negative truth means that the parser must return no value,
// which is not the same as false.
struct WordCase {
    const char* typed;
    int truth;  // 1 true, 0 false, -1 none
};

class LogicalWord : public ::testing::TestWithParam<WordCase> {};

TEST_P(LogicalWord, ReadsFrenchAndXbaseWords) {
    const WordCase& c = GetParam();
    auto truth = parseLogicalWord(QString::fromUtf8(c.typed));
    if (c.truth < 0) {
        EXPECT_FALSE(truth.has_value()) << c.typed;
        return;
    }
    ASSERT_TRUE(truth.has_value()) << c.typed;
    EXPECT_EQ(*truth, c.truth == 1) << c.typed;
}

// Case and outer spaces do not matter, and the xBase forms may carry their dots. Longer texts are
// not treated alike: "vraiment" and "fauxxx" are still read by their beginning, while "ouix" gives
// nothing. A change to one common rule, exact or by prefix, would break one of these rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogicalWord,
    ::testing::Values(WordCase{"vrai", 1}, WordCase{"VRAI", 1}, WordCase{"Vrai", 1}, WordCase{"vraiment", 1},
                      WordCase{"V", 1}, WordCase{"oui", 1}, WordCase{"O", 1}, WordCase{"t", 1},
                      WordCase{".T.", 1}, WordCase{"faux", 0}, WordCase{"FAUX", 0}, WordCase{"Faux", 0},
                      WordCase{"fauxxx", 0}, WordCase{"F", 0}, WordCase{"Non", 0}, WordCase{"n", 0},
                      WordCase{".f.", 0}, WordCase{"  Faux  ", 0}, WordCase{"", -1}, WordCase{"peut-être", -1},
                      WordCase{"ouix", -1}, WordCase{"x", -1}));

}  // namespace
}  // namespace gardalis::recordform
