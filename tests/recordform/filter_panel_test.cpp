// The filter conditions on the list page: which condition a header click
// takes, what freeing and dropping conditions do, filter mode on and off,
// the type-ahead search, several conditions at once, and a filter that
// stays the form's own while other windows are active.
#include <gtest/gtest.h>

#include <QTest>

#include "tests/recordform/form_harness.h"

namespace gardalis::recordform {
namespace {

using test::FormHarness;

constexpr int kDesign = 2, kType = 3, kPrix = 4, kQte = 5, kDachat = 6;

struct Fixture {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ListPage& page() { return form->listPage(); }
    ConditionControls& cond(int i) { return page().conditions[size_t(i)]; }
    void on() {
        if (!form->filterMode()) form->toggleFilterMode();
    }
    void enter(int slot, const QString& typed) {
        QTest::keyClicks(cond(slot).value, typed);
        QTest::keyClick(cond(slot).value, Qt::Key_Return);
    }
    QStringList holders() {
        return {form->filterPanel().holder(0), form->filterPanel().holder(1), form->filterPanel().holder(2)};
    }
    QStringList refs() {
        QStringList r = test::listColumn(*form, 1);
        r.sort();
        return r;
    }
};

QStringList strings(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* s : list) out << QString::fromUtf8(s);
    return out;
}

TEST(FilterPanel, ConditionsTakeColumnsInOrderAndAFourthIsOnlySorted) {
    Fixture f;
    f.on();
    EXPECT_FALSE(f.page().lblSelect->isHidden());
    f.form->grid().headerClick(kDesign);
    EXPECT_TRUE(f.page().lblSelect->isHidden());
    f.form->grid().headerClick(kPrix);
    f.form->grid().headerClick(kDachat);
    EXPECT_EQ(f.holders(), strings({"design", "prix", "dachat"}));
    EXPECT_EQ(f.cond(0).caption->text(), QStringLiteral("Désignation"));
    EXPECT_EQ(f.cond(1).caption->text(), QStringLiteral("et Prix"));
    EXPECT_EQ(f.cond(2).caption->text(), QStringLiteral("et Achat"));
    EXPECT_EQ(f.cond(2).value->property("format").toString(), QStringLiteral("YS"));
    EXPECT_EQ(f.cond(1).value->property("format").toString(), QString());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(f.cond(i).value->isHidden()) << i;
        EXPECT_FALSE(f.cond(i).greater->isHidden()) << i;
        EXPECT_FALSE(f.cond(i).captionFrame->isHidden()) << i;
        EXPECT_EQ(f.cond(i).value->text(), QStringLiteral(" ")) << i;
    }
    f.form->grid().headerClick(kQte);
    EXPECT_EQ(f.holders(), strings({"design", "prix", "dachat"}));
    EXPECT_EQ(f.form->mainView().orderName(), "qte");
    EXPECT_EQ(f.form->filterPanel().selectedField(), QStringLiteral("qte"));
}

TEST(FilterPanel, ClickingATakenColumnAgainFreesTheLaterConditions) {
    Fixture f;
    f.on();
    for (int c : {kDesign, kPrix, kDachat}) f.form->grid().headerClick(c);
    QTest::keyClicks(f.cond(1).value, QStringLiteral("12"));
    f.form->grid().headerClick(kPrix);
    EXPECT_EQ(f.holders(), strings({"design", "prix", "rien"}));
    EXPECT_EQ(f.cond(1).value->text(), QStringLiteral(" "));
    EXPECT_EQ(f.cond(0).caption->text(), QStringLiteral("Désignation"));
    // Condition 3 is freed whole: boxes, phrase, operator boxes and frames.
    for (QWidget* w : {static_cast<QWidget*>(f.cond(2).caption), static_cast<QWidget*>(f.cond(2).value),
                       static_cast<QWidget*>(f.cond(2).phrase), static_cast<QWidget*>(f.cond(2).greater),
                       static_cast<QWidget*>(f.cond(2).valueFrame)})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    f.form->grid().headerClick(kDesign);
    EXPECT_EQ(f.holders(), strings({"design", "rien", "rien"}));
    EXPECT_TRUE(f.cond(1).value->isHidden());
}

TEST(FilterPanel, ExactFieldNamesDecideTheCondition) {
    // `type` is not `typelicenc`: a field whose name begins with another's.
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    form->toggleFilterMode();
    form->grid().headerClick(kType);
    form->grid().headerClick(kDesign);
    EXPECT_EQ(form->filterPanel().holder(1), QStringLiteral("design"));
}

TEST(FilterPanel, ValueBoxFocusSetsTheOperatorBoxesByType) {
    Fixture f;
    f.on();
    f.form->grid().headerClick(kPrix);
    f.cond(0).less->click();
    f.cond(0).equal->click();
    EXPECT_EQ(f.cond(0).phrase->text(), QStringLiteral("est strictement inférieur à"));
    EXPECT_FALSE(f.cond(0).greater->isChecked());
    f.form->grid().headerClick(kPrix);  // a number again: the boxes keep their ticks
    EXPECT_TRUE(f.cond(0).less->isChecked());
    EXPECT_TRUE(f.cond(0).less->isEnabled());
    f.cond(1).less->click();
    f.form->grid().headerClick(kDesign);  // a text field: ">" and "=", all disabled
    EXPECT_TRUE(f.cond(1).greater->isChecked());
    EXPECT_TRUE(f.cond(1).equal->isChecked());
    EXPECT_FALSE(f.cond(1).less->isChecked());
    EXPECT_FALSE(f.cond(1).greater->isEnabled());
    f.form->grid().headerClick(7);  // dispo, logical: "=" alone
    EXPECT_EQ(f.form->filterPanel().holder(2), QStringLiteral("dispo"));
    EXPECT_FALSE(f.cond(2).greater->isChecked());
    EXPECT_TRUE(f.cond(2).equal->isChecked());
    EXPECT_FALSE(f.cond(2).equal->isEnabled());
}

TEST(FilterPanel, ThreeConditionsMustAllHold) {
    Fixture f;
    f.on();
    f.form->grid().headerClick(kDesign);
    QTest::keyClicks(f.cond(0).value, QStringLiteral("Dell"));
    f.form->grid().headerClick(kPrix);
    f.enter(1, QStringLiteral("1500"));  // >= 1500
    EXPECT_EQ(f.refs(), strings({"0002", "0006"}));
    f.form->grid().headerClick(kDachat);
    f.cond(2).greater->click();  // "=" alone
    f.enter(2, QStringLiteral("01/02/2001"));
    EXPECT_EQ(f.refs(), strings({"0002"}));
    EXPECT_EQ(f.page().text7->text(), QStringLiteral("1"));
    EXPECT_EQ(f.page().text8->text(), QStringLiteral("10"));
    // Enter in condition 1 of a number column drops the later ones, and
    // the screen shows them gone.
    f.form->grid().headerClick(kPrix);  // condition 2 again: condition 3 freed
    EXPECT_TRUE(f.cond(2).value->isHidden());
    f.enter(1, QStringLiteral("4000"));
    EXPECT_EQ(f.refs(), strings({"0006"}));
}

TEST(FilterPanel, EnterInTheFirstNumberConditionDropsTheOthers) {
    Fixture f;
    f.on();
    f.form->grid().headerClick(kPrix);
    f.form->grid().headerClick(kDesign);
    QTest::keyClicks(f.cond(1).value, QStringLiteral("Dell"));
    f.enter(0, QStringLiteral("1500"));
    EXPECT_FALSE(f.form->filterPanel().draft(1).has_value());
    EXPECT_TRUE(f.cond(1).value->isHidden());
    EXPECT_EQ(f.refs(), strings({"0002", "0003", "0006", "0007"}));
}

TEST(FilterPanel, FilterModeOnKeepsAFilterAlreadyInForce) {
    Fixture f;
    // A filter set while filter mode is off (as an opening form sets one).
    ASSERT_TRUE(f.form->rows().setFilter({{"prix", xbase::CompareOp::kGreaterOrEqual, test::dec("4000"), {}}}).isOk());
    f.form->applyFilter();
    EXPECT_EQ(f.refs(), strings({"0006", "0007"}));
    f.form->toggleFilterMode();
    EXPECT_EQ(f.refs(), strings({"0006", "0007"}));
    EXPECT_EQ(f.holders(), strings({"rien", "rien", "rien"}));
    // No condition chosen: the filter button only recounts.
    f.form->applyFilter();
    EXPECT_EQ(f.refs(), strings({"0006", "0007"}));
    EXPECT_EQ(f.page().text7->text(), QStringLiteral("2"));
    ASSERT_FALSE(f.h.dialogs.waits().empty());
    EXPECT_EQ(f.h.dialogs.waits().back().text, QStringLiteral("Lancement du filtre... Veuillez patienter..."));
    // Enter on a blank text condition replaces it: every row again.
    f.form->grid().headerClick(kDesign);
    QTest::keyClick(f.cond(0).value, Qt::Key_Return);
    EXPECT_EQ(f.refs().size(), 10);
}

TEST(FilterPanel, SwitchingFilterModeOffShowsEveryRowAgain) {
    Fixture f;
    f.on();
    f.form->grid().headerClick(kPrix);
    f.form->grid().headerClick(kDachat);
    f.enter(0, QStringLiteral("4000"));
    EXPECT_EQ(f.page().text7->text(), QStringLiteral("2"));
    f.page().filterToggle->click();
    EXPECT_FALSE(f.form->filterMode());
    EXPECT_EQ(f.form->grid().model()->rowCount(), 10);
    EXPECT_EQ(f.page().text7->text(), QStringLiteral("10"));
    EXPECT_EQ(f.page().text8->text(), QStringLiteral("10"));
    for (const ConditionControls& c : f.page().conditions)
        for (QWidget* w : {static_cast<QWidget*>(c.caption), static_cast<QWidget*>(c.value),
                           static_cast<QWidget*>(c.phrase), static_cast<QWidget*>(c.greater),
                           static_cast<QWidget*>(c.captionFrame), static_cast<QWidget*>(c.valueFrame)})
            EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_TRUE(f.page().lblSelect->isHidden());
    // Outside filter mode a header click only sorts.
    f.form->grid().headerClick(kDesign);
    EXPECT_EQ(f.holders(), strings({"rien", "rien", "rien"}));
}

// A double-click as the platform delivers it: a click, then the double-click
// event in place of the second press, then its release. (QTest::mouseDClick
// alone sends only the middle event to a widget.)
void doubleClick(QWidget* w, QPoint at) {
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
}

// A double-click on the toggle switches once, each way, as a click does:
// it never switches on and straight back off.
TEST(FilterPanel, ADoubleClickOnTheToggleSwitchesFilterModeOnce) {
    Fixture f;
    QToolButton* toggle = f.page().filterToggle;
    const QPoint middle = toggle->rect().center();
    doubleClick(toggle, middle);
    EXPECT_TRUE(f.form->filterMode());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_FALSE(f.page().lblSelect->isHidden());
    doubleClick(toggle, middle);
    EXPECT_FALSE(f.form->filterMode());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(f.page().lblSelect->isHidden());
    // A plain click still switches.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, middle);
    EXPECT_TRUE(f.form->filterMode());
}

TEST(FilterPanel, TypingSearchesTheListOrderedOnThatField) {
    Fixture f;
    f.on();
    f.form->grid().headerClick(kDesign);
    QTest::keyClicks(f.cond(0).value, QStringLiteral("Imp"));
    EXPECT_EQ(f.form->recordPage().txtref->text(), QStringLiteral("0009"));
    EXPECT_EQ(f.form->grid().currentIndex().row(), f.form->rows().currentRow());
    // The filter itself waits for Enter.
    EXPECT_EQ(f.form->grid().model()->rowCount(), 10);
    QTest::keyClicks(f.cond(0).value, QStringLiteral("x"));  // "Impx": no such row
    EXPECT_EQ(f.form->mainView().recno(), 0u);
    EXPECT_FALSE(f.form->grid().currentIndex().isValid());
    EXPECT_TRUE(f.form->grid().selectionModel()->selectedRows().isEmpty());
}

TEST(FilterPanel, TheFilterStaysWhileTheFormIsNotActive) {
    FormHarness h;
    test::EssaiForm* first = h.open();
    ASSERT_NE(first, nullptr);
    first->toggleFilterMode();
    first->grid().headerClick(kPrix);
    QTest::keyClicks(first->listPage().conditions[0].value, QStringLiteral("4000"));
    QTest::keyClick(first->listPage().conditions[0].value, Qt::Key_Return);
    ASSERT_EQ(first->grid().model()->rowCount(), 2);
    test::EssaiForm* second = h.open();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(h.ctx.forms().activeForm(), second);
    EXPECT_EQ(second->grid().model()->rowCount(), 10);
    EXPECT_EQ(first->grid().model()->rowCount(), 2);
    second->release();
    test::runEvents();
    EXPECT_EQ(h.ctx.forms().activeForm(), first);
    EXPECT_EQ(first->grid().model()->rowCount(), 2);
    EXPECT_EQ(first->listPage().text7->text(), QStringLiteral("2"));
    EXPECT_EQ(first->listPage().conditions[0].caption->text(), QStringLiteral("Prix"));
}

TEST(FilterPanel, TextOutsideTheTablesCodePageIsRefusedAndTheFilterKept) {
    Fixture f;
    f.on();
    f.form->grid().headerClick(kPrix);
    f.enter(0, QStringLiteral("4000"));
    f.form->grid().headerClick(kDesign);
    f.cond(0).value->setText(QStringLiteral(" \u2192"));  // an arrow: no such character in Windows-1252
    f.h.dialogs.answerMessage();
    QTest::keyClick(f.cond(0).value, Qt::Key_Return);
    EXPECT_EQ(f.h.dialogs.messages().size(), 1u);
    EXPECT_EQ(f.refs(), strings({"0006", "0007"}));
}

}  // namespace
}  // namespace gardalis::recordform
