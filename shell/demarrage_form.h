// demarrage: the modal form that asks the administrator password of the
// data folder. The right password gives this run full access on that
// folder, "Annuler" starts it in consultation, three wrong entries end the
// run; a folder without a password has its first entry define one. As it
// closes it records the outcome in acces.mem and opens the background
// screen.
#pragma once

#include <QString>
#include <memory>

#include "platform/forms/form_registry.h"
#include "shell/password_rules.h"

class QLineEdit;
class QPushButton;

namespace gardalis::core {
class AppContext;
}

namespace gardalis::shell {

class DemarrageWindow;

class DemarrageForm : public forms::Form {
    Q_OBJECT
public:
    explicit DemarrageForm(core::AppContext& ctx);
    ~DemarrageForm() override;

    QWidget* window() const override;
    bool insideMainWindow() const override { return false; }
    bool modal() const override { return true; }

    // The actions behind the controls, as the controls run them.
    void checkEntry();          // Command2 "Ok", and Text1 left by Tab or Enter
    void chooseConsultation();  // Option2 "Annuler"
    // Entries tested against a stored password since the form opened.
    int tentatives() const { return m_rules.attempts(); }

protected:
    void opened() override;
    void activated() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The entry as the rules take it.
    std::string entryText() const;
    // Shows what the outcome says and acts on it.
    void apply(const EntryOutcome& outcome);
    void reject();
    void finish(bool administrator);
    void clearEntry();

    core::AppContext& m_ctx;
    std::unique_ptr<DemarrageWindow> m_window;
    QLineEdit* m_entry = nullptr;
    PasswordRules m_rules;
    bool m_checking = false;
};

}  // namespace gardalis::shell
