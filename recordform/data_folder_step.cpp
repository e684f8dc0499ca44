#include "recordform/data_folder_step.h"

#include "core/context/app_context.h"
#include "platform/xbase/memvars.h"
#include "platform/xbase/file.h"
#include "recordform/entity_form.h"

namespace gardalis::recordform {

namespace {

using forms::MessageIcon;

constexpr const char* kRepertoireFile = "repertoire.mem";  // program folder: choix
constexpr const char* kMachinesTable = "materiel.dbf";

void showFailure(core::AppContext& ctx, const xbase::Status& status) {
    ctx.dialogs().inform(MessageIcon::kStop, QStringLiteral("Gardalis"), QString::fromStdString(status.message()));
}

// choix as repertoire.mem holds it; false when the file is missing or
// cannot be read (a damaged file is said).
bool restoreChoix(core::AppContext& ctx) {
    xbase::FileSystem& fs = ctx.fileSystem();
    const std::string path = ctx.programFile(kRepertoireFile);
    if (!fs.exists(path)) return false;
    auto vars = xbase::readMemVars(fs, path);
    auto choix = vars ? xbase::requireMemVar(*vars, "choix", xbase::MemType::kText, path)
                      : xbase::Result<xbase::MemVar>(vars.status());
    if (!choix) {
        showFailure(ctx, choix.status());
        return false;
    }
    ctx.setChoix(core::withFinalSlash(QString::fromStdString(choix->text)));
    return true;
}

void askForChoix(core::AppContext& ctx) {
    const QString folder = ctx.dialogs().chooseFolder();
    if (folder.trimmed().isEmpty()) return;
    ctx.setChoix(core::withFinalSlash(folder));
    const xbase::Status st = xbase::writeMemVars(ctx.fileSystem(), ctx.programFile(kRepertoireFile),
                                                 {xbase::MemVar::ofText("choix", ctx.choix().toStdString())});
    // The folder stays chosen for this run even when it cannot be remembered.
    if (!st) showFailure(ctx, st);
}

}  // namespace

bool runDataFolderStep(core::AppContext& ctx) {
    if (ctx.choix().isEmpty() && !restoreChoix(ctx)) askForChoix(ctx);
    if (!ctx.choix().isEmpty() && xbase::findFileAnyCase(ctx.fileSystem(), ctx.dataFile(kMachinesTable)))
        return true;
    ctx.dialogs().inform(MessageIcon::kNone, QString(), kWrongFolder);
    return false;
}

}  // namespace gardalis::recordform
