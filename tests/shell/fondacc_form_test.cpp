// The background screen: fitted to the full screen at the top-left corner
// whatever its designed size, kept at the bottom, and opening the welcome
// screen each time it becomes active (when the program has one).
#include <gtest/gtest.h>

#include <QLabel>

#include "shell/fondacc_form.h"
#include "shell/shell_forms.h"
#include "tests/shell/shell_harness.h"

using namespace gardalis;
using test::runEvents;

namespace {

// Registers the shell's forms but no welcome screen. A test that wants one adds a stub named
// "menuacc", so both situations can be tried.
class FondaccFormTest : public ::testing::Test {
protected:
    void SetUp() override { shell::registerShellForms(h.ctx); }
    // Returns before pending events have run. A test that expects the effects of an activation
    // calls runEvents afterwards.
    forms::Form* openBackground() { return h.ctx.forms().open(QStringLiteral("fondacc")); }

    test::ShellHarness h{false};
};

TEST_F(FondaccFormTest, CoversTheWholeScreenAtTheTopLeftCorner) {
    // Sizes on both sides of an ordinary screen, so that shrinking and growing are both covered.
    for (QSize screen : {QSize(640, 480), QSize(800, 600), QSize(1920, 1080)}) {
        SCOPED_TRACE(screen.width());
        h.screen.setSize(screen);
        forms::Form* fond = openBackground();
        ASSERT_NE(fond, nullptr);
        QWidget* w = fond->window();
        EXPECT_EQ(w->objectName(), QStringLiteral("fondacc"));
        EXPECT_EQ(w->size(), screen);
        EXPECT_EQ(w->pos(), QPoint(0, 0));
        // The fitted size is also published in the shared variables: hauteur takes the height and
        // largeur the width.
        EXPECT_EQ(h.ctx.vars().hauteur, screen.height());
        EXPECT_EQ(h.ctx.vars().largeur, screen.width());
        EXPECT_TRUE(w->findChildren<QWidget*>().isEmpty());
        // The screen is released before the next size is set, so each pass measures a newly opened
        // one.
        h.ctx.forms().release(fond);
        runEvents();
    }
}

TEST_F(FondaccFormTest, LiesInsideTheMainWindowWithoutTitleBar) {
    forms::FormHost host;
    h.ctx.forms().setHost(&host);
    forms::Form* fond = openBackground();
    EXPECT_EQ(fond->window()->parentWidget(), &host);
    // With a host the background is an ordinary child widget, so its position is relative to the
    // host and not to the screen.
    EXPECT_FALSE(fond->window()->isWindow());
    EXPECT_EQ(fond->window()->pos(), QPoint(0, 0));
    // The host is a local object and would delete its child windows on leaving the test, so the
    // forms are released while it still exists.
    h.ctx.forms().releaseAll();
}

TEST_F(FondaccFormTest, ControlsPutOnItKeepTheirProportions) {
    forms::Form* fond = openBackground();
    QWidget* w = fond->window();
    auto* label = new QLabel(QStringLiteral("x"), w);
    label->setGeometry(100, 50, 200, 40);
    const qreal points = label->font().pointSizeF();
    // Twice as wide and half as high: x 100 becomes 200, y 50 becomes 25, width 200 becomes 400
    // and height 40 becomes 20. The font takes the mean of both factors, (2 + 0.5) / 2 = 1.25.
    w->resize(w->width() * 2, w->height() / 2);
    fond->window()->show();
    static_cast<shell::FondaccForm*>(fond)->fit();
    EXPECT_EQ(label->geometry(), QRect(200, 25, 400, 20));
    EXPECT_NEAR(label->font().pointSizeF(), points * 1.25, 0.01);
}

TEST_F(FondaccFormTest, EachActivationSetsFiltreAndOpensTheWelcomeScreen) {
    int welcomes = 0;
    // The counter is passed by reference and goes up at each opening of the stub.
    test::registerStub(h.ctx, QStringLiteral("menuacc"), welcomes);
    h.ctx.vars().filtre = QStringLiteral("0042");
    openBackground();
    runEvents();
    EXPECT_EQ(welcomes, 1);
    // The reset value is one space, not an empty string.
    EXPECT_EQ(h.ctx.vars().filtre, QStringLiteral(" "));
    EXPECT_EQ(h.ctx.forms().activeFormName(), QStringLiteral("menuacc"));

    // The welcome screen makes way for a record form; closing that form
    // brings a new welcome screen.
    int records = 0;
    test::registerStub(h.ctx, QStringLiteral("materielvrn"), records);
    forms::Form* record = h.ctx.forms().open(QStringLiteral("materielvrn"));
    // The record form is opened before the welcome screen is released. In the other order the
    // background could become active in between and open a second welcome screen.
    h.ctx.forms().release(h.ctx.forms().find(QStringLiteral("menuacc")));
    // A value is put back so that the final check proves a second reset rather than seeing what
    // the first one left.
    h.ctx.vars().filtre = QStringLiteral("0042");
    runEvents();
    EXPECT_EQ(welcomes, 1);
    h.ctx.forms().release(record);
    runEvents();
    EXPECT_EQ(welcomes, 2);
    EXPECT_EQ(h.ctx.vars().filtre, QStringLiteral(" "));
}

TEST_F(FondaccFormTest, WithoutAWelcomeScreenItStaysActiveAlone) {
    openBackground();
    runEvents();
    EXPECT_EQ(h.ctx.forms().activeFormName(), QStringLiteral("fondacc"));
    // A missing welcome screen is no error: the background stays the sole open form, and filtre is
    // reset all the same.
    EXPECT_EQ(h.ctx.forms().openForms().size(), 1u);
    EXPECT_EQ(h.ctx.vars().filtre, QStringLiteral(" "));
}

TEST_F(FondaccFormTest, StaysBelowFormsOpenedBeforeIt) {
    h.ctx.setChoix(h.choix());
    int stubs = 0;
    test::registerStub(h.ctx, QStringLiteral("autre"), stubs);
    forms::Form* other = h.ctx.forms().open(QStringLiteral("autre"));
    openBackground();
    EXPECT_EQ(h.ctx.forms().activeForm(), other);
    // The front of the list is the bottom of the pile. The background goes there although it was
    // opened last, and the other form keeps the activation.
    EXPECT_EQ(h.ctx.forms().openForms().front()->moduleName(), QStringLiteral("fondacc"));
}

}  // namespace
