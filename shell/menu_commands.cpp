#include "shell/menu_commands.h"

#include "core/context/app_context.h"
#include "core/context/errors.h"
#include "platform/forms/shell_opener.h"
#include "platform/report/report_service.h"
#include "platform/xbase/file.h"
#include "shell/conf_file.h"
#include "shell/indexation.h"
#include "shell/menuacc_window.h"
#include "shell/quitter.h"
#include "shell/startup.h"

namespace gardalis::shell {

using core::AppContext;
using core::showNumberedError;
using forms::MessageIcon;

namespace {

const QString kBackground = QStringLiteral("fondacc");
const QString kGardalis = QStringLiteral("Gardalis");
const QString kPasswordCleared = QStringLiteral("Mot de passe effacé");
const QString kPasswordClearedText =
    QStringLiteral("En relançant GARDALIS,\n vous pourrez redéfinir un nouveau mot de passe");
const QString kNoReports =
    QStringLiteral("Le générateur d'états n'est pas encore disponible dans cette version de Gardalis.");

bool recordFormActive(AppContext& ctx) {
    return ctx.forms().activeFormName() == kRecordFormName;
}

void openBackground(AppContext& ctx) {
    if (!ctx.ended()) ctx.forms().open(kBackground);
}

// The report engine, or null after saying that this build has none.
report::ReportService* reportEngine(AppContext& ctx) {
    report::ReportService* reports = ctx.reports();
    if (!reports) ctx.dialogs().inform(MessageIcon::kInformation, kGardalis, kNoReports);
    return reports;
}

QString foldedName(const QString& name) {
    return name.normalized(QString::NormalizationForm_C).toCaseFolded();
}

}  // namespace

bool accessCheck(AppContext& ctx) {
    if (ctx.fullAccess()) return true;
    ctx.dialogs().inform(MessageIcon::kStop, QString(), kRefusal);
    return false;
}

void lancerindexation(AppContext& ctx) {
    if (ctx.access().readOnlyRun()) {
        ctx.dialogs().inform(MessageIcon::kStop, QString(), kRefusal);
        return;
    }
    // Closes every form (their releasing reverts what is not saved) once the
    // four tables are found, then tries them one by one.
    if (exclusiveUseTest(ctx).passed() && !ctx.ended()) {
        // Failures are shown by the rebuild itself.
        (void)indexation(ctx);
    }
    // The handler of an earlier record save is no longer in force.
    ctx.errors().clear();
    openBackground(ctx);
}

void quitterappli(AppContext& ctx) {
    quitter(ctx);
}

void parametrerdocuments(AppContext& ctx) {
    // Over a record form the designer opens above it, which stays open.
    const bool overRecordForm = recordFormActive(ctx);
    if (!overRecordForm) ctx.forms().releaseAll();
    // The report engine puts the menu bar aside while its windows are open.
    // The store of window preferences it would change: we keep none.
    if (accessCheck(ctx))
        if (report::ReportService* reports = reportEngine(ctx)) reports->design();
    if (!overRecordForm) openBackground(ctx);
}

void editerdocument(AppContext& ctx) {
    // The bar is unavailable over a record form.
    if (recordFormActive(ctx)) return;
    ctx.forms().releaseAll();
    // A layout of the program folder, chosen by the user, in the preview;
    // the engine's messages say why nothing shows.
    if (report::ReportService* reports = reportEngine(ctx)) (void)reports->editDocument();
    openBackground(ctx);
}

void ouvrirFiche(AppContext& ctx, const NamedForm& form) {
    openNamedForm(ctx, form);
}

void ouvrirAvecControle(AppContext& ctx, const NamedForm& form) {
    if (accessCheck(ctx)) openNamedForm(ctx, form);
}

void effacermotdepasse(AppContext& ctx) {
    if (!accessCheck(ctx)) return;
    // Already gone (chosen twice in a run): the state asked for is there.
    if (auto path = xbase::findFileAnyCase(ctx.fileSystem(), ctx.dataFile(kConfFile))) {
        if (xbase::Status st = ctx.fileSystem().remove(*path); !st) {
            showNumberedError(ctx.dialogs(), st);
            return;
        }
    }
    ctx.dialogs().inform(MessageIcon::kInformation, kPasswordCleared, kPasswordClearedText);
}

void ouvrirapropos(AppContext& ctx) {
    ctx.forms().open(QStringLiteral("apropos"));
}

QString helpPagePath(AppContext& ctx) {
    const QString folder = ctx.programFolder();
    const QString wanted = foldedName(kHelpPage);
    if (auto names = ctx.fileSystem().list(folder.toStdString())) {
        for (const std::string& name : *names) {
            const QString candidate = QString::fromStdString(name);
            if (foldedName(candidate) == wanted) return folder + candidate;
        }
    }
    return folder + kHelpPage;
}

void afficheraide(AppContext& ctx) {
    const QString path = helpPagePath(ctx);
    if (!ctx.fileSystem().exists(path.toStdString())) {
        ctx.dialogs().inform(MessageIcon::kExclamation, kGardalis,
                             QStringLiteral("Page d'aide introuvable : ") + path);
        return;
    }
    const QUrl url = forms::localPageUrl(path);
    // The active form's hyperlink control when it has one (the welcome
    // screen), else the desktop directly: "?" works over every form.
    forms::Form* active = ctx.forms().activeForm();
    auto* link = active && active->window()
                     ? active->window()->findChild<HyperlinkControl*>(QStringLiteral("Hyperlink1"))
                     : nullptr;
    const bool opened = link ? link->navigate(url) : ctx.shellOpener() && ctx.shellOpener()->open(url);
    if (!opened)
        ctx.dialogs().inform(MessageIcon::kExclamation, kGardalis,
                             QStringLiteral("La page d'aide n'a pas pu être ouverte : ") + path);
}

}  // namespace gardalis::shell
