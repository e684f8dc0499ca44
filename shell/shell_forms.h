// The forms of the shell, registered by their module names.
#pragma once

namespace gardalis::shell {

class AppContext;

// "demarrage" (the password form) and "fondacc" (the background screen).
void registerShellForms(AppContext& ctx);

}  // namespace gardalis::shell
