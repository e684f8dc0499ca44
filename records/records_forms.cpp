#include "records/records_forms.h"

#include "core/context/app_context.h"
#include "core/context/named_forms.h"
#include "records/pretvrn_form.h"
#include "records/sallvrn_form.h"

namespace gardalis::records {

void registerRecordsForms(core::AppContext& ctx) {
    (void)ctx;  // each service record form adds its registration here
    recordform::registerRecordForm<PretvrnForm>(ctx.forms(), QString::fromUtf8(core::kPretvrn.module), ctx);
    recordform::registerRecordForm<SallvrnForm>(ctx.forms(), QString::fromUtf8(core::kSallvrn.module), ctx);
}

}  // namespace gardalis::records
