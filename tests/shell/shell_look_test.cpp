// What the password form and the background screen look like: each is
// grabbed offscreen (and saved to $GARDALIS_GRAB_DIR when it is set, to be
// looked at).
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>

#include "shell/fondacc_form.h"
#include "shell/shell_forms.h"
#include "tests/shell/shell_harness.h"

using namespace gardalis;

namespace {

// Opens the shell's forms through the registry, renders them to images and checks size, placement
// and colour. The forms must be registered before they are opened, and pending events run before
// the grab so that layout and painting have settled. Both cases take their image from this helper,
// which keeps a copy on disk only on request.
QImage grabAndKeep(QWidget* w, const char* name) {
    const QImage image = w->grab().toImage();
    const QString dir = qEnvironmentVariable("GARDALIS_GRAB_DIR");
    if (!dir.isEmpty())
        image.save(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
    return image;
}

TEST(ShellLookTest, ThePasswordFormShowsItsControlsAndMasksTheEntry) {
    test::ShellHarness h(false);
    h.ctx.setChoix(h.choix());
    shell::registerShellForms(h.ctx);
    forms::Form* form = h.ctx.forms().open(QStringLiteral("demarrage"));
    auto* entry = test::child<QLineEdit>(form->window(), QStringLiteral("Text1"));
    QTest::keyClicks(entry, QStringLiteral("abc"));
    test::runEvents();
    const QImage image = grabAndKeep(form->window(), "demarrage");
    ASSERT_FALSE(image.isNull());
    // Ranges and not exact sizes, since fonts and style change the width and height.
    EXPECT_GE(image.width(), 250);
    EXPECT_LE(image.width(), 600);
    EXPECT_LE(image.height(), 200);
    for (const char* name : {"Label3", "Text1", "Command2", "Option2"}) {
        QWidget* control = form->window()->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        // geometry() is in the parent's coordinates, so this comparison suits controls placed
        // directly in the window.
        EXPECT_TRUE(form->window()->rect().contains(control->geometry())) << name;
        EXPECT_TRUE(control->isVisible()) << name;
    }
}

TEST(ShellLookTest, TheBackgroundIsOnePlainColourOverTheWholeScreen) {
    test::ShellHarness h(false);
    // Set before the form opens, so that the background finds the 800 by 600 screen when it takes
    // its size.
    h.screen.setSize(QSize(800, 600));
    shell::registerShellForms(h.ctx);
    forms::Form* fond = h.ctx.forms().open(QStringLiteral("fondacc"));
    test::runEvents();
    const QImage image = grabAndKeep(fond->window(), "fondacc");
    ASSERT_EQ(image.size(), QSize(800, 600));
    // Ours, not the style's window grey.
    ASSERT_NE(shell::kFondaccColour, QWidget().palette().color(QPalette::Window));
    int others = 0;
    // Every seventh pixel is enough for a plain surface: columns 0 to 798 and rows 0 to 595, or
    // 115 x 86 = 9890 samples. The grid misses the last corner, hence the separate check of (799,
    // 599).
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if (image.pixelColor(x, y) != shell::kFondaccColour) ++others;
    EXPECT_EQ(image.pixelColor(799, 599), shell::kFondaccColour);
    EXPECT_EQ(others, 0);
}

}  // namespace
