/*
 * Ties each form name to a factory, so a form is built only when its factory runs. The factories
 * hold ctx by reference: it must outlive them.
 */
#include "shell/shell_forms.h"

#include "core/context/app_context.h"
#include "shell/demarrage_form.h"
#include "shell/fondacc_form.h"

namespace gardalis::shell {

using core::AppContext;

void registerShellForms(AppContext& ctx) {
    ctx.forms().registerForm(QStringLiteral("demarrage"),
                             [&ctx] { return std::make_unique<DemarrageForm>(ctx); });
    ctx.forms().registerForm(QStringLiteral("fondacc"),
                             [&ctx] { return std::make_unique<FondaccForm>(ctx); });
}

}  // namespace gardalis::shell
