// The probe and import forms, registered by their module names so that
// the menu bar and the record forms open them.
#pragma once

namespace gardalis::core {
class AppContext;
}

namespace gardalis::probe {

void registerProbeForms(core::AppContext& ctx);

}  // namespace gardalis::probe
