// What the report designer knows of the program's tables: the fields of a
// table as the fifteen table definitions give them.
#pragma once

#include <QString>
#include <vector>

#include "platform/report/row_source.h"

namespace gardalis::shell {

// The fields of the table of that name (case ignored); none for a name
// that is not one of the tables.
std::vector<report::FieldDesc> reportTableFields(const QString& table);

}  // namespace gardalis::shell
