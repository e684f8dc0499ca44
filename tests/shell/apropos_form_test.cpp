// The about screen: its controls, five seconds on the screen measured by the
// injected clock, nothing on it that answers the user, for every user and
// over any form, without taking the activation.
#include "shell/apropos_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTimer>

#include "shell/menu_commands.h"
#include "shell/pictures.h"
#include "tests/shell/welcome_harness.h"

using namespace gardalis;
using test::AccessRun;
using test::runEvents;

namespace {

// The harness is a member of the fixture, and googletest builds a new fixture for each test, so no
// screen, clock scale or user carries over. Each test starts with the main window shown and the
// home screen open beneath.
class AproposFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.registerRecordForms();
        h.window.show();
        h.openHome();
    }
    // Walks the whole list of open forms rather than asking for one by name, because two about
    // screens can be open together. The result is a snapshot of raw pointers: call it again after
    // anything may have closed.
    std::vector<forms::Form*> aboutScreens() {
        std::vector<forms::Form*> out;
        for (forms::Form* f : h.ctx.forms().openForms())
            if (f->moduleName() == QLatin1String("apropos")) out.push_back(f);
        return out;
    }
    // Ends the five seconds of every about screen now: the screens stay as
    // long as the test looks at them, however slow the machine.
    void endTheirTime() {
        // QTimer::start(1) replaces the interval and restarts the countdown, so the screen still
        // closes through its own timeout, only one millisecond later.
        for (forms::Form* f : aboutScreens())
            if (auto* timer = f->window()->findChild<QTimer*>(QStringLiteral("Timer1"))) timer->start(1);
    }
    test::WelcomeHarness h;
};

TEST_F(AproposFormTest, ShowsTheLogoTheMakerAndTheVersionCentredForFiveSeconds) {
    shell::ouvrirapropos(h.ctx);
    // Fatal on purpose: the next line takes element 0, which an empty list does not have.
    ASSERT_EQ(aboutScreens().size(), 1u);
    QWidget* w = aboutScreens()[0]->window();
    EXPECT_EQ(w->objectName(), QStringLiteral("apropos"));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w->parentWidget(), h.window.host());
    // A child's geometry is given in its parent's coordinates, so it compares directly with the
    // host's own rectangle.
    EXPECT_EQ(w->geometry().center(), h.window.host()->rect().center());
    auto* image = w->findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_NE(image, nullptr);
    // QPixmap has no equality operator, hence the comparison as images.
    EXPECT_EQ(image->pixmap().toImage(), shell::picture(QStringLiteral("brevlogo.bmp")).toImage());
    EXPECT_NE(w->findChild<QWidget*>(QStringLiteral("Shape2")), nullptr);
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Brevanne"));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("Label6"))->text(), QStringLiteral("Brevanne"));
    EXPECT_TRUE(w->findChild<QLabel*>(QStringLiteral("Label1"))->wordWrap());
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("Label3"))->text(), QStringLiteral("Version :"));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("Label5"))->text(), shell::versionText());
    auto* timer = w->findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    // The interval is read, not waited for, so the test stays quick. It is the full value because
    // this test leaves the clock's scale alone.
    EXPECT_EQ(timer->interval(), 5000);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_TRUE(timer->isActive());
}

TEST(AproposVersionTest, IsTheNumberADashTheMonthInFrenchAndTheYear) {
    // Matching is case-sensitive and anchored at both ends: "2.10 - mars 2024" passes, while "2.10
    // - Mars 2024" or "2.10 - mars 24" fails.
    static const QRegularExpression form(QStringLiteral(
        "^\\d+(\\.\\d+)* - (janvier|février|mars|avril|mai|juin|juillet|août|septembre|octobre|"
        "novembre|décembre) \\d{4}$"));
    EXPECT_TRUE(form.match(shell::versionText()).hasMatch()) << shell::versionText().toStdString();
}

TEST_F(AproposFormTest, ClosesByItselfAndClicksOrKeysChangeNothing) {
    shell::ouvrirapropos(h.ctx);
    ASSERT_EQ(aboutScreens().size(), 1u);
    QWidget* w = aboutScreens()[0]->window();
    // The input is sent while the five seconds are still running, so a screen that disappears
    // before the next check was closed by the click or a key.
    QTest::mouseClick(w, Qt::LeftButton);
    QTest::keyClick(w, Qt::Key_Escape);
    QTest::keyClick(w, Qt::Key_Return);
    runEvents();
    EXPECT_EQ(aboutScreens().size(), 1u);
    endTheirTime();
    // The timer can only fire while events are processed, so the wait turns the event loop until
    // the list is empty instead of sleeping for a fixed time.
    EXPECT_TRUE(test::runEventsUntil([this] { return aboutScreens().empty(); }));
}

TEST_F(AproposFormTest, TwoOpeningsGiveTwoScreensThatTakeNoActivation) {
    // A record form is opened first so that there is an activation to lose.
    h.ctx.forms().open(QStringLiteral("materielvrn"));
    runEvents();
    shell::ouvrirapropos(h.ctx);
    shell::ouvrirapropos(h.ctx);
    runEvents();
    EXPECT_EQ(aboutScreens().size(), 2u);
    // The record form beneath stays the active form: the menu's rule holds.
    EXPECT_EQ(h.ctx.forms().activeFormName(), QStringLiteral("FormMatos"));
    endTheirTime();
    EXPECT_TRUE(test::runEventsUntil([this] { return aboutScreens().empty(); }));
    EXPECT_EQ(h.ctx.forms().activeFormName(), QStringLiteral("FormMatos"));
    // A count of 1 shows that the record form was neither opened again by the about screens nor
    // when they went away.
    EXPECT_EQ(h.log.count(QStringLiteral("materielvrn:open")), 1);
}

TEST_F(AproposFormTest, OpensForEveryUser) {
    for (AccessRun run : {AccessRun::kAdministrator, AccessRun::kConsultation, AccessRun::kReadOnly}) {
        SCOPED_TRACE(test::runName(run));
        h.setRun(run);
        shell::ouvrirapropos(h.ctx);
        EXPECT_EQ(aboutScreens().size(), 1u);
        // Released by hand instead of waiting for the timer. A screen left open would make the
        // next user's count 2.
        h.ctx.forms().release(aboutScreens()[0]);
        runEvents();
    }
}

TEST_F(AproposFormTest, ClosingEveryFormWhileItShowsLeavesNoTimerBehind) {
    // Scaled by 0.002, the five seconds become 10 ms, which the 30 ms wait below outlasts.
    h.clock.setScale(0.002);
    shell::ouvrirapropos(h.ctx);
    // No events are run between opening and releasing, so the timer is still pending when its
    // screen goes.
    h.ctx.forms().releaseAll();
    runEvents();
    QTest::qWait(30);  // past the interval: nothing may fire on a released screen
    runEvents();
    EXPECT_TRUE(h.ctx.forms().openForms().empty());
}

}  // namespace
