// Screen fitting of the controls placed directly on a form.
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QTabWidget>

#include "platform/forms/fitting.h"

using namespace gardalis::forms;

namespace {

QFont pointFont(qreal points) {
    QFont f;
    f.setPointSizeF(points);
    return f;
}

TEST(FittingTest, MovesSizesAndScalesFontsOfTheDirectControlsOnly) {
    QWidget form;
    auto* label = new QLabel(QStringLiteral("Salle :"), &form);
    label->setGeometry(10, 20, 100, 30);
    label->setFont(pointFont(8));
    auto* pages = new QTabWidget(&form);
    pages->setGeometry(0, 0, 200, 100);
    pages->setFont(pointFont(8));
    auto* shape = new QFrame(&form);
    shape->setProperty(kKeepFontProperty, true);
    shape->setFont(pointFont(8));
    auto* inner = new QLabel(QStringLiteral("dedans"), pages);
    inner->setGeometry(5, 5, 50, 10);

    scaleControls(form, {2.0, 1.5});
    EXPECT_EQ(label->geometry(), QRect(20, 30, 200, 45));
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 8 * 1.75);
    EXPECT_EQ(pages->geometry(), QRect(0, 0, 400, 150));
    EXPECT_DOUBLE_EQ(pages->font().pointSizeF(), 8);
    EXPECT_DOUBLE_EQ(shape->font().pointSizeF(), 8);
    EXPECT_EQ(inner->geometry(), QRect(5, 5, 50, 10));
}

// A font given in pixels has no point size: its pixel size is scaled.
TEST(FittingTest, AFontInPixelsIsScaledToo) {
    QWidget form;
    auto* label = new QLabel(QStringLiteral("Prix :"), &form);
    QFont pixels;
    pixels.setPixelSize(12);
    label->setFont(pixels);
    scaleControls(form, {2.0, 1.5});
    EXPECT_EQ(label->font().pixelSize(), 21);  // 12 x 1.75
}

TEST(FittingTest, FactorsOfOneChangeNothing) {
    QWidget form;
    auto* label = new QLabel(QStringLiteral("x"), &form);
    label->setGeometry(7, 9, 31, 13);
    label->setFont(pointFont(9));
    scaleControls(form, {});
    EXPECT_EQ(label->geometry(), QRect(7, 9, 31, 13));
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 9);
}

}  // namespace
