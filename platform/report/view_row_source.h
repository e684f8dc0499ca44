// A row source over a view of the table engine: its rows in the view's
// order and filter (pending changes of the view included), read one at a
// time, and the fields of related tables looked up by key. The view's
// current row, order and filter are left as they were.
#pragma once

#include <QString>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/report/row_source.h"
#include "platform/xbase/session.h"

namespace gardalis::report {

class ViewRowSource : public RowSource {
public:
    explicit ViewRowSource(xbase::View& view);

    // Offers the fields of another table as "prefix.field": for each row,
    // the row of `lookup` whose key (the field its order is named after)
    // equals this row's `linkField`, the whole key compared; blank fields
    // when there is none. `lookup` is moved while the rows are read and put
    // back where it stood afterwards.
    void addLookup(const QString& prefix, xbase::View& lookup, const QString& linkField);

    std::vector<FieldDesc> fields() const override { return m_fields; }
    bool forEachRow(const std::vector<int>& wanted,
                    const std::function<bool(const RowCells&)>& visit, QString* error) override;

private:
    struct Lookup {
        QString prefix;
        xbase::View* view = nullptr;
        int linkField = -1;  // in the main table
        size_t firstField = 0;  // its first field in m_fields
        std::unordered_map<std::string, std::vector<Cell>> cache;  // by key
    };
    // Where a wanted field comes from: the main row or a lookup's row.
    struct Source {
        int lookup = -1;  // -1: the main row
        int field = 0;
    };

    bool readLookup(Lookup& lookup, const std::string& key, const std::vector<int>& fields,
                    std::vector<Cell>* out, QString* error);
    bool restore(Lookup& lookup, uint32_t recno, QString* error);

    xbase::View& m_view;
    std::vector<FieldDesc> m_fields;
    std::vector<Lookup> m_lookups;
};

// A cell of an engine value.
Cell cellOf(const xbase::Value& value);
FieldType fieldTypeOf(const xbase::FieldInfo& field);
// The fields of a table definition as a report reads them (what a
// designer offers for a layout's table).
std::vector<FieldDesc> describeFields(const std::vector<xbase::FieldSpec>& fields);

}  // namespace gardalis::report
