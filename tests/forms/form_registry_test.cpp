// The form registry: forms opened by name, the active form kept by us,
// activation dispatched once the events run, forms kept at the bottom,
// closing every form, and the end of the run.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>

#include "platform/forms/form_registry.h"
#include "tests/qtsupport/qt_test_support.h"

using namespace gardalis::forms;
using gardalis::test::runEvents;

namespace {

// A form that logs its events as "name:event".
class LogForm : public Form {
public:
    LogForm(QString name, QStringList& log, bool bottom = false, bool activates = true)
        : m_window(std::make_unique<QLabel>(name)), m_log(log), m_bottom(bottom), m_activates(activates) {
        m_window->setObjectName(name);
    }
    QWidget* window() const override { return m_window.get(); }
    bool staysAtBottom() const override { return m_bottom; }
    bool takesActivation() const override { return m_activates; }
    std::function<void(LogForm&)> onActivated;

protected:
    void opened() override { m_log << name() + QStringLiteral(":opened"); }
    void activated() override {
        m_log << name() + QStringLiteral(":activated");
        if (onActivated) onActivated(*this);
    }
    void deactivated() override { m_log << name() + QStringLiteral(":deactivated"); }
    void releasing() override { m_log << name() + QStringLiteral(":releasing"); }

private:
    QString name() const { return m_window->objectName(); }
    std::unique_ptr<QLabel> m_window;
    QStringList& m_log;
    bool m_bottom;
    bool m_activates;
};

class FormRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"un", "deux", "trois"})
            registry.registerForm(QString::fromLatin1(name), [this, name] {
                return std::make_unique<LogForm>(QString::fromLatin1(name), log);
            });
        registry.registerForm(QStringLiteral("info"), [this] {
            return std::make_unique<LogForm>(QStringLiteral("info"), log, false, false);
        });
        registry.registerForm(QStringLiteral("fond"), [this] {
            auto f = std::make_unique<LogForm>(QStringLiteral("fond"), log, true);
            f->onActivated = onBackgroundActivated;
            return f;
        });
    }
    void TearDown() override { runEvents(); }

    QStringList log;
    std::function<void(LogForm&)> onBackgroundActivated;
    FormRegistry registry;
};

TEST_F(FormRegistryTest, OpensRegisteredFormsByNameAndNothingElse) {
    Form* un = registry.open(QStringLiteral("un"));
    ASSERT_NE(un, nullptr);
    EXPECT_EQ(un->moduleName(), QStringLiteral("un"));
    EXPECT_EQ(registry.activeForm(), un);
    EXPECT_EQ(registry.activeFormName(), QStringLiteral("un"));
    EXPECT_TRUE(un->window()->isVisible());
    EXPECT_EQ(registry.open(QStringLiteral("menuacc")), nullptr);
    EXPECT_FALSE(registry.isRegistered(QStringLiteral("menuacc")));
    EXPECT_EQ(registry.openForms().size(), 1u);
}

TEST_F(FormRegistryTest, ActivationIsDispatchedWhenTheEventsRunNotInsideOpen) {
    registry.open(QStringLiteral("un"));
    EXPECT_EQ(log, QStringList{QStringLiteral("un:opened")});
    runEvents();
    EXPECT_EQ(log, (QStringList{QStringLiteral("un:opened"), QStringLiteral("un:activated")}));
}

TEST_F(FormRegistryTest, AFormOpenedAndClosedBeforeTheEventsRunActivatesNothing) {
    Form* un = registry.open(QStringLiteral("un"));
    runEvents();
    log.clear();
    Form* deux = registry.open(QStringLiteral("deux"));
    registry.release(deux);
    runEvents();
    EXPECT_EQ(log, (QStringList{QStringLiteral("deux:opened"), QStringLiteral("deux:releasing")}));
    EXPECT_EQ(registry.activeForm(), un);
}

TEST_F(FormRegistryTest, ClosingTheTopFormActivatesTheOneBeneath) {
    Form* un = registry.open(QStringLiteral("un"));
    Form* deux = registry.open(QStringLiteral("deux"));
    runEvents();
    EXPECT_EQ(registry.activeForm(), deux);
    log.clear();
    deux->release();
    EXPECT_EQ(registry.activeForm(), un);
    runEvents();
    EXPECT_EQ(log, (QStringList{QStringLiteral("deux:releasing"), QStringLiteral("un:activated")}));
}

// Each form holds the lowest data-session number free when it opened (the
// program's own is 1) and keeps it while forms beneath it close.
TEST_F(FormRegistryTest, SessionNumbersAreTheLowestFreeAndKept) {
    Form* un = registry.open(QStringLiteral("un"));
    Form* deux = registry.open(QStringLiteral("deux"));
    Form* trois = registry.open(QStringLiteral("trois"));
    EXPECT_EQ(un->sessionNumber(), 2);
    EXPECT_EQ(deux->sessionNumber(), 3);
    EXPECT_EQ(trois->sessionNumber(), 4);
    deux->release();
    runEvents();
    EXPECT_EQ(trois->sessionNumber(), 4);
    EXPECT_EQ(registry.open(QStringLiteral("deux"))->sessionNumber(), 3);
    EXPECT_EQ(registry.open(QStringLiteral("un"))->sessionNumber(), 5);
}

TEST_F(FormRegistryTest, ABottomFormStaysBelowFormsOpenedBeforeOrAfterIt) {
    Form* un = registry.open(QStringLiteral("un"));
    Form* fond = registry.open(QStringLiteral("fond"));
    EXPECT_EQ(registry.activeForm(), un);
    Form* deux = registry.open(QStringLiteral("deux"));
    const auto stack = registry.openForms();
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack[0], fond);
    EXPECT_EQ(stack[1], un);
    EXPECT_EQ(stack[2], deux);
    registry.release(deux);
    registry.release(un);
    EXPECT_EQ(registry.activeForm(), fond);
}

TEST_F(FormRegistryTest, TheBackgroundOpensAFormEachTimeItBecomesActive) {
    int opened = 0;
    onBackgroundActivated = [&](LogForm& f) {
        ++opened;
        f.registry()->open(QStringLiteral("un"));
    };
    registry.open(QStringLiteral("fond"));
    runEvents();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(registry.activeFormName(), QStringLiteral("un"));
    registry.release(registry.activeForm());
    runEvents();
    EXPECT_EQ(opened, 2);
    // A form closing over another one does not activate the background.
    registry.open(QStringLiteral("deux"));
    runEvents();
    registry.release(registry.activeForm());
    runEvents();
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(registry.openForms().size(), 2u);
}

TEST_F(FormRegistryTest, ReleaseAllClosesTopFirstAndActivatesNothing) {
    registry.open(QStringLiteral("fond"));
    registry.open(QStringLiteral("un"));
    registry.open(QStringLiteral("deux"));
    runEvents();
    log.clear();
    registry.releaseAll();
    runEvents();
    EXPECT_EQ(log, (QStringList{QStringLiteral("deux:releasing"), QStringLiteral("un:releasing"),
                                QStringLiteral("fond:releasing")}));
    EXPECT_EQ(registry.activeForm(), nullptr);
    EXPECT_TRUE(registry.activeFormName().isEmpty());
}

TEST_F(FormRegistryTest, WaitUntilReleasedReturnsWhenTheFormCloses) {
    Form* un = registry.open(QStringLiteral("un"));
    QTimer::singleShot(0, un, [un] { un->release(); });
    EXPECT_TRUE(registry.waitUntilReleased(un));
    EXPECT_FALSE(registry.contains(un));
}

TEST_F(FormRegistryTest, ShutDownEndsTheWaitsAndRefusesNewForms) {
    Form* un = registry.open(QStringLiteral("un"));
    QTimer::singleShot(0, &registry, [this] { registry.shutDown(); });
    EXPECT_FALSE(registry.waitUntilReleased(un));
    EXPECT_TRUE(registry.isShutDown());
    EXPECT_TRUE(registry.openForms().empty());
    EXPECT_EQ(registry.open(QStringLiteral("deux")), nullptr);
    EXPECT_FALSE(registry.waitUntilReleased(nullptr));
}

TEST_F(FormRegistryTest, FormsLiveInsideTheHostUntilTheHostGoes) {
    auto host = std::make_unique<FormHost>();
    registry.setHost(host.get());
    Form* un = registry.open(QStringLiteral("un"));
    EXPECT_EQ(un->window()->parentWidget(), host.get());
    QPointer<QWidget> window = un->window();
    host.reset();
    EXPECT_TRUE(registry.openForms().empty());
    runEvents();
    EXPECT_TRUE(window.isNull());
}

// A form that makes its window only while it opens (a record form, whose
// tables open first) lives inside the host as well, not in a window of
// its own over the main window's menu bar.
TEST_F(FormRegistryTest, AWindowMadeWhileTheFormOpensIsPlacedInsideTheHost) {
    class LateWindow : public Form {
    public:
        QWidget* window() const override { return m_window.get(); }

    protected:
        void opened() override { m_window = std::make_unique<QWidget>(nullptr, Qt::Window); }

    private:
        std::unique_ptr<QWidget> m_window;
    };
    registry.registerForm(QStringLiteral("tard"), [] { return std::make_unique<LateWindow>(); });
    auto host = std::make_unique<FormHost>();
    registry.setHost(host.get());
    Form* tard = registry.open(QStringLiteral("tard"));
    ASSERT_NE(tard, nullptr);
    EXPECT_EQ(tard->window()->parentWidget(), host.get());
    EXPECT_FALSE(tard->window()->isWindow());
    host.reset();
    EXPECT_TRUE(registry.openForms().empty());
}

TEST_F(FormRegistryTest, AFormThatTakesNoActivationShowsOverTheActiveOne) {
    Form* un = registry.open(QStringLiteral("un"));
    runEvents();
    Form* info = registry.open(QStringLiteral("info"));
    ASSERT_NE(info, nullptr);
    runEvents();
    EXPECT_EQ(registry.activeForm(), un);
    EXPECT_EQ(registry.openForms().back(), info);
    EXPECT_TRUE(info->window()->testAttribute(Qt::WA_ShowWithoutActivating));
    info->release();
    runEvents();
    // Neither its opening nor its closing changed the active form.
    EXPECT_EQ(log, (QStringList{QStringLiteral("un:opened"), QStringLiteral("un:activated"),
                                QStringLiteral("info:opened"), QStringLiteral("info:releasing")}));
}

}  // namespace
