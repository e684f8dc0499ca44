// The index rebuild as the shell runs it: the data folder is read again
// from repertoire.mem, the fifteen tables are rebuilt with the dialogs
// answering the rebuild's messages and file requests, and every failure
// the rebuild reports is shown: a rebuild that could not finish is never
// silent.
#pragma once

namespace gardalis::core {
class AppContext;
}

namespace gardalis::shell {

// True when every table was rebuilt and compteurs.mem written.
bool indexation(core::AppContext& ctx);

}  // namespace gardalis::shell
