// A row of a view as code above the engine reads it: decoded once into
// flat cells (Table::decodeFlat, the one decoder), with its identity, its
// pending-change state and typed getters by field index or name.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/xbase/flat_row.h"
#include "platform/xbase/row_id.h"
#include "platform/xbase/status.h"
#include "platform/xbase/table_description.h"
#include "platform/xbase/value.h"

namespace gardalis::xbase {

// Pending-change state of a row in its view's buffer.
enum class RowChange {
    kNone,     // as stored (no pending change in this view)
    kChanged,  // a stored row with pending changes (fields or deletion mark)
    kNew,      // a new row, not in the table until commit
};

class Row {
public:
    Row() = default;
    Row(RowId id, RowChange change, const TableDescription& table) : m_id(id), m_change(change), m_table(&table) {}

    // Identity and state, set by the view that decodes into the row.
    void setIdentity(RowId id, RowChange change, const TableDescription& table, bool memoTexts) {
        m_id = id;
        m_change = change;
        m_table = &table;
        m_memoTexts = memoTexts;
    }

    RowId id() const { return m_id; }
    RowChange change() const { return m_change; }
    bool deleted() const { return m_cells.deleted(); }
    // Whether memo fields were read (else they are kMemoRef cells).
    bool memoTexts() const { return m_memoTexts; }
    // The decoded cells, one per field: the cheapest read (no status, no
    // copy: FlatRow::text gives a view of the row's own buffer). A memo
    // field of a listed row is a kMemoRef cell: its text is not read.
    const FlatRow& cells() const { return m_cells; }
    FlatRow& cells() { return m_cells; }
    const TableDescription& table() const { return *m_table; }
    int fieldCount() const { return m_cells.size(); }

    // Typed reads. Each fails with kNotFound for an unknown field and with
    // kInvalidArgument, naming the field and its type, when the field does
    // not hold that kind of value (a NULL value, a memo not read).
    //   text: C, V, M (memo text) fields, UTF-8 without trailing blanks
    //   decimal: N, F, Y     date: D (an empty date is Date())     logical: L
    Result<std::string> text(int field) const;
    Result<std::string> text(std::string_view field) const;
    Result<Decimal> decimal(int field) const;
    Result<Decimal> decimal(std::string_view field) const;
    Result<Date> date(int field) const;
    Result<Date> date(std::string_view field) const;
    Result<bool> logical(int field) const;
    Result<bool> logical(std::string_view field) const;
    // Any field as a Value (a memo not read, a NULL: std::monostate).
    Result<Value> value(int field) const;
    Result<Value> value(std::string_view field) const;

private:
    Result<int> cellOf(int field, FlatRow::Kind want, const char* what) const;
    Result<int> indexOf(std::string_view field) const;
    template <class T>
    Result<T> byName(std::string_view field, Result<T> (Row::*read)(int) const) const;

    RowId m_id;
    RowChange m_change = RowChange::kNone;
    const TableDescription* m_table = nullptr;
    bool m_memoTexts = false;
    FlatRow m_cells;
};

// A decoded row that stays valid while it is held (and its view is open),
// whatever the view does meanwhile.
using RowHandle = std::shared_ptr<const Row>;

// Whether rows read for a list or a walk read their memo texts (a list
// shows the first line of a memo; most walks need none).
enum class MemoTexts { kSkip, kRead };

// What a visitor tells a walk over rows: go on or stop. A visitor returns
// Result<Visit>: a failed status stops the walk, which returns it.
enum class Visit { kContinue, kStop };
using RowVisitor = std::function<Result<Visit>(const Row& row)>;

}  // namespace gardalis::xbase
