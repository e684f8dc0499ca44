// The current-row texts live in the framework; the inventory forms keep
// their unqualified names.
#pragma once

#include "recordform/view_text.h"

namespace gardalis::inventory {
using recordform::currentFlag;
using recordform::currentText;
using recordform::fieldNames;
}  // namespace gardalis::inventory
