// Rows for test fixtures: values given as stored texts by field name
// ("T"/"F" for logicals, YYYYMMDD for dates), appended to a table through
// the engine, which keeps the table's tags in step.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/table.h"

namespace gardalis::test {

struct FixtureRow {
    std::vector<std::pair<std::string, std::string>> values;
    bool deleted = false;
};

inline xbase::Value fixtureValue(const xbase::FieldInfo& f, const std::string& text) {
    switch (f.type) {
        case 'N': {
            auto d = xbase::Decimal::parse(text);
            return d ? xbase::Value(*d) : xbase::Value();
        }
        case 'D': {
            auto d = xbase::Date::parseDbf(text);
            return d ? xbase::Value(*d) : xbase::Value(xbase::Date());
        }
        case 'L':
            return text == "T";
        default:
            return text;
    }
}

// Appends the rows to the table at `path` (opened shared, as another
// workstation would).
inline xbase::Status appendFixtureRows(xbase::FileSystem& fs, const std::string& path,
                                       const std::vector<FixtureRow>& rows) {
    auto t = xbase::Table::open(fs, path, {xbase::Access::kShared, false});
    if (!t) return t.status();
    for (const FixtureRow& row : rows) {
        xbase::Record rec = (*t)->blankRecord();
        for (const auto& [name, text] : row.values) {
            const int i = (*t)->fieldIndex(name);
            if (i < 0) return {xbase::Code::kNotFound, "no field " + name};
            GARDALIS_RETURN_IF_ERROR((*t)->setValue(rec, i, fixtureValue((*t)->field(i), text)));
        }
        GARDALIS_RETURN_IF_ERROR((*t)->appendRecord(rec));
        if (row.deleted) GARDALIS_RETURN_IF_ERROR((*t)->setDeleted(rec.recno, true));
    }
    return {};
}

}  // namespace gardalis::test
