// The category of a type ("micr", "mach", "comp", "logi"...), compared
// without regard to letter case or trailing blanks ("LOGI " is "logi"), so
// that the type lists a form offers and the refusal of a code typed or
// handed back by a dialog judge a type alike.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "recordform/key_lookup.h"
#include "platform/xbase/session.h"

namespace gardalis::inventory {

inline bool sameCategory(const QString& categ, const char* code) {
    qsizetype end = categ.size();
    while (end > 0 && categ.at(end - 1) == QLatin1Char(' ')) --end;
    return QStringView(categ).left(end).compare(QLatin1String(code), Qt::CaseInsensitive) == 0;
}

// Whether the row of `types` is of the category `code`.
inline bool typeOfCategory(const xbase::Row& type, const char* code) {
    auto categ = type.text("categ");
    return categ && sameCategory(QString::fromStdString(*categ), code);
}

// The test of a type list's rows (their cells, the type code first) by
// the kind of the type each names, read in `types` (ordered by "type").
inline std::function<bool(const QStringList& cells)> typesOfKind(xbase::View& types,
                                                                   bool (*kind)(const xbase::Row& type)) {
    return [&types, kind](const QStringList& cells) {
        const xbase::RowHandle row = recordform::findByKey(types, "type", cells.value(0).toStdString());
        return row && kind(*row);
    };
}

}  // namespace gardalis::inventory
