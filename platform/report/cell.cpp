/*
 * Does exact decimal arithmetic on 64-bit integers and turns cells into French text. Adding and
 * comparing numbers first brings both to the larger scale through unitsAt, which reports an
 * overflow instead of wrapping. formatNumber rounds with rescaled and then works on the digits as
 * text, and defaultText picks the formatter by the type the cell holds.
 */
#include "platform/report/cell.h"

#include <QLocale>

namespace gardalis::report {

namespace {

// 10^18 is the largest power of ten that fits in an int64_t.
constexpr int kMaxScale = 18;

std::optional<int64_t> pow10(int n) {
    if (n < 0 || n > kMaxScale) return std::nullopt;
    int64_t p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// The units of `n` at a larger or equal scale, or nothing on overflow.
std::optional<int64_t> unitsAt(const Number& n, int scale) {
    auto p = pow10(scale - n.scale);
    if (!p) return std::nullopt;
    int64_t out = 0;
    if (__builtin_mul_overflow(n.units, *p, &out)) return std::nullopt;
    return out;
}

}  // namespace

QString rightTrimmed(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    return text.left(end);
}

std::optional<Number> Number::add(const Number& a, const Number& b) {
    // 1,5 and 2,25 are 15 at scale 1 and 225 at scale 2; at scale 2 they add as 150 + 225 = 375,
    // or 3,75.
    const int scale = std::max(a.scale, b.scale);
    auto ua = unitsAt(a, scale);
    auto ub = unitsAt(b, scale);
    if (!ua || !ub) return std::nullopt;
    int64_t sum = 0;
    if (__builtin_add_overflow(*ua, *ub, &sum)) return std::nullopt;
    return Number{sum, scale};
}

std::optional<Number> Number::rescaled(int decimals) const {
    if (decimals >= scale) {
        auto u = unitsAt(*this, decimals);
        if (!u) return std::nullopt;
        return Number{*u, decimals};
    }
    auto p = pow10(scale - decimals);
    if (!p) return std::nullopt;
    int64_t q = units / *p;
    const int64_t r = units % *p;
    // Half away from zero: |r| * 2 >= p rounds the magnitude up.
    if ((r < 0 ? -r : r) * 2 >= *p) q += units < 0 ? -1 : 1;
    return Number{q, decimals};
}

bool operator==(const Number& a, const Number& b) {
    const int scale = std::max(a.scale, b.scale);
    auto ua = unitsAt(a, scale);
    auto ub = unitsAt(b, scale);
    return ua && ub && *ua == *ub;
}

bool sameCell(const Cell& a, const Cell& b) {
    if (a.index() != b.index()) {
        // A blank text and an empty cell read alike.
        auto blank = [](const Cell& c) {
            const QString* t = std::get_if<QString>(&c);
            return std::holds_alternative<std::monostate>(c) || (t && t->trimmed().isEmpty());
        };
        return blank(a) && blank(b);
    }
    // The variant's own comparison would count trailing blanks; leading ones still make texts
    // differ.
    if (auto ta = std::get_if<QString>(&a)) return rightTrimmed(*ta) == rightTrimmed(std::get<QString>(b));
    return a == b;
}

QString formatNumber(const Number& n, int decimals) {
    auto r = n.rescaled(decimals);
    if (!r) return QStringLiteral("####");
    const bool negative = r->units < 0;
    // Digits of the magnitude, built from the unsigned value (INT64_MIN too).
    uint64_t magnitude = negative ? uint64_t(0) - uint64_t(r->units) : uint64_t(r->units);
    QString digits = QString::number(magnitude);
    // 5 units at 2 decimals is padded from "5" to "005", so that a 0 stands before the comma:
    // 0,05.
    if (digits.size() <= decimals) digits = QString(decimals - digits.size() + 1, QLatin1Char('0')) + digits;
    const QString whole = digits.left(digits.size() - decimals);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += QChar(0x00A0);  // no-break space: a total never splits
        grouped += whole.at(i);
    }
    QString out = negative ? QStringLiteral("-") + grouped : grouped;
    if (decimals > 0) out += QLatin1Char(',') + digits.right(decimals);
    return out;
}

QString formatDate(const QDate& date, const QString& pattern) {
    if (!date.isValid()) return {};
    return QLocale(QLocale::French, QLocale::France).toString(date, pattern);
}

QString defaultText(const Cell& cell) {
    if (auto t = std::get_if<QString>(&cell)) return *t;
    // At its own scale, so nothing is rounded.
    if (auto n = std::get_if<Number>(&cell)) return formatNumber(*n, n->scale);
    if (auto d = std::get_if<QDate>(&cell)) return formatDate(*d);
    if (auto b = std::get_if<bool>(&cell)) return *b ? QStringLiteral("Oui") : QStringLiteral("Non");
    return {};
}

}  // namespace gardalis::report
