// The related-record grid lives in the framework; the inventory forms keep
// its unqualified name.
#pragma once

#include "recordform/related_grid.h"

namespace gardalis::inventory {
using recordform::RelatedGrid;
using recordform::RelatedRow;
}  // namespace gardalis::inventory
