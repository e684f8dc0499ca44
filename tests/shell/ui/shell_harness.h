// A shell to test with: a program folder and a new data folder in
// temporary folders, a file system that can refuse writes, scripted
// dialogs, a fixed screen size and date.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <map>

#include "platform/forms/clock.h"
#include "platform/forms/form_registry.h"
#include "platform/forms/screen_info.h"
#include "platform/forms/scripted_dialogs.h"
#include "platform/xbase/file.h"
#include "platform/xbase/memvars.h"
#include "shell/app_context.h"
#include "shell/settings_files.h"
#include "shell/tables/datafolder.h"
#include "tests/qtsupport/qt_test_support.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

namespace gardalis::test {

// Logs the files opened through it.
class LoggingFileSystem : public xbase::FileSystem {
public:
    // Keeps a reference to the wrapped file system, which must therefore outlive this object.
    explicit LoggingFileSystem(xbase::FileSystem& base) : m_base(base) {}
    std::vector<std::string> opened;  // base names, in order

    xbase::Result<std::unique_ptr<xbase::File>> open(const std::string& path,
                                                     xbase::OpenMode mode) override {
        // Noted before the call is passed on, so an open that fails is in the list too. The other
        // operations are forwarded without a note.
        opened.push_back(xbase::baseName(path));
        return m_base.open(path, mode);
    }
    bool exists(const std::string& path) override { return m_base.exists(path); }
    xbase::Status remove(const std::string& path) override { return m_base.remove(path); }
    xbase::Status rename(const std::string& from, const std::string& to) override {
        return m_base.rename(from, to);
    }
    xbase::Result<std::vector<std::string>> list(const std::string& dir) override {
        return m_base.list(dir);
    }
    xbase::Status syncDir(const std::string& dir) override { return m_base.syncDir(dir); }

private:
    xbase::FileSystem& m_base;
};

// Owns everything an AppContext needs and hands it over by reference. Tests script the dialogs
// first, act through ctx, then read dialogs and logged.
struct ShellHarness {
    // Pass false when the test touches no tables: dataDir then exists but stays empty.
    explicit ShellHarness(bool withDataFolder = true) {
        if (withDataFolder) {
            xbase::Status st = tables::createDataFolder(xbase::FileSystem::local(), dataDir.path());
            EXPECT_TRUE(st.isOk()) << st.message();
        }
    }
    // An answer still queued means an expected dialog never came, which fails the test. Events run
    // here while ctx and the other members still exist.
    ~ShellHarness() {
        EXPECT_EQ(dialogs.pendingAnswers(), 0u) << "scripted answers left unused";
        runEvents();
    }

    // Ends with a slash, the form in which the shell's folder is compared in the tests.
    QString choix() const { return QString::fromStdString(dataDir.path()) + QLatin1Char('/'); }
    std::string dataFile(const char* name) const { return dataDir.file(name); }
    std::string programFile(const char* name) const { return programDir.file(name); }
    void rememberDataFolder(const QString& folder) {
        xbase::Status st = shell::writeRepertoire(ctx, folder);
        EXPECT_TRUE(st.isOk()) << st.message();
    }
    void rememberDataFolder() { rememberDataFolder(choix()); }
    // Reads through the local file system directly, so simulated faults do not hit it and logged
    // does not list it. A failed read fails the test and gives an empty list.
    std::vector<xbase::MemVar> readVars(const std::string& path) {
        auto vars = xbase::readMemVars(xbase::FileSystem::local(), path);
        EXPECT_TRUE(vars.isOk()) << path << ": " << vars.status().message();
        return vars ? *vars : std::vector<xbase::MemVar>{};
    }

    // Declaration order matters from here on: fs is wrapped by logged, and ctx takes logged,
    // dialogs, screen, clock and the path of programDir. Members are destroyed in reverse, so ctx
    // goes first.
    TempDir programDir;
    TempDir dataDir;
    test::FaultyFileSystem fs{xbase::FileSystem::local()};
    LoggingFileSystem logged{fs};
    forms::ScriptedDialogs dialogs{failTest()};
    forms::FixedScreenInfo screen{QSize(1024, 768)};
    // Today is 17 May 2024 for the code under test, which keeps date comparisons stable.
    forms::FixedClock clock{QDate(2024, 5, 17)};
    shell::AppContext ctx{logged, dialogs, screen, clock,
                          QString::fromStdString(programDir.path())};
};

// A form that only shows an empty window of its name and counts its
// openings; `onOpened` may act as the real form would.
class StubForm : public forms::Form {
public:
    // The counter is held by reference and must outlive the form; an empty onOpened is allowed.
    StubForm(const QString& name, int& openings, std::function<void(StubForm&)> onOpened)
        : m_window(std::make_unique<QWidget>()),
          m_openings(openings),
          m_onOpened(std::move(onOpened)) {
        m_window->setObjectName(name);
    }
    QWidget* window() const override { return m_window.get(); }

protected:
    void opened() override {
        ++m_openings;
        if (m_onOpened) m_onOpened(*this);
    }

private:
    std::unique_ptr<QWidget> m_window;
    int& m_openings;
    std::function<void(StubForm&)> m_onOpened;
};

// Registers a stub under `module`; returns the counter of its openings.
inline void registerStub(shell::AppContext& ctx, const QString& module, int& openings,
                         std::function<void(StubForm&)> onOpened = {}) {
    // The factory may run several times, so module and onOpened are captured by copy and copied
    // again into each stub. The counter is captured by reference and must live as long as the
    // registration.
    ctx.forms().registerForm(module, [module, &openings, onOpened] {
        return std::make_unique<StubForm>(module, openings, onOpened);
    });
}

}  // namespace gardalis::test
