// The data folder as the welcome screen checks it at every opening, and
// the access state that follows the data folder when it changes.
#pragma once

namespace gardalis::core {
class AppContext;
}

namespace gardalis::shell {

// Restores choix from repertoire.mem (asking for the folder when the file
// is missing) and makes sure it holds materiel.dbf, offering one more
// choice of folder. True when the welcome screen may open its tables; false
// once a message has said "Relancez le programme" and the run has ended.
// When the check settles on another folder than the one in use, the access
// state follows it (followDataFolder).
bool checkWelcomeDataFolder(core::AppContext& ctx);

// After a change of data folder: the administrator grant, which belongs to
// the folder it was given for, is dropped, and the write test runs on the
// new folder so that the run is read-only exactly when that folder cannot
// be written. A folder without the tables is not written to; its check
// comes with the next welcome screen.
void followDataFolder(core::AppContext& ctx);

}  // namespace gardalis::shell
