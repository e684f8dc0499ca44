// How a row of a probe program's file becomes a new row of the machine or
// software table: every field whose name the receiving table also has is
// copied, converted to the receiving field's type; a value that does not
// fit its receiving field refuses the row (nothing is cut or rounded away
// without a word), so that an import writes all of its rows or none.
#pragma once

#include <QString>

#include "platform/xbase/session.h"

namespace gardalis::probe {

// The value of `from` (of the probe field `fromField`) as the receiving
// field `to` holds it: kDoesNotFit, in French, for a value too long or
// too large; std::monostate for a value the field cannot take (left blank).
xbase::Result<xbase::Value> convertValue(const xbase::FieldInfo& fromField,
                                         const xbase::Value& from, const xbase::FieldInfo& to);

// The named values of a new row of `target` from the probe row `row`
// (decoded with its memo texts). A value that does not fit is refused
// with a message naming the field and the row's place in the list.
xbase::Result<xbase::NamedValues> copiedValues(const xbase::Row& row,
                                               const xbase::TableDescription& target,
                                               int listPosition);

}  // namespace gardalis::probe
