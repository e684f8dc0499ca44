// The home of the program to test with: a shell harness with its main
// window, the shell's forms, the welcome and about screens, record forms
// that log how they are steered, a scripted shell opener and report engine,
// and the three access states of a run.
#pragma once

#include <QStringList>

#include "core/context/record_target.h"
#include "platform/report/report_service.h"
#include "shell/gardavrn.h"
#include "shell/menuacc_form.h"
#include "shell/menuacc_window.h"
#include "shell/named_forms.h"
#include "shell/shell_forms.h"
#include "shell/welcome_forms.h"
#include "tests/shell/shell_harness.h"
#include "tests/support/forms/scripted_shell_opener.h"
#include "tests/support/table_rows.h"

namespace gardalis::test {

// A list of texts written as UTF-8 literals.
inline QStringList texts(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* s : items) out << QString::fromUtf8(s);
    return out;
}

// Text of a handed condition as the log shows it: "refmatos=0001".
inline QString describeCondition(const core::HandedCondition& c) {
    const char* op = c.op == xbase::CompareOp::kEqual ? "=" : "?";
    QString value = QString::fromStdString(xbase::toDisplayText(c.value));
    if (const auto* d = std::get_if<xbase::Date>(&c.value); d && d->isEmpty())
        value = QStringLiteral("<date vide>");
    return c.field + QLatin1String(op) + QLatin1Char('[') + value + QLatin1Char(']');
}

// A record form of the framework as its callers see it: a window named
// FormMatos, and every step a caller runs written to a shared log as
// "module:step".
class FakeRecordForm : public forms::Form, public core::RecordTarget {
public:
    FakeRecordForm(QString module, QStringList& log, QString windowName)
        : m_module(std::move(module)), m_log(log), m_window(std::make_unique<QWidget>()) {
        m_window->setObjectName(windowName);
    }
    QWidget* window() const override { return m_window.get(); }

    void putRecordPageFirst() override { note(QStringLiteral("putRecordPageFirst")); }
    void setListPageEnabled(bool on) override {
        note(QStringLiteral("setListPageEnabled(%1)").arg(on ? QStringLiteral("true") : QStringLiteral("false")));
    }
    void handConditions(const std::vector<core::HandedCondition>& conditions) override {
        QStringList parts;
        for (const auto& c : conditions) parts << describeCondition(c);
        note(QStringLiteral("handConditions(%1)").arg(parts.join(QStringLiteral(", "))));
    }
    void pressFilter() override { note(QStringLiteral("pressFilter")); }
    void showFilterCover() override { note(QStringLiteral("showFilterCover")); }
    void pressOpenItems() override { note(QStringLiteral("pressOpenItems")); }
    void hideNavigation() override { note(QStringLiteral("hideNavigation")); }
    void setNewEnabled(bool on) override {
        note(QStringLiteral("setNewEnabled(%1)").arg(on ? QStringLiteral("true") : QStringLiteral("false")));
    }

protected:
    void opened() override { note(QStringLiteral("open")); }
    void releasing() override { note(QStringLiteral("releasing")); }

private:
    void note(const QString& step) { m_log << m_module + QLatin1Char(':') + step; }
    QString m_module;
    QStringList& m_log;
    std::unique_ptr<QWidget> m_window;
};

// The report engine of the tests: it logs its calls, puts the host's menu
// bar aside around its windows as the real one does, and can look at the
// program while it holds its command.
class ScriptedReports : public report::ReportService {
public:
    report::PrintOutcome printList(const QString& prefix, report::RowSource&) override {
        calls << QStringLiteral("printList ") + prefix;
        return report::PrintOutcome::kCancelled;
    }
    report::PrintOutcome printCard(const QString& prefix, report::RowSource&, const QString&,
                                   const report::Cell&, const QString&) override {
        calls << QStringLiteral("printCard ") + prefix;
        return report::PrintOutcome::kCancelled;
    }
    void design() override { open(QStringLiteral("design")); }
    report::PrintOutcome editDocument() override {
        open(QStringLiteral("editDocument"));
        return report::PrintOutcome::kShown;
    }
    QStringList calls;
    std::function<void()> whileOpen;
    report::ReportHost* host = nullptr;

private:
    void open(const QString& call) {
        calls << call;
        if (host) host->enterReport();
        if (whileOpen) whileOpen();
        if (host) host->leaveReport();
    }
};

// The three access states of a run.
enum class AccessRun { kAdministrator, kConsultation, kReadOnly };

inline const char* runName(AccessRun run) {
    switch (run) {
        case AccessRun::kAdministrator: return "administrateur";
        case AccessRun::kConsultation: return "consultation";
        case AccessRun::kReadOnly: return "lecture seule";
    }
    return "";
}

// Every form the shell may open by name, beside its own.
inline const std::vector<shell::NamedForm>& namedForms() {
    static const std::vector<shell::NamedForm> all = {
        shell::kSallvrn,  shell::kMaterielvrn, shell::kCompvrn,  shell::kPanvrn,   shell::kLogivrn,
        shell::kPretvrn,  shell::kFournvrn,    shell::kContrvrn, shell::kUtilivrn, shell::kReseau,
        shell::kWaitscan, shell::kEspiolog,    shell::kParc,     shell::kLogscan};
    return all;
}

struct WelcomeHarness : ShellHarness {
    WelcomeHarness() : window([this] { ++closeRequests; }) {
        ctx.forms().setHost(window.host());
        ctx.setShellOpener(&opener);
        ctx.setReports(&reports);
        shell::registerShellForms(ctx);
        shell::registerWelcomeForms(ctx);
        rememberDataFolder();
        ctx.setChoix(choix());
        window.resize(screen.fullScreenSize());
    }
    ~WelcomeHarness() { ctx.forms().releaseAll(); }

    // The record forms (and the probe and import forms) as fakes; the
    // import forms are record forms too.
    void registerRecordForms() {
        for (const shell::NamedForm& f : namedForms()) {
            const QString module = QString::fromUtf8(f.module);
            const bool recordForm = module != QLatin1String("waitscan") && module != QLatin1String("espiolog");
            ctx.forms().registerForm(module, [this, module, recordForm] {
                return std::make_unique<FakeRecordForm>(
                    module, log, recordForm ? QStringLiteral("FormMatos") : module);
            });
        }
    }

    void setRun(AccessRun run) {
        ctx.access().setReadOnlyRun(run == AccessRun::kReadOnly);
        if (run == AccessRun::kAdministrator)
            ctx.access().grantAdministrator(ctx.choix());
        else
            ctx.access().revokeAdministrator();
        // The file says the opposite: it grants nothing.
        xbase::Status st = shell::writeAcces(ctx, run != AccessRun::kAdministrator);
        EXPECT_TRUE(st.isOk());
    }

    void addRows(const char* table, const std::vector<FixtureRow>& rows) {
        addRowsTo(dataFile((std::string(table) + ".dbf").c_str()), rows);
    }
    static void addRowsTo(const std::string& path, const std::vector<FixtureRow>& rows) {
        xbase::Status st = appendFixtureRows(xbase::FileSystem::local(), path, rows);
        ASSERT_TRUE(st.isOk()) << path << ": " << st.message();
    }

    // The background screen and the welcome screen it opens.
    shell::MenuaccForm* openHome() {
        ctx.forms().open(QStringLiteral("fondacc"));
        runEvents();
        return welcome();
    }
    shell::MenuaccForm* welcome() const {
        return qobject_cast<shell::MenuaccForm*>(
            const_cast<WelcomeHarness*>(this)->ctx.forms().find(QStringLiteral("menuacc")));
    }
    shell::MenuaccWindow* welcomeWindow() const {
        shell::MenuaccForm* w = welcome();
        return w ? static_cast<shell::MenuaccWindow*>(w->window()) : nullptr;
    }
    QStringList openModules() const {
        QStringList out;
        for (forms::Form* f : const_cast<WelcomeHarness*>(this)->ctx.forms().openForms())
            out << f->moduleName();
        return out;
    }

    shell::ShellWindow window;
    int closeRequests = 0;
    QStringList log;  // what the fake record forms were asked
    ScriptedShellOpener opener;
    ScriptedReports reports;
};

}  // namespace gardalis::test
