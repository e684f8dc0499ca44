// Identity of a row of a view: a record stored in the table, or a new row
// waiting in the view's buffer until its commit gives it a record number.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace gardalis::xbase {

class RowId {
public:
    // No row: the end of a list (eof).
    constexpr RowId() = default;
    // A stored record (1-based). stored(0) is no row.
    static constexpr RowId stored(uint32_t recno) { return recno ? RowId(Kind::kStored, recno) : RowId(); }
    // A pending new row of a view, numbered from 1 in the order it was added.
    static constexpr RowId pending(uint32_t serial) { return serial ? RowId(Kind::kNew, serial) : RowId(); }

    constexpr bool isNone() const { return m_kind == Kind::kNone; }
    constexpr bool isStored() const { return m_kind == Kind::kStored; }
    constexpr bool isNew() const { return m_kind == Kind::kNew; }
    // The record number of a stored row; 0 for a new row or no row.
    constexpr uint32_t recno() const { return isStored() ? m_number : 0; }
    // The number of a pending new row; 0 otherwise.
    constexpr uint32_t serial() const { return isNew() ? m_number : 0; }

    // No row first, then stored rows by record number, then new rows in
    // the order they were added (the order a commit writes them in).
    friend constexpr auto operator<=>(const RowId&, const RowId&) = default;

    // For messages: "enregistrement 12", "nouvelle fiche 2".
    std::string describe() const;

private:
    enum class Kind : uint8_t { kNone, kStored, kNew };
    constexpr RowId(Kind kind, uint32_t number) : m_kind(kind), m_number(number) {}

    Kind m_kind = Kind::kNone;
    uint32_t m_number = 0;
};

}  // namespace gardalis::xbase
