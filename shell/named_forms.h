// The forms of the other subsystems that the shell opens by their module
// names; the list and the opening are the core's, shared with the forms
// that open one another.
#pragma once

#include "core/context/named_forms.h"

namespace gardalis::shell {

using core::NamedForm;
using core::notAvailableText;
using core::openNamedForm;
using core::kSallvrn;
using core::kMaterielvrn;
using core::kCompvrn;
using core::kPanvrn;
using core::kLogivrn;
using core::kPretvrn;
using core::kFournvrn;
using core::kContrvrn;
using core::kUtilivrn;
using core::kReseau;
using core::kWaitscan;
using core::kEspiolog;
using core::kParc;
using core::kLogscan;

}  // namespace gardalis::shell
