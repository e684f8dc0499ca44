/*
 * Reads typed numbers, dates and yes/no words, answering with an empty optional or a default
 * DateText when the text does not fit. Both number parsers measure the text with numberLength
 * before converting it: one accepts a number followed by anything, the other demands that the
 * whole text be one. Blank text differs by parser: zero for parseNumber, nothing for
 * parseNumberPrefix, kEmpty for a date.
 */
#include "recordform/typed_text.h"

#include <QStringList>

namespace gardalis::recordform {

namespace {

// Two-digit years below this are in the 2000s, the others in the 1900s.
constexpr int kCenturyPivot = 50;

bool isSeparator(QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.');
}

// The length of the number written at the start of `text` (after `from`),
// or 0 when there is none: a sign, digits, one separator and digits.
qsizetype numberLength(const QString& text, qsizetype from) {
    qsizetype i = from;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) ++i;
    bool digits = false, separator = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        // isDigit also accepts the digits of other scripts; the bound keeps to ASCII ones.
        if (c.isDigit() && c.unicode() < 128) {
            digits = true;
        } else if ((c == QLatin1Char(',') || c == QLatin1Char('.')) && !separator) {
            separator = true;
        } else {
            break;
        }
    }
    // A sign or separator alone is no number. A second separator ends it, so "1,2,3" has length 3.
    return digits ? i - from : 0;
}

std::optional<xbase::Decimal> decimalOf(const QString& text) {
    auto parsed = xbase::Decimal::parse(text.toStdString());
    if (!parsed) return std::nullopt;
    return *parsed;
}

}  // namespace

std::optional<xbase::Decimal> parseNumberPrefix(const QString& text) {
    qsizetype from = 0;
    while (from < text.size() && text[from].isSpace()) ++from;
    // For "12,5 kg" the length is 4 and only "12,5" is converted.
    const qsizetype length = numberLength(text, from);
    if (length == 0) return std::nullopt;
    return decimalOf(text.mid(from, length));
}

std::optional<xbase::Decimal> parseNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return xbase::Decimal();
    // "12 kg" is refused here: the number covers 2 of 5 characters.
    if (numberLength(t, 0) != t.size()) return std::nullopt;
    return decimalOf(t);
}

DateText parseDateDayFirst(const QString& text) {
    const QString t = text.trimmed();
    bool blank = true;
    // Separators alone count as blank, so an unfilled "  /  /" is an empty date, not a wrong one.
    for (QChar c : t) blank = blank && (c.isSpace() || isSeparator(c));
    if (blank) return {DateText::Kind::kEmpty, {}};
    QStringList parts;
    QString part;
    for (QChar c : t) {
        if (isSeparator(c)) {
            parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    parts << part;
    if (parts.size() != 3) return {};
    int values[3];
    for (int i = 0; i < 3; ++i) {
        const QString p = parts[i].trimmed();
        // Day and month take one or two characters, the year up to four.
        bool ok = !p.isEmpty() && p.size() <= (i == 2 ? 4 : 2);
        values[i] = ok ? p.toInt(&ok) : 0;
        if (!ok || values[i] < 0) return {};
    }
    int year = values[2];
    const qsizetype yearDigits = parts[2].trimmed().size();
    if (yearDigits == 3) return {};
    // The count of digits decides, not the value: "49" becomes 2049 and "50" becomes 1950, but
    // "0049" stays year 49.
    if (yearDigits <= 2) year += year < kCenturyPivot ? 2000 : 1900;
    auto date = xbase::Date::fromYmd(year, values[1], values[0]);
    if (!date) return {};
    return {DateText::Kind::kDate, *date};
}

std::optional<bool> parseLogicalWord(const QString& text) {
    const QString t = text.trimmed().toLower();
    static const QStringList kTrue = {QStringLiteral("v"), QStringLiteral("oui"),
                                      QStringLiteral("o"), QStringLiteral("t"),
                                      QStringLiteral(".t.")};
    static const QStringList kFalse = {QStringLiteral("f"), QStringLiteral("non"),
                                       QStringLiteral("n"), QStringLiteral(".f.")};
    // Only the full words match as prefixes; the short forms must be the whole text, in either
    // case.
    if (t.startsWith(QStringLiteral("vrai")) || kTrue.contains(t)) return true;
    if (t.startsWith(QStringLiteral("faux")) || kFalse.contains(t)) return false;
    return std::nullopt;
}

}  // namespace gardalis::recordform
