// Internals of the table's row decoder shared by its source files
// (table_decode.cpp, table_scan.cpp): how each field is read, decided once
// per field list, and the scratch space of one decoding thread. They hold
// the fast readers' state, kept out of table.h.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/xbase/field_scan.h"
#include "platform/xbase/flat_row.h"
#include "platform/xbase/table.h"

namespace gardalis::xbase {

// Texts of at most this many bytes are measured with one window of the maps.
constexpr uint32_t kShortText = 56;

struct Table::FieldPlan {
    uint32_t offset = 0;
    uint32_t width = 0;
    uint8_t kind = 0;          // a DecodeKind (table_decode.cpp)
    uint8_t decimals = 0;
    bool shortNumber = false;  // a number of at most sixteen bytes, read at once
    uint8_t nullMask = 0;      // bit of the null flag byte, 0 when not nullable
    uint32_t nullByte = 0;     // offset of that byte in the record
    uint32_t index = 0;        // the field's place in the record
    fieldscan::TextMaps::Window window;  // texts of at most kShortText bytes
};

// What decoding a row needs of its own: one for this thread's calls, one
// for each thread of scanRows. Without memo texts, decoding reads nothing
// but the record and the table's description.
struct Table::RowScratch {
    std::vector<uint32_t> declined;  // places in m_plan of the fields read by valueInto
    Record viewCopy;                 // a view's record, for those
    Value value;                     // a value read by valueInto
    FlatRow row;                     // the row decodeRow converts into values
    fieldscan::TextMaps textMaps;    // where the texts of a record end
};

}  // namespace gardalis::xbase
