// The probe and import forms, registered by their module names so that
// the menu bar and the record forms open them: waitscan (with tovane),
// espiolog, parc and logscan.
#pragma once

#include "probe/probe_services.h"

namespace gardalis::core {
class AppContext;
}

namespace gardalis::probe {

// With the services of this machine.
void registerProbeForms(core::AppContext& ctx);
// With the services given, which must outlive the forms (tests).
void registerProbeForms(core::AppContext& ctx, ProbeServices& services);

}  // namespace gardalis::probe
