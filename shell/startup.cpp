#include "shell/startup.h"

#include <string>
#include <vector>

#include "core/context/app_context.h"
#include "platform/xbase/table.h"
#include "shell/indexation.h"
#include "shell/quitter.h"
#include "shell/settings_files.h"

namespace gardalis::shell {

using core::AppContext;

namespace {

using core::ErrorFacts;
using core::showNumberedError;
using core::withFinalSlash;
using forms::MessageIcon;

const QString kDataTitle = QStringLiteral("Où sont les données ?");
const QString kChooseFolder = QStringLiteral("Choisissez le répertoire de travail");
const QString kWrongFolder = QStringLiteral("Mauvais répertoire.");
const QString kProgram = QStringLiteral("executer");
constexpr const char* kCheckedTable = "logiciel.dbf";

const QString kGesterr3AccessDenied = QStringLiteral(
    "Vos droits d'accès réseau sont limités pour cette application.\n\n"
    "Accès au logiciel en lecture seule");
const QString kGesterr2AccessDenied = QStringLiteral(
    "Un autre ordinateur utilise actuellement l'application, l'indexation ne peut donc pas "
    "s'effectuer. !");

// gesterr3 and gesterr2 differ only in their message for a refused access.
void startupTestHandler(forms::Dialogs& dialogs, const ErrorFacts& facts,
                        const QString& accessDenied) {
    if (facts.number == core::kErrorAccessDenied)
        dialogs.inform(MessageIcon::kInformation, QStringLiteral("Gardalis"), accessDenied);
    else
        showNumberedError(dialogs, facts);
}

bool askDataFolder(AppContext& ctx) {
    ctx.dialogs().inform(MessageIcon::kInformation, kDataTitle, kChooseFolder);
    const QString folder = ctx.dialogs().chooseFolder();
    if (folder.isEmpty()) return false;
    ctx.setChoix(withFinalSlash(folder));
    // No handler is in force here: a refused write is shown plainly, and
    // the run goes on with the folder chosen.
    if (xbase::Status st = writeRepertoire(ctx, ctx.choix()); !st)
        showNumberedError(
            ctx.dialogs(),
            ErrorFacts::of(st, QStringLiteral("écriture de repertoire.mem"), kProgram));
    return true;
}

// choix from repertoire.mem, or from the folder dialog when there is none.
// A damaged file is shown, then taken as missing.
bool findDataFolder(AppContext& ctx) {
    if (repertoireExists(ctx)) {
        auto choix = readRepertoire(ctx);
        if (choix) {
            ctx.setChoix(*choix);
            return true;
        }
        showNumberedError(ctx.dialogs(), choix.status());
    }
    return askDataFolder(ctx);
}

bool dataFileExists(AppContext& ctx, const char* name) {
    return xbase::findFileAnyCase(ctx.fileSystem(), ctx.dataFile(name)).isOk();
}

// A folder without the software table is forgotten, so that the next
// start asks again.
bool checkDataFolder(AppContext& ctx) {
    if (dataFileExists(ctx, kCheckedTable)) return true;
    ctx.dialogs().inform(MessageIcon::kStop, kDataTitle, kWrongFolder);
    if (xbase::Status st = removeRepertoire(ctx); !st) showNumberedError(ctx.dialogs(), st);
    return false;
}

// The path of a table of the test, asking for it when it is missing;
// empty when the user cancelled.
std::string locateTable(AppContext& ctx, const char* name) {
    auto found = xbase::findFileAnyCase(ctx.fileSystem(), ctx.dataFile(name));
    if (found) return *found;
    return ctx.dialogs().locateFile(QString::fromUtf8(name), forms::tableFilter()).toStdString();
}

xbase::Status openExclusively(AppContext& ctx, const std::string& path, const char* name) {
    if (path.empty())
        return {xbase::Code::kNotFound, "La table « " + ctx.dataFile(name) + " » est introuvable."};
    auto table = xbase::Table::open(ctx.fileSystem(), path, {xbase::Access::kExclusive});
    // Closed at once: the test holds no table after it.
    return table ? xbase::Status() : table.status();
}

void readOnlyStart(AppContext& ctx) {
    ctx.access().setReadOnlyRun(true);
    ctx.forms().open(QStringLiteral("fondacc"));
}

void askPassword(AppContext& ctx) {
    if (forms::Form* form = ctx.forms().open(QStringLiteral("demarrage")))
        ctx.forms().waitUntilReleased(form);
}

}  // namespace

void gesterr3(forms::Dialogs& dialogs, const ErrorFacts& facts) {
    startupTestHandler(dialogs, facts, kGesterr3AccessDenied);
}

void gesterr2(forms::Dialogs& dialogs, const ErrorFacts& facts) {
    startupTestHandler(dialogs, facts, kGesterr2AccessDenied);
}

TestOutcome writeTest(AppContext& ctx) {
    xbase::Status st = writeDroits(ctx);
    if (st) return {};
    const ErrorFacts facts = ErrorFacts::of(st, QStringLiteral("écriture de droits.mem"), kProgram);
    gesterr3(ctx.dialogs(), facts);
    return {facts.number};
}

TestOutcome exclusiveUseTest(AppContext& ctx) {
    std::vector<std::string> paths;
    for (const char* name : kExclusiveTables) paths.push_back(locateTable(ctx, name));
    ctx.forms().releaseAll();
    for (size_t i = 0; i < paths.size(); ++i) {
        xbase::Status st = openExclusively(ctx, paths[i], kExclusiveTables[i]);
        if (st) continue;
        const ErrorFacts facts = ErrorFacts::of(
            st,
            QStringLiteral("ouverture exclusive de %1").arg(QString::fromUtf8(kExclusiveTables[i])),
            kProgram);
        gesterr2(ctx.dialogs(), facts);
        return {facts.number};
    }
    return {};
}

StartOutcome executer(AppContext& ctx) {
    if (!findDataFolder(ctx) || !checkDataFolder(ctx)) {
        quitter(ctx);
        return StartOutcome::kEnded;
    }
    if (!writeTest(ctx).passed()) {
        readOnlyStart(ctx);
        return StartOutcome::kReadOnly;
    }
    // Another workstation at work: no rebuild, but the password all the
    // same. A rebuild that could not finish has said why; the run goes on.
    if (exclusiveUseTest(ctx).passed()) indexation(ctx);
    if (ctx.ended()) return StartOutcome::kEnded;
    askPassword(ctx);
    if (ctx.ended()) return StartOutcome::kEnded;
    ctx.access().setReadOnlyRun(false);
    return StartOutcome::kStarted;
}

}  // namespace gardalis::shell
