#include "records/records_forms.h"

#include "core/context/app_context.h"

namespace gardalis::records {

void registerRecordsForms(core::AppContext& ctx) {
    (void)ctx;  // each service record form adds its registration here
}

}  // namespace gardalis::records
