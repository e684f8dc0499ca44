/*
 * Supplies pairs of text conversions for field bindings, the first from stored to shown text, the
 * second from typed to stored. Two helpers work on the line edits themselves, for the mask and for
 * capitals.
 */
#include "recordform/text_forms.h"

#include <algorithm>

namespace gardalis::recordform {

QString telephoneDigits(const QString& typed) {
    QString digits;
    for (QChar c : typed)
        if (c.isDigit()) digits += c;
    return digits;
}

QString telephoneSlashed(const QString& typed) {
    const QString digits = telephoneDigits(typed);
    QString out;
    // Grouping starts at the left, so an odd last digit stands alone: "01 23 4" gives "01/23/4".
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        if (!out.isEmpty()) out += QLatin1Char('/');
        out += digits.mid(i, 2);
    }
    return out;
}

FieldBinding::TextForm telephoneForm(TelephoneStorage storage) {
    // Either stored form shows slashed, which the mask takes as it is.
    if (storage == TelephoneStorage::kDigits) return {telephoneSlashed, telephoneDigits};
    return {telephoneSlashed, telephoneSlashed};
}

void setTelephoneMasks(const std::vector<QLineEdit*>& boxes, bool editing) {
    for (QLineEdit* box : boxes) box->setInputMask(editing ? kTelephoneMask : QString());
}

FieldBinding::TextForm upperCaseForm() {
    return {{}, [](const QString& typed) { return typed.toUpper(); }};
}

void showCapitalsAsTyped(QLineEdit* box) {
    // textEdited is not emitted by setText, so the handler does not call itself. setText moves the
    // cursor to the end, so its place is put back for typing in mid-text.
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text) return;
        const int at = box->cursorPosition();
        box->setText(upper);
        box->setCursorPosition(at);
    });
}

FieldBinding::TextForm blankZeroForm() {
    return {[](const QString& stored) {
                const QString t = stored.trimmed();
                // "0.00" and "-0" show blank; "0.50" stays because of its 5.
                const bool zero = !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) {
                    return c == QLatin1Char('0') || c == QLatin1Char('.') || c == QLatin1Char('-');
                });
                return zero ? QString() : t;
            },
            {}};
}

}  // namespace gardalis::recordform
