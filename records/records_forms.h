// The forms of the service records, registered by their module names so
// that the menu bar, the welcome screen and the other forms open them.
#pragma once

namespace gardalis::core {
class AppContext;
}

namespace gardalis::records {

void registerRecordsForms(core::AppContext& ctx);

}  // namespace gardalis::records
