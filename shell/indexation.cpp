/*
 * Rebuilds the tables of the data folder from within the shell. It first brings the folder setting
 * in the context up to date from its file, then gives the core rebuild that folder and hooks that
 * turn its messages and file requests into dialogs. The failures collected in the report are shown
 * one after the other and decide the result.
 */
#include "shell/indexation.h"

#include "core/context/app_context.h"
#include "core/context/errors.h"
#include "core/rebuild.h"
#include "shell/settings_files.h"

namespace gardalis::shell {

using core::AppContext;
using core::showNumberedError;

namespace {

forms::MessageIcon dialogIcon(core::MessageIcon icon) {
    switch (icon) {
        case core::MessageIcon::kInformation:
            return forms::MessageIcon::kInformation;
        case core::MessageIcon::kExclamation:
            return forms::MessageIcon::kExclamation;
        case core::MessageIcon::kStop:
            return forms::MessageIcon::kStop;
        case core::MessageIcon::kQuestion:
            return forms::MessageIcon::kQuestion;
    }
    return forms::MessageIcon::kNone;
}

// The hooks keep a reference to ctx, so they must not be used after it is gone; here they serve
// one rebuild call.
core::RebuildHooks dialogHooks(AppContext& ctx) {
    core::RebuildHooks hooks;
    hooks.inform = [&ctx](const core::RebuildMessage& m) {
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
    // A missing file is passed over in silence; other read errors are shown, and the rebuild still
    // goes on with the folder in memory.
    if (choix.status().code() != xbase::Code::kNotFound)
        showNumberedError(ctx.dialogs(), choix.status());
}

}  // namespace

bool indexation(AppContext& ctx) {
    rereadDataFolder(ctx);
    const core::RebuildReport report =
        core::rebuildDataFolder(ctx.fileSystem(), ctx.choix().toStdString(), dialogHooks(ctx));
    for (const xbase::Status& failure : report.failures) showNumberedError(ctx.dialogs(), failure);
    return report.failures.empty();
}

}  // namespace gardalis::shell
