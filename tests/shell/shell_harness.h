// A shell to test with: the context harness and a new data folder in a
// temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <map>

#include "core/datafolder.h"
#include "platform/forms/form_registry.h"
#include "platform/xbase/file.h"
#include "platform/xbase/memvars.h"
#include "shell/settings_files.h"
#include "tests/core/context/context_harness.h"

namespace gardalis::test {

struct ShellHarness : ContextHarness {
    explicit ShellHarness(bool withDataFolder = true) {
        if (withDataFolder) {
            xbase::Status st = core::createDataFolder(xbase::FileSystem::local(), dataDir.path());
            EXPECT_TRUE(st.isOk()) << st.message();
        }
    }

    QString choix() const { return QString::fromStdString(dataDir.path()) + QLatin1Char('/'); }
    std::string dataFile(const char* name) const { return dataDir.file(name); }
    void rememberDataFolder(const QString& folder) {
        xbase::Status st = shell::writeRepertoire(ctx, folder);
        EXPECT_TRUE(st.isOk()) << st.message();
    }
    void rememberDataFolder() { rememberDataFolder(choix()); }
    std::vector<xbase::MemVar> readVars(const std::string& path) {
        auto vars = xbase::readMemVars(xbase::FileSystem::local(), path);
        EXPECT_TRUE(vars.isOk()) << path << ": " << vars.status().message();
        return vars ? *vars : std::vector<xbase::MemVar>{};
    }

    TempDir dataDir;
};

// A form that only shows an empty window of its name and counts its
// openings; `onOpened` may act as the real form would.
class StubForm : public forms::Form {
public:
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
inline void registerStub(core::AppContext& ctx, const QString& module, int& openings,
                         std::function<void(StubForm&)> onOpened = {}) {
    ctx.forms().registerForm(module, [module, &openings, onOpened] {
        return std::make_unique<StubForm>(module, openings, onOpened);
    });
}

}  // namespace gardalis::test
