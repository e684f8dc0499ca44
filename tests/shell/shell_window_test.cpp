// The main window: titled "Gardalis", holding the forms, and asking the
// end of the run when it is closed (unless its close box is taken away).
#include <gtest/gtest.h>

#include "platform/forms/form_registry.h"
#include "shell/gardavrn.h"
#include "shell/quitter.h"
#include "tests/shell/shell_harness.h"

using namespace gardalis;

namespace {

TEST(ShellWindowTest, ClosingItRunsQuitterAndTheWindowStaysUntilTheEnd) {
    test::ShellHarness h(false);
    int ends = 0;
    h.ctx.setEndAction([&ends] { ++ends; });
    shell::ShellWindow window([&h] { shell::quitter(h.ctx); });
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Gardalis"));
    EXPECT_EQ(window.centralWidget(), window.host());
    window.show();
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(h.ctx.ended());
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(window.close());
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(h.dialogs.waits().size(), 1u);
    EXPECT_EQ(h.dialogs.waits()[0].text, shell::kBackupReminder);
}

TEST(ShellWindowTest, WithoutItsCloseBoxAClosingRequestIsIgnored) {
    int requests = 0;
    shell::ShellWindow window([&requests] { ++requests; });
    window.show();
    window.setCloseBoxShown(false);
    EXPECT_FALSE(window.close());
    EXPECT_EQ(requests, 0);
    window.setCloseBoxShown(true);
    window.close();
    EXPECT_EQ(requests, 1);
}

}  // namespace
