// Who may change data in this run.
#pragma once

#include <QString>
#include <optional>

namespace gardalis::core {

// The administrator grant is the outcome of this run's password form, for
// the data folder it was given for: the acces.mem of the program folder is
// written for the record but grants nothing, since any local user can edit
// it.
class AccessState {
public:
    // acceslectseule: the data folder could not be written at start-up.
    bool readOnlyRun() const { return m_readOnlyRun; }
    void setReadOnlyRun(bool on) { m_readOnlyRun = on; }

    // accestotal for a data folder: the right password given in this run.
    void grantAdministrator(const QString& choix) { m_adminFolder = choix; }
    void revokeAdministrator() { m_adminFolder.reset(); }
    bool administratorFor(const QString& choix) const {
        return m_adminFolder.has_value() && *m_adminFolder == choix;
    }

private:
    bool m_readOnlyRun = false;
    std::optional<QString> m_adminFolder;
};

}  // namespace gardalis::core
