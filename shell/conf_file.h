// conf.dbf, in the data folder: the stored form of the administrator
// password, a memory-variable file written whole.
#pragma once

#include <string>

#include "platform/xbase/file.h"
#include "platform/xbase/status.h"

namespace gardalis::shell {

inline constexpr const char* kConfFile = "conf.dbf";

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

// The conf.dbf of the data folder `choix` (ending with '/'), whatever the
// case of its name.
StoredPassword readConf(xbase::FileSystem& fs, const std::string& choix);
// Replaces the file at `path` by one holding exactly sel and empreinte.
xbase::Status writeConf(xbase::FileSystem& fs, const std::string& path, const std::string& sel,
                        const std::string& empreinte);

}  // namespace gardalis::shell
