#include "shell/welcome_folder.h"

#include "core/context/app_context.h"
#include "core/context/errors.h"
#include "platform/xbase/file.h"
#include "shell/quitter.h"
#include "shell/settings_files.h"
#include "shell/startup.h"

namespace gardalis::shell {

using core::AppContext;
using core::showNumberedError;
using core::withFinalSlash;
using forms::MessageIcon;

namespace {

const QString kWhereTitle = QStringLiteral("Où sont les données ?");
const QString kChoose = QStringLiteral("Choisissez le répertoire de travail");
const QString kErrorTitle = QStringLiteral("Erreur !");
const QString kRestart = QStringLiteral("Relancez le programme");
const QString kWrongTitle = QStringLiteral("Mauvais répertoire !");
const QString kSelectData =
    QStringLiteral("Veuillez sélectionner un répertoire qui contient les données de GARDALIS");
const QString kWrongRestart = QStringLiteral("Mauvais répertoire ! Relancez le programme");
constexpr const char* kCheckedTable = "materiel.dbf";

bool holdsTables(AppContext& ctx) {
    return xbase::findFileAnyCase(ctx.fileSystem(), ctx.dataFile(kCheckedTable)).isOk();
}

// A folder from the dialog becomes choix and is remembered; a refused write
// is shown and the run goes on with choix in memory.
void takeFolder(AppContext& ctx, const QString& folder) {
    ctx.setChoix(withFinalSlash(folder));
    if (xbase::Status st = writeRepertoire(ctx, ctx.choix()); !st) showNumberedError(ctx.dialogs(), st);
}

// choix from repertoire.mem, or asked for; false when the file is still
// missing after that. A damaged file is shown and taken as missing.
bool restoreOrAsk(AppContext& ctx) {
    if (repertoireExists(ctx)) {
        auto choix = readRepertoire(ctx);
        if (choix) {
            ctx.setChoix(*choix);
            return true;
        }
        showNumberedError(ctx.dialogs(), choix.status());
    }
    ctx.dialogs().inform(MessageIcon::kInformation, kWhereTitle, kChoose);
    const QString folder = ctx.dialogs().chooseFolder();
    if (!folder.trimmed().isEmpty()) takeFolder(ctx, folder);
    return repertoireExists(ctx);
}

bool endRun(AppContext& ctx, const QString& text) {
    ctx.dialogs().inform(MessageIcon::kExclamation, kErrorTitle, text);
    quitter(ctx);
    return false;
}

bool checkFolder(AppContext& ctx) {
    if (!restoreOrAsk(ctx)) return endRun(ctx, kRestart);
    if (holdsTables(ctx)) return true;
    ctx.dialogs().inform(MessageIcon::kExclamation, kWrongTitle, kSelectData);
    const QString folder = ctx.dialogs().chooseFolder();
    if (folder.trimmed().isEmpty()) return endRun(ctx, kRestart);
    takeFolder(ctx, folder);
    if (holdsTables(ctx)) return true;
    // So that the next start asks for the data folder again.
    if (xbase::Status st = removeRepertoire(ctx); !st) showNumberedError(ctx.dialogs(), st);
    return endRun(ctx, kWrongRestart);
}

// The write test of the start-up, on choix: whether the folder can be written.
bool folderWritable(AppContext& ctx) { return writeTest(ctx).passed(); }

}  // namespace

bool checkWelcomeDataFolder(AppContext& ctx) {
    const QString before = ctx.choix();
    if (!checkFolder(ctx)) return false;
    if (ctx.choix() != before) followDataFolder(ctx);
    return true;
}

void followDataFolder(AppContext& ctx) {
    ctx.access().revokeAdministrator();
    if (!holdsTables(ctx)) return;
    ctx.access().setReadOnlyRun(!folderWritable(ctx));
}

}  // namespace gardalis::shell
