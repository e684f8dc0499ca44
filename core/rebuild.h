// The index rebuild of a data folder: each of the fifteen tables in turn is
// packed, brought to the current layout and given a fresh compound index
// file (one tag per non-memo field, a candidate tag on the key field), then
// the reference counters are written to compteurs.mem.
//
// No user interface here: the two migration messages and the request for a
// missing table go through the hooks, which the shell answers with its
// dialogs and tests answer with scripts.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/xbase/file.h"
#include "platform/xbase/status.h"

namespace gardalis::core {

enum class MessageIcon { kInformation, kExclamation, kStop, kQuestion };

struct RebuildMessage {
    std::string text;   // "Mise à jour du champ 'utilisateu'"
    std::string title;  // "Gardalis", or empty
    MessageIcon icon = MessageIcon::kInformation;
};

// Either hook may be left empty: no message is shown, a missing table is
// not asked for (its turn fails).
struct RebuildHooks {
    // Shows an OK-only message and returns when the user has pressed OK.
    std::function<void(const RebuildMessage&)> inform;
    // Asks for a table file that is missing from the folder ("materiel.dbf");
    // returns the path chosen, or an empty text when the user cancelled.
    std::function<std::string(const std::string& fileName)> locate;
};

struct CounterValue {
    std::string name;   // "nbmat"
    std::string value;  // first-field value as stored, blank text for an empty table
};

struct RebuildReport {
    std::vector<CounterValue> counters;  // the seven counters, when compteurs.mem was written
    // One entry per table turn that failed, naming the table (the rebuild
    // goes on with the next table; compteurs.mem is then not written), or
    // the failed write of compteurs.mem. A table held by another user: 1705,
    // and nothing of it is touched; a repeated key value: 1884.
    std::vector<xbase::Status> failures;
};

// Rebuilds the data folder `dir` (a path with or without its final '/').
// Each table is held exclusively during its own turn only; none is open on
// return.
RebuildReport rebuildDataFolder(xbase::FileSystem& fs, const std::string& dir,
                                const RebuildHooks& hooks);

}  // namespace gardalis::core
