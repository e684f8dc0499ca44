// Factors of the screen fitting from the 631 x 454 design, with the height
// corrections by screen width, and what they do to controls.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QTabWidget>

#include "recordform/card_controls.h"
#include "recordform/screen_fit.h"
#include "tests/qtsupport/qt_test_support.h"

namespace gardalis::recordform {
namespace {

// Two kinds of check share this code: a table of screen sizes compares the computed factors with
// the formula written out, and widget trees built by hand go through fitChildren. Each FitCase
// feeds one run of the Factors test with a screen and the pixels to be added to its height in each
// pass. The FitChildren tests pass {2.0, 1.5} themselves, so their expected sizes do not depend on
// the corrections by width. Their controls must be in place before the fit, since it works on the
// tree as it stands then.
struct FitCase {
    int width, height;
    int formCorrection, pageCorrection;
};

class Factors : public ::testing::TestWithParam<FitCase> {};

// The correction is added to the height before the division by 454, while the width is divided as
// it is. For 800 x 600 in the pages pass, coefl is 800 / 631 = 1.268, coefh is (600 + 1) / 454 =
// 1.324, and ratio() is their mean, 1.296.
TEST_P(Factors, FollowTheScreen) {
    const FitCase& c = GetParam();
    const QSize screen(c.width, c.height);
    EXPECT_EQ(heightCorrection(c.width, FitPass::kForm), c.formCorrection);
    EXPECT_EQ(heightCorrection(c.width, FitPass::kPages), c.pageCorrection);
    const auto form = fitFactors(screen, FitPass::kForm);
    const auto pages = fitFactors(screen, FitPass::kPages);
    EXPECT_DOUBLE_EQ(form.coefl, c.width / 631.0);
    EXPECT_DOUBLE_EQ(form.coefh, (c.height + c.formCorrection) / 454.0);
    EXPECT_DOUBLE_EQ(pages.coefh, (c.height + c.pageCorrection) / 454.0);
    EXPECT_DOUBLE_EQ(pages.ratio(), (c.width / 631.0 + (c.height + c.pageCorrection) / 454.0) / 2);
}

// The widths sit on both sides of each step: 699 still takes -21 and -25, 700 and 800 take -6 and
// 1, and 801 takes 10 and 32. Moving a step by one pixel makes a case fail.
INSTANTIATE_TEST_SUITE_P(Screens, Factors,
                         ::testing::Values(FitCase{640, 480, -21, -25}, FitCase{699, 500, -21, -25},
                                           FitCase{700, 500, -6, 1}, FitCase{800, 600, -6, 1},
                                           FitCase{801, 600, 10, 32}, FitCase{1024, 768, 10, 32},
                                           FitCase{1920, 1080, 10, 32}));

// Left and width follow the first factor, top and height the second, and fonts their mean, (2.0 +
// 1.5) / 2 = 1.75. The starting fonts are set by hand so that the results do not hang on the
// platform's default font.
TEST(FitChildren, ScalesGeometryAndFontsButNotOfShapesOrHyperlinks) {
    QWidget page;
    auto* label = new QLabel(&page);
    label->setGeometry(10, 20, 100, 30);
    QFont f = label->font();
    f.setPointSizeF(9);
    label->setFont(f);
    auto* shape = new QFrame(&page);
    shape->setProperty(forms::kKeepFontProperty, true);
    shape->setGeometry(0, 0, 50, 50);
    shape->setFont(f);
    auto* link = new QLabel(&page);
    link->setProperty(kNoFitProperty, true);
    link->setGeometry(5, 5, 40, 10);
    link->setFont(f);
    auto* pixels = new QLabel(&page);
    QFont px = pixels->font();
    // A font set in pixels reports a point size of -1, so scaling points would not work for it;
    // here 12 * 1.75 = 21.
    px.setPixelSize(12);
    pixels->setFont(px);
    auto* inner = new QTabWidget(&page);
    inner->setGeometry(0, 100, 200, 100);
    QWidget* pages[4];
    QLabel* onPage[4];
    // The four labels start out identical, so only the index of their page can explain a different
    // result after the fit.
    for (int i = 0; i < 4; ++i) {
        pages[i] = new QWidget;
        inner->addTab(pages[i], QString::number(i));
        onPage[i] = new QLabel(pages[i]);
        onPage[i]->setGeometry(10, 10, 10, 10);
    }

    fitChildren(page, {2.0, 1.5}, InnerPages::kYes);
    EXPECT_EQ(label->geometry(), QRect(20, 30, 200, 45));
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 9 * 1.75);
    EXPECT_EQ(shape->geometry(), QRect(0, 0, 100, 75));
    EXPECT_DOUBLE_EQ(shape->font().pointSizeF(), 9);
    EXPECT_EQ(link->geometry(), QRect(5, 5, 40, 10));
    EXPECT_DOUBLE_EQ(link->font().pointSizeF(), 9);
    EXPECT_EQ(pixels->font().pixelSize(), 21) << "a font in pixels is scaled by its pixel size";
    EXPECT_EQ(inner->geometry(), QRect(0, 150, 400, 150));
    // Pages 1 to 3 of a page frame on the page are fitted, not the fourth.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(onPage[i]->geometry(), QRect(20, 15, 20, 15)) << i;
    EXPECT_EQ(onPage[3]->geometry(), QRect(10, 10, 10, 10));
}

// A drop-down list fitted before its list window is made, its size asked
// before the fitting or not, is as one whose window was made first.
TEST(FitChildren, DropDownsTakeTheFontInFullWhenTheirListIsMade) {
    // The flag does more than ask for the size early: it also goes to dropDown() and makes the
    // plain list editable, so the second round covers another kind of list too.
    for (bool sizedBefore : {false, true}) {
        QWidget page, plainPage;
        QComboBox* list = dropDown(&page, QStringLiteral("Combo1"), {10, 10, 80, 20}, sizedBefore);
        auto* plain = new QComboBox(&plainPage);
        plain->setGeometry(10, 10, 80, 20);
        plain->setEditable(sizedBefore);
        for (QComboBox* c : {list, plain}) c->addItems({QStringLiteral("Un assez long élément"), QStringLiteral("2")});
        ASSERT_NE(plain->view(), nullptr);  // its window made now
        // The result is dropped because only the call matters: a size worked out from the unfitted
        // font and kept would show up in the comparisons below.
        if (sizedBefore) static_cast<void>(list->sizeHint());
        fitChildren(page, {2.0, 1.5});
        fitChildren(plainPage, {2.0, 1.5});
        EXPECT_DOUBLE_EQ(list->font().pointSizeF(), plain->font().pointSizeF());
        EXPECT_EQ(list->sizeHint(), plain->sizeHint()) << sizedBefore;
        EXPECT_EQ(list->minimumSizeHint(), plain->minimumSizeHint()) << sizedBefore;
        // The test asks for this view only now, after the sizes are compared, because view() makes
        // the list window if there is none yet.
        EXPECT_DOUBLE_EQ(list->view()->font().pointSizeF(), plain->view()->font().pointSizeF());
    }
}

}  // namespace
}  // namespace gardalis::recordform
