/*
 * Looks the name up among the table definitions and converts the fields found; a null definition
 * gives an empty list.
 */
#include "shell/report_fields.h"

#include "core/definitions.h"
#include "platform/report/view_row_source.h"

namespace gardalis::shell {

std::vector<report::FieldDesc> reportTableFields(const QString& table) {
    const core::TableDef* def = core::findTable(table.toStdString());
    return def ? report::describeFields(def->fields) : std::vector<report::FieldDesc>{};
}

}  // namespace gardalis::shell
