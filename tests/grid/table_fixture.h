// Small tables for the tests of the list and the record forms, made in a
// temporary folder with a compound index (one tag per non-memo field).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/xbase/session.h"
#include "platform/xbase/table.h"

namespace gardalis::test {

using Row = xbase::NamedValues;

inline xbase::Decimal dec(const char* text) { return *xbase::Decimal::parse(text); }
inline xbase::Date ymd(int y, int m, int d) { return *xbase::Date::fromYmd(y, m, d); }

// Creates the table, appends the rows (a row named "*" with true is
// stored deleted) and builds its index; `keyed`: field 1 is a candidate key.
inline void makeTable(const std::string& path, const std::vector<xbase::FieldSpec>& fields,
                      const std::vector<Row>& rows, bool keyed = true) {
    auto& fs = xbase::FileSystem::local();
    ASSERT_TRUE(xbase::Table::create(fs, path, fields).isOk()) << path;
    auto table = xbase::Table::open(fs, path, {xbase::Access::kExclusive, false, false});
    ASSERT_TRUE(table.isOk()) << table.status().message();
    for (const Row& row : rows) {
        xbase::Record rec = (*table)->blankRecord();
        bool deleted = false;
        for (const auto& [name, value] : row) {
            if (name == "*") {
                deleted = true;
                continue;
            }
            const int f = (*table)->fieldIndex(name);
            ASSERT_GE(f, 0) << name;
            xbase::Status st = (*table)->setValue(rec, f, value);
            ASSERT_TRUE(st.isOk()) << st.message();
        }
        if (deleted) rec.bytes[0] = '*';
        xbase::Status st = (*table)->appendRecord(rec);
        ASSERT_TRUE(st.isOk()) << st.message();
    }
    xbase::Status st = (*table)->buildIndex(keyed);
    ASSERT_TRUE(st.isOk()) << st.message();
}

// The values of one field over the table's rows, deleted ones left out,
// in record order, read through a session of its own.
inline std::vector<std::string> storedTexts(const std::string& path, const char* field) {
    xbase::Session session(xbase::FileSystem::local());
    auto view = session.open(path, "lecture");
    EXPECT_TRUE(view.isOk()) << view.status().message();
    std::vector<std::string> out;
    if (!view) return out;
    xbase::Status st = (*view)->forEachRow([&](const xbase::Row& row) -> xbase::Result<xbase::Visit> {
        auto v = row.value(field);
        std::string text = v ? xbase::toDisplayText(*v) : std::string("?");
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out.push_back(text);
        return xbase::Visit::kContinue;
    }, xbase::MemoTexts::kRead);
    EXPECT_TRUE(st.isOk()) << st.message();
    return out;
}

}  // namespace gardalis::test
