// What code above a view may know of its table: fields, tags, path and
// code page. Read only: the rows themselves are read and written through
// the view, so that nothing goes around its buffer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/codepage.h"
#include "platform/xbase/status.h"
#include "platform/xbase/table.h"

namespace gardalis::xbase {

class TableDescription {
public:
    explicit TableDescription(const Table& table) : m_table(&table) {}

    const std::string& path() const { return m_table->path(); }
    std::string memoPath() const { return m_table->memoPath(); }  // empty when the table has none
    CodePage codePage() const { return m_table->codePage(); }
    uint8_t typeByte() const { return m_table->typeByte(); }

    const std::vector<FieldInfo>& fields() const { return m_table->fields(); }
    int fieldCount() const { return m_table->fieldCount(); }
    // Field i (0-based); i must be below fieldCount().
    const FieldInfo& field(int i) const { return m_table->field(i); }
    // Index of a field by name, whatever the case; -1 when absent.
    int fieldIndex(std::string_view name) const { return m_table->fieldIndex(name); }
    // The index of a field by name, or kNotFound naming the field and the table.
    Result<int> requireField(std::string_view name) const;
    // kNotFound unless 0 <= field < fieldCount().
    Status checkField(int field) const;

    // Tags the view can order by (lower case, one per non-memo field for
    // tables we write), whether they come from the index file or were
    // built in memory because it is missing or damaged.
    std::vector<std::string> tagNames() const;
    bool hasTag(std::string_view name) const;
    // Whether the orders live in the index file (false: built for this run).
    bool indexPersistent() const;
    // Why no index file is in use (ok when one is), or the damage found in it.
    Status indexStatus() const { return m_table->indexStatus(); }
    // Why the table refuses writes (ok when it takes them).
    Status writeRefusal() const { return m_table->writeRefusal(); }

private:
    const Table* m_table;
};

}  // namespace gardalis::xbase
