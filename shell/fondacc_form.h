// fondacc: the bare background screen behind every other form. It covers
// the whole screen inside the main window, stays at the bottom of the
// window order, cannot be closed by the user, and each time it becomes the
// active form it opens the welcome screen "menuacc" (when the program has
// one).
#pragma once

#include <QColor>
#include <QSize>
#include <memory>

#include "platform/forms/form_registry.h"

namespace gardalis::core {
class AppContext;
}

namespace gardalis::shell {

class FondaccWindow;

// The colour of the whole screen: a quiet steel blue.
inline const QColor kFondaccColour(0x2f, 0x5f, 0x8a);

class FondaccForm : public forms::Form {
    Q_OBJECT
public:
    // The size the screen is designed at; it is fitted to the screen at once.
    static constexpr QSize kDesignSize{800, 600};

    explicit FondaccForm(core::AppContext& ctx);
    ~FondaccForm() override;

    QWidget* window() const override;
    bool staysAtBottom() const override { return true; }

    // Scales what lies on the screen from its size at the last fitting to
    // its size now, and puts it back at the top-left corner.
    void fit();

protected:
    void opened() override;
    void activated() override;

private:
    core::AppContext& m_ctx;
    std::unique_ptr<FondaccWindow> m_window;
};

}  // namespace gardalis::shell
