// Texts the probe forms put into the machine and software tables: cut to
// the field's width where the screens say so, and made storable in the
// table's code page (a character it cannot hold becomes "?", so that a
// program's or a machine's odd name never refuses the whole write).
#pragma once

#include <QString>

#include "platform/xbase/codepage.h"
#include "platform/xbase/session.h"

namespace gardalis::probe {

inline QString storableText(xbase::CodePage cp, const QString& text) {
    QString out;
    for (char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        std::string bytes;
        out += xbase::encodeText(cp, one.toStdString(), bytes) ? one : QStringLiteral("?");
    }
    return out;
}

inline std::string storableText(const xbase::View& view, const QString& text) {
    return storableText(view.description().codePage(), text).toStdString();
}

// The table's text fields hold one character per byte of its code page.
inline QString cutToField(const xbase::View& view, const char* field, const QString& text) {
    for (const xbase::FieldInfo& f : view.description().fields())
        if (f.name == field) return text.left(f.width);
    return text;
}

}  // namespace gardalis::probe
