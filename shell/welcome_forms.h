// The forms of the home of the program, registered by their module names:
// "menuacc" (the welcome screen) and "apropos" (the about screen).
#pragma once

namespace gardalis::core {
class AppContext;
}

namespace gardalis::shell {

void registerWelcomeForms(core::AppContext& ctx);

}  // namespace gardalis::shell
