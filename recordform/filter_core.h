// The list page's filter without its widgets: the operator of a condition
// from its three boxes ">", "=", "<", its phrase, the typed condition an
// Enter builds from a value box, and which condition a header click takes.
#pragma once

#include <QString>
#include <array>
#include <optional>

#include "platform/xbase/session.h"

namespace gardalis::recordform {

inline const QString kNoField = QStringLiteral("rien");  // a free condition

// The operator boxes of one condition; ">" and "=" ticked when the form opens.
struct OperatorTicks {
    bool greater = true;
    bool equal = true;
    bool less = false;
    friend bool operator==(const OperatorTicks&, const OperatorTicks&) = default;
};

enum class OperatorBox { kGreater, kEqual, kLess };
// The ticks after the user sets one box: ticking ">" clears "<" and the reverse.
OperatorTicks withTick(OperatorTicks ticks, OperatorBox box, bool on);

// The suffix of the filter protocol: ">", "-0.01>", "<", "+0.01<", " " or "!".
QString suffixOf(OperatorTicks ticks);
// "est supérieur ou égal à" ... "est différent de".
QString phraseOf(OperatorTicks ticks);
// The comparison those ticks ask for, and the ticks that ask for one.
xbase::CompareOp compareOpOf(OperatorTicks ticks);
OperatorTicks ticksOf(xbase::CompareOp op);

// How a condition treats a field, by its type.
enum class FieldKind { kText, kNumber, kDate, kLogical, kMemo, kOther };
FieldKind fieldKindOf(char type);

// What the operator boxes become when a value box takes the focus.
struct OperatorState {
    OperatorTicks ticks;
    bool enabled = true;
};
OperatorState operatorStateOnFocus(FieldKind kind, OperatorTicks current);

// A value box's text made into a condition on its field, as Enter does.
struct ConditionInput {
    QString field;    // the field's name
    QString label;    // how messages name it (the column's caption)
    char type = 'C';  // the field's type
    OperatorTicks ticks;
    QString text;     // as typed
};

struct BuiltCondition {
    std::optional<xbase::Condition> condition;  // none: refused, the filter stays as it was
    QString message;  // shown to the user (a warning, or why it was refused)
    QString boxText;  // what the value box shows afterwards, when it changes
};
BuiltCondition buildCondition(const ConditionInput& input);

// The condition (0, 1, 2) a header click on `field` takes: the first one
// free or holding exactly that field; none when all three hold others.
std::optional<int> chooseCondition(const std::array<QString, 3>& holders, const QString& field);

// The message of a logical value that is no truth word.
inline const QString kNotTrueOrFalse =
    QStringLiteral("Vous n'avez pas saisi vrai ou faux\nJe filtre alors sur vrai");

}  // namespace gardalis::recordform
