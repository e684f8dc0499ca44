// The fleet value of the machines list: the francs prices of the machines
// listed, summed, and that sum in euros (the sum converted, not a sum of
// the euro prices), both shown as whole amounts grouped by thousands.
#pragma once

#include <QString>

#include "platform/xbase/value.h"

namespace gardalis::inventory {

struct FleetValue {
    xbase::Decimal francs;
    xbase::Decimal euros;
};

// The value of a francs sum; none when it cannot be converted.
xbase::Result<FleetValue> fleetValueOf(const xbase::Decimal& francs);

// A whole amount, rounded half away from zero, digits grouped by three
// with a space: "1 311 914".
QString wholeAmountText(const xbase::Decimal& amount);

}  // namespace gardalis::inventory
