// A table's compound index file as its orders.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/order.h"

namespace gardalis::xbase {

class Table;

// The orders of the table's compound index file (found whatever the case
// of its name). Fails with a clear status when the file is missing,
// unreadable or holds tags the engine cannot keep up to date (a key that is
// not a plain field, a FOR condition, a collation, a bitmap...), naming
// each such tag and why: the caller then builds the orders in memory for
// the run, and the next index rebuild writes a new file. A file whose
// directory reads but whose tags are damaged opens with its damage noted
// (TableIndex::damage): its walks read orders built in memory.
Result<std::unique_ptr<TableIndex>> openTableIndex(Table& table);

// Where the index file of a table goes: same folder and name, extension in
// the case of the table's own (MATERIEL.DBF -> MATERIEL.CDX).
std::string indexPathOf(const std::string& tablePath);

// What the integrity check found in one tag.
struct TagCheck {
    std::string tag;   // as in the directory ("REFMAT")
    Status status;     // ok: it holds exactly the table's keys, in a sound tree
    uint64_t entries = 0;
};

struct IndexCheck {
    Status status;  // ok when every tag is; else names each failing tag and why
    std::vector<TagCheck> tags;
};

// The integrity check of a table's index file: every tag, its key type
// taken from the field its expression names, walked page by page and
// compared entry by entry with the keys of the table's records. Fails only
// when the index file cannot be read at all.
Result<IndexCheck> checkTableIndex(Table& table);

}  // namespace gardalis::xbase
