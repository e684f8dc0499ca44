/*
 * Gives the form registry one factory per welcome form. Each lambda captures ctx by reference, so
 * the context must live as long as the factories can be called.
 */
#include "shell/welcome_forms.h"

#include "core/context/app_context.h"
#include "shell/apropos_form.h"
#include "shell/menuacc_form.h"

namespace gardalis::shell {

void registerWelcomeForms(core::AppContext& ctx) {
    ctx.forms().registerForm(QStringLiteral("menuacc"),
                             [&ctx] { return std::make_unique<MenuaccForm>(ctx); });
    ctx.forms().registerForm(QStringLiteral("apropos"),
                             [&ctx] { return std::make_unique<AproposForm>(ctx); });
}

}  // namespace gardalis::shell
