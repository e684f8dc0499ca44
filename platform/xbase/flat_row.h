// One record decoded at once into flat cells: what a list keeps of each
// row it shows, made without a heap allocation per field.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/value.h"

namespace gardalis::xbase {

class Table;

class FlatRow {
public:
    enum class Kind : uint8_t {
        kNull,      // a NULL value (nullable fields)
        kText,      // C, V, Q, M read: UTF-8 (raw bytes for binary fields)
        kDecimal,   // N, F, Y
        kDate,      // D
        kLogical,   // L
        kInteger,   // I
        kDouble,    // B
        kDateTime,  // T
        kMemoRef,   // a memo field whose text was not read: memoBlock() tells whether it has one
    };

    uint32_t recno() const { return m_recno; }
    bool deleted() const { return m_deleted; }
    int size() const { return static_cast<int>(m_cells.size()); }
    Kind kind(int i) const { return cell(i).kind; }

    std::string_view text(int i) const {
        const Cell& c = cell(i);
        return std::string_view(m_buffer.data() + c.a, c.b);
    }
    Decimal decimal(int i) const { return Decimal::fromUnits(cell(i).a, static_cast<int>(cell(i).b)); }
    Date date(int i) const { return Date::fromJulianDay(static_cast<int32_t>(cell(i).a)); }
    bool logical(int i) const { return cell(i).a != 0; }
    int32_t integer(int i) const { return static_cast<int32_t>(cell(i).a); }
    double real(int i) const {
        double d;
        std::memcpy(&d, &cell(i).a, sizeof d);
        return d;
    }
    DateTime dateTime(int i) const {
        return DateTime{Date::fromJulianDay(static_cast<int32_t>(cell(i).a)), static_cast<int32_t>(cell(i).b)};
    }
    // Block of a memo not read: 0 when the record has no memo text there.
    uint32_t memoBlock(int i) const { return static_cast<uint32_t>(cell(i).a); }

    // The cell as the Value that Table::value() reads (a memo not read:
    // std::monostate). valueInto reuses the storage of `out`.
    Value value(int i) const;
    void valueInto(int i, Value& out) const;

private:
    friend class Table;

    // Texts: offset and length in m_buffer; decimals: units and scale;
    // dates: Julian day; date-times: Julian day and milliseconds; doubles:
    // their bits.
    struct Cell {
        int64_t a = 0;
        uint32_t b = 0;
        Kind kind = Kind::kNull;
    };
    const Cell& cell(int i) const { return m_cells[static_cast<size_t>(i)]; }

    uint32_t m_recno = 0;
    bool m_deleted = false;
    std::vector<Cell> m_cells;
    // The record's bytes (texts stored as UTF-8 are read there, at their
    // field's offset), then the texts that needed converting.
    std::string m_buffer;
};

}  // namespace gardalis::xbase
