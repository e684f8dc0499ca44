// A record form's tables and relations as tables, as the inventory names them.
#pragma once

#include "recordform/data_environment.h"

namespace gardalis::inventory {

using recordform::kBuffered;
using recordform::kUnbuffered;
using recordform::openAndRelate;
using recordform::openViews;
using recordform::relateViews;
using recordform::RelationSpec;
using recordform::ViewSpec;

}  // namespace gardalis::inventory
