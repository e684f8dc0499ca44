// The Qt dialogs of the program, driven offscreen: the buttons of a
// message box and the wait window that a key press ends early.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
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

TEST(QtDialogsTest, TheWaitWindowLastsItsTime) {
    QtDialogs dialogs;
    QElapsedTimer timer;
    timer.start();
    dialogs.wait(QStringLiteral("Patientez"), 150ms, WaitStyle::kUntilDone);
    EXPECT_GE(timer.elapsed(), 140);
}

TEST(QtDialogsTest, AKeyPressEndsTheWaitSooner) {
    QtDialogs dialogs;
    QWidget elsewhere;
    elsewhere.show();
    QTimer::singleShot(50, [&elsewhere] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(&elsewhere, &press);
    });
    QElapsedTimer timer;
    timer.start();
    dialogs.wait(QStringLiteral("Pensez à réaliser régulièrement une sauvegarde des fichiers"), 10s,
                 WaitStyle::kUntilDone);
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(QtDialogsTest, AWaitWindowThatDoesNotWaitReturnsAtOnceAndHidesItselfLater) {
    QtDialogs dialogs;
    QElapsedTimer timer;
    timer.start();
    dialogs.wait(QStringLiteral("Lancement du filtre... Veuillez patienter..."), 100ms,
                 WaitStyle::kNoWait);
    EXPECT_LT(timer.elapsed(), 100);
    auto shown = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("WaitWindow") && w->isVisible()) return true;
        return false;
    };
    EXPECT_TRUE(shown());
    EXPECT_TRUE(gardalis::test::runEventsUntil([&] { return !shown(); }));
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
