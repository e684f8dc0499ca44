// quitter: the one way out of the run, before the event loop as inside it.
// It reminds the user to back up the data, then ends the run: every form is
// released, every wait of the start-up returns, no form opens any more and
// the program's end action runs (leaving the event loop). Callers check
// AppContext::ended() and go back without opening anything.
#pragma once

#include <QString>
#include <chrono>

namespace gardalis::core {
class AppContext;
}

namespace gardalis::shell {

inline const QString kBackupReminder =
    QStringLiteral("Pensez à réaliser régulièrement une sauvegarde des fichiers");
inline constexpr std::chrono::milliseconds kBackupReminderDuration{3000};

// Runs once; a second call does nothing.
void quitter(core::AppContext& ctx);

}  // namespace gardalis::shell
