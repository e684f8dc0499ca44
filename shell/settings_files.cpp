/*
 * Reads and writes the small memory-variable files that keep the shell's settings, two of them
 * located by programFile and droits.mem by dataFile. Failures travel back as a status for the
 * caller to show, except in readAcces, which turns them into false.
 */
#include "shell/settings_files.h"

#include "core/context/app_context.h"
#include "platform/xbase/memvars.h"

namespace gardalis::shell {

using core::AppContext;
using core::withFinalSlash;

using xbase::MemType;
using xbase::MemVar;
using xbase::Status;

bool repertoireExists(AppContext& ctx) {
    return ctx.fileSystem().exists(ctx.programFile(kRepertoireFile));
}

xbase::Result<QString> readRepertoire(AppContext& ctx) {
    const std::string path = ctx.programFile(kRepertoireFile);
    auto vars = xbase::readMemVars(ctx.fileSystem(), path);
    if (!vars) return vars.status();
    auto choix = xbase::requireMemVar(*vars, "choix", MemType::kText, path);
    if (!choix) return choix.status();
    // A hand-made file may leave out the final separator.
    return withFinalSlash(QString::fromStdString(choix->text));
}

Status writeRepertoire(AppContext& ctx, const QString& choix) {
    return xbase::writeMemVars(ctx.fileSystem(), ctx.programFile(kRepertoireFile),
                               {MemVar::ofText("choix", choix.toStdString())});
}

Status removeRepertoire(AppContext& ctx) {
    const std::string path = ctx.programFile(kRepertoireFile);
    // A file already absent counts as removed, so the caller gets success and has no error to
    // show.
    if (!ctx.fileSystem().exists(path)) return {};
    return ctx.fileSystem().remove(path);
}

Status writeAcces(AppContext& ctx, bool accestotal) {
    return xbase::writeMemVars(ctx.fileSystem(), ctx.programFile(kAccesFile),
                               {MemVar::ofLogical("accestotal", accestotal)});
}

bool readAcces(AppContext& ctx) {
    auto vars = xbase::readMemVars(ctx.fileSystem(), ctx.programFile(kAccesFile));
    if (!vars) return false;
    const MemVar* v = xbase::findMemVar(*vars, "accestotal", MemType::kLogical);
    // A missing variable gives false just as a stored false does; the caller cannot tell them
    // apart.
    return v && v->logical;
}

Status writeDroits(AppContext& ctx) {
    // The value is fixed because writeTest looks only at the status of the write.
    return xbase::writeMemVars(ctx.fileSystem(), ctx.dataFile(kDroitsFile),
                               {MemVar::ofLogical("lectureseule", false)});
}

}  // namespace gardalis::shell
