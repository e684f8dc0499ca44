// The software forms of the inventory, registered by their module names:
// the software form logivrn and the software assignment dialog choixlog.
#pragma once

namespace gardalis::core {
class AppContext;
}

namespace gardalis::inventory {

void registerSoftwareForms(core::AppContext& ctx);

}  // namespace gardalis::inventory
