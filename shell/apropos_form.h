// apropos: the about screen. It shows the maker's logo and name and the
// program's version for five seconds, then closes by itself. It has no
// title bar and nothing on it answers the mouse or the keyboard; it never
// takes the activation from the form beneath, so the menu bar's rules keep
// following that form while it shows.
#pragma once

#include <QTimer>
#include <memory>

#include "platform/forms/form_registry.h"

namespace gardalis::core {
class AppContext;
}

namespace gardalis::shell {

// The version text: the number, a dash, the month of the release in French
// and the year ("1.0 - décembre 2026").
QString versionText();

class AproposForm : public forms::Form {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kShowFor{5000};

    explicit AproposForm(core::AppContext& ctx);
    ~AproposForm() override;

    QWidget* window() const override;
    bool takesActivation() const override { return false; }

protected:
    void opened() override;

private:
    core::AppContext& m_ctx;
    std::unique_ptr<QWidget> m_window;
    QTimer* m_timer = nullptr;  // Timer1, a child of the window
};

}  // namespace gardalis::shell
