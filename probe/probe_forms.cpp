#include "probe/probe_forms.h"

#include "core/context/app_context.h"

namespace gardalis::probe {

void registerProbeForms(core::AppContext& ctx) {
    (void)ctx;  // each probe and import form adds its registration here
}

}  // namespace gardalis::probe
