// The room a form is fitted to: the main window's area for forms below its
// menu bar, else the screen's available area less a window's frame.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

#include "platform/forms/screen_info.h"
#include "tests/qtsupport/qt_test_support.h"

using namespace gardalis::forms;

namespace {

class WholeScreen : public ScreenInfo {
public:
    QSize fullScreenSize() const override { return {800, 600}; }
};

}  // namespace

TEST(ScreenInfo, InsideTheMainWindowAFormGetsTheRoomBelowTheMenuBar) {
    QMainWindow main;
    main.menuBar()->addMenu(QStringLiteral("Fichier"));
    auto* host = new QWidget;
    main.setCentralWidget(host);
    main.resize(900, 700);
    main.show();
    gardalis::test::runEvents();
    QtScreenInfo screen;
    screen.setFormHost(host);
    EXPECT_EQ(screen.formArea(true), host->size());
    EXPECT_LT(screen.formArea(true).height(), main.height());  // the menu bar is not the form's
    EXPECT_GT(screen.formArea(true).height(), 0);
    // A window of its own: the screen's available area, less the frame.
    const QMargins frame = main.windowHandle()->frameMargins();
    EXPECT_EQ(screen.formArea(false), main.screen()->availableGeometry().size().shrunkBy(frame));
}

TEST(ScreenInfo, WithoutAMainWindowTheScreensAvailableAreaIsTheRoom) {
    QtScreenInfo screen;
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_EQ(screen.formArea(true), available);
    EXPECT_EQ(screen.formArea(false), available);
    // A host not shown yet tells nothing.
    QWidget host;
    screen.setFormHost(&host);
    EXPECT_EQ(screen.formArea(true), available);
    EXPECT_EQ(WholeScreen().formArea(true), QSize(800, 600));
}
