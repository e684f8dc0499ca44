// gardavrn: the main program. It sets up the run (French dates, the main
// window titled "Gardalis" and maximised, quitter as the handler of every
// quit), runs the start-up program and then the event loop, until quitter
// ends the run.
#pragma once

#include <QMainWindow>
#include <functional>

class QApplication;

namespace gardalis::core {
class AppContext;
}
namespace gardalis::forms {
class FormHost;
}

namespace gardalis::shell {

// The main window. Closing it asks quitter to end the run; while its close
// box is taken away (a record form is open) a close request is ignored.
class ShellWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit ShellWindow(std::function<void()> onClose);
    forms::FormHost* host() const { return m_host; }
    // The close box is the form host's, which the forms reach.
    void setCloseBoxShown(bool shown);
    bool closeBoxShown() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> m_onClose;
    forms::FormHost* m_host;
};

// The forms of the subsystems above the shell, registered by the program
// before the start-up runs.
using FormRegistration = std::function<void(core::AppContext&)>;

// The whole run; returns the program's exit code.
int gardavrn(QApplication& app, const FormRegistration& registerForms = {});

}  // namespace gardalis::shell
