// Reading and writing the fields of a table's records by number in tests,
// through the table's record calls (readRecord, value, setValue,
// writeRecord, appendRecord): each call reads or writes the record whole.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "platform/xbase/table.h"

namespace gardalis::test {

// A field by its place or by its name (any case).
struct FieldRef {
    FieldRef(int i) : index(i) {}                   // NOLINT: implicit by design
    FieldRef(const char* n) : name(n) {}            // NOLINT
    FieldRef(std::string_view n) : name(n) {}       // NOLINT
    int in(const xbase::Table& t) const { return index >= 0 ? index : t.fieldIndex(name); }

    int index = -1;
    std::string_view name;
};

// The value of a field of record `recno`.
inline xbase::Result<xbase::Value> fieldOf(xbase::Table& t, uint32_t recno, FieldRef field) {
    xbase::Record rec;
    GARDALIS_RETURN_IF_ERROR(t.readRecord(recno, rec));
    return t.value(rec, field.in(t));
}

using FieldValues = std::initializer_list<std::pair<FieldRef, xbase::Value>>;

// Sets fields of record `recno` and writes it.
inline xbase::Status setFields(xbase::Table& t, uint32_t recno, FieldValues values) {
    xbase::Record rec;
    GARDALIS_RETURN_IF_ERROR(t.readRecord(recno, rec));
    for (const auto& [field, value] : values) GARDALIS_RETURN_IF_ERROR(t.setValue(rec, field.in(t), value));
    return t.writeRecord(rec);
}

inline xbase::Status setField(xbase::Table& t, uint32_t recno, FieldRef field, const xbase::Value& v) {
    return setFields(t, recno, {{field, v}});
}

// Appends a record with these fields set, the others blank; gives its number.
inline xbase::Result<uint32_t> appendRow(xbase::Table& t, FieldValues values = {}) {
    xbase::Record rec = t.blankRecord();
    for (const auto& [field, value] : values) GARDALIS_RETURN_IF_ERROR(t.setValue(rec, field.in(t), value));
    GARDALIS_RETURN_IF_ERROR(t.appendRecord(rec));
    return rec.recno;
}

}  // namespace gardalis::test
