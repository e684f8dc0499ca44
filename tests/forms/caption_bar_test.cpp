// The title bar a window draws itself: the window's caption across its top,
// following the title, and moving the window when dragged.
#include "platform/forms/caption_bar.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>

#include "tests/qtsupport/qt_test_support.h"

using namespace gardalis;

namespace {

struct Framed {
    Framed() {
        window.setWindowTitle(QStringLiteral("Saisie du mot de passe administrateur"));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        bar = new forms::CaptionBar(&window);
        layout->addWidget(bar);
        layout->addStretch(1);
        window.setGeometry(100, 100, 300, 120);
        window.show();
        test::runEvents();
    }
    QWidget window{nullptr, Qt::Dialog | Qt::FramelessWindowHint};
    forms::CaptionBar* bar = nullptr;
};

TEST(CaptionBarTest, ShowsTheWindowsTitleAcrossItsTop) {
    Framed f;
    EXPECT_EQ(f.bar->text(), QStringLiteral("Saisie du mot de passe administrateur"));
    EXPECT_EQ(f.bar->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(f.bar->width(), 300);
    EXPECT_TRUE(f.bar->font().bold());
    f.window.setWindowTitle(QStringLiteral("Autre"));
    EXPECT_EQ(f.bar->text(), QStringLiteral("Autre"));
}

TEST(CaptionBarTest, DraggingItMovesTheWindow) {
    Framed f;
    const QPoint start = f.window.pos();
    QTest::mousePress(f.bar, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    QTest::mouseMove(f.bar, QPoint(60, 35));
    QTest::mouseRelease(f.bar, Qt::LeftButton, Qt::NoModifier, QPoint(60, 35));
    test::runEvents();
    EXPECT_EQ(f.window.pos(), start + QPoint(50, 30));
    // Once released, a move of the mouse leaves it where it is.
    QTest::mouseMove(f.bar, QPoint(5, 5));
    EXPECT_EQ(f.window.pos(), start + QPoint(50, 30));
}

}  // namespace
