// The small read-only tables of related rows, as the inventory names them.
#pragma once

#include "recordform/view_rows_model.h"

namespace gardalis::inventory {

using recordform::RowsColumn;
using recordform::ViewRowsModel;

}  // namespace gardalis::inventory
