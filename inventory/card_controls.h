// The card controls live in the framework; the inventory forms keep their
// unqualified names.
#pragma once

#include "recordform/card_controls.h"

namespace gardalis::inventory {
using recordform::button;
using recordform::drillLabel;
using recordform::dropDown;
using recordform::plusButton;
using recordform::shownBox;
using recordform::spinner;
}  // namespace gardalis::inventory
