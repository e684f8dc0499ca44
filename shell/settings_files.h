// The settings files of the shell: repertoire.mem and acces.mem in the
// program folder, droits.mem and conf.dbf in the data folder. Each is a
// memory-variable file written whole; a reader takes only the variables
// it expects.
#pragma once

#include <QString>
#include <string>

#include "platform/xbase/status.h"

namespace gardalis::core {
class AppContext;
}

namespace gardalis::shell {

inline constexpr const char* kRepertoireFile = "repertoire.mem";  // program folder: choix
inline constexpr const char* kAccesFile = "acces.mem";            // program folder: accestotal
inline constexpr const char* kDroitsFile = "droits.mem";          // data folder: lectureseule
inline constexpr const char* kConfFile = "conf.dbf";              // data folder: the password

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

// -- conf.dbf
struct StoredPassword {
    enum class Kind {
        kAbsent,    // no password defined yet for this data folder
        kHashed,    // sel and empreinte
        kClear,     // an old file holding passe, the password in upper case
        kUnusable,  // unreadable, or neither a whole stored form nor passe
    };
    Kind kind = Kind::kAbsent;
    std::string path;       // the file read, or where a new one goes
    std::string sel;        // 32 lower-case hex digits
    std::string empreinte;  // 64 lower-case hex digits
    std::string passe;
    xbase::Status problem;  // kUnusable: why, naming the file
};

StoredPassword readConf(core::AppContext& ctx);
// Replaces the file at `path` by one holding exactly sel and empreinte.
xbase::Status writeConf(core::AppContext& ctx, const std::string& path, const std::string& sel,
                        const std::string& empreinte);

}  // namespace gardalis::shell
