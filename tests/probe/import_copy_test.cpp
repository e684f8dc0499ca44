// How a probe field's value is converted to the receiving field's type:
// a table of cases, the values that do not fit refused.
#include <gtest/gtest.h>

#include "probe/import_copy.h"

namespace gardalis::test {
namespace {

using xbase::Code;
using xbase::Decimal;
using xbase::FieldInfo;
using xbase::Value;

// Both sides of a conversion get the same name, champ, which the refusal test looks for in the
// message.
FieldInfo field(char type, int width, int decimals = 0) {
    FieldInfo f;
    f.name = "champ";
    f.type = type;
    f.width = width;
    f.decimals = decimals;
    return f;
}

// Takes the parsed result without checking it, so the text must be a valid number.
Decimal dec(const char* text) {
    return *Decimal::parse(text);
}
// Takes the result unchecked as well, so the three numbers must make a real date.
xbase::Date date(int y, int m, int d) {
    return *xbase::Date::fromYmd(y, m, d);
}

// Each case converts one value that is expected to succeed. Text that cannot be read is no error:
// "beaucoup" becomes 0 and "demain" an empty date.
TEST(ImportCopy, ValuesTakeTheReceivingFieldsType) {
    struct Case {
        const char* name;
        FieldInfo from;
        Value value;
        FieldInfo to;
        Value expected;
    };
    // Text gives its leading number, so "512 Mo" becomes 512. A number is rounded to the receiving
    // decimals, 2.125 to 2.13 with two. A receiving type outside the supported ones gives an empty
    // value and still succeeds.
    const Case cases[] = {
        {"text to text", field('C', 10), std::string("Poste"), field('C', 50),
         std::string("Poste")},
        {"number to text", field('N', 6, 2), dec("12.50"), field('C', 10), std::string("12.50")},
        {"logical to text", field('L', 1), true, field('C', 1), std::string("T")},
        {"date to text", field('D', 8), date(2002, 3, 5), field('C', 10),
         std::string("05/03/2002")},
        {"memo to memo", field('M', 10), std::string("a\rb"), field('M', 10), std::string("a\rb")},
        {"text to number", field('C', 10), std::string("512 Mo"), field('N', 6), dec("512")},
        {"bad text to number", field('C', 10), std::string("beaucoup"), field('N', 6), dec("0")},
        {"number rounded to the field", field('N', 8, 3), dec("2.125"), field('N', 6, 2),
         dec("2.13")},
        {"logical to number", field('L', 1), true, field('N', 2), dec("1")},
        {"text to date, day first", field('C', 10), std::string("31/12/1999"), field('D', 8),
         date(1999, 12, 31)},
        {"text to date, stored form", field('C', 8), std::string("20020305"), field('D', 8),
         date(2002, 3, 5)},
        {"bad text to date", field('C', 8), std::string("demain"), field('D', 8), xbase::Date()},
        {"text to logical", field('C', 1), std::string("o"), field('L', 1), true},
        {"other text to logical", field('C', 1), std::string("N"), field('L', 1), false},
        {"number to logical", field('N', 1), dec("0"), field('L', 1), false},
        {"a receiving type the tables do not have", field('G', 10), std::string("\x01\x02"),
         field('I', 4), Value()},
        {"nothing", field('C', 4), Value(), field('C', 4), Value()},
    };
    for (const Case& c : cases) {
        auto got = probe::convertValue(c.from, c.value, c.to);
        // Fatal, because the next line reads the converted value, which exists only on success.
        ASSERT_TRUE(got.isOk()) << c.name << ": " << got.status().message();
        EXPECT_EQ(*got, c.expected) << c.name;
    }
}

// Nothing is cut to fit: 60 characters into a width of 50, or the seven digits of 1234567 into
// six, must fail. Text that holds a number is measured after its conversion to that number's type.
TEST(ImportCopy, ValuesThatDoNotFitAreRefused) {
    const std::tuple<const char*, FieldInfo, Value, FieldInfo> cases[] = {
        {"text too long", field('C', 80), std::string(60, 'x'), field('C', 50)},
        {"memo too long for text", field('M', 10), std::string(30, 'y'), field('C', 20)},
        {"number too large", field('N', 10), dec("1234567"), field('N', 6)},
        {"text number too large", field('C', 12), std::string("99999999"), field('N', 6)},
    };
    for (const auto& [name, from, value, to] : cases) {
        auto got = probe::convertValue(from, value, to);
        ASSERT_FALSE(got.isOk()) << name;
        EXPECT_EQ(got.status().code(), Code::kDoesNotFit) << name;
        // The message must name the field, so that the user can find the value. Since both fields
        // are called champ, this does not tell which of the two is named.
        EXPECT_NE(got.status().message().find("« champ »"), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace gardalis::test
