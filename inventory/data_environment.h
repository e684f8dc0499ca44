// The data environment tables live in the framework; the inventory forms
// keep their unqualified names.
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
