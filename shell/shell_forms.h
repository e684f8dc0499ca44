// The forms of the shell, registered by their module names.
#pragma once

namespace gardalis::core {
class AppContext;
}

namespace gardalis::shell {

// "demarrage" (the password form) and "fondacc" (the background screen).
void registerShellForms(core::AppContext& ctx);

}  // namespace gardalis::shell
