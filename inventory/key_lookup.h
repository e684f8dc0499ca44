// The whole-key lookups of the record forms, as the inventory names them.
#pragma once

#include "recordform/key_lookup.h"

namespace gardalis::inventory {

using recordform::findByKey;
using recordform::flagOf;
using recordform::fullWidth;
using recordform::textByKey;
using recordform::textOf;

}  // namespace gardalis::inventory
