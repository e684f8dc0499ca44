// The settings files of the shell: repertoire.mem and acces.mem in the
// program folder, droits.mem in the data folder (conf.dbf has its own
// file). Each is a memory-variable file written whole; a reader takes only
// the variables it expects.
#pragma once

#include <QString>

#include "platform/xbase/status.h"

namespace gardalis::core {
class AppContext;
}

namespace gardalis::shell {

inline constexpr const char* kRepertoireFile = "repertoire.mem";  // program folder: choix
inline constexpr const char* kAccesFile = "acces.mem";            // program folder: accestotal
inline constexpr const char* kDroitsFile = "droits.mem";          // data folder: lectureseule

// -- repertoire.mem
bool repertoireExists(core::AppContext& ctx);
// The remembered data folder, ending with '/'. kNotFound when the file or
// its variable is missing; the engine's status when the file is damaged.
xbase::Result<QString> readRepertoire(core::AppContext& ctx);
xbase::Status writeRepertoire(core::AppContext& ctx, const QString& choix);
xbase::Status removeRepertoire(core::AppContext& ctx);

// -- acces.mem: written for the record, never a grant. A missing or
// unreadable file reads as false.
xbase::Status writeAcces(core::AppContext& ctx, bool accestotal);
bool readAcces(core::AppContext& ctx);

// -- droits.mem: written only to prove that the data folder is writable.
xbase::Status writeDroits(core::AppContext& ctx);

}  // namespace gardalis::shell
