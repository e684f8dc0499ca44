// How some text boxes show and store their field (FieldBinding::TextForm):
// telephones typed through the mask "99/99/99/99/99", stored as their
// digits alone or with the slashes, names stored in capitals, a number
// shown blank when it is zero.
#pragma once

#include <QLineEdit>
#include <QString>
#include <vector>

#include "recordform/field_binding.h"

namespace gardalis::recordform {

inline const QString kTelephoneMask = QStringLiteral("99/99/99/99/99");

// The digits of a telephone as typed ("01/23/45/67/89", "01 23"): the
// mask's slashes and the blanks of a number typed in part are left out.
QString telephoneDigits(const QString& typed);
// The digits grouped by two with a slash between groups ("01/23/45/67/89").
QString telephoneSlashed(const QString& typed);

// A telephone box's field stored as digits alone or slashed, shown slashed.
enum class TelephoneStorage { kDigits, kSlashed };
FieldBinding::TextForm telephoneForm(TelephoneStorage storage);
// The mask while the number is typed (edit mode); outside it a blank
// number shows blank, not the mask's slashes.
void setTelephoneMasks(const std::vector<QLineEdit*>& boxes, bool editing);

// Stored in capitals whatever is typed; the box shows capitals as typed.
FieldBinding::TextForm upperCaseForm();
void showCapitalsAsTyped(QLineEdit* box);

// A number shown blank when zero (a blank box stores zero).
FieldBinding::TextForm blankZeroForm();

}  // namespace gardalis::recordform
