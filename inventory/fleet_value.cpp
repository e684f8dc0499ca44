/*
 * Converts a francs sum to euros with a single division, rounded to two decimals, and turns
 * amounts into grouped whole numbers for display.
 */
#include "inventory/fleet_value.h"

#include "recordform/price_pair.h"

namespace gardalis::inventory {

xbase::Result<FleetValue> fleetValueOf(const xbase::Decimal& francs) {
    auto euros = francs.dividedBy(recordform::francsPerEuro(), 2);
    if (!euros) return euros.status();
    return FleetValue{francs, *euros};
}

QString wholeAmountText(const xbase::Decimal& amount) {
    auto whole = amount.rescaled(0);
    if (!whole) return QStringLiteral("?");
    const int64_t units = whole->units();
    QString digits = QString::number(units < 0 ? -units : units);
    // Works from the right: 1311914 gets a space at 4, then at 1.
    for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(' '));
    return units < 0 ? QLatin1Char('-') + digits : digits;
}

}  // namespace gardalis::inventory
