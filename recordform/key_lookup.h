// Finding a row by its whole key: the row of a code (a title's reference,
// a machine's, a type's) through the tag of the key field, "A1" not taken
// for "A10". The view's current row moves to it (past the end when none).
#pragma once

#include <string>
#include <string_view>

#include "platform/xbase/session.h"

namespace gardalis::recordform {

// The stored text of a field of a row or of a view's current row (a key
// as it is compared, not as the forms show it); blank when it cannot be read.
template <class Source>
std::string textOf(Source& source, std::string_view field) {
    auto text = source.text(field);
    return text ? *text : std::string();
}
// A logical field of a row; false when it cannot be read.
inline bool flagOf(const xbase::Row& row, std::string_view field) {
    auto flag = row.logical(field);
    return flag && *flag;
}

// A text key padded to the width of `field` of `view`'s table, so that a
// condition or a seek on it matches that key alone.
std::string fullWidth(const xbase::View& view, std::string_view field, std::string_view key);

// The row of `view` whose `keyField` holds exactly `key` (trailing blanks
// aside); null when none (a blank key finds none). `view` is ordered by
// the tag of `keyField`.
xbase::RowHandle findByKey(xbase::View& view, std::string_view keyField, std::string_view key);

// A text field of that row; empty when there is no such row.
std::string textByKey(xbase::View& view, std::string_view keyField, std::string_view key,
                      std::string_view field);

}  // namespace gardalis::recordform
