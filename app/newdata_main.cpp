// gardalis-newdata DIR: makes a new, empty data folder.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/datafolder.h"
#include "platform/xbase/file.h"
#include "platform/xbase/os_error.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitRefused = 1;  // the folder already holds data, or a write failed
constexpr int kExitUsage = 2;

}  // namespace

int main(int argc, char** argv) {
    // An empty argument counts as a usage error like a missing one, so the checks below work on a
    // real path.
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr,
                     "Usage : gardalis-newdata DOSSIER\n"
                     "Crée un dossier de données vide (quinze tables, catégories, "
                     "compteurs).\n");
        return kExitUsage;
    }
    const std::string dir = argv[1];
    auto& fs = gardalis::xbase::FileSystem::local();

    // Refuse before anything is made, the folder included.
    auto existing = gardalis::core::existingTables(fs, dir);
    // One table is enough to refuse, and the message names the first one found, without its
    // folder.
    if (!existing.empty()) {
        std::fprintf(stderr,
                     "Le dossier « %s » contient déjà la table « %s » : aucun fichier n'a été "
                     "écrit.\n",
                     dir.c_str(), gardalis::xbase::baseName(existing.front()).c_str());
        return kExitRefused;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // A folder that already exists gives no error code, so an empty one can be filled. The second
    // test catches a path that is no folder although no error was reported, and it picks the fixed
    // text because there is then no system error to quote.
    if (ec || !std::filesystem::is_directory(dir)) {
        std::fprintf(
            stderr, "Impossible de créer le dossier « %s » : %s\n", dir.c_str(),
            ec ? gardalis::xbase::osErrorText(ec.value()).c_str() : "ce n'est pas un dossier");
        return kExitRefused;
    }
    // The folder exists from here on. If this step fails, the exit code is 1 and the folder stays
    // in place.
    gardalis::xbase::Status st = gardalis::core::createDataFolder(fs, dir);
    if (!st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return kExitRefused;
    }
    std::printf("Dossier de données créé : %s\n", dir.c_str());
    return kExitOk;
}
