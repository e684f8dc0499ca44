#include "shell/settings_files.h"

#include <algorithm>

#include "core/context/app_context.h"
#include "platform/xbase/memvars.h"

namespace gardalis::shell {

using core::AppContext;
using core::withFinalSlash;

namespace {

using xbase::Code;
using xbase::MemType;
using xbase::MemVar;
using xbase::Status;

// Lengths of the stored form of the password, in hex digits.
constexpr size_t kSelDigits = 32;
constexpr size_t kEmpreinteDigits = 64;

bool isLowerHex(const std::string& text, size_t digits) {
    return text.size() == digits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The data-folder file of that name, whatever the case of its name; the
// lower-case name when there is none.
std::string dataFilePath(AppContext& ctx, const char* name) {
    const std::string wanted = ctx.dataFile(name);
    auto found = xbase::findFileAnyCase(ctx.fileSystem(), wanted);
    return found ? *found : wanted;
}

StoredPassword unusable(const std::string& path, Status problem) {
    StoredPassword out;
    out.kind = StoredPassword::Kind::kUnusable;
    out.path = path;
    out.problem = std::move(problem);
    return out;
}

StoredPassword classify(const std::vector<MemVar>& vars, const std::string& path) {
    StoredPassword out;
    out.path = path;
    const MemVar* empreinte = xbase::findMemVar(vars, "empreinte", MemType::kText);
    const MemVar* sel = xbase::findMemVar(vars, "sel", MemType::kText);
    const MemVar* passe = xbase::findMemVar(vars, "passe", MemType::kText);
    if (empreinte) {
        if (!sel || !isLowerHex(sel->text, kSelDigits) ||
            !isLowerHex(empreinte->text, kEmpreinteDigits))
            return unusable(path, {Code::kDamaged, "Le mot de passe enregistré dans « " + path +
                                                       " » est endommagé (sel ou empreinte "
                                                       "incomplets)."});
        out.kind = StoredPassword::Kind::kHashed;
        out.sel = sel->text;
        out.empreinte = empreinte->text;
        return out;
    }
    if (passe) {
        out.kind = StoredPassword::Kind::kClear;
        out.passe = passe->text;
        return out;
    }
    return unusable(path, {Code::kDamaged, "Le fichier « " + path +
                                               " » ne contient aucun mot de passe (ni empreinte "
                                               "ni passe)."});
}

}  // namespace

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
    return v && v->logical;
}

Status writeDroits(AppContext& ctx) {
    return xbase::writeMemVars(ctx.fileSystem(), ctx.dataFile(kDroitsFile),
                               {MemVar::ofLogical("lectureseule", false)});
}

StoredPassword readConf(AppContext& ctx) {
    const std::string path = dataFilePath(ctx, kConfFile);
    if (!ctx.fileSystem().exists(path)) {
        StoredPassword absent;
        absent.path = path;
        return absent;
    }
    auto vars = xbase::readMemVars(ctx.fileSystem(), path);
    if (!vars) return unusable(path, vars.status());
    return classify(*vars, path);
}

Status writeConf(AppContext& ctx, const std::string& path, const std::string& sel,
                 const std::string& empreinte) {
    return xbase::writeMemVars(
        ctx.fileSystem(), path,
        {MemVar::ofText("sel", sel), MemVar::ofText("empreinte", empreinte)});
}

}  // namespace gardalis::shell
