// What a form that opens a record form steers of it: conditions handed and
// the filter pressed (a key at the full width of its field matches that key
// alone), the record page first with the list page locked, the filter
// controls covered, the navigation hidden and New disabled for good.
#include <gtest/gtest.h>

#include <QTabBar>

#include "tests/recordform/form_harness.h"

namespace gardalis::recordform {
namespace {

using test::FormHarness;

TEST(RecordTarget, HandedKeyFiltersOnThatKeyAloneAndShowsInTheBoxes) {
    test::FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    core::RecordTarget* target = core::recordTargetOf(form);
    ASSERT_NE(target, nullptr);
    target->handConditions({{QStringLiteral("design"), xbase::CompareOp::kEqual,
                             std::string("Dell                          ")}});
    target->pressFilter();
    EXPECT_EQ(test::listColumn(*form, 1), QStringList{QStringLiteral("0002")});  // not "DellX", not "Dell Optiplex"
    EXPECT_EQ(form->listPage().conditions[0].caption->text(), QStringLiteral("Désignation"));
    EXPECT_EQ(form->listPage().conditions[0].value->text(), QStringLiteral("Dell"));
    EXPECT_EQ(form->counts(), (Counts{1, 10}));
    // Two conditions at once, with their operators.
    target->handConditions({{QStringLiteral("prix"), xbase::CompareOp::kGreater, test::dec("1500")},
                            {QStringLiteral("dachat"), xbase::CompareOp::kLessOrEqual, test::ymd(2001, 2, 2)}});
    target->pressFilter();
    EXPECT_EQ(test::listColumn(*form, 1), (QStringList{QStringLiteral("0003"), QStringLiteral("0007")}));
    EXPECT_EQ(form->listPage().conditions[0].phrase->text(), QStringLiteral("est strictement supérieur à"));
    EXPECT_EQ(form->listPage().conditions[1].caption->text(), QStringLiteral("et Achat"));
    EXPECT_EQ(form->listPage().conditions[1].value->text(), QStringLiteral("02/02/2001"));
    EXPECT_TRUE(form->listPage().conditions[2].value->isHidden());
}

TEST(RecordTarget, RecordPageFirstAndListLockedUntilTheEditEnds) {
    test::FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    core::RecordTarget* target = core::recordTargetOf(form);
    QTabWidget* frame = form->formWindow()->pageframe();
    target->putRecordPageFirst();
    target->setListPageEnabled(false);
    target->hideNavigation();
    target->setNewEnabled(false);
    target->showFilterCover();
    EXPECT_EQ(frame->widget(0), &form->recordPage());
    EXPECT_EQ(frame->currentWidget(), &form->recordPage());
    EXPECT_EQ(frame->tabBar()->tabTextColor(0), QColor(255, 255, 0));
    EXPECT_FALSE(frame->isTabEnabled(frame->indexOf(&form->listPage())));
    EXPECT_FALSE(form->listPage().cacheFiltre->isHidden());
    // A double-click still names the record page by itself.
    form->showListPage();
    EXPECT_EQ(frame->currentWidget(), &form->recordPage());
    ASSERT_TRUE(form->modify());
    EXPECT_TRUE(form->save().saved);
    EXPECT_TRUE(frame->isTabEnabled(frame->indexOf(&form->listPage())));  // the save unlocks it
    form->refresh();
    for (QWidget* w : {form->recordPage().btnDeb, form->recordPage().btnPrec, form->recordPage().btnSuiv,
                       form->recordPage().btnFin})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_FALSE(form->recordPage().cmdNelleFiche->isEnabled());
    EXPECT_FALSE(form->listPage().cacheFiltre->isHidden());
}

}  // namespace
}  // namespace gardalis::recordform
