// Texts the probe forms put into fields of their own making (not copied
// from a probe file): cut to the field's width, as the screens say.
#pragma once

#include <QString>

#include "platform/xbase/session.h"

namespace gardalis::probe {

// The table's text fields hold one character per byte of its code page.
inline QString cutToField(const xbase::View& view, const char* field, const QString& text) {
    for (const xbase::FieldInfo& f : view.description().fields())
        if (f.name == field) return text.left(f.width);
    return text;
}

}  // namespace gardalis::probe
