/*
 * Compiles a view's conditions once and then tests decoded rows against them without looking up
 * names or converting values again. compile resolves each condition to a source index and a field,
 * and converts its value to the field's type; matches passes each condition to holds, directly or
 * through its group, and holds picks the comparison by the kind of the cell. Comparisons are
 * reduced to -1, 0 or 1, which holdsOp reads against the operator. The rows given to matches must
 * follow the order of the sources given to compile, because rows and code pages are both found by
 * that index.
 */
#include "platform/xbase/filter.h"

#include <algorithm>

namespace gardalis::xbase {
namespace {

// Needs only operator<; two values of which neither is less count as equal.
template <class T>
int compareValues(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool holdsOp(CompareOp op, int c) {
    switch (op) {
        case CompareOp::kEqual: return c == 0;
        case CompareOp::kGreaterOrEqual: return c >= 0;
        case CompareOp::kLessOrEqual: return c <= 0;
        case CompareOp::kGreater: return c > 0;
        case CompareOp::kLess: return c < 0;
        case CompareOp::kNotEqual: return c != 0;
    }
    return false;
}

// Bytes compare as unsigned, so 0xE9 sorts after 'z' even where char is signed.
int compareBytes(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Converts the condition's value to the field's type; false when it has another.
Result<bool> convertValue(const FieldInfo& f, CodePage cp, RowFilter::Compiled& c) {
    switch (f.type) {
        case 'C':
        case 'M': {
            const auto* s = std::get_if<std::string>(&c.value);
            if (!s) return false;
            // Memos and binary character fields keep the value's bytes as given; other character
            // fields are encoded to the table's code page.
            c.codePageText = f.type == 'C' && !f.isBinary();
            if (c.codePageText) GARDALIS_RETURN_IF_ERROR(encodeText(cp, *s, c.bytes));
            else c.bytes = *s;
            return true;
        }
        case 'N':
        case 'F':
        case 'Y':
            if (const auto* i = std::get_if<int32_t>(&c.value)) c.value = Decimal::fromInt(*i);
            return std::holds_alternative<Decimal>(c.value);
        case 'D': return std::holds_alternative<Date>(c.value);
        case 'L': return std::holds_alternative<bool>(c.value);
        case 'I': return std::holds_alternative<int32_t>(c.value);
        case 'B': return std::holds_alternative<double>(c.value);
        // Fields of other types cannot be filtered; compile turns this into kInvalidArgument.
        default: return false;
    }
}

}  // namespace

Result<RowFilter> RowFilter::compile(const Filter& filter, const std::vector<Source>& sources) {
    RowFilter out;
    for (const auto& s : sources) out.m_codePages.push_back(s.table->codePage());
    for (const auto& cond : filter) {
        size_t source = 0;
        if (!cond.alias.empty()) {
            const std::string alias = lowerAscii(cond.alias);
            // Starts after source 0, so the view's own table is reached only by leaving the alias
            // empty. The condition's alias is lowered first because those of the sources already
            // are.
            auto it = std::find_if(sources.begin() + 1, sources.end(), [&](const Source& s) { return s.alias == alias; });
            if (it == sources.end())
                return Status{Code::kInvalidArgument, "La vue « " + cond.alias + " » n'est pas liée à « " +
                                                          (sources.empty() ? std::string() : sources[0].alias) + " »"};
            source = static_cast<size_t>(it - sources.begin());
        }
        const TableDescription& table = *sources[source].table;
        auto field = table.requireField(cond.field);
        if (!field) return field.status();
        const FieldInfo& f = table.field(*field);
        // The values follow the member order of Compiled. `bytes` and `codePageText` start empty
        // and false, and convertValue fills them in for texts.
        Compiled c{source, *field, f.type, cond.op, cond.value, {}, false, cond.anyOf};
        // Two outcomes stop the compile: an error status when the text cannot be encoded, and a
        // plain false when the value is of the wrong type.
        auto ok = convertValue(f, table.codePage(), c);
        if (!ok) return ok.status();
        if (!*ok)
            return Status{Code::kInvalidArgument, "Valeur d'un autre type pour filtrer le champ « " + f.name + " »"};
        out.m_conditions.push_back(std::move(c));
    }
    return out;
}

bool RowFilter::uses(size_t source) const {
    return std::any_of(m_conditions.begin(), m_conditions.end(), [&](const Compiled& c) { return c.source == source; });
}

// Lets the caller skip reading memos. If rows come without texts that are needed here, their cells
// are memo references and no condition on them holds.
bool RowFilter::needsMemoTexts(size_t source) const {
    return std::any_of(m_conditions.begin(), m_conditions.end(),
                       [&](const Compiled& c) { return c.source == source && c.type == 'M'; });
}

// With A in group 0 and B and C in group 1, a row passes when A holds and B or C does. The group
// is tested again at each of its members, with the same answer. A filter without conditions
// accepts every row.
bool RowFilter::matches(std::span<const FlatRow* const> rows) const {
    for (const Compiled& c : m_conditions) {
        if (c.anyOf == 0 ? !holds(c, *rows[c.source]) : !groupHolds(c.anyOf, rows)) return false;
    }
    return true;
}

bool RowFilter::groupHolds(int group, std::span<const FlatRow* const> rows) const {
    return std::any_of(m_conditions.begin(), m_conditions.end(),
                       [&](const Compiled& c) { return c.anyOf == group && holds(c, *rows[c.source]); });
}

bool RowFilter::matches(const FlatRow& own) const {
    // The array has one row, so this form is valid only when uses() is false for every source but
    // 0.
    const FlatRow* rows[] = {&own};
    return matches(rows);
}

// The field's first characters against the value: a prefix match. C
// fields compare in the code page's byte order, as their tags sort.
bool RowFilter::textHolds(const Compiled& c, const FlatRow& row) const {
    const std::string_view text = row.text(c.field);
    // The value's length decides how much of the field counts. For "DUP", the field "DUPONT" is
    // cut to "DUP" and is equal, while "DU" is padded to "DU " and sorts below. An empty value
    // equals every text.
    const size_t n = c.bytes.size();
    std::string lhs;
    // Encoded whole and cut afterwards: a character may take more bytes in UTF-8 than in the code
    // page, so cutting first could split one or keep too few. ASCII text skips the conversion.
    if (c.codePageText && !isAscii(text)) {
        // Decoded from the code page, so it encodes back; a failure compares the UTF-8 as it is.
        if (!encodeText(m_codePages[c.source], text, lhs)) lhs.assign(text);
    } else {
        lhs.assign(text.substr(0, n));
    }
    // Both cuts an encoded text that is too long and pads a short one with spaces, so the two
    // sides have equal lengths.
    lhs.resize(n, ' ');
    return holdsOp(c.op, compareBytes(lhs, c.bytes));
}

// A cell of another kind than the value (a NULL, a memo not read) holds no condition.
template <class T>
bool RowFilter::cellHolds(const Compiled& c, const T& cell) {
    // get_if gives null when the value holds another type, and the condition then fails whatever
    // its operator.
    const T* value = std::get_if<T>(&c.value);
    return value && holdsOp(c.op, compareValues(cell, *value));
}

bool RowFilter::holds(const Compiled& c, const FlatRow& row) const {
    using Kind = FlatRow::Kind;
    switch (row.kind(c.field)) {
        case Kind::kText: return std::holds_alternative<std::string>(c.value) && textHolds(c, row);
        case Kind::kDecimal: return cellHolds(c, row.decimal(c.field));
        case Kind::kDate: return cellHolds(c, row.date(c.field));
        case Kind::kLogical: return cellHolds(c, row.logical(c.field));
        case Kind::kInteger: return cellHolds(c, row.integer(c.field));
        case Kind::kDouble: return cellHolds(c, row.real(c.field));
        // Even kNotEqual is false on these, so a NULL cell is not "different from" a value.
        case Kind::kNull:
        case Kind::kDateTime:
        case Kind::kMemoRef: return false;
    }
    return false;
}

}  // namespace gardalis::xbase
