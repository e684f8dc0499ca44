// How the forms of the inventory open other forms: by module name (a form
// this build does not have yet gets a message naming it) and then by one
// of the protocols of an opening on a key, run on the opened form's
// RecordTarget in the order the forms rely on.
#pragma once

#include <QString>
#include <vector>

#include "core/context/named_forms.h"
#include "core/context/record_target.h"

namespace gardalis::core {
class AppContext;
}
namespace gardalis::recordform {
class RecordFormSet;
}

namespace gardalis::inventory {

// A text key at the full width of the field that holds it, so that the
// opened form finds that key alone ("A1" is not "A10"; a blank key finds
// nothing).
xbase::Value fullWidthKey(const QString& key, int width);

// The record form `form` names, opened; null when it did not open (a
// message said why).
recordform::RecordFormSet* openRecordForm(core::AppContext& ctx, const core::NamedForm& form);

// Drill-down: the one record of the key on the record page, the list page
// locked, navigation hidden, New disabled.
recordform::RecordFormSet* drillDown(core::AppContext& ctx, const core::NamedForm& form,
                                     const std::vector<core::HandedCondition>& conditions);
// Filtered list: the rows of the key on the list page, New disabled.
recordform::RecordFormSet* filteredList(core::AppContext& ctx, const core::NamedForm& form,
                                        const std::vector<core::HandedCondition>& conditions);
// Create-reference: the form on its record page, for the user to make the
// record the caller lacks; `keptOnTop` puts it above the other windows.
recordform::RecordFormSet* createReference(core::AppContext& ctx, const core::NamedForm& form,
                                           bool keptOnTop);

}  // namespace gardalis::inventory
