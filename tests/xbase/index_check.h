// Whether every tag of a table's index file holds exactly the table's keys:
// the engine's integrity check, every tag typed from the table's fields.
#pragma once

#include <string>

#include "platform/xbase/table.h"
#include "platform/xbase/table_index.h"

namespace gardalis::test {

inline xbase::Status indexMatchesTable(const std::string& path) {
    using namespace xbase;
    auto t = Table::open(FileSystem::local(), path, {Access::kShared, true, false});
    if (!t) return t.status();
    auto check = checkTableIndex(**t);
    if (!check) return check.status();
    return check->status;
}

}  // namespace gardalis::test
