// What the user types, read as field values: numbers with "," or "." as
// the decimal separator (exact decimals, never doubles), dates day first
// with two-digit years 00-49 in the 2000s and 50-99 in the 1900s, and the
// French and xBase words for true and false.
#pragma once

#include <QString>
#include <optional>

#include "platform/xbase/value.h"

namespace gardalis::recordform {

// The number at the start of the text (blanks and a sign allowed before
// it): "1500abc" gives 1500, "1500,50" 1500.50. None when the text does
// not begin with a number.
std::optional<xbase::Decimal> parseNumberPrefix(const QString& text);
// The whole text as a number; an empty text is zero. None otherwise.
std::optional<xbase::Decimal> parseNumber(const QString& text);

struct DateText {
    enum class Kind { kDate, kEmpty, kInvalid };
    Kind kind = Kind::kInvalid;
    xbase::Date date;  // the empty date unless kDate
};
// d/M/yyyy or d/M/yy, the parts separated by "/", "-" or "."; blanks
// around. An empty text (or one of blanks and separators only, as an
// emptied date box shows) is the empty date; a day that does not exist
// is invalid.
DateText parseDateDayFirst(const QString& text);

// "Vrai", "V", "Oui", "O", "T", ".T." and any text beginning with "vrai"
// are true; "Faux", "F", "Non", "N", ".F." and any text beginning with
// "faux" are false; letter case does not count. None for anything else.
std::optional<bool> parseLogicalWord(const QString& text);

}  // namespace gardalis::recordform
