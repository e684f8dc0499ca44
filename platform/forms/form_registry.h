// The forms of the program and which of them is active. A form is opened
// by its module name through a registered factory; the registry keeps the
// stack of open forms (the ones kept at the bottom below all others) and
// the active form, which is the top of that stack. The active form is
// ours, not the platform's window focus: a message box or a wait window
// does not change it, and activation events are dispatched queued, once
// the form that closed has gone.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace gardalis::forms {

class FormRegistry;

class Form : public QObject {
    Q_OBJECT
public:
    Form() = default;
    ~Form() override = default;

    // The form's window; its object name is the form's name ("fondacc",
    // "FormMatos"). The form owns it.
    virtual QWidget* window() const = 0;
    // Kept below every other form of the main window.
    virtual bool staysAtBottom() const { return false; }
    // Shown inside the main window (false: a window of its own).
    virtual bool insideMainWindow() const { return true; }
    // Blocks the rest of the program while it is open.
    virtual bool modal() const { return false; }
    // Becomes the active form when it is on top (false: a form that only
    // shows something, such as a screen that closes by itself, and never
    // takes the activation from the form beneath).
    virtual bool takesActivation() const { return true; }

    const QString& moduleName() const { return m_module; }
    FormRegistry* registry() const { return m_registry; }
    bool isReleased() const { return m_released; }
    // The number of the form's own data session, the program's being 1: the
    // lowest number no open form holds when it opened, kept while it is
    // open. 0 before it opens.
    int sessionNumber() const { return m_session; }
    // Closes this form (safe from the form's own handlers).
    void release();

protected:
    friend class FormRegistry;
    // Once the form is in the registry, before its window shows.
    virtual void opened() {}
    // Each time the form becomes the active form, and when it stops being it.
    virtual void activated() {}
    virtual void deactivated() {}
    // Before the window goes: discard what is not saved.
    virtual void releasing() {}

private:
    QString m_module;
    FormRegistry* m_registry = nullptr;
    bool m_released = false;
    int m_session = 0;
};

// The area of the main window that holds the forms shown inside it.
class FormHost : public QWidget {
    Q_OBJECT
public:
    explicit FormHost(QWidget* parent = nullptr);
    ~FormHost() override;

    // The main window's close box. A form that must not be ended from under
    // (a record form) takes it away while it is open; without it the main
    // window ignores a close request.
    void setCloseBoxShown(bool shown) { m_closeBoxShown = shown; }
    bool closeBoxShown() const { return m_closeBoxShown; }

private:
    friend class FormRegistry;
    QPointer<FormRegistry> m_registry;
    bool m_closeBoxShown = true;
};

class FormRegistry : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<Form>()>;

    explicit FormRegistry(QObject* parent = nullptr);
    ~FormRegistry() override;

    void registerForm(const QString& module, Factory factory);
    bool isRegistered(const QString& module) const;
    // Where the forms shown inside the main window go; without a host they
    // are windows of their own.
    void setHost(FormHost* host);
    FormHost* host() const { return m_host; }

    // Creates the form, shows it and makes it the active form (unless it
    // stays at the bottom under others). Null when no factory has that
    // name, when the form released itself while opening, or after
    // shutDown().
    Form* open(const QString& module);
    void release(Form* form);
    // Closes every open form, top first.
    void releaseAll();
    // Runs the events until `form` has been released; false when the run
    // was shut down meanwhile (or before).
    bool waitUntilReleased(Form* form);
    // The end of the run: every form is released, every wait ends and no
    // form opens any more.
    void shutDown();
    bool isShutDown() const { return m_shutDown; }

    // The topmost open form that takes the activation.
    Form* activeForm() const;
    // Object name of the active form's window; empty when none is open.
    QString activeFormName() const;
    std::vector<Form*> openForms() const;     // bottom to top
    Form* find(const QString& module) const;  // the topmost of that name
    bool contains(const Form* form) const;

signals:
    void activeFormChanged(gardalis::forms::Form* form);
    void formReleased(const gardalis::forms::Form* form);
    void shutDownStarted();

private:
    friend class FormHost;
    void placeWindow(Form& form);
    void insert(std::unique_ptr<Form> form);
    int lowestFreeSession() const;
    void restack();
    void scheduleActivation();
    void dispatchActivation();
    void hostGone();

    std::map<QString, Factory> m_factories;
    std::vector<std::unique_ptr<Form>> m_stack;  // bottom to top
    QPointer<FormHost> m_host;
    QPointer<Form> m_lastActivated;
    bool m_activationPending = false;
    bool m_shutDown = false;
};

}  // namespace gardalis::forms
