/*
 * Keeps the open forms in one stack that decides ownership, drawing order and which form is
 * active. open() makes a form, places its window, inserts it and shows it; release() takes it out
 * and defers its deletion. Both end by restacking the windows and queueing one activation
 * dispatch, which compares the active form with the last one told. Shutting down sets a flag that
 * blocks new forms and activation events while the stack is emptied.
 */
#include "platform/forms/form_registry.h"

#include <QEventLoop>
#include <algorithm>
#include <set>

namespace gardalis::forms {

namespace {

constexpr int kProgramSession = 1;  // the program's own data session

}  // namespace

void Form::release() {
    if (m_registry) m_registry->release(this);
}

FormHost::FormHost(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormHost"));
}

// Runs before QWidget's destructor deletes the children: the forms' windows
// belong to their forms and are handed back first.
FormHost::~FormHost() {
    if (m_registry) m_registry->hostGone();
}

FormRegistry::FormRegistry(QObject* parent) : QObject(parent) {}

FormRegistry::~FormRegistry() {
    // The host is detached first so that its destructor no longer calls back here. The forms are
    // then destroyed from the top down, without releasing() or formReleased.
    if (m_host) m_host->m_registry = nullptr;
    while (!m_stack.empty()) m_stack.pop_back();
}

void FormRegistry::registerForm(const QString& module, Factory factory) {
    m_factories[module] = std::move(factory);
}

bool FormRegistry::isRegistered(const QString& module) const {
    return m_factories.count(module) != 0;
}

void FormRegistry::setHost(FormHost* host) {
    m_host = host;
    if (host) host->m_registry = this;
}

void FormRegistry::placeWindow(Form& form) {
    QWidget* w = form.window();
    if (!w || !m_host) return;
    if (form.insideMainWindow()) {
        w->setParent(m_host);
        w->move(0, 0);
    } else {
        // A window of its own, kept over the main window.
        w->setParent(m_host->window(), w->windowFlags() | Qt::Window);
    }
}

void FormRegistry::insert(std::unique_ptr<Form> form) {
    if (form->staysAtBottom()) {
        auto firstFree = std::find_if(m_stack.begin(), m_stack.end(),
                                      [](const auto& f) { return !f->staysAtBottom(); });
        // A new bottom form goes above the bottom forms already there and below the rest: with two
        // of them under a record form, it lands at index 2.
        m_stack.insert(firstFree, std::move(form));
    } else {
        m_stack.push_back(std::move(form));
    }
}

int FormRegistry::lowestFreeSession() const {
    std::set<int> held;
    // A form being released gives up its number at once, though it is still in the stack while
    // releasing() runs. With 2 and 4 held, the result is 3.
    for (const auto& f : m_stack)
        if (!f->m_released) held.insert(f->m_session);
    int number = kProgramSession + 1;
    while (held.count(number)) ++number;
    return number;
}

Form* FormRegistry::open(const QString& module) {
    if (m_shutDown) return nullptr;
    auto factory = m_factories.find(module);
    if (factory == m_factories.end()) return nullptr;
    std::unique_ptr<Form> made = factory->second();
    if (!made) return nullptr;
    Form* form = made.get();
    form->m_module = module;
    form->m_registry = this;
    // Taken before insert(), so the search sees only the other forms.
    form->m_session = lowestFreeSession();
    placeWindow(*form);
    if (QWidget* w = form->window(); w && form->modal()) w->setWindowModality(Qt::ApplicationModal);
    insert(std::move(made));
    QPointer<Form> alive(form);
    form->opened();
    // opened() may run code that releases this form or ends the run. The pointer is tested first
    // because the form may already be deleted; isReleased() covers one still awaiting deletion.
    if (!alive || form->isReleased() || m_shutDown) return nullptr;
    if (QWidget* w = form->window()) {
        // The attribute only has an effect if it is set before show().
        if (!form->takesActivation()) w->setAttribute(Qt::WA_ShowWithoutActivating);
        w->show();
    }
    restack();
    scheduleActivation();
    return form;
}

void FormRegistry::release(Form* form) {
    auto it = std::find_if(m_stack.begin(), m_stack.end(),
                           [form](const auto& f) { return f.get() == form; });
    // The stack is searched by address before the form is read, so a pointer no longer in the
    // stack is not dereferenced. The flag makes a second release from within releasing() do
    // nothing.
    if (it == m_stack.end() || form->m_released) return;
    form->m_released = true;
    form->releasing();
    // The stack may have changed under releasing(); look the form up again.
    it = std::find_if(m_stack.begin(), m_stack.end(),
                      [form](const auto& f) { return f.get() == form; });
    std::unique_ptr<Form> gone = std::move(*it);
    m_stack.erase(it);
    if (QWidget* w = gone->window()) {
        w->hide();
        // Without a parent, the window can't be deleted by the host or main window as a child; it
        // stays with its form.
        w->setParent(nullptr);
    }
    // Slots called directly still get a live form, but contains() is already false for it.
    emit formReleased(form);
    // The form's own handler may be running: it goes when the events run.
    gone.release()->deleteLater();
    restack();
    scheduleActivation();
}

void FormRegistry::releaseAll() {
    while (!m_stack.empty()) release(m_stack.back().get());
}

bool FormRegistry::waitUntilReleased(Form* form) {
    if (m_shutDown) return false;
    // A form already out of the stack will not be announced again, so waiting for it would not
    // end.
    if (!contains(form)) return true;
    QEventLoop loop;
    connect(this, &FormRegistry::formReleased, &loop, [&loop, form](const Form* gone) {
        if (gone == form) loop.quit();
    });
    connect(this, &FormRegistry::shutDownStarted, &loop, &QEventLoop::quit);
    loop.exec();
    // The flag is set before shutDown() releases the forms, so a wait ended by its own form going
    // during shutdown also gives false.
    return !m_shutDown;
}

void FormRegistry::shutDown() {
    if (m_shutDown) return;
    // Set before the forms go, so that a releasing() handler can't open another one and no
    // activation is queued for those beneath.
    m_shutDown = true;
    releaseAll();
    emit shutDownStarted();
}

Form* FormRegistry::activeForm() const {
    // A form that takes no activation is passed over: with a record form under a passive screen,
    // the record form is active.
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it)
        if ((*it)->takesActivation()) return it->get();
    return nullptr;
}

QString FormRegistry::activeFormName() const {
    const Form* form = activeForm();
    return form && form->window() ? form->window()->objectName() : QString();
}

std::vector<Form*> FormRegistry::openForms() const {
    std::vector<Form*> out;
    for (const auto& f : m_stack) out.push_back(f.get());
    return out;
}

Form* FormRegistry::find(const QString& module) const {
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it)
        if ((*it)->moduleName() == module) return it->get();
    return nullptr;
}

bool FormRegistry::contains(const Form* form) const {
    return std::any_of(m_stack.begin(), m_stack.end(),
                       [form](const auto& f) { return f.get() == form; });
}

void FormRegistry::restack() {
    // Raising from bottom to top leaves the child windows layered in stack order.
    for (const auto& f : m_stack)
        if (QWidget* w = f->window(); w && !w->isWindow()) w->raise();
    if (Form* top = activeForm(); top && top->window() && top->window()->isWindow()) {
        top->window()->activateWindow();
    }
}

void FormRegistry::scheduleActivation() {
    // Several changes before the events run share one dispatch, which looks only at the final
    // stack.
    if (m_activationPending || m_shutDown) return;
    m_activationPending = true;
    QMetaObject::invokeMethod(this, &FormRegistry::dispatchActivation, Qt::QueuedConnection);
}

void FormRegistry::dispatchActivation() {
    // Cleared before the handlers run, so a form they open or release can queue a further
    // dispatch.
    m_activationPending = false;
    if (m_shutDown) return;
    Form* current = activeForm();
    if (current == m_lastActivated) return;
    if (m_lastActivated && !m_lastActivated->isReleased()) m_lastActivated->deactivated();
    m_lastActivated = current;
    emit activeFormChanged(current);
    if (current) current->activated();
}

void FormRegistry::hostGone() {
    // Forms in windows of their own are released too, but the registry is not shut down.
    releaseAll();
    m_host = nullptr;
}

}  // namespace gardalis::forms
