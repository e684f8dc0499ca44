/*
 * Opens a form by its module name, or tells the user that it is not available. Registration in the
 * context's form registry decides between the two, and both wordings of the notice end in the same
 * sentence.
 */
#include "core/context/named_forms.h"

#include "core/context/app_context.h"

namespace gardalis::core {

namespace {

QString notAvailable(const QString& caption, const QString& module) {
    return QStringLiteral("Le formulaire « %1 » (%2) n'est pas encore disponible dans cette version "
                          "de Gardalis.")
        .arg(caption, module);
}

}  // namespace

QString notAvailableText(const NamedForm& form) {
    return notAvailable(QString::fromUtf8(form.caption), QString::fromUtf8(form.module));
}

// Finds the caption from the module name alone; a module outside this list, say "abc", stands for
// its own caption: « abc » (abc).
QString notAvailableText(const QString& module) {
    for (const NamedForm& form : {kSallvrn, kMaterielvrn, kCompvrn, kPanvrn, kLogivrn, kPretvrn, kFournvrn, kContrvrn,
                                  kUtilivrn, kReseau, kWaitscan, kEspiolog, kParc, kLogscan, kChoixlog})
        if (module == QString::fromUtf8(form.module)) return notAvailableText(form);
    return notAvailable(module, module);
}

// Null after the notice, so callers must test the result before using the form.
forms::Form* openNamedForm(AppContext& ctx, const NamedForm& form) {
    const QString module = QString::fromUtf8(form.module);
    if (!ctx.forms().isRegistered(module)) {
        ctx.dialogs().inform(forms::MessageIcon::kInformation, QStringLiteral("Gardalis"),
                             notAvailableText(form));
        return nullptr;
    }
    return ctx.forms().open(module);
}

}  // namespace gardalis::core
