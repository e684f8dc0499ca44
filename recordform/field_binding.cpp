/*
 * Ties one control to one field in both directions. show turns a stored value into text and puts
 * it in the control; typedValue reads the control back and parses it by the field's type, giving a
 * value or a message for the user. Between the two, the control's change signals set the dirty
 * flag, except while m_showing marks the change as the binding's own. Nothing is written to the
 * table here: the caller asks for the flag and the value.
 */
#include "recordform/field_binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTextEdit>

#include "grid/cell_text.h"
#include "recordform/typed_text.h"

namespace gardalis::recordform {

namespace {

using xbase::Code;
using xbase::Status;

QString fieldLabel(const xbase::FieldInfo& info) {
    return QStringLiteral("« %1 »").arg(QString::fromStdString(info.name));
}

Status refusal(const QString& text) {
    return {Code::kInvalidArgument, text.toStdString()};
}

}  // namespace

FieldBinding::FieldBinding(QWidget* control, int field, const xbase::FieldInfo& info)
    : m_control(control), m_field(field), m_info(info) {
    // The user cannot type more characters than the field's width.
    if (auto* box = qobject_cast<QLineEdit*>(control); box && info.type == 'C')
        box->setMaxLength(info.width);
    if (auto* spin = qobject_cast<QSpinBox*>(control); spin && (info.type == 'N' || info.type == 'F')) {
        // The range a field of that width can hold, so that showing a
        // stored value never clips it.
        const int digits = std::min(9, info.width - (info.decimals > 0 ? info.decimals + 1 : 0));
        // The digits are capped at nine because ten to the ninth still fits a 32-bit int and the
        // next power does not.
        int top = 1;
        for (int i = 0; i < digits; ++i) top *= 10;
        // The minus sign takes one character of the width, so the negative side has one digit
        // less. Width 4 without decimals gives top = 10000 and the range -999 to 9999; width 8
        // with 2 decimals leaves 5 digits, hence -9999 to 99999.
        spin->setRange(-(top / 10 - 1), top - 1);
    }
    // Connected last, so that a value moved by setting the range above does not mark the field as
    // changed.
    watchUserChanges();
}

void FieldBinding::watchUserChanges() {
    // The connections hold this object's address, so a binding must stay in place as long as its
    // control can send signals.
    auto mark = [this] {
        // textChanged and valueChanged are also emitted when code sets the content, so show has to
        // be told apart from typing by this flag.
        if (!m_showing) m_dirty = true;
    };
    QWidget* c = m_control;
    if (auto* box = qobject_cast<QLineEdit*>(c)) QObject::connect(box, &QLineEdit::textEdited, box, mark);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(c))
        QObject::connect(plain, &QPlainTextEdit::textChanged, plain, mark);
    if (auto* rich = qobject_cast<QTextEdit*>(c)) QObject::connect(rich, &QTextEdit::textChanged, rich, mark);
    if (auto* check = qobject_cast<QCheckBox*>(c)) QObject::connect(check, &QCheckBox::clicked, check, mark);
    if (auto* combo = qobject_cast<QComboBox*>(c)) {
        QObject::connect(combo, &QComboBox::activated, combo, mark);
        // Typing in an editable combo box does not emit activated, so its line edit is watched
        // too. The box must already be editable when the binding is made.
        if (combo->lineEdit()) QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, mark);
    }
    if (auto* spin = qobject_cast<QSpinBox*>(c)) QObject::connect(spin, &QSpinBox::valueChanged, spin, mark);
}

void FieldBinding::show(const xbase::Value& value) {
    // The control may have been deleted; the QPointer is then null.
    if (!m_control) return;
    QScopedValueRollback guard(m_showing, true);
    QString text = grid::valueText(m_info, value);
    if (m_textForm.shown) text = m_textForm.shown(text);
    QWidget* c = m_control;
    if (auto* box = qobject_cast<QLineEdit*>(c)) {
        box->setText(text);
        box->setCursorPosition(0);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(c)) {
        plain->setPlainText(text);
    } else if (auto* rich = qobject_cast<QTextEdit*>(c)) {
        rich->setPlainText(text);
    } else if (auto* check = qobject_cast<QCheckBox*>(c)) {
        const auto* b = std::get_if<bool>(&value);
        check->setChecked(b && *b);
    } else if (auto* combo = qobject_cast<QComboBox*>(c)) {
        // A text missing from the list gives index -1 and selects nothing. The edit text is set
        // afterwards because changing the index overwrites it.
        combo->setCurrentIndex(combo->findText(text));
        if (combo->isEditable()) combo->setEditText(text);
    } else if (auto* spin = qobject_cast<QSpinBox*>(c)) {
        const auto* d = std::get_if<xbase::Decimal>(&value);
        // Decimals are cut off, so 12.7 shows as 12; the stored value stays as it is unless the
        // user changes the spinner.
        const int shown = d ? int(d->toDouble()) : 0;
        // The range is worked out anew for each value: with a user range of 1 to 10, a stored 25
        // gives 1 to 25, and a following 3 brings back 1 to 10.
        if (m_userRange)
            spin->setRange(std::min(m_userRange->first, shown), std::max(m_userRange->second, shown));
        spin->setValue(shown);
    }
    m_dirty = false;
}

void FieldBinding::setUserRange(int lowest, int highest) {
    auto* spin = qobject_cast<QSpinBox*>(m_control.data());
    if (!spin) return;
    QScopedValueRollback guard(m_showing, true);
    m_userRange = std::make_pair(lowest, highest);
    // The value now in the spinner is kept inside the range, so this call does not alter it.
    spin->setRange(std::min(lowest, spin->value()), std::max(highest, spin->value()));
}

QString FieldBinding::controlText() const {
    QWidget* c = m_control;
    if (auto* box = qobject_cast<QLineEdit*>(c)) return m_textForm.stored ? m_textForm.stored(box->text()) : box->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(c)) return plain->toPlainText();
    if (auto* rich = qobject_cast<QTextEdit*>(c)) return rich->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(c)) return combo->currentText();
    if (auto* spin = qobject_cast<QSpinBox*>(c)) return QString::number(spin->value());
    return {};
}

xbase::Result<xbase::Value> FieldBinding::typedValue() const {
    if (!m_control) return refusal(QStringLiteral("Contrôle disparu"));
    // Handled before the switch because controlText has no branch for a check box and would return
    // an empty text.
    if (auto* check = qobject_cast<QCheckBox*>(m_control.data())) return xbase::Value(check->isChecked());
    const QString text = controlText();
    switch (m_info.type) {
        case 'N':
        case 'F':
        case 'Y': {
            auto number = parseNumber(text);
            // Both texts go into a single arg call, which fills %1 and %2 in one pass, so a typed
            // "%2" is shown as typed and not replaced by the field's name.
            if (!number)
                return refusal(QStringLiteral("« %1 » n'est pas un nombre : le champ %2 attend un nombre.")
                                   .arg(text.trimmed(), fieldLabel(m_info)));
            return xbase::Value(*number);
        }
        case 'D': {
            const DateText date = parseDateDayFirst(text);
            if (date.kind == DateText::Kind::kInvalid)
                return refusal(QStringLiteral("« %1 » n'est pas une date : le champ %2 attend une date "
                                              "jj/mm/aaaa.")
                                   .arg(text.trimmed(), fieldLabel(m_info)));
            return xbase::Value(date.date);
        }
        case 'L': {
            auto truth = parseLogicalWord(text);
            // A blank text is accepted and becomes false below; only an unrecognised word is
            // refused.
            if (!truth && !text.trimmed().isEmpty())
                return refusal(QStringLiteral("« %1 » n'est ni vrai ni faux : le champ %2 attend Vrai ou "
                                              "Faux.")
                                   .arg(text.trimmed(), fieldLabel(m_info)));
            return xbase::Value(truth.value_or(false));
        }
        // Other types take the text as it is, surrounding spaces included.
        default: return xbase::Value(text.toStdString());
    }
}

}  // namespace gardalis::recordform
