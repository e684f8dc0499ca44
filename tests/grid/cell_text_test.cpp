// Values as the list shows them, and the widths of its columns.
#include <gtest/gtest.h>

#include "grid/cell_text.h"
#include "tests/qtsupport/qt_test_support.h"

namespace gardalis::grid {
namespace {

xbase::FieldInfo field(char type, int width, int decimals = 0) {
    xbase::FieldInfo f;
    f.name = "f";
    f.type = type;
    f.width = width;
    f.decimals = decimals;
    return f;
}

TEST(CellText, FrenchForms) {
    EXPECT_EQ(valueText(field('C', 10), std::string("Dell  ")), QStringLiteral("Dell"));
    EXPECT_EQ(valueText(field('C', 10), std::string("  ")), QString());
    EXPECT_EQ(valueText(field('N', 10, 2), xbase::Decimal::fromUnits(150050, 2)), QStringLiteral("1500,50"));
    EXPECT_EQ(valueText(field('N', 10, 2), xbase::Decimal::fromInt(-3)), QStringLiteral("-3,00"));
    EXPECT_EQ(valueText(field('N', 5), xbase::Decimal::fromInt(42)), QStringLiteral("42"));
    EXPECT_EQ(valueText(field('D', 8), *xbase::Date::fromYmd(2001, 2, 1)), QStringLiteral("01/02/2001"));
    EXPECT_EQ(valueText(field('D', 8), xbase::Date()), QString());
    EXPECT_EQ(valueText(field('L', 1), true), QStringLiteral("Vrai"));
    EXPECT_EQ(valueText(field('L', 1), false), QStringLiteral("Faux"));
    EXPECT_EQ(valueText(field('M', 10), std::string("a  ")), QStringLiteral("a  "));
    EXPECT_EQ(valueText(field('C', 1), xbase::Value()), QString());
    EXPECT_EQ(firstLine(QStringLiteral("un\r\ndeux")), QStringLiteral("un"));
    EXPECT_EQ(firstLine(QStringLiteral("seul")), QStringLiteral("seul"));
}

struct WidthCase {
    int fieldWidth;
    double captionChars;
    int pixels;
};

class ColumnWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ColumnWidth, TenPixelsPerCharacterOfTheWider) {
    EXPECT_EQ(columnWidth(GetParam().fieldWidth, GetParam().captionChars), GetParam().pixels);
}

INSTANTIATE_TEST_SUITE_P(Cases, ColumnWidth,
                         ::testing::Values(WidthCase{50, 11, 500},   // designation: from the field
                                           WidthCase{1, 10, 100},    // "Disponible" on a logical
                                           WidthCase{4, 4, 40},      // a tie takes the caption
                                           WidthCase{4, 4.4, 44}, WidthCase{8, 0, 80}));

}  // namespace
}  // namespace gardalis::grid
