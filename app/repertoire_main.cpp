// gardalis-repertoire PROGRAMME DONNEES: writes repertoire.mem into the
// program folder PROGRAMME, naming the data folder DONNEES, so that the
// first start of the program finds its data without asking.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/xbase/file.h"
#include "platform/xbase/memvars.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || argv[1][0] == '\0' || argv[2][0] == '\0') {
        std::fprintf(stderr,
                     "Usage : gardalis-repertoire PROGRAMME DONNEES\n"
                     "Écrit repertoire.mem dans le dossier du programme PROGRAMME pour qu'il "
                     "travaille sur le dossier de données DONNEES.\n");
        return kExitUsage;
    }
    std::error_code ec;
    // The path is made absolute against the folder current now. The program later starts in its
    // own folder, where a relative name would lead somewhere else.
    const std::filesystem::path data = std::filesystem::absolute(argv[2], ec);
    if (ec || !std::filesystem::is_directory(data)) {
        std::fprintf(stderr, "Le dossier de données « %s » n'existe pas.\n", argv[2]);
        return kExitRefused;
    }
    // The normal form drops "." and ".." by text alone, without following links: "/srv/./d"
    // becomes "/srv/d" and is stored as "/srv/d/". A path that already ends in a slash keeps just
    // that one. An absolute path is not empty, so back() has a character to read.
    std::string choix = data.lexically_normal().string();
    if (choix.back() != '/') choix += '/';
    const std::string path = gardalis::xbase::joinPath(argv[1], "repertoire.mem");
    // The program folder is not tested beforehand; if it cannot be written to, this status carries
    // the reason.
    auto st = gardalis::xbase::writeMemVars(gardalis::xbase::FileSystem::local(), path,
                                            {gardalis::xbase::MemVar::ofText("choix", choix)});
    if (!st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return kExitRefused;
    }
    std::printf("%s : choix = %s\n", path.c_str(), choix.c_str());
    return kExitOk;
}
