// The price pair: the table of cases of both rules, in exact decimals,
// then the pair on a record page (which edits run the rule, refusals), and
// what the boxes let the user type.
#include "recordform/price_pair.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "recordform/price_box.h"
#include "recordform/record_page.h"
#include "tests/grid/table_fixture.h"
#include "tests/qtsupport/qt_test_support.h"
#include "tests/support/temp_dir.h"

namespace gardalis::test {
namespace {

using recordform::NumberShape;
using recordform::PriceRule;
using recordform::PriceSide;

struct PriceCase {
    const char* name;
    PriceRule rule;
    PriceSide side;  // the box validated
    const char* value;
    const char* partnerBefore;
    const char* partnerAfter;  // nullptr: the partner stays; "refused": the input is refused
    NumberShape partnerShape = {10, 2};
};

constexpr auto kFill = PriceRule::kFillIfEmpty;
constexpr auto kAlways = PriceRule::kAlways;
constexpr auto kF = PriceSide::kFrancs;
constexpr auto kE = PriceSide::kEuros;

const PriceCase kCases[] = {
    {"francs fill an empty euro price", kFill, kF, "6559.57", "0", "1000.00"},
    {"a held euro price is never overwritten", kFill, kF, "13119.14", "1000.00", nullptr},
    {"euros fill empty francs", kFill, kE, "100", "0", "655.96"},
    {"a hundred francs", kFill, kF, "100", "0", "15.24"},
    {"a changed franc price leaves its euros", kFill, kF, "250", "15.24", nullptr},
    {"euros of a repair", kFill, kE, "15.24", "0", "99.97", {8, 2}},
    {"a negative partner counts as empty", kFill, kF, "100", "-5.00", "15.24"},
    {"nothing to convert", kFill, kF, "0", "0", "0.00"},
    {"the half-way point a double misses", kFill, kE, "500", "0", "3279.79"},
    {"the other half-way point", kFill, kE, "1500", "0", "9839.36"},
    {"one cent", kFill, kE, "0.01", "0", "0.07"},
    {"always overwrites", kAlways, kF, "100", "50.00", "15.24"},
    {"the last box validated decides", kAlways, kE, "20", "100.00", "131.19"},
    {"a contract's thousand francs", kAlways, kF, "1000", "3.00", "152.45"},
    {"negative prices round away from zero", kAlways, kE, "-500", "0", "-3279.79"},
    {"a partner too large for five digits", kAlways, kE, "15244.91", "0", "refused", {8, 2}},
    {"the largest that fits N(8,2)", kFill, kE, "15244.90", "0", "99999.99", {8, 2}},
    {"a euro partner too large for its field", kAlways, kF, "9999.99", "0", "refused", {6, 2}},
    {"a full partner is not even converted", kFill, kE, "15244.91", "1.00", nullptr, {8, 2}},
};

TEST(PricePairCases, EachCaseGivesThePartnerOfTheTable) {
    for (const PriceCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto change =
            recordform::priceChange(c.rule, c.side, dec(c.value), dec(c.partnerBefore), c.partnerShape);
        if (!c.partnerAfter) {
            EXPECT_FALSE(change.partner.has_value());
            EXPECT_TRUE(change.refusal.isEmpty());
        } else if (std::string(c.partnerAfter) == "refused") {
            EXPECT_FALSE(change.partner.has_value());
            EXPECT_FALSE(change.refusal.isEmpty());
        } else {
            ASSERT_TRUE(change.partner.has_value()) << change.refusal.toStdString();
            EXPECT_EQ(change.partner->toString(), c.partnerAfter);
            EXPECT_EQ(change.partner->scale(), c.partnerShape.decimals);
        }
    }
}

TEST(PricePairCases, ConversionsAreExactDecimalsNotDoubles) {
    // 500 x 6.55957 = 3279.785 exactly; as a double it is 3279.78499..., which
    // printing with two decimals turns into 3279.78.
    EXPECT_EQ(QString::number(500 * 6.55957, 'f', 2), QStringLiteral("3279.78"));
    auto francs = recordform::convertPrice(kE, dec("500"), {10, 2});
    ASSERT_TRUE(francs.isOk());
    EXPECT_EQ(francs->toString(), "3279.79");
    EXPECT_EQ(recordform::francsPerEuro().toString(), "6.55957");
}

// A record page with the two boxes bound to a row of a small table.
class PricePairOnPage : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = dir.file("prix.dbf");
        makeTable(path, {{"ref", 'C', 4}, {"pxfranc", 'N', 8, 2}, {"pxeuro", 'N', 10, 2}},
                  {{{"ref", std::string("0001")}, {"pxfranc", dec("0")}, {"pxeuro", dec("0")}}});
        auto opened = session.open(path, "prix");
        ASSERT_TRUE(opened.isOk());
        view = *opened;
        ASSERT_TRUE(view->top().isOk());
        francs = new QLineEdit(&page);
        euros = new QLineEdit(&page);
        ASSERT_TRUE(page.bind(francs, *view, QStringLiteral("pxfranc")).isOk());
        ASSERT_TRUE(page.bind(euros, *view, QStringLiteral("pxeuro")).isOk());
        ASSERT_TRUE(page.load(*view).isOk());
    }

    recordform::PricePair& pair(PriceRule rule) {
        m_pair = std::make_unique<recordform::PricePair>(page, francs, euros, rule, dialogs);
        return *m_pair;
    }

    // The user replaces a box's text and ends the edit with Enter.
    static void type(QLineEdit* box, const QString& text) {
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    TempDir dir;
    xbase::Session session{xbase::FileSystem::local()};
    xbase::View* view = nullptr;
    ScriptedDialogs dialogs{failTest()};
    recordform::RecordPage page;
    QLineEdit* francs = nullptr;
    QLineEdit* euros = nullptr;
    std::unique_ptr<recordform::PricePair> m_pair;
};

TEST_F(PricePairOnPage, TypedFrancsFillTheEurosAndBothAreWritten) {
    pair(kFill);
    type(francs, QStringLiteral("6559,57"));
    EXPECT_EQ(euros->text(), QStringLiteral("1000,00"));
    ASSERT_FALSE(page.write(*view).has_value());
    ASSERT_TRUE(view->commit().isOk());
    EXPECT_EQ(std::get<xbase::Decimal>(*view->get("pxeuro")).toString(), "1000.00");
    EXPECT_EQ(std::get<xbase::Decimal>(*view->get("pxfranc")).toString(), "6559.57");
    // Changing the francs of a complete pair leaves the euros.
    type(francs, QStringLiteral("13119.14"));
    EXPECT_EQ(euros->text(), QStringLiteral("1000,00"));
}

TEST_F(PricePairOnPage, ABoxLeftWithoutAnEditRunsNoRule) {
    pair(kAlways);
    type(francs, QStringLiteral("1000"));
    EXPECT_EQ(euros->text(), QStringLiteral("152,45"));
    // Enter in the euro box without typing: the francs do not drift to 1000.01.
    QTest::keyClick(euros, Qt::Key_Return);
    EXPECT_EQ(francs->text(), QStringLiteral("1000"));
    // A record shown is no edit either.
    ASSERT_TRUE(page.load(*view).isOk());
    QTest::keyClick(francs, Qt::Key_Return);
    EXPECT_EQ(euros->text(), QStringLiteral("0,00"));
}

TEST_F(PricePairOnPage, APartnerThatWouldNotFitRefusesTheInputAndChangesNothing) {
    pair(kAlways);
    type(francs, QStringLiteral("100"));
    ASSERT_EQ(euros->text(), QStringLiteral("15,24"));
    dialogs.answerMessage();
    type(euros, QStringLiteral("15244.91"));
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_TRUE(dialogs.messages()[0].text.contains(QStringLiteral("trop grand")));
    // Both boxes as they were before the refused edit.
    EXPECT_EQ(euros->text(), QStringLiteral("15,24"));
    EXPECT_EQ(francs->text(), QStringLiteral("100"));
    ASSERT_FALSE(page.write(*view).has_value());
    EXPECT_EQ(std::get<xbase::Decimal>(*view->get("pxeuro")).toString(), "15.24");
}

// -- what the boxes take: typed keys, then the value stored. The franc box
// is bound to an N(8,2) field: five digits before the point.

struct TypingCase {
    const char* name;
    const char* keys;
    const char* stored;
};

class PriceTyping : public PricePairOnPage, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(PriceTyping, TypedKeysGiveTheStoredValue) {
    pair(kFill);
    type(francs, QString::fromUtf8(GetParam().keys));
    ASSERT_FALSE(page.write(*view).has_value());
    ASSERT_TRUE(view->commit().isOk());
    EXPECT_EQ(std::get<xbase::Decimal>(*view->get("pxfranc")).toString(), GetParam().stored)
        << "the box held " << francs->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PriceTyping,
    ::testing::Values(TypingCase{"Whole", "1500", "1500.00"},
                      TypingCase{"DecimalComma", "1500,5", "1500.50"},
                      TypingCase{"DecimalPoint", "1500.55", "1500.55"},
                      TypingCase{"ThirdDecimalRefused", "1500,555", "1500.55"},
                      TypingCase{"SixthDigitRefused", "123456", "12345.00"},
                      TypingCase{"WidestValue", "99999,99", "99999.99"},
                      TypingCase{"LettersRefused", "12a3", "123.00"},
                      TypingCase{"SecondSeparatorRefused", "1,2,3", "1.23"},
                      TypingCase{"Negative", "-5", "-5.00"},
                      TypingCase{"SignOnlyFirst", "5-", "5.00"},
                      TypingCase{"BlanksAndCurrencyDropped", " 7 F", "7.00"},
                      TypingCase{"CommaFirst", ",5", "0.50"}),
    [](const auto& info) { return std::string(info.param.name); });

// An amount pasted as French text keeps its number only.
TEST_F(PricePairOnPage, APastedAmountDropsItsBlanksAndCurrency) {
    pair(kFill);
    const std::pair<QString, QString> pasted[] = {
        {QStringLiteral("1 500,50 F"), QStringLiteral("1500,50")},
        {QStringLiteral("12\u202f345 €"), QStringLiteral("12345")},
        {QStringLiteral("99 Euro"), QStringLiteral("99")},
        {QStringLiteral("1.500,00"), QStringLiteral("0,00")},  // two separators: refused whole
    };
    for (const auto& [text, kept] : pasted) {
        francs->setText(QStringLiteral("0,00"));
        francs->selectAll();
        francs->insert(text);
        EXPECT_EQ(francs->text(), kept) << text.toStdString();
    }
}

TEST_F(PricePairOnPage, EachBoxShowsItsCurrencyBesideTheNumberAlone) {
    recordform::PricePair& p = pair(kFill);
    EXPECT_EQ(recordform::currencyShown(francs), QString()) << "only when the form asks";
    p.setCurrencies(QStringLiteral("F"), QStringLiteral("€"));
    EXPECT_EQ(recordform::currencyShown(francs), QStringLiteral("F"));
    EXPECT_EQ(recordform::currencyShown(euros), QStringLiteral("€"));
    type(francs, QStringLiteral("100"));
    EXPECT_EQ(francs->text(), QStringLiteral("100"));
    EXPECT_EQ(euros->text(), QStringLiteral("15,24"));
    p.setCurrencies(QStringLiteral("F"), QStringLiteral("Euro"));
    EXPECT_EQ(recordform::currencyShown(euros), QStringLiteral("Euro"));
    // The currency stays at the right end, clear of the text, when the box
    // is fitted to the screen.
    euros->setGeometry(0, 0, 200, 30);
    page.show();  // a hidden box is resized when it shows
    auto* label = euros->findChild<QLabel*>(QStringLiteral("currency"));
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->geometry().right(), euros->width());
    EXPECT_GT(label->geometry().left(), euros->width() / 2);
    EXPECT_GE(euros->textMargins().right(), label->width());
}

// A stored value shows whole and is not written back unless the user
// types; keys that would widen it are refused.
TEST_F(PricePairOnPage, AStoredPriceIsShownWholeAndNeverRewritten) {
    ASSERT_TRUE(view->set("pxfranc", xbase::Value(dec("99999.99"))).isOk());
    ASSERT_TRUE(view->commit().isOk());
    ASSERT_TRUE(page.load(*view).isOk());
    pair(kAlways);
    EXPECT_EQ(francs->text(), QStringLiteral("99999,99"));
    QTest::keyClick(francs, Qt::Key_End);
    QTest::keyClick(francs, Qt::Key_9);
    QTest::keyClick(francs, Qt::Key_Home);
    QTest::keyClick(francs, Qt::Key_1);
    QTest::keyClick(francs, Qt::Key_Return);
    EXPECT_EQ(francs->text(), QStringLiteral("99999,99"));
    EXPECT_FALSE(page.binding(francs)->dirty());
    EXPECT_EQ(euros->text(), QStringLiteral("0,00")) << "no rule ran";
}

}  // namespace
}  // namespace gardalis::test
