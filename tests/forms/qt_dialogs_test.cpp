// The Qt dialogs of the program, driven offscreen: the buttons of a
// message box and the wait window that a key press ends early.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "platform/forms/qt_dialogs.h"
#include "platform/forms/wait_window.h"
#include "tests/qtsupport/qt_test_support.h"

using namespace gardalis::forms;
using namespace std::chrono_literals;

namespace {

// Presses the button of that caption of the message box shown next.
void pressWhenShown(const QString& caption, QString* seenText = nullptr,
                    QString* seenTitle = nullptr) {
    QTimer::singleShot(0, [caption, seenText, seenTitle] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            pressWhenShown(caption, seenText, seenTitle);
            return;
        }
        if (seenText) *seenText = box->text();
        if (seenTitle) *seenTitle = box->windowHandle()->title();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == caption) b->click();
    });
}

TEST(QtDialogsTest, YesNoBoxesAnswerWithTheButtonPressed) {
    QtDialogs dialogs;
    QString text;
    pressWhenShown(QStringLiteral("Oui"), &text);
    EXPECT_TRUE(dialogs.askYesNo(MessageIcon::kQuestion, QStringLiteral("Attention"),
                                 QStringLiteral("Voulez-vous continuer ?")));
    EXPECT_EQ(text, QStringLiteral("Voulez-vous continuer ?"));
    pressWhenShown(QStringLiteral("Non"));
    EXPECT_FALSE(dialogs.askYesNo(MessageIcon::kQuestion, QStringLiteral("Attention"),
                                  QStringLiteral("Voulez-vous continuer ?")));
    pressWhenShown(QStringLiteral("OK"));
    EXPECT_EQ(dialogs.message({MessageIcon::kStop, QString(), QStringLiteral("Rejet")}),
              Answer::kOk);
}

// An empty title would get the application's name from the platform.
TEST(QtDialogsTest, ABlankTitleShowsNothingAndATitleShowsAsItIs) {
    QtDialogs dialogs;
    QString title;
    pressWhenShown(QStringLiteral("OK"), nullptr, &title);
    dialogs.inform(MessageIcon::kStop, QString(), QStringLiteral("Mauvais mot de passe"));
    EXPECT_FALSE(title.isEmpty());
    EXPECT_TRUE(title.trimmed().isEmpty()) << title.toStdString();
    pressWhenShown(QStringLiteral("OK"), nullptr, &title);
    dialogs.inform(MessageIcon::kStop, QStringLiteral("Gardalis"), QStringLiteral("Rejet"));
    EXPECT_EQ(title, QStringLiteral("Gardalis"));
}

// The wait windows on screen.
std::vector<WaitWindow*> shownWaits() {
    std::vector<WaitWindow*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* wait = qobject_cast<WaitWindow*>(w); wait && wait->isVisible())
            out.push_back(wait);
    return out;
}

// No test waits for a wait's time: each ends the wait itself, as its time
// being up would, and looks at what the window counts.
TEST(QtDialogsTest, AWaitLastsUntilItsTimeIsUp) {
    QtDialogs dialogs;
    bool returned = false;
    bool waitedInside = false;
    QTimer::singleShot(0, [&] {
        waitedInside = !returned;
        ASSERT_EQ(shownWaits().size(), 1u);
        WaitWindow* window = shownWaits().front();
        EXPECT_EQ(window->duration(), 1h);
        EXPECT_TRUE(window->counting());
        window->end();
    });
    dialogs.wait(QStringLiteral("Patientez"), 1h, WaitStyle::kUntilDone);
    returned = true;
    gardalis::test::runEvents();
    EXPECT_TRUE(waitedInside);
    EXPECT_TRUE(shownWaits().empty());
}

TEST(QtDialogsTest, AKeyPressEndsTheWaitSooner) {
    QtDialogs dialogs;
    QWidget elsewhere;
    elsewhere.show();
    bool endedByKey = true;
    QTimer::singleShot(0, [&elsewhere] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(&elsewhere, &press);
    });
    // Should the key not end it, the test ends it itself, and fails.
    QTimer::singleShot(30s, &elsewhere, [&endedByKey] {
        endedByKey = false;
        for (WaitWindow* w : shownWaits()) w->end();
    });
    dialogs.wait(QStringLiteral("Pensez à réaliser régulièrement une sauvegarde des fichiers"), 1h,
                 WaitStyle::kUntilDone);
    EXPECT_TRUE(endedByKey);
}

TEST(QtDialogsTest, AWaitWindowThatDoesNotWaitReturnsAtOnceAndHidesItselfLater) {
    QtDialogs dialogs;
    // Returns with an hour left to count.
    dialogs.wait(QStringLiteral("Lancement du filtre... Veuillez patienter..."), 1h,
                 WaitStyle::kNoWait);
    ASSERT_EQ(shownWaits().size(), 1u);
    WaitWindow* window = shownWaits().front();
    EXPECT_EQ(window->duration(), 1h);
    EXPECT_TRUE(window->counting());
    window->end();
    EXPECT_TRUE(shownWaits().empty());
    // A new one replaces the one before.
    dialogs.wait(QStringLiteral("Un"), 1h, WaitStyle::kNoWait);
    dialogs.wait(QStringLiteral("Deux"), 1h, WaitStyle::kNoWait);
    gardalis::test::runEvents();
    ASSERT_EQ(shownWaits().size(), 1u);
    shownWaits().front()->end();
}

// The key or click that ends a wait that does not wait reaches the window
// it was meant for; one that ends a waiting wait does not.
TEST(QtDialogsTest, AWaitThatDoesNotWaitPassesOnTheClickThatEndsIt) {
    QtDialogs dialogs;
    class Target : public QWidget {
    public:
        int clicks = 0, keys = 0;

    protected:
        void mousePressEvent(QMouseEvent*) override { ++clicks; }
        void keyPressEvent(QKeyEvent*) override { ++keys; }
    } target;
    target.resize(200, 100);
    target.show();
    dialogs.wait(QStringLiteral("Lancement du filtre... Veuillez patienter..."), 1h, WaitStyle::kNoWait);
    ASSERT_EQ(shownWaits().size(), 1u);
    QTest::mouseClick(&target, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(shownWaits().empty());
    EXPECT_EQ(target.clicks, 1);
    dialogs.wait(QStringLiteral("Lancement du filtre... Veuillez patienter..."), 1h, WaitStyle::kNoWait);
    QTest::keyClick(&target, Qt::Key_Space);
    EXPECT_TRUE(shownWaits().empty());
    EXPECT_EQ(target.keys, 1);
    // A wait that waits keeps its key.
    QTimer::singleShot(0, &target, [&target] { QTest::keyClick(&target, Qt::Key_Space); });
    QTimer::singleShot(30s, &target, [] {
        for (WaitWindow* w : shownWaits()) w->end();
    });
    dialogs.wait(QStringLiteral("Patientez"), 1h, WaitStyle::kUntilDone);
    EXPECT_EQ(target.keys, 1);
}

TEST(QtDialogsTest, TheWaitWindowShowsItsTextNearTheTopRightOfItsWindow) {
    QWidget main;
    main.setGeometry(0, 0, 800, 600);
    main.show();
    WaitWindow window(QStringLiteral("Pensez à réaliser régulièrement une sauvegarde des fichiers"),
                      &main);
    window.show();
    gardalis::test::runEvents();
    const QImage image = window.grab().toImage();
    if (const QString dir = qEnvironmentVariable("GARDALIS_GRAB_DIR"); !dir.isEmpty())
        image.save(dir + QStringLiteral("/attente.png"));
    EXPECT_GT(image.width(), 300);
    EXPECT_LT(image.height(), 80);
    EXPECT_GT(window.geometry().right(), 760);
    EXPECT_LT(window.geometry().right(), 800);
    EXPECT_LT(window.y(), 100);
}

}  // namespace
