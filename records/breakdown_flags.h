// The breakdown flags: `panne` of a machine (materiel) and of a component
// (composan). Saving an open breakdown sets its machine's flag and that of
// the component it names; saving a repaired one, or deleting one, clears
// the flags of its machine and of every component the machine holds. A
// blank machine or component reference names no row: it changes nothing
// (a blank key would otherwise reach every component in no machine).
#pragma once

#include <string>

#include "platform/xbase/session.h"

namespace gardalis::records {

// Sets `panne` to `flag` on the rows of `view` whose `keyField` holds
// exactly `key` (trailing blanks aside); rows already so are left alone, so
// that nothing is written, nor locked, for them. The current row moves.
xbase::Status setFlagWhere(xbase::View& view, const char* keyField, const std::string& key, bool flag);

// The flags of an open breakdown of `machine`, with `component` broken down
// (blank: the whole machine).
xbase::Status flagOpenBreakdown(xbase::View& machines, xbase::View& components, const std::string& machine,
                                const std::string& component);
// The flags a repair or a deletion of a breakdown of `machine` clears.
xbase::Status clearBreakdownFlags(xbase::View& machines, xbase::View& components, const std::string& machine);

// A reference as the tables hold it compares without its trailing blanks.
std::string trimmedKey(std::string key);

}  // namespace gardalis::records
