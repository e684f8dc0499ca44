// The services and the run-wide state every part of the program reaches:
// files, dialogs, forms, screen, clock, the data folder, the access state,
// the error-handler slot, the shared variables and the end of the run. One
// object, built by the main program or by a test, instead of globals.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "core/context/access_state.h"
#include "core/context/errors.h"
#include "platform/forms/clock.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/form_registry.h"
#include "platform/forms/screen_info.h"
#include "platform/forms/shell_opener.h"
#include "platform/xbase/file.h"

namespace gardalis::report {
class ReportService;
}

namespace gardalis::core {

// The process-wide variables with fixed names that forms hand each other.
struct SharedVariables {
    QString filtre;                          // the key a caller keeps while it opens a record form
    QString soncompteur;                     // counter of the record form opened last ("nbmat")
    QString matos;                           // the machine whose software the assignment dialog edits
    QString etat = QStringLiteral("aucun");  // "aucun" while no report prints
    int hauteur = 0;                         // height and width of a screen at its last fitting
    int largeur = 0;
};

class AppContext {
public:
    // `programFolder` is the folder that was current when the program
    // started; the program never changes the current folder.
    AppContext(xbase::FileSystem& fs, forms::Dialogs& dialogs, forms::ScreenInfo& screen,
               forms::Clock& clock, const QString& programFolder);
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    xbase::FileSystem& fileSystem() const { return m_fs; }
    forms::Dialogs& dialogs() const { return m_dialogs; }
    forms::FormRegistry& forms() { return m_forms; }
    forms::ScreenInfo& screen() const { return m_screen; }
    forms::Clock& clock() const { return m_clock; }
    ErrorSlot& errors() { return m_errors; }
    SharedVariables& vars() { return m_vars; }
    AccessState& access() { return m_access; }
    // The desktop's opening of addresses and the report engine; null until
    // the main program (or a test) sets them.
    forms::ShellOpener* shellOpener() const { return m_opener; }
    void setShellOpener(forms::ShellOpener* opener) { m_opener = opener; }
    report::ReportService* reports() const { return m_reports; }
    void setReports(report::ReportService* reports) { m_reports = reports; }

    // -- folders. Paths are UTF-8 with '/' separators.
    const QString& programFolder() const { return m_programFolder; }  // ends with '/'
    std::string programFile(std::string_view name) const;
    // choix: the data folder, ending with '/'; a data file is choix
    // followed directly by its name.
    const QString& choix() const { return m_choix; }
    void setChoix(const QString& choix) { m_choix = choix; }
    std::string dataFile(std::string_view name) const;

    // Full access: the administrator password given in this run for the
    // current data folder, in a run that can write it.
    bool fullAccess() const;

    // -- the end of the run (quitter): true once the run has ended; code
    // that sees it goes back to its caller without opening anything.
    bool ended() const { return m_ended; }
    bool ending() const { return m_ending; }
    // What ends the program once quitter has run: leaving the event loop
    // in the program, nothing in tests.
    void setEndAction(std::function<void()> action) { m_endAction = std::move(action); }
    // Used by quitter alone.
    void markEnding() { m_ending = true; }
    void markEnded() { m_ended = true; }
    void runEndAction() {
        if (m_endAction) m_endAction();
    }

private:
    xbase::FileSystem& m_fs;
    forms::Dialogs& m_dialogs;
    forms::ScreenInfo& m_screen;
    forms::Clock& m_clock;
    forms::FormRegistry m_forms;
    ErrorSlot m_errors;
    SharedVariables m_vars;
    AccessState m_access;
    forms::ShellOpener* m_opener = nullptr;
    report::ReportService* m_reports = nullptr;
    QString m_programFolder;
    QString m_choix;
    std::function<void()> m_endAction;
    bool m_ending = false;
    bool m_ended = false;
};

// Ends with '/' (an empty text stays empty).
QString withFinalSlash(const QString& folder);

}  // namespace gardalis::core
