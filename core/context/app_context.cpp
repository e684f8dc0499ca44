/*
 * Joins file names onto the program and data folders and decides full access. The constructor
 * gives the program folder its final slash, but setChoix stores its text as given, so the caller
 * must pass one ending with '/'.
 */
#include "core/context/app_context.h"

namespace gardalis::core {

// A slash added to an empty text would name the root folder.
QString withFinalSlash(const QString& folder) {
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
    return folder + QLatin1Char('/');
}

AppContext::AppContext(xbase::FileSystem& fs, forms::Dialogs& dialogs, forms::ScreenInfo& screen,
                       forms::Clock& clock, const QString& programFolder)
    : m_fs(fs),
      m_dialogs(dialogs),
      m_screen(screen),
      m_clock(clock),
      m_errors(dialogs),
      m_programFolder(withFinalSlash(programFolder)) {}

std::string AppContext::programFile(std::string_view name) const {
    return m_programFolder.toStdString() + std::string(name);
}

std::string AppContext::dataFile(std::string_view name) const {
    return m_choix.toStdString() + std::string(name);
}

bool AppContext::fullAccess() const {
    return !m_access.readOnlyRun() && m_access.administratorFor(m_choix);
}

}  // namespace gardalis::core
