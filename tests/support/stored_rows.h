// What a test reads back of the tables: the stored values of a field,
// read through a session of its own (what is on disk), and texts given as
// UTF-8 literals.
#pragma once

#include <QStringList>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/xbase/session.h"

namespace gardalis::test {

// One field of the rows of a table, in record order, deleted rows left
// out, read through a session of its own (what is on disk).
inline std::vector<std::string> stored(const std::string& path, const char* field) {
    xbase::Session session(xbase::FileSystem::local());
    auto view = session.open(path, "lecture");
    std::vector<std::string> out;
    if (!view) return {"?" + view.status().message()};
    xbase::Status st = (*view)->forEachRow([&](const xbase::Row& row) -> xbase::Result<xbase::Visit> {
        auto v = row.value(field);
        std::string text = v ? xbase::toDisplayText(*v) : std::string("?");
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out.push_back(text);
        return xbase::Visit::kContinue;
    });
    if (!st) out.push_back("?" + st.message());
    return out;
}

// A field of the stored row whose key field holds `key`.
inline std::string storedField(const std::string& path, const char* keyField, const std::string& key,
                               const char* field) {
    const auto keys = stored(path, keyField);
    const auto values = stored(path, field);
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i)
        if (keys[i] == key) return values[i];
    return "<absent>";
}

// Texts given as UTF-8 literals.
inline QStringList texts(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* item : items) out << QString::fromUtf8(item);
    return out;
}

}  // namespace gardalis::test
