#include "core/context/named_forms.h"

#include "core/context/app_context.h"

namespace gardalis::core {

QString notAvailableText(const NamedForm& form) {
    return QStringLiteral("Le formulaire « %1 » (%2) n'est pas encore disponible dans cette version "
                          "de Gardalis.")
        .arg(QString::fromUtf8(form.caption), QString::fromUtf8(form.module));
}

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
