// Fields of a view's current row as the record pages show them, and the
// row of a whole key.
#pragma once

#include <QString>

#include "grid/cell_text.h"
#include "platform/xbase/session.h"

namespace gardalis::recordform {

// Trailing blanks dropped; empty past the last row.
inline QString currentText(xbase::View& view, const char* field) {
    const int f = view.description().fieldIndex(field);
    if (f < 0 || view.eof()) return {};
    auto value = view.get(f);
    return value ? grid::valueText(view.description().field(f), *value).trimmed() : QString();
}

// Puts `view`, ordered on `keyField`, on the row whose whole key is `key`
// ("A1" is not "A10"); false when there is none (a blank key finds none).
inline bool positionOn(xbase::View& view, const char* keyField, const QString& key) {
    const QString wanted = key.trimmed();
    return !wanted.isEmpty() && view.seek(xbase::Value(wanted.toStdString())).isOk() && !view.eof() &&
           currentText(view, keyField) == wanted;
}

}  // namespace gardalis::recordform
