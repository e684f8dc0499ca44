// How the list and the record page show field values as text, and how
// wide a list column is. French forms: dates day first, a decimal comma.
#pragma once

#include <QString>

#include "platform/xbase/table.h"
#include "platform/xbase/value.h"

namespace gardalis::grid {

// dd/MM/yyyy, or an empty text for the empty date.
QString dateText(const xbase::Date& date);
// With exactly `decimals` decimals and a comma: "1500,50", "-3", "0,00".
QString decimalText(const xbase::Decimal& value, int decimals);
// A value of a field as the user reads it: texts without their trailing
// blanks, numbers with the field's decimals, dates day first, logicals
// "Vrai" or "Faux", nothing for a NULL.
QString valueText(const xbase::FieldInfo& field, const xbase::Value& value);
// First line of a memo text, for a list cell.
QString firstLine(const QString& text);

// Width in pixels of a list column: ten per character of the field's
// width, or of the caption when the caption is at least as wide (a tie
// takes the caption). `captionChars` is the caption's width measured in
// average character widths of the header font.
int columnWidth(int fieldWidth, double captionChars);

}  // namespace gardalis::grid
