// The forms of the equipment inventory, registered by their module names
// so that the menu bar, the welcome screen and the other forms open them.
#pragma once

namespace gardalis::core {
class AppContext;
}

namespace gardalis::inventory {

// materielvrn and compvrn.
void registerInventoryForms(core::AppContext& ctx);

}  // namespace gardalis::inventory
