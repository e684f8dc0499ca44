/*
 * Converts one flat cell into a Value according to its kind; value() only wraps valueInto() around
 * a fresh Value.
 */
#include "platform/xbase/flat_row.h"

namespace gardalis::xbase {

void FlatRow::valueInto(int i, Value& out) const {
    switch (kind(i)) {
        case Kind::kText: {
            // An `out` that already holds a string is assigned in place, so a loop over rows can
            // reuse its capacity.
            auto* s = std::get_if<std::string>(&out);
            if (!s) s = &out.emplace<std::string>();
            s->assign(text(i));
            return;
        }
        case Kind::kDecimal: out = decimal(i); return;
        case Kind::kDate: out = date(i); return;
        case Kind::kLogical: out = logical(i); return;
        case Kind::kInteger: out = integer(i); return;
        case Kind::kDouble: out = real(i); return;
        case Kind::kDateTime: out = dateTime(i); return;
        case Kind::kNull:
        case Kind::kMemoRef: out = std::monostate{}; return;
    }
}

Value FlatRow::value(int i) const {
    Value v;
    valueInto(i, v);
    return v;
}

}  // namespace gardalis::xbase
