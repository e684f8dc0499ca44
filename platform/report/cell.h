// The values a report reads from its rows: texts, exact decimal numbers,
// dates and logicals, with the French formatting of each.
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>
#include <variant>

namespace gardalis::report {

// An exact decimal, units × 10^-scale. Sums never go through a double.
struct Number {
    int64_t units = 0;
    int scale = 0;

    // The sum at the larger scale, or nothing when it overflows.
    static std::optional<Number> add(const Number& a, const Number& b);
    // The value rounded half away from zero (or padded) to `decimals`.
    std::optional<Number> rescaled(int decimals) const;
    friend bool operator==(const Number& a, const Number& b);
};

using Cell = std::variant<std::monostate, QString, Number, QDate, bool>;

enum class FieldType { kText, kNumber, kDate, kLogical, kMemo };

// Cells compare by value: texts without their trailing blanks, numbers
// whatever their scale.
bool sameCell(const Cell& a, const Cell& b);

// "12 345,50": blank-separated thousands, comma before the decimals.
QString formatNumber(const Number& n, int decimals);
// "25/12/2003"; an empty date gives an empty text.
QString formatDate(const QDate& date, const QString& pattern = QStringLiteral("dd/MM/yyyy"));
// A text without its trailing blanks (fixed-width fields are padded).
QString rightTrimmed(const QString& text);
// How a cell reads when the layout asks for no format of its own.
QString defaultText(const Cell& cell);

}  // namespace gardalis::report
