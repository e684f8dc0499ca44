/*
 * Registers seven record forms in the context's form registry, each class under the module name
 * held by its core constant. Other forms reach them by that name alone: the network form, for one,
 * opens the rooms form through kSallvrn.module.
 */
#include "records/records_forms.h"

#include "core/context/app_context.h"
#include "core/context/named_forms.h"
#include "records/contrvrn_form.h"
#include "records/fournvrn_form.h"
#include "records/panvrn_form.h"
#include "records/pretvrn_form.h"
#include "records/reseau_form.h"
#include "records/sallvrn_form.h"
#include "records/utilivrn_form.h"

namespace gardalis::records {

void registerRecordsForms(core::AppContext& ctx) {
    // The UTF-8 name becomes a QString here just as it does for callers, so both sides compare
    // equal as long as they use the same constant.
    recordform::registerRecordForm<PanvrnForm>(ctx.forms(), QString::fromUtf8(core::kPanvrn.module), ctx);
    recordform::registerRecordForm<FournvrnForm>(ctx.forms(), QString::fromUtf8(core::kFournvrn.module), ctx);
    recordform::registerRecordForm<ContrvrnForm>(ctx.forms(), QString::fromUtf8(core::kContrvrn.module), ctx);
    recordform::registerRecordForm<UtilivrnForm>(ctx.forms(), QString::fromUtf8(core::kUtilivrn.module), ctx);
    recordform::registerRecordForm<ReseauForm>(ctx.forms(), QString::fromUtf8(core::kReseau.module), ctx);
    recordform::registerRecordForm<PretvrnForm>(ctx.forms(), QString::fromUtf8(core::kPretvrn.module), ctx);
    recordform::registerRecordForm<SallvrnForm>(ctx.forms(), QString::fromUtf8(core::kSallvrn.module), ctx);
}

}  // namespace gardalis::records
