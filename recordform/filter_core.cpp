/*
 * Turns a condition's three operator boxes and its typed text into an engine condition, with a
 * French message when the value is refused or replaced. No state is kept: ticks and text come in,
 * values go out. buildCondition sorts the field by its type letter and hands it to one builder;
 * numbers and dates can be refused, logical values fall back to true, and text is taken once
 * trimmed. suffixOf, phraseOf and compareOpOf test the ticks in one order, ">" then "<" then "=",
 * so a change to one belongs in all three.
 */
#include "recordform/filter_core.h"

#include "recordform/typed_text.h"

namespace gardalis::recordform {

namespace {

using xbase::CompareOp;

QString quoted(const QString& text) {
    return QStringLiteral("« %1 »").arg(text);
}

// The empty condition is what marks a refusal; the message only explains it.
BuiltCondition refused(const QString& message) {
    return {std::nullopt, message, {}};
}

xbase::Condition conditionOf(const ConditionInput& input, CompareOp op, xbase::Value value) {
    return xbase::Condition{input.field.toStdString(), op, std::move(value), {}};
}

BuiltCondition numberCondition(const ConditionInput& input) {
    auto number = parseNumberPrefix(input.text);
    if (!number)
        return refused(QStringLiteral("%1 n'est pas un nombre : saisissez un nombre pour filtrer "
                                      "sur %2.")
                           .arg(quoted(input.text.trimmed()), quoted(input.label)));
    return {conditionOf(input, compareOpOf(input.ticks), *number), {}, {}};
}

BuiltCondition dateCondition(const ConditionInput& input) {
    const DateText date = parseDateDayFirst(input.text);
    if (date.kind == DateText::Kind::kInvalid)
        return refused(QStringLiteral("%1 n'est pas une date : saisissez-la sous la forme "
                                      "jj/mm/aaaa pour filtrer sur %2.")
                           .arg(quoted(input.text.trimmed()), quoted(input.label)));
    return {conditionOf(input, compareOpOf(input.ticks), date.date), {}, {}};
}

// The ticks are not read here: a logical field is compared for equality whatever the boxes show.
BuiltCondition logicalCondition(const ConditionInput& input) {
    if (auto truth = parseLogicalWord(input.text))
        return {conditionOf(input, CompareOp::kEqual, *truth), {}, {}};
    // An unknown word still makes a condition, field equal to true, together with a warning. A
    // caller must therefore test the condition, not the message, to know whether the value was
    // taken.
    return {conditionOf(input, CompareOp::kEqual, true), kNotTrueOrFalse, QStringLiteral("VRAI")};
}

BuiltCondition textCondition(const ConditionInput& input) {
    // Prefix match, letter case counting; the engine compares the start.
    return {conditionOf(input, CompareOp::kEqual, input.text.trimmed().toStdString()), {}, {}};
}

}  // namespace

// Only the opposite box is cleared, and only on ticking; "=" combines with either. From ">" and
// "=", ticking "<" leaves "=" and "<"; unticking "<" then leaves "=" alone, as ">" does not come
// back.
OperatorTicks withTick(OperatorTicks ticks, OperatorBox box, bool on) {
    switch (box) {
        case OperatorBox::kGreater:
            ticks.greater = on;
            if (on) ticks.less = false;
            break;
        case OperatorBox::kLess:
            ticks.less = on;
            if (on) ticks.greater = false;
            break;
        case OperatorBox::kEqual: ticks.equal = on; break;
    }
    return ticks;
}

QString suffixOf(OperatorTicks t) {
    // Against a value of 10, "-0.01>" lets 10.01 through, since 10.01 - 0.01 >= 10, and stops
    // 10.00, which gives 9.99.
    if (t.greater) return t.equal ? QStringLiteral(">") : QStringLiteral("-0.01>");
    if (t.less) return t.equal ? QStringLiteral("<") : QStringLiteral("+0.01<");
    // No box ticked is an operator of its own, "different from", not a missing choice.
    return t.equal ? QStringLiteral(" ") : QStringLiteral("!");
}

QString phraseOf(OperatorTicks t) {
    if (t.greater)
        return t.equal ? QStringLiteral("est supérieur ou égal à")
                       : QStringLiteral("est strictement supérieur à");
    if (t.less)
        return t.equal ? QStringLiteral("est inférieur ou égal à")
                       : QStringLiteral("est strictement inférieur à");
    return t.equal ? QStringLiteral("est égal à") : QStringLiteral("est différent de");
}

// "field - 0.01 >= value" of the protocol is a strict comparison for
// amounts in hundredths and for dates (whole days); it is made one for
// every number, as its phrase says.
CompareOp compareOpOf(OperatorTicks t) {
    if (t.greater) return t.equal ? CompareOp::kGreaterOrEqual : CompareOp::kGreater;
    if (t.less) return t.equal ? CompareOp::kLessOrEqual : CompareOp::kLess;
    return t.equal ? CompareOp::kEqual : CompareOp::kNotEqual;
}

// Inverse of compareOpOf for the six operators; each triple is in the order greater, equal, less.
OperatorTicks ticksOf(CompareOp op) {
    switch (op) {
        case CompareOp::kGreaterOrEqual: return {true, true, false};
        case CompareOp::kGreater: return {true, false, false};
        case CompareOp::kLessOrEqual: return {false, true, true};
        case CompareOp::kLess: return {false, false, true};
        case CompareOp::kEqual: return {false, true, false};
        case CompareOp::kNotEqual: return {false, false, false};
    }
    return {};
}

FieldKind fieldKindOf(char type) {
    switch (type) {
        case 'C': case 'V': case 'Q': return FieldKind::kText;
        case 'N': case 'F': case 'Y': case 'I': return FieldKind::kNumber;
        case 'D': return FieldKind::kDate;
        case 'L': return FieldKind::kLogical;
        case 'M': return FieldKind::kMemo;
        default: return FieldKind::kOther;
    }
}

OperatorState operatorStateOnFocus(FieldKind kind, OperatorTicks current) {
    switch (kind) {
        case FieldKind::kText: return {{true, true, false}, false};
        case FieldKind::kLogical: return {{false, true, false}, false};
        default: return {current, true};
    }
}

BuiltCondition buildCondition(const ConditionInput& input) {
    switch (fieldKindOf(input.type)) {
        case FieldKind::kNumber: return numberCondition(input);
        case FieldKind::kDate: return dateCondition(input);
        case FieldKind::kLogical: return logicalCondition(input);
        case FieldKind::kText:
        case FieldKind::kMemo: return textCondition(input);
        case FieldKind::kOther: break;
    }
    return refused(QStringLiteral("Le champ %1 ne peut pas servir de filtre.").arg(quoted(input.label)));
}

// A free slot met first wins over a later one holding the field. With "NOM", "rien", "rien", a
// click on NOM gives 0 and a click on VILLE gives 1.
std::optional<int> chooseCondition(const std::array<QString, 3>& holders, const QString& field) {
    for (int i = 0; i < 3; ++i)
        if (holders[size_t(i)] == kNoField || holders[size_t(i)] == field) return i;
    return std::nullopt;
}

}  // namespace gardalis::recordform
