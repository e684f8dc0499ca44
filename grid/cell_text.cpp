/*
 * Turns a stored field value into the text shown to the user. valueText tests which type the value
 * holds and passes decimals to decimalText and dates to dateText; a value of none of the tested
 * types comes out empty. No state is kept between calls.
 */
#include "grid/cell_text.h"

#include <QRegularExpression>
#include <QtMath>
#include <cmath>

namespace gardalis::grid {

namespace {

constexpr int kPixelsPerChar = 10;

}  // namespace

QString dateText(const xbase::Date& date) {
    if (date.isEmpty()) return {};
    int y = 0, m = 0, d = 0;
    date.toYmd(&y, &m, &d);
    return QStringLiteral("%1/%2/%3")
        .arg(d, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(y, 4, 10, QLatin1Char('0'));
}

QString decimalText(const xbase::Decimal& value, int decimals) {
    auto scaled = value.rescaled(decimals);
    // A value with more decimals than the field cannot overflow when cut;
    // should it, the value is shown as it is.
    const std::string text = scaled ? scaled->toString() : value.toString();
    QString out = QString::fromStdString(text);
    out.replace(QLatin1Char('.'), QLatin1Char(','));
    return out;
}

QString valueText(const xbase::FieldInfo& field, const xbase::Value& value) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        QString text = QString::fromStdString(*s);
        // A memo goes back whole, trailing blanks and line breaks included; firstLine can then cut
        // it to one line.
        if (field.type == 'M') return text;
        // Only spaces at the end are cut: "AB  " gives "AB", and a text of blanks alone gives an
        // empty one.
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == QLatin1Char(' ')) --end;
        return text.left(end);
    }
    if (const auto* d = std::get_if<xbase::Decimal>(&value)) return decimalText(*d, field.decimals);
    if (const auto* d = std::get_if<xbase::Date>(&value)) return dateText(*d);
    if (const auto* b = std::get_if<bool>(&value))
        return *b ? QStringLiteral("Vrai") : QStringLiteral("Faux");
    if (const auto* i = std::get_if<int32_t>(&value)) return QString::number(*i);
    if (const auto* x = std::get_if<double>(&value)) return QString::number(*x);
    if (const auto* t = std::get_if<xbase::DateTime>(&value)) {
        // Whole divisions drop what is below a second: 45296789 gives 12:34:56.
        const int ms = t->milliseconds;
        return dateText(t->date) + QStringLiteral(" %1:%2:%3")
                                       .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
                                       .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
                                       .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'));
    }
    return {};
}

QString firstLine(const QString& text) {
    // Either character ends the line, so a CR LF pair is cut at its CR and none is left behind.
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return end < 0 ? text : text.left(end);
}

int columnWidth(int fieldWidth, double captionChars) {
    // A caption of 12.34 characters over a field of 10 gives 123.4, rounded to 123 pixels.
    const double chars = captionChars >= fieldWidth ? captionChars : double(fieldWidth);
    return qRound(chars * kPixelsPerChar);
}

}  // namespace gardalis::grid
