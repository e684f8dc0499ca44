// The references the probe and the imports give new rows of the machine
// and software tables. They number from the highest reference held by any
// row, deleted rows not yet packed away included, so that a new key never
// meets one the table's unique tag still holds; the counters of
// compteurs.mem are left alone.
#pragma once

#include <string>
#include <string_view>

#include "platform/xbase/session.h"

namespace gardalis::probe {

// The highest four-digit reference in `field` over every row of `view`
// (deleted and pending rows too), or an empty text when there is none;
// references that are not digits are passed over. The view's filter and
// deleted-row visibility are as they were afterwards.
xbase::Result<std::string> highestReference(xbase::View& view, std::string_view field);

// The reference after `previous` (empty: "0001"; "9999" gives "0000").
std::string referenceAfter(const std::string& previous);

}  // namespace gardalis::probe
