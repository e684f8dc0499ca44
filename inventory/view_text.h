// A field of a view's current row as the forms show it, as the inventory names it.
#pragma once

#include "recordform/view_text.h"

namespace gardalis::inventory {

using recordform::currentFlag;
using recordform::currentText;
using recordform::fieldNames;

}  // namespace gardalis::inventory
