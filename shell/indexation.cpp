#include "shell/indexation.h"

#include "shell/app_context.h"
#include "shell/error_handlers.h"
#include "shell/settings_files.h"
#include "shell/tables/rebuild.h"

namespace gardalis::shell {

namespace {

forms::MessageIcon dialogIcon(tables::MessageIcon icon) {
    switch (icon) {
        case tables::MessageIcon::kInformation:
            return forms::MessageIcon::kInformation;
        case tables::MessageIcon::kExclamation:
            return forms::MessageIcon::kExclamation;
        case tables::MessageIcon::kStop:
            return forms::MessageIcon::kStop;
        case tables::MessageIcon::kQuestion:
            return forms::MessageIcon::kQuestion;
    }
    return forms::MessageIcon::kNone;
}

tables::RebuildHooks dialogHooks(AppContext& ctx) {
    tables::RebuildHooks hooks;
    hooks.inform = [&ctx](const tables::RebuildMessage& m) {
        ctx.dialogs().inform(dialogIcon(m.icon), QString::fromStdString(m.title),
                             QString::fromStdString(m.text));
    };
    hooks.locate = [&ctx](const std::string& fileName) {
        return ctx.dialogs()
            .locateFile(QString::fromStdString(fileName), forms::tableFilter())
            .toStdString();
    };
    return hooks;
}

// The data folder as repertoire.mem holds it now; the one in memory when
// the file cannot be read.
void rereadDataFolder(AppContext& ctx) {
    auto choix = readRepertoire(ctx);
    if (choix) {
        ctx.setChoix(*choix);
        return;
    }
    if (choix.status().code() != xbase::Code::kNotFound)
        showNumberedError(ctx.dialogs(), choix.status());
}

}  // namespace

bool indexation(AppContext& ctx) {
    rereadDataFolder(ctx);
    const tables::RebuildReport report =
        tables::rebuildDataFolder(ctx.fileSystem(), ctx.choix().toStdString(), dialogHooks(ctx));
    for (const xbase::Status& failure : report.failures) showNumberedError(ctx.dialogs(), failure);
    return report.failures.empty();
}

}  // namespace gardalis::shell
