// The filter's pure part: suffixes and phrases from the operator boxes,
// the typed condition an Enter builds, and the condition a header takes.
#include <gtest/gtest.h>

#include "recordform/filter_core.h"
#include "tests/qtsupport/qt_test_support.h"

namespace gardalis::recordform {
namespace {

using xbase::CompareOp;

// The flags stand in the order greater, less, equal, which is not that of OperatorTicks.
struct TickCase {
    bool greater, less, equal;
    const char* suffix;
    const char* phrase;
    CompareOp op;
};

class Ticks : public ::testing::TestWithParam<TickCase> {};

TEST_P(Ticks, GiveSuffixPhraseAndComparison) {
    const TickCase& c = GetParam();
    // Reordered by name, since three bools in the wrong places would still compile. The row
    // {false, true, false} becomes {false, false, true}, less alone, and must give kLess.
    const OperatorTicks t{c.greater, c.equal, c.less};
    EXPECT_EQ(suffixOf(t), QString::fromUtf8(c.suffix));
    EXPECT_EQ(phraseOf(t), QString::fromUtf8(c.phrase));
    EXPECT_EQ(compareOpOf(t), c.op);
}

// Three boxes make eight combinations; the two with greater and less both ticked cannot arise
// through withTick, which leaves these six. Equality has a single blank as its suffix, not an
// empty string.
INSTANTIATE_TEST_SUITE_P(
    Table, Ticks,
    ::testing::Values(TickCase{true, false, true, ">", "est supérieur ou égal à", CompareOp::kGreaterOrEqual},
                      TickCase{true, false, false, "-0.01>", "est strictement supérieur à", CompareOp::kGreater},
                      TickCase{false, true, true, "<", "est inférieur ou égal à", CompareOp::kLessOrEqual},
                      TickCase{false, true, false, "+0.01<", "est strictement inférieur à", CompareOp::kLess},
                      TickCase{false, false, true, " ", "est égal à", CompareOp::kEqual},
                      TickCase{false, false, false, "!", "est différent de", CompareOp::kNotEqual}));

// withTick returns the new state, so each step starts from the result of the one before. Ticking
// greater or less clears the other and leaves equal as it was.
TEST(OperatorBoxes, GreaterAndLessAreNeverBothTicked) {
    OperatorTicks t;  // opening state: ">" and "="
    EXPECT_EQ(t, (OperatorTicks{true, true, false}));
    t = withTick(t, OperatorBox::kLess, true);
    EXPECT_EQ(t, (OperatorTicks{false, true, true}));
    t = withTick(t, OperatorBox::kGreater, true);
    EXPECT_EQ(t, (OperatorTicks{true, true, false}));
    t = withTick(t, OperatorBox::kEqual, false);
    EXPECT_EQ(t, (OperatorTicks{true, false, false}));
    // Unticking greater does not tick less in its place: no box ticked is a state of its own,
    // meaning "different from".
    t = withTick(t, OperatorBox::kGreater, false);
    EXPECT_EQ(t, (OperatorTicks{false, false, false}));
}

TEST(OperatorBoxes, FocusSetsThemByFieldKind) {
    // Chosen because it differs from both forced states, so a text or logical field that merely
    // kept its ticks would fail here.
    const OperatorTicks lessOnly{false, false, true};
    auto text = operatorStateOnFocus(FieldKind::kText, lessOnly);
    EXPECT_EQ(text.ticks, (OperatorTicks{true, true, false}));
    EXPECT_FALSE(text.enabled);
    auto logical = operatorStateOnFocus(FieldKind::kLogical, lessOnly);
    EXPECT_EQ(logical.ticks, (OperatorTicks{false, true, false}));
    EXPECT_FALSE(logical.enabled);
    // A memo goes with numbers and dates here, keeping its ticks and enabled boxes, although its
    // condition is built as a text prefix.
    for (FieldKind k : {FieldKind::kNumber, FieldKind::kDate, FieldKind::kMemo}) {
        auto other = operatorStateOnFocus(k, lessOnly);
        EXPECT_EQ(other.ticks, lessOnly);
        EXPECT_TRUE(other.enabled);
    }
}

// Three outcomes are told apart: built without a message, built with a warning, and refused (built
// false), where op and value are not read. The value is held as text so that one column serves
// every field type.
struct BuildCase {
    char type;
    bool greater, less, equal;
    const char* typed;
    bool built;
    CompareOp op;
    const char* value;  // as toDisplayText shows it
    bool warns;
    const char* boxText;
};

class Build : public ::testing::TestWithParam<BuildCase> {};

TEST_P(Build, MakesTypedConditions) {
    const BuildCase& c = GetParam();
    const BuiltCondition b =
        buildCondition({QStringLiteral("champ"), QStringLiteral("Légende"), c.type,
                        OperatorTicks{c.greater, c.equal, c.less}, QString::fromUtf8(c.typed)});
    // Must be an ASSERT, because the condition is dereferenced further down.
    ASSERT_EQ(b.condition.has_value(), c.built) << c.typed;
    // A message appears for a warning or a refusal and in no other case.
    EXPECT_EQ(!b.message.isEmpty(), c.warns || !c.built) << c.typed;
    EXPECT_EQ(b.boxText, QString::fromUtf8(c.boxText));
    // A refusal has to name the column by its caption, not by its field name "champ"; nothing is
    // left to compare after that.
    if (!c.built) {
        EXPECT_TRUE(b.message.contains(QStringLiteral("« Légende »"))) << b.message.toStdString();
        return;
    }
    EXPECT_EQ(b.condition->field, "champ");
    EXPECT_EQ(b.condition->op, c.op);
    // Comparing the text also checks the decimals kept: "1500,50" must come back as "1500.50".
    EXPECT_EQ(xbase::toDisplayText(b.condition->value), c.value);
}

// A blank box means something different for each type: a number is refused, a date becomes the
// empty date, and a logical becomes true with a warning. The 'C' row has only less ticked and
// still expects kEqual.
INSTANTIATE_TEST_SUITE_P(
    Cases, Build,
    ::testing::Values(
        BuildCase{'N', true, false, false, "1500", true, CompareOp::kGreater, "1500", false, ""},
        BuildCase{'N', false, false, true, "1500,50", true, CompareOp::kEqual, "1500.50", false, ""},
        BuildCase{'N', false, false, true, "1500abc", true, CompareOp::kEqual, "1500", false, ""},
        BuildCase{'N', true, false, true, "abc", false, CompareOp::kEqual, "", false, ""},
        BuildCase{'N', true, false, true, " ", false, CompareOp::kEqual, "", false, ""},
        BuildCase{'D', false, true, false, "01/02/2001", true, CompareOp::kLess, "2001-02-01", false, ""},
        BuildCase{'D', false, false, true, " ", true, CompareOp::kEqual, "", false, ""},
        BuildCase{'D', false, false, true, "31/02/2001", false, CompareOp::kEqual, "", false, ""},
        // Logical conditions ignore the boxes: always "=".
        BuildCase{'L', true, false, false, "Faux", true, CompareOp::kEqual, "F", false, ""},
        BuildCase{'L', false, false, true, "vrai", true, CompareOp::kEqual, "T", false, ""},
        BuildCase{'L', false, false, true, "peut-être", true, CompareOp::kEqual, "T", true, "VRAI"},
        BuildCase{'L', false, false, true, "", true, CompareOp::kEqual, "T", true, "VRAI"},
        // Texts: the trimmed prefix, whatever the boxes.
        BuildCase{'C', false, true, false, "  Dell ", true, CompareOp::kEqual, "Dell", false, ""},
        BuildCase{'M', false, false, true, "Ecran", true, CompareOp::kEqual, "Ecran", false, ""}));

// Plain TEST borrows only the name Build, not the fixture class, so this runs once and takes no
// parameter. The wording is compared whole, line break included.
TEST(Build, LogicalWarningIsThePartsText) {
    const BuiltCondition b = buildCondition({QStringLiteral("dispo"), QStringLiteral("Dispo"), 'L',
                                             OperatorTicks{}, QStringLiteral("Peut-être")});
    EXPECT_EQ(b.message, QStringLiteral("Vous n'avez pas saisi vrai ou faux\nJe filtre alors sur vrai"));
}

// c1 to c3 are the fields the three conditions hold now, with "rien" marking a free one.
struct ChoiceCase {
    const char* c1;
    const char* c2;
    const char* c3;
    const char* field;
    int chosen;  // -1: none
};

class Choice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(Choice, TakesTheFirstFreeOrTheOneHoldingTheField) {
    const ChoiceCase& c = GetParam();
    auto chosen = chooseCondition({QString::fromUtf8(c.c1), QString::fromUtf8(c.c2), QString::fromUtf8(c.c3)},
                                  QString::fromUtf8(c.field));
    // Valid positions are 0 to 2, so -1 can stand for "none" without clashing.
    EXPECT_EQ(chosen.value_or(-1), c.chosen);
}

// With "a", "b" and "c" held, "d" finds no place, while "b" gets its own condition 1 back. In the
// last row "prix" passes over "prixmaj", which only begins with it, and takes condition 1, which
// holds it exactly.
INSTANTIATE_TEST_SUITE_P(
    Table, Choice,
    ::testing::Values(ChoiceCase{"rien", "rien", "rien", "a", 0}, ChoiceCase{"a", "rien", "rien", "b", 1},
                      ChoiceCase{"a", "b", "rien", "c", 2}, ChoiceCase{"a", "b", "c", "d", -1},
                      ChoiceCase{"a", "b", "c", "a", 0}, ChoiceCase{"a", "b", "c", "b", 1},
                      ChoiceCase{"a", "b", "c", "c", 2},
                      // Exact names: "type" is not "typelicenc".
                      ChoiceCase{"typelicenc", "rien", "rien", "type", 1},
                      ChoiceCase{"prixmaj", "prix", "rien", "prix", 1}));

}  // namespace
}  // namespace gardalis::recordform
