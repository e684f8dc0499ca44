/*
 * Enters two forms in the context's registry under their module names, both working on that same
 * context.
 */
#include "inventory/software_forms.h"

#include "core/context/app_context.h"
#include "core/context/named_forms.h"
#include "inventory/choixlog_dialog.h"
#include "inventory/logivrn_form.h"

namespace gardalis::inventory {

void registerSoftwareForms(core::AppContext& ctx) {
    recordform::registerRecordForm<LogivrnForm>(ctx.forms(), QString::fromUtf8(core::kLogivrn.module), ctx);
    // The factory holds ctx by reference, so ctx must outlive it.
    ctx.forms().registerForm(QString::fromUtf8(core::kChoixlog.module),
                             [&ctx] { return std::make_unique<ChoixlogDialog>(ctx); });
}

}  // namespace gardalis::inventory
