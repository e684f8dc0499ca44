// An application context to test with: a program folder in a temporary
// folder, a file system that can refuse writes and logs what it opens,
// scripted dialogs, a fixed screen size and date.
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include "core/context/app_context.h"
#include "platform/xbase/file.h"
#include "tests/qtsupport/qt_test_support.h"
#include "tests/support/forms/fixed_clock.h"
#include "tests/support/forms/fixed_screen.h"
#include "tests/support/forms/scripted_dialogs.h"
#include "tests/support/logging_file_system.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

namespace gardalis::test {

struct ContextHarness {
    ContextHarness() = default;
    ContextHarness(const ContextHarness&) = delete;
    ContextHarness& operator=(const ContextHarness&) = delete;
    ~ContextHarness() {
        EXPECT_EQ(dialogs.pendingAnswers(), 0u) << "scripted answers left unused";
        runEvents();
    }

    std::string programFile(const char* name) const { return programDir.file(name); }

    TempDir programDir;
    test::FaultyFileSystem fs{xbase::FileSystem::local()};
    LoggingFileSystem logged{fs};
    ScriptedDialogs dialogs{failTest()};
    FixedScreenInfo screen{QSize(1024, 768)};
    FixedClock clock{QDate(2024, 5, 17)};
    core::AppContext ctx{logged, dialogs, screen, clock, QString::fromStdString(programDir.path())};
};

}  // namespace gardalis::test
