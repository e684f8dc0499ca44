// Filters of views: structured conditions (field, operator, value) whose
// values are fixed when the filter is set, and the predicate they make
// over decoded rows. The predicate reads no table: it is tested alone.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "platform/xbase/flat_row.h"
#include "platform/xbase/status.h"
#include "platform/xbase/table_description.h"
#include "platform/xbase/value.h"

namespace gardalis::xbase {

enum class CompareOp { kEqual, kGreaterOrEqual, kLessOrEqual, kGreater, kLess, kNotEqual };

// One condition of a filter. Its value is fixed when the filter is set;
// text matches by prefix, letter case counting, and compares by the bytes
// of the table's code page; numbers and dates compare exactly.
struct Condition {
    std::string field;
    CompareOp op = CompareOp::kEqual;
    Value value;
    std::string alias;  // empty: the view's own table; else a related view (child of a relation)
    // 0: this condition must hold. Conditions sharing another number form
    // a group of which one at least must hold ("due, or still out").
    int anyOf = 0;
};
using Filter = std::vector<Condition>;  // all conditions and groups must hold

// A filter made ready to test rows: fields resolved, values converted to
// their field's type and texts to the table's code page, once.
class RowFilter {
public:
    // A table the conditions may name: source 0 is the filtered view's own
    // table (alias ignored), the others related views by alias.
    struct Source {
        std::string alias;  // lower case
        const TableDescription* table;
    };
    struct Compiled {
        size_t source;      // index in the sources
        int field;
        char type;          // the field's type
        CompareOp op;
        Value value;        // numbers of N, F, Y fields as Decimal
        std::string bytes;  // texts: the value in the code page (UTF-8 for memos, raw for binary fields)
        bool codePageText;  // `bytes` are in the code page: compare the row's text in it too
        int anyOf = 0;      // the condition's group (Condition::anyOf)
    };

    RowFilter() = default;
    // Refuses a field that does not exist (kNotFound), a related alias
    // that is not a source and a value of another type (kInvalidArgument).
    static Result<RowFilter> compile(const Filter& filter, const std::vector<Source>& sources);

    bool empty() const { return m_conditions.empty(); }
    const std::vector<Compiled>& conditions() const { return m_conditions; }
    // Whether a condition reads the rows of `source` (related rows need looking up).
    bool uses(size_t source) const;
    // Whether rows of `source` must be decoded with their memo texts.
    bool needsMemoTexts(size_t source) const;

    // Whether every condition holds; rows[k] is the row of source k (a
    // blank row where a related view has none for this row).
    bool matches(std::span<const FlatRow* const> rows) const;
    bool matches(const FlatRow& own) const;  // a filter on the view's own table only

private:
    bool holds(const Compiled& c, const FlatRow& row) const;
    bool groupHolds(int group, std::span<const FlatRow* const> rows) const;
    bool textHolds(const Compiled& c, const FlatRow& row) const;
    template <class T>
    static bool cellHolds(const Compiled& c, const T& cell);

    std::vector<Compiled> m_conditions;
    std::vector<CodePage> m_codePages;  // per source
};

}  // namespace gardalis::xbase
