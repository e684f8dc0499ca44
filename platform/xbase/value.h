// Field values: exact decimals, dates and the variant a field reads into.
#pragma once

#include <cstdint>
#include <compare>
#include <string>
#include <string_view>
#include <variant>

#include "platform/xbase/status.h"

namespace gardalis::xbase {

// An exact decimal: units × 10^-scale, 64-bit. Never a double.
class Decimal {
public:
    static constexpr int kMaxScale = 18;

    Decimal() = default;
    static Decimal fromUnits(int64_t units, int scale) { return Decimal(units, scale); }
    static Decimal fromInt(int64_t value) { return Decimal(value, 0); }
    // "  -12.50", "3", ".5", "" (zero). Spaces around are allowed; a comma
    // is taken as the decimal point. Anything else is refused.
    static Result<Decimal> parse(std::string_view text);

    int64_t units() const { return m_units; }
    int scale() const { return m_scale; }
    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }

    // The same value with another number of decimals, rounded half away
    // from zero when decimals are dropped; fails when it overflows.
    Result<Decimal> rescaled(int scale) const;
    // Plain text: "-12.50" (as many decimals as the scale).
    std::string toString() const;
    // The N(width, decimals) text of the value, right-aligned; refused with
    // kDoesNotFit when it needs more than `width` characters.
    Result<std::string> format(int width, int decimals) const;
    double toDouble() const;

    Result<Decimal> plus(const Decimal& other) const;
    Result<Decimal> minus(const Decimal& other) const;
    // Product and quotient rounded half away from zero to `scale` decimals.
    Result<Decimal> times(const Decimal& other, int scale) const;
    Result<Decimal> dividedBy(const Decimal& other, int scale) const;

    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
    friend bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

private:
    Decimal(int64_t units, int scale) : m_units(units), m_scale(scale) {}
    int64_t m_units = 0;
    int m_scale = 0;
};

// Days in a month of the proleptic Gregorian calendar.
constexpr int daysInMonth(int year, int month) {
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // 31 days in months 1 3 5 7 8 10 12: the low bit of month + month / 8.
    return month == 2 ? 28 + (leap ? 1 : 0) : 30 + ((month + (month >> 3)) & 1);
}

// Julian day number of a date that exists (not checked here).
constexpr int32_t julianDayOf(int year, int month, int day) {
    const int a = (14 - month) / 12;
    const int y = year + 4800 - a;
    const int m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// A calendar date; the empty date (a blank D field) is Date().
class Date {
public:
    Date() = default;
    static Date fromJulianDay(int32_t jdn) { return Date(jdn); }
    // Refused (empty result) when the day does not exist.
    static Result<Date> fromYmd(int year, int month, int day);
    // "YYYYMMDD"; eight spaces (or nothing) is the empty date.
    static Result<Date> parseDbf(std::string_view text);

    bool isEmpty() const { return m_jdn == 0; }
    int32_t julianDay() const { return m_jdn; }
    int year() const;
    int month() const;
    int day() const;
    void toYmd(int* year, int* month, int* day) const;
    std::string toDbf() const;  // "YYYYMMDD" or eight spaces
    std::string toIso() const;  // "YYYY-MM-DD" or ""

    friend auto operator<=>(const Date&, const Date&) = default;

private:
    explicit Date(int32_t jdn) : m_jdn(jdn) {}
    int32_t m_jdn = 0;  // 0 = empty
};

// Date and time of a T field.
struct DateTime {
    Date date;
    int32_t milliseconds = 0;  // since midnight
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// What a field reads into:
//   C, M (text)       std::string (UTF-8; raw bytes for binary fields and G)
//   N, F, Y           Decimal
//   D                 Date
//   L                 bool
//   I                 int32_t
//   B                 double
//   T                 DateTime
//   a NULL value      std::monostate
using Value = std::variant<std::monostate, std::string, Decimal, Date, bool, int32_t, double,
                           DateTime>;

// Readable text of any value (for messages and tests): texts as they are,
// numbers as "12.50", dates as "YYYY-MM-DD", logicals as "T"/"F".
std::string toDisplayText(const Value& v);

}  // namespace gardalis::xbase
