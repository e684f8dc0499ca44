// A field of a view's current row as the forms show it: trailing blanks
// dropped, numbers with their decimals, dates day first; empty past the
// last row.
#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>

#include "grid/cell_text.h"
#include "platform/xbase/session.h"

namespace gardalis::recordform {

inline QString currentText(xbase::View& view, const char* field) {
    const int f = view.description().fieldIndex(field);
    if (f < 0 || view.eof()) return {};
    auto value = view.get(f);
    return value ? grid::valueText(view.description().field(f), *value).trimmed() : QString();
}

// Field names given as ASCII literals.
inline QStringList fieldNames(std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* n : names) out << QString::fromLatin1(n);
    return out;
}

// Whether the current row's logical field is true.
inline bool currentFlag(xbase::View& view, const char* field) {
    if (view.eof()) return false;
    auto value = view.logical(field);
    return value && *value;
}

// Puts `view`, ordered on `keyField`, on the row whose whole key is `key`
// ("A1" is not "A10"); false when there is none (a blank key finds none).
inline bool positionOn(xbase::View& view, const char* keyField, const QString& key) {
    const QString wanted = key.trimmed();
    return !wanted.isEmpty() && view.seek(xbase::Value(wanted.toStdString())).isOk() && !view.eof() &&
           currentText(view, keyField) == wanted;
}

}  // namespace gardalis::recordform
