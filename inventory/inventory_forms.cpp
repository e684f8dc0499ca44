/*
 * Binds the machine and component form classes to their module names in the context's form
 * registry, then passes the same context on for the software forms to register themselves.
 */
#include "inventory/inventory_forms.h"

#include "core/context/app_context.h"
#include "core/context/named_forms.h"
#include "inventory/compvrn_form.h"
#include "inventory/materielvrn_form.h"
#include "inventory/software_forms.h"

namespace gardalis::inventory {

void registerInventoryForms(core::AppContext& ctx) {
    recordform::registerRecordForm<MaterielvrnForm>(ctx.forms(), QString::fromUtf8(core::kMaterielvrn.module), ctx);
    recordform::registerRecordForm<CompvrnForm>(ctx.forms(), QString::fromUtf8(core::kCompvrn.module), ctx);
    registerSoftwareForms(ctx);
}

}  // namespace gardalis::inventory
