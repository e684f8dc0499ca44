/*
 * Answers field reads on a decoded row with either a typed value or a status whose French message
 * says what was asked for. The typed getters by index pass through cellOf, which settles range and
 * kind before a cell is touched. The getters by name resolve the name first and then call the
 * index version, so both forms fail alike. A Row holds a plain pointer to its TableDescription,
 * which has to outlive it for name lookups and detailed messages.
 */
#include "platform/xbase/view_row.h"

#include "platform/xbase/order.h"

namespace gardalis::xbase {
namespace {

// The names carry their article because cellOf places them straight after "se lit comme".
const char* kindName(FlatRow::Kind kind) {
    using Kind = FlatRow::Kind;
    switch (kind) {
        case Kind::kNull: return "une valeur nulle";
        case Kind::kText: return "un texte";
        case Kind::kDecimal: return "un nombre";
        case Kind::kDate: return "une date";
        case Kind::kLogical: return "une valeur logique";
        case Kind::kInteger: return "un entier";
        case Kind::kDouble: return "un nombre en virgule flottante";
        case Kind::kDateTime: return "une date et heure";
        case Kind::kMemoRef: return "un mémo non lu";
    }
    return "une valeur";
}

}  // namespace

std::string RowId::describe() const {
    // Record numbers and new-row serials share m_number, so the wording alone tells record 5 from
    // new row 5.
    if (isStored()) return "enregistrement " + std::to_string(m_number);
    if (isNew()) return "nouvelle fiche " + std::to_string(m_number);
    return "aucun enregistrement";
}

// ---------------------------------------------------------------- description

Result<int> TableDescription::requireField(std::string_view name) const {
    int f = fieldIndex(name);
    if (f < 0)
        return Status{Code::kNotFound, "Champ « " + std::string(name) + " » inexistant dans « " + path() + " »"};
    return f;
}

Status TableDescription::checkField(int field) const {
    // Indexes are 0-based but messages count from 1: index 4 of a 4-field table is reported as
    // "Champ 5".
    if (field < 0 || field >= fieldCount())
        return {Code::kNotFound, "Champ " + std::to_string(field + 1) + " inexistant dans « " + path() + " »"};
    return {};
}

std::vector<std::string> TableDescription::tagNames() const {
    std::vector<std::string> names;
    // A table without an index gives an empty list, not an error.
    if (TableIndex* index = m_table->index())
        for (Order* o : index->orders()) names.push_back(o->name());
    return names;
}

bool TableDescription::hasTag(std::string_view name) const {
    return m_table->index() && m_table->index()->order(name) != nullptr;
}

bool TableDescription::indexPersistent() const { return m_table->index() && m_table->index()->persistent(); }

// ---------------------------------------------------------------- row

Result<int> Row::indexOf(std::string_view field) const {
    // A default-constructed row has no table, so this test must precede the lookup through
    // m_table.
    if (!m_table) return Status{Code::kNotFound, "Champ « " + std::string(field) + " » d'une ligne vide"};
    return m_table->requireField(field);
}

Result<int> Row::cellOf(int field, FlatRow::Kind want, const char* what) const {
    // The bound is the number of decoded cells, which can be smaller than the table's field count
    // when nothing has been decoded yet.
    if (field < 0 || field >= m_cells.size()) {
        // Tried first because its message names the table; if the description does have the field,
        // control falls through to the generic error.
        if (m_table) GARDALIS_RETURN_IF_ERROR(m_table->checkField(field));
        return Status{Code::kNotFound, "Champ " + std::to_string(field + 1) + " inexistant"};
    }
    const FlatRow::Kind kind = m_cells.kind(field);
    // Kinds must match exactly, with no conversion: a kInteger cell is refused by decimal(), and
    // an unread memo (kMemoRef) by text().
    if (kind != want) {
        std::string name = m_table ? m_table->field(field).name : std::to_string(field + 1);
        std::string type = m_table ? std::string(1, m_table->field(field).type) : std::string("?");
        return Status{Code::kInvalidArgument, "Le champ « " + name + " » (type " + type + ") se lit comme " +
                                                  kindName(kind) + ", pas comme " + what};
    }
    return field;
}

Result<std::string> Row::text(int field) const {
    auto i = cellOf(field, FlatRow::Kind::kText, "un texte");
    if (!i) return i.status();
    // Copied out, since the cell's text is a view into this row's buffer.
    return std::string(m_cells.text(*i));
}

Result<Decimal> Row::decimal(int field) const {
    auto i = cellOf(field, FlatRow::Kind::kDecimal, "un nombre");
    if (!i) return i.status();
    return m_cells.decimal(*i);
}

Result<Date> Row::date(int field) const {
    auto i = cellOf(field, FlatRow::Kind::kDate, "une date");
    if (!i) return i.status();
    return m_cells.date(*i);
}

Result<bool> Row::logical(int field) const {
    auto i = cellOf(field, FlatRow::Kind::kLogical, "une valeur logique");
    if (!i) return i.status();
    return m_cells.logical(*i);
}

// No kind is demanded here, so a NULL or an unread memo is a successful read.
Result<Value> Row::value(int field) const {
    if (field < 0 || field >= m_cells.size()) {
        if (m_table) GARDALIS_RETURN_IF_ERROR(m_table->checkField(field));
        return Status{Code::kNotFound, "Champ " + std::to_string(field + 1) + " inexistant"};
    }
    return m_cells.value(field);
}

// By name: the same read once the field is found.
template <class T>
Result<T> Row::byName(std::string_view field, Result<T> (Row::*read)(int) const) const {
    auto i = indexOf(field);
    if (!i) return i.status();
    return (this->*read)(*i);
}

// The int parameter in byName's pointer type selects the index overload, so these calls do not
// recurse into themselves.
Result<std::string> Row::text(std::string_view field) const { return byName<std::string>(field, &Row::text); }
Result<Decimal> Row::decimal(std::string_view field) const { return byName<Decimal>(field, &Row::decimal); }
Result<Date> Row::date(std::string_view field) const { return byName<Date>(field, &Row::date); }
Result<bool> Row::logical(std::string_view field) const { return byName<bool>(field, &Row::logical); }
Result<Value> Row::value(std::string_view field) const { return byName<Value>(field, &Row::value); }

}  // namespace gardalis::xbase
