/*
 * Exact decimal arithmetic, calendar conversion and text output for the field values. Decimal
 * operations widen the 64-bit units to 128 bits, compute there, and narrow back once fitsInt64
 * accepts the result; otherwise they return kDoesNotFit. Sums and comparisons first bring both
 * operands to one scale, while rescaling, products and quotients share one rounding rule in
 * divRound. Dates are held as a Julian day number, with 0 for the empty date, and are split into
 * year, month and day on demand. toDisplayText relies on these conversions to print whichever
 * alternative a Value holds.
 */
#include "platform/xbase/value.h"

#include <cstdio>
#include <limits>

namespace gardalis::xbase {
namespace {

using Wide = __int128;

// Wide holds powers up to 10^38, so callers must keep n at or below 38. A negative n gives 1,
// which is why callers choose between multiplying and dividing before they call.
constexpr Wide pow10(int n) {
    Wide r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

bool fitsInt64(Wide v) {
    return v >= std::numeric_limits<int64_t>::min() && v <= std::numeric_limits<int64_t>::max();
}

// Divides rounding half away from zero.
Wide divRound(Wide num, Wide den) {
    // The sign is set aside and the magnitudes divided, so halves round the same way on both sides
    // of zero: -25 / 10 gives q = 2, r = 5, then 3, returned as -3.
    bool neg = (num < 0) != (den < 0);
    Wide a = num < 0 ? -num : num;
    Wide b = den < 0 ? -den : den;
    Wide q = a / b;
    Wide r = a % b;
    if (r * 2 >= b) ++q;
    return neg ? -q : q;
}

Status overflow() { return {Code::kDoesNotFit, "Nombre trop grand"}; }

// Brings both values to the larger scale.
bool align(const Decimal& a, const Decimal& b, Wide* x, Wide* y, int* scale) {
    *scale = a.scale() > b.scale() ? a.scale() : b.scale();
    *x = Wide(a.units()) * pow10(*scale - a.scale());
    *y = Wide(b.units()) * pow10(*scale - b.scale());
    return true;
}

}  // namespace

// The result keeps the decimals as written: "12,50" becomes units 1250 with scale 2, not 125 with
// scale 1.
Result<Decimal> Decimal::parse(std::string_view text) {
    size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ') ++i;
    while (n > i && text[n - 1] == ' ') --n;
    if (i == n) return Decimal();
    bool neg = false;
    if (text[i] == '-' || text[i] == '+') {
        neg = text[i] == '-';
        ++i;
        while (i < n && text[i] == ' ') ++i;  // some writers put blanks after the sign
    }
    Wide units = 0;
    int scale = 0;
    bool point = false, digits = false;
    for (; i < n; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            if (point) {
                // Digits past the 18th decimal are cut, not rounded, but they still pass through
                // the loop, so a stray character after them is refused.
                if (scale == kMaxScale) continue;  // further decimals cannot be held: dropped
                ++scale;
            }
            units = units * 10 + (c - '0');
            // Tested at each digit: units is below 2^63 before the step, so one more digit cannot
            // overflow Wide, however long the text. Leading zeros cost nothing.
            if (!fitsInt64(units)) return overflow();
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
        } else {
            return Status{Code::kInvalidArgument,
                          "Nombre illisible : « " + std::string(text) + " »"};
        }
    }
    // Catches texts such as "-" or ".", which pass the loop without holding a number.
    if (!digits)
        return Status{Code::kInvalidArgument, "Nombre illisible : « " + std::string(text) + " »"};
    return Decimal(static_cast<int64_t>(neg ? -units : units), scale);
}

Result<Decimal> Decimal::rescaled(int scale) const {
    if (scale < 0 || scale > kMaxScale)
        return Status{Code::kInvalidArgument, "Nombre de décimales impossible"};
    Wide v;
    if (scale >= m_scale) {
        v = Wide(m_units) * pow10(scale - m_scale);
    } else {
        // 2.345 (units 2345, scale 3) taken to 2 decimals is 2345 / 10, rounded to 235, that is
        // 2.35.
        v = divRound(m_units, pow10(m_scale - scale));
    }
    if (!fitsInt64(v)) return overflow();
    return Decimal(static_cast<int64_t>(v), scale);
}

std::string Decimal::toString() const {
    // Widened before the sign is removed, because the lowest int64_t has no positive counterpart
    // in 64 bits.
    Wide v = m_units;
    bool neg = v < 0;
    if (neg) v = -v;
    std::string digits;
    // The body runs at least once so that zero gives "0" rather than an empty text.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v > 0);
    // Zeros are added until one digit stands before the point: units 5 with scale 2 goes from "5"
    // to "005", then "0.05".
    if (m_scale > 0) {
        while (digits.size() <= static_cast<size_t>(m_scale)) digits.insert(digits.begin(), '0');
        digits.insert(digits.end() - m_scale, '.');
    }
    return neg ? "-" + digits : digits;
}

Result<std::string> Decimal::format(int width, int decimals) const {
    // Rounding comes before the width test because it can lengthen the text: 9.996 with 2 decimals
    // becomes "10.00", too long for a width of 4.
    auto r = rescaled(decimals);
    if (!r) return r.status();
    std::string s = r->toString();
    if (static_cast<int>(s.size()) > width) {
        // A value below one may drop its leading zero to fit ("0.50" -> ".50").
        if (s.rfind("0.", 0) == 0) s.erase(0, 1);
        else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    }
    if (static_cast<int>(s.size()) > width)
        return Status{Code::kDoesNotFit, "La valeur " + r->toString() +
                                             " ne tient pas dans un champ numérique de " +
                                             std::to_string(width) + " caractères"};
    // The test above ensures the subtraction cannot go below zero and wrap around.
    return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

double Decimal::toDouble() const {
    double d = static_cast<double>(m_units);
    for (int i = 0; i < m_scale; ++i) d /= 10.0;
    return d;
}

// The sum takes the larger scale: 1.5 + 0.25 is 150 + 25 = 175 at scale 2. A sum too large at that
// scale is refused, not rounded to fewer decimals.
Result<Decimal> Decimal::plus(const Decimal& other) const {
    Wide x, y;
    int scale;
    align(*this, other, &x, &y, &scale);
    Wide s = x + y;
    if (!fitsInt64(s)) return overflow();
    return Decimal(static_cast<int64_t>(s), scale);
}

Result<Decimal> Decimal::minus(const Decimal& other) const {
    return plus(Decimal(-other.m_units, other.m_scale));
}

Result<Decimal> Decimal::times(const Decimal& other, int scale) const {
    if (scale < 0 || scale > kMaxScale)
        return Status{Code::kInvalidArgument, "Nombre de décimales impossible"};
    Wide p = Wide(m_units) * Wide(other.m_units);
    // The raw product carries the decimals of both factors, and the excess comes off in a single
    // rounding: 1.25 × 0.5 is 625 at scale 3, and to 1 decimal 625 / 100 gives 6, or 0.6.
    int ps = m_scale + other.m_scale;
    Wide v = scale >= ps ? p * pow10(scale - ps) : divRound(p, pow10(ps - scale));
    if (!fitsInt64(v)) return overflow();
    return Decimal(static_cast<int64_t>(v), scale);
}

Result<Decimal> Decimal::dividedBy(const Decimal& other, int scale) const {
    if (other.m_units == 0) return Status{Code::kInvalidArgument, "Division par zéro"};
    if (scale < 0 || scale > kMaxScale)
        return Status{Code::kInvalidArgument, "Nombre de décimales impossible"};
    // result units = a * 10^(scale + b.scale - a.scale) / b
    int shift = scale + other.m_scale - m_scale;
    Wide num = m_units, den = other.m_units;
    if (shift >= 0) {
        // 10^19 is the largest power that any 64-bit units can be multiplied by without
        // overflowing Wide.
        if (shift > 19) return overflow();
        num *= pow10(shift);
    } else {
        // With more decimals in the dividend than needed, the divisor grows instead, so divRound
        // does the only rounding: 10.00 / 4 to 1 decimal is 1000 / 40 = 25, or 2.5.
        den *= pow10(-shift);
    }
    Wide v = divRound(num, den);
    if (!fitsInt64(v)) return overflow();
    return Decimal(static_cast<int64_t>(v), scale);
}

// Compares by value, so 1.5 and 1.50 are equal although their units and scales differ.
std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    Wide x, y;
    int scale;
    align(a, b, &x, &y, &scale);
    if (x < y) return std::strong_ordering::less;
    if (x > y) return std::strong_ordering::greater;
    return std::strong_ordering::equal;
}

// Proleptic Gregorian calendar <-> Julian day number.
Result<Date> Date::fromYmd(int year, int month, int day) {
    // The month is tested before daysInMonth is called, and the whole date before julianDayOf, as
    // neither checks its arguments.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month))
        return Status{Code::kInvalidArgument, "Date impossible"};
    return Date(julianDayOf(year, month, day));
}

void Date::toYmd(int* year, int* month, int* day) const {
    if (m_jdn == 0) {
        *year = *month = *day = 0;
        return;
    }
    // Undoes julianDayOf. Counting starts on 1 March, which puts the leap day at the end of the
    // year; then centuries (b), years (d) and months (m) are taken off in turn. Day 2451545 gives
    // a = 2483589, b = 67, d = 99, e = 306, m = 10: 1 January 2000.
    int64_t a = int64_t(m_jdn) + 32044;
    int64_t b = (4 * a + 3) / 146097;
    int64_t c = a - 146097 * b / 4;
    int64_t d = (4 * c + 3) / 1461;
    int64_t e = c - 1461 * d / 4;
    int64_t m = (5 * e + 2) / 153;
    *day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
    *month = static_cast<int>(m + 3 - 12 * (m / 10));
    *year = static_cast<int>(100 * b + d - 4800 + m / 10);
}

// This and the two accessors below each run the whole conversion; toYmd gives all three parts for
// the price of one. The empty date yields 0.
int Date::year() const {
    int y, m, d;
    toYmd(&y, &m, &d);
    return y;
}
int Date::month() const {
    int y, m, d;
    toYmd(&y, &m, &d);
    return m;
}
int Date::day() const {
    int y, m, d;
    toYmd(&y, &m, &d);
    return d;
}

// Spaces and NUL bytes count as blank at any length. "00000000" does not: it is read as year 0 and
// refused.
Result<Date> Date::parseDbf(std::string_view text) {
    bool blank = true;
    for (char c : text)
        if (c != ' ' && c != '\0') blank = false;
    if (blank) return Date();
    // Must precede the loop, which reads eight characters without checking the length.
    if (text.size() != 8) return Status{Code::kInvalidArgument, "Date illisible"};
    int v[3] = {0, 0, 0};
    const int len[3] = {4, 2, 2};
    size_t pos = 0;
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < len[k]; ++i, ++pos) {
            char c = text[pos];
            if (c < '0' || c > '9')
                return Status{Code::kInvalidArgument, "Date illisible : « " + std::string(text) + " »"};
            v[k] = v[k] * 10 + (c - '0');
        }
    }
    auto d = fromYmd(v[0], v[1], v[2]);
    // Replaces the error from fromYmd with one that quotes the text.
    if (!d) return Status{Code::kInvalidArgument, "Date impossible : « " + std::string(text) + " »"};
    return d;
}

std::string Date::toDbf() const {
    if (isEmpty()) return std::string(8, ' ');
    int y, m, d;
    toYmd(&y, &m, &d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
    return buf;
}

std::string Date::toIso() const {
    if (isEmpty()) return {};
    int y, m, d;
    toYmd(&y, &m, &d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

std::string toDisplayText(const Value& v) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const Decimal& d) const { return d.toString(); }
        std::string operator()(const Date& d) const { return d.toIso(); }
        std::string operator()(bool b) const { return b ? "T" : "F"; }
        std::string operator()(int32_t i) const { return std::to_string(i); }
        // Fifteen significant digits print 0.1 as "0.1", without the binary tail that more digits
        // would show.
        std::string operator()(double d) const {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.15g", d);
            return buf;
        }
        std::string operator()(const DateTime& t) const {
            char buf[32];
            int ms = t.milliseconds;
            // Milliseconds below a full second are cut: 45296789 gives 12:34:56.
            std::snprintf(buf, sizeof buf, " %02d:%02d:%02d", ms / 3600000, ms / 60000 % 60,
                          ms / 1000 % 60);
            return t.date.toIso() + buf;
        }
    };
    return std::visit(Visitor{}, v);
}

}  // namespace gardalis::xbase
