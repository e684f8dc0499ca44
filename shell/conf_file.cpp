/*
 * Reads and writes the stored administrator password as named text variables. readConf finds the
 * file, reads its variables and has classify sort them into a hashed or a clear form; a failed
 * read or a bad content comes back as kUnusable with the reason. Callers get the path in each
 * result, so that a later writeConf can target the same file.
 */
#include "shell/conf_file.h"

#include <algorithm>
#include <vector>

#include "platform/xbase/memvars.h"

namespace gardalis::shell {

namespace {

using xbase::Code;
using xbase::MemType;
using xbase::MemVar;
using xbase::Status;

// Lengths of the stored form of the password, in hex digits.
constexpr size_t kSelDigits = 32;
constexpr size_t kEmpreinteDigits = 64;

// The length is tested too, so an empty or cut text fails, and so does a digit in upper case such
// as 'A'.
bool isLowerHex(const std::string& text, size_t digits) {
    return text.size() == digits && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The data-folder file of that name, whatever the case of its name; the
// lower-case name when there is none.
std::string dataFilePath(xbase::FileSystem& fs, const std::string& choix, const char* name) {
    const std::string wanted = choix + name;
    auto found = xbase::findFileAnyCase(fs, wanted);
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
    // empreinte is looked at before passe: when a file holds both, the hash counts. A damaged hash
    // is reported at once and does not fall back to passe.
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

StoredPassword readConf(xbase::FileSystem& fs, const std::string& choix) {
    const std::string path = dataFilePath(fs, choix, kConfFile);
    if (!fs.exists(path)) {
        StoredPassword absent;
        absent.path = path;
        return absent;
    }
    auto vars = xbase::readMemVars(fs, path);
    // A file that exists but can't be read must not pass for kAbsent, which means that no password
    // is defined yet.
    if (!vars) return unusable(path, vars.status());
    return classify(*vars, path);
}

// Pass the path that readConf returned: it keeps the case of an existing name, where a rebuilt
// lower-case path could name a second file. The two texts are not checked here, but readConf will
// refuse them unless they have 32 and 64 lower-case hex digits.
Status writeConf(xbase::FileSystem& fs, const std::string& path, const std::string& sel,
                 const std::string& empreinte) {
    return xbase::writeMemVars(
        fs, path, {MemVar::ofText("sel", sel), MemVar::ofText("empreinte", empreinte)});
}

}  // namespace gardalis::shell
