#include "records/records_forms.h"

#include "core/context/app_context.h"
#include "core/context/named_forms.h"
#include "records/panvrn_form.h"

namespace gardalis::records {

void registerRecordsForms(core::AppContext& ctx) {
    recordform::registerRecordForm<PanvrnForm>(ctx.forms(), QString::fromUtf8(core::kPanvrn.module), ctx);
}

}  // namespace gardalis::records
