// A table's compound index file as its orders.
#pragma once

#include <memory>
#include <string>

#include "platform/xbase/order.h"

namespace gardalis::xbase {

class Table;

// The orders of the table's compound index file (found whatever the case
// of its name). Fails with a clear status when the file is missing,
// unreadable or holds a tag the engine cannot keep up to date (a key that
// is not a plain field, a FOR expression): the caller then builds the
// orders in memory for the run, and the next index rebuild writes a new file.
Result<std::unique_ptr<TableIndex>> openTableIndex(Table& table);

// Where the index file of a table goes: same folder and name, extension in
// the case of the table's own (MATERIEL.DBF -> MATERIEL.CDX).
std::string indexPathOf(const std::string& tablePath);

}  // namespace gardalis::xbase
