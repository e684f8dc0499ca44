// On a real X display with a window manager (see
// tests/recordform/display/run_on_display.sh): the main window with its menu
// bar and the welcome screen over a small data folder, the pads opened by
// their Alt shortcut and by the mouse through the X server (xdotool), and
// the about screen. Each window is grabbed by its id and saved as a PNG in
// the build folder (display/), so that anyone can look at them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QTest>

#include "shell/menu_bar.h"
#include "shell/menu_commands.h"
#include "tests/qtsupport/display_support.h"
#include "tests/shell/welcome_harness.h"

namespace gardalis::test {
namespace {

class WelcomeOnADisplay : public ::testing::Test {
protected:
    void SetUp() override {
        h.addRows("types", {{{{"type", "pc"}, {"design", "Micro-ordinateur"}}}});
        h.addRows("materiel", {{{{"refmat", "0001"}, {"designmat", "PC comptabilité"}, {"numsalle", "B12"},
                                 {"typemat", "pc"}, {"panne", "T"}}}});
        h.addRows("logiciel", {{{{"reflog", "0001"}, {"titre", "Suite bureautique"}, {"dispo", "F"}}}});
        h.addRows("prets", {{{{"reflog", "0001"}, {"retour", "20240615"}}}});
        h.addRows("ctrmaint", {{{{"numcontrt", "CM-1"}, {"detail", "Copieurs"}, {"finmaint", "20240501"}}}});
        h.window.showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.window));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&h.window));
        h.openHome();
        ASSERT_TRUE(runEventsUntil([this] { return h.welcomeWindow() != nullptr; }));
    }
    QMenu* popup(const char* pad) { return menu.popup(QString::fromLatin1(pad)); }
    void closePopups() {
        xdotool({QStringLiteral("key"), QStringLiteral("Escape"), QStringLiteral("Escape")});
        runEventsUntil([this] { return !QApplication::activePopupWidget(); });
    }

    WelcomeHarness h;
    shell::MenuBar menu{h.ctx, h.window};
};

TEST_F(WelcomeOnADisplay, TheWelcomeScreenAndItsMenuBarAreDrawn) {
    EXPECT_TRUE(grab(&h.window, QStringLiteral("accueil")));
    EXPECT_EQ(h.welcomeWindow()->machines->rows(), 1);
    // Every control lies inside what the main window shows.
    const int room = h.window.host()->height();
    for (QWidget* control : h.welcomeWindow()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_LE(control->geometry().bottom(), room) << control->objectName().toStdString();
}

TEST_F(WelcomeOnADisplay, AnAltShortcutOpensItsPadThroughTheXServer) {
    xdotool({QStringLiteral("key"), QStringLiteral("alt+l")});
    ASSERT_TRUE(runEventsUntil([this] { return popup("padlogiciels")->isVisible(); }));
    EXPECT_TRUE(grab(popup("padlogiciels"), QStringLiteral("menu_logiciels")));
    closePopups();
}

TEST_F(WelcomeOnADisplay, DiversAndItsSubmenuOpenWithTheMouseAndKeys) {
    const QRect pad = h.window.menuBar()->actionGeometry(menu.pad(QStringLiteral("paddivers")));
    const QPoint at = h.window.menuBar()->mapToGlobal(pad.center());
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(runEventsUntil([this] { return popup("paddivers")->isVisible(); }));
    EXPECT_TRUE(grab(popup("paddivers"), QStringLiteral("menu_divers")));
    xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
             QStringLiteral("Right")});
    QMenu* import = menu.bar(QStringLiteral("importerdepuiskavrel"))->menu();
    ASSERT_TRUE(runEventsUntil([import] { return import->isVisible(); }));
    EXPECT_TRUE(grab(import, QStringLiteral("menu_importer")));
    closePopups();
}

TEST_F(WelcomeOnADisplay, TheAboutScreenShowsOverTheWelcomeScreen) {
    shell::ouvrirapropos(h.ctx);
    forms::Form* about = h.ctx.forms().find(QStringLiteral("apropos"));
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about->window()));
    EXPECT_TRUE(grab(&h.window, QStringLiteral("apropos")));
    EXPECT_EQ(h.ctx.forms().activeFormName(), QStringLiteral("Form1"));
}

}  // namespace
}  // namespace gardalis::test
