// Reading the usual forms of stored fields at speed, with the same work
// whatever the bytes (a wrong guess of a branch costs more than the
// reading): trimmed texts, right-aligned numbers, YYYYMMDD dates. Each
// function says when it declines; the general readers of table.cpp then
// decide. Internal to the table code.
//
// The callers keep the sixteen bytes before each field readable (a record
// copy with padding): words ending at a field's end may reach back there,
// and what they read of it is masked out.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>
#include <algorithm>
#include <array>

// GARDALIS_PLAIN_FIELD_SCAN builds the portable forms on x86 too (to test them).
#if defined(__SSE2__) && !defined(GARDALIS_PLAIN_FIELD_SCAN)
#define GARDALIS_FIELD_SCAN_SSE2 1
#include <emmintrin.h>
#endif

#include "platform/xbase/value.h"

namespace gardalis::xbase::fieldscan {

static_assert(std::endian::native == std::endian::little, "fields are read as little-endian words");

constexpr size_t kReachBack = 16;  // bytes before a field that must be readable
constexpr uint64_t kEightBlanks = 0x2020202020202020u;

inline uint64_t load64(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Eight digit values (0..9, one a byte, the first digit in the lowest
// byte) as one number: two, four, then eight at a time.
inline uint32_t eightDigits(uint64_t w) {
    w = (w * 2561) >> 8 & 0x00FF00FF00FF00FFu;
    w = (w * 6553601) >> 16 & 0x0000FFFF0000FFFFu;
    return static_cast<uint32_t>((w * 42949672960001u) >> 32);
}

struct TextExtent {
    size_t length;  // without trailing blanks and NULs
    bool ascii;     // no byte above 0x7F: the bytes are their own UTF-8
    uint64_t high;  // from TextMaps, fields of at most 56 bytes: which bytes are above 0x7F
};

#if defined(GARDALIS_FIELD_SCAN_SSE2)

inline uint32_t bitsOf(__m128i lanes) { return static_cast<uint32_t>(_mm_movemask_epi8(lanes)); }

// Lanes 0..15 of a 32-byte table of 0xFF then 0x00 (or the reverse): the
// masks of the first or the last lanes of a vector.
inline const char* laneTable() {
    alignas(16) static const unsigned char t[48] = {
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0};
    return reinterpret_cast<const char*>(t);
}
// Lanes n..15 set (n in 0..16).
inline __m128i lanesFrom(size_t n) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(laneTable() + 16 - n)); }
// Lanes 0..n-1 set (n in 0..16).
inline __m128i lanesBelow(size_t n) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(laneTable() + 32 - n)); }

// The units of an N field of at most sixteen bytes written the usual way:
// blanks, an optional minus, digits, and with decimals a point exactly
// `decimals` digits before the end ("  -123.45"); all blanks is zero.
// False for any other form. `decimals` is below `width`.
[[gnu::always_inline]] inline bool shortDecimal(const char* p, size_t width, size_t decimals, int64_t* units) {
    const char* q = p + width - 16;  // the field is the last `width` lanes
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const uint32_t field = (0xFFFFu << (16 - width)) & 0xFFFFu;
    const __m128i x = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(9)), x);
    const uint32_t digits = bitsOf(isDigit) & field;
    const uint32_t shown = ~bitsOf(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))) & field;  // lanes not blank
    if (shown == 0) {
        *units = 0;
        return true;
    }
    const uint32_t first = shown & (0u - shown);
    const bool minus = q[std::countr_zero(shown)] == '-';
    const uint32_t pointAt = decimals ? 1u << (15 - decimals) : 0;
    // Blanks only before the text (the lanes shown run to the end), the
    // point in its place, digits everywhere else after the sign, one at least.
    const bool ok = (shown + first == 0x10000u) & (decimals == 0 || q[15 - decimals] == '.') &
                    (digits == (shown & ~pointAt & ~(minus ? first : 0u))) & (digits != 0);
    if (!ok) return false;
    // Digit values, 0 in every other lane; the point's lane taken out by
    // moving the lanes before it up by one.
    __m128i values = _mm_and_si128(_mm_and_si128(x, isDigit), lanesFrom(16 - width));
    if (decimals) {
        const size_t point = 15 - decimals;
        const __m128i below = _mm_and_si128(values, lanesBelow(point));
        const __m128i after = _mm_and_si128(values, lanesFrom(point + 1));
        values = _mm_or_si128(_mm_slli_si128(below, 1), after);
    }
    const auto lo = static_cast<uint64_t>(_mm_cvtsi128_si64(values));
    const auto hi = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_srli_si128(values, 8)));
    // Eight bytes or fewer (one more with a point): the first half is zeros.
    const auto magnitude = static_cast<int64_t>(
        width <= 8 + (decimals ? 1 : 0) ? eightDigits(hi) : uint64_t(eightDigits(lo)) * 100000000u + eightDigits(hi));
    *units = minus ? -magnitude : magnitude;
    return true;
}

#endif

// Copies `n` bytes sixteen at a time (less only when `n` is below sixteen).
inline void copyRecord(char* dst, const char* src, size_t n) {
#if defined(GARDALIS_FIELD_SCAN_SSE2)
    if (n < 16) {
        std::memcpy(dst, src, n);
        return;
    }
    size_t k = 0;
    for (; k + 16 <= n; k += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k)));
    if (k < n)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 16),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n - 16)));
#else
    std::memcpy(dst, src, n);
#endif
}

// Copies `n` bytes (at most a few dozen) in blocks: may read and write up
// to fifteen bytes past them.
inline void copyShort(char* dst, const char* src, size_t n) {
    for (size_t k = 0; k < n; k += 8) std::memcpy(dst + k, src + k, 8);
}

// The UTF-8 form of `n` bytes of a code page whose bytes above 0x7F are
// the bits of `high`, from the table of utf8Forms(): the runs of ASCII
// copied at once. May write fifteen bytes past what it returns.
inline size_t convertRuns(const std::array<char, 4>* forms, const char* p, size_t n, uint64_t high, char* out) {
    char* o = out;
    size_t i = 0;
    for (; high; high &= high - 1) {
        const auto h = static_cast<size_t>(std::countr_zero(high));
        copyShort(o, p + i, h - i);
        o += h - i;
        const std::array<char, 4>& form = forms[static_cast<unsigned char>(p[h])];
        std::memcpy(o, form.data(), 4);
        o += form[3];
        i = h + 1;
    }
    copyShort(o, p + i, n - i);
    return static_cast<size_t>(o - out) + (n - i);
}

// Two bits for each byte of a record, made in one pass: which bytes are
// neither blank nor NUL, and which are above 0x7F. Then the extent of each
// text field is read off them, whatever its width, without a loop per byte.
class TextMaps {
public:
    // `bytes` may be read up to fifteen bytes past its `n`; they were best
    // written by copyRecord (loads the size and place of its stores).
    void make(const char* bytes, size_t n) {
        const size_t vectors = (n + 15) / 16;
        if (m_kept.size() < vectors + 4) {
            m_kept.assign(vectors + 4, 0);  // eight bytes more: read by window()
            m_high.assign(vectors + 4, 0);
        }
#if defined(GARDALIS_FIELD_SCAN_SSE2)
        const __m128i blank = _mm_set1_epi8(' ');
        const __m128i nul = _mm_setzero_si128();
        for (size_t k = 0; k < vectors; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * k));
            m_kept[k] = static_cast<uint16_t>(~bitsOf(_mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, nul))));
            m_high[k] = static_cast<uint16_t>(bitsOf(v));
        }
#else
        for (size_t k = 0; k < vectors; ++k) {
            uint16_t kept = 0, high = 0;
            for (size_t b = 0; b < 16; ++b) {
                const auto c = static_cast<unsigned char>(bytes[16 * k + b]);
                kept = static_cast<uint16_t>(kept | (c != ' ' && c != 0) << b);
                high = static_cast<uint16_t>(high | (c >> 7) << b);
            }
            m_kept[k] = kept;
            m_high[k] = high;
        }
#endif
    }

    // Where the bits of a field of at most 56 bytes lie in the maps.
    struct Window {
        uint32_t byte = 0;
        uint32_t shift = 0;
        uint64_t mask = 0;
    };
    static Window windowOf(size_t offset, size_t width) {
        return {static_cast<uint32_t>(offset / 8), static_cast<uint32_t>(offset % 8),
                width >= 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1};
    }
    TextExtent extent(const Window& w) const {
        uint64_t kept, high;
        std::memcpy(&kept, reinterpret_cast<const char*>(m_kept.data()) + w.byte, 8);
        std::memcpy(&high, reinterpret_cast<const char*>(m_high.data()) + w.byte, 8);
        kept = kept >> w.shift & w.mask;
        high = high >> w.shift & w.mask;
        return {static_cast<size_t>(std::bit_width(kept)), high == 0, high};
    }

    // Of the field of `width` bytes at `offset` in the bytes of make().
    TextExtent extent(size_t offset, size_t width) const {
        if (width <= 56) {
            const uint64_t kept = window(m_kept.data(), offset, width);
            const uint64_t high = window(m_high.data(), offset, width);
            return {static_cast<size_t>(std::bit_width(kept)), high == 0, high};
        }
        size_t length = 0;
        uint64_t high = 0;
        for (size_t at = 0; at < width; at += 56) {
            const size_t n = std::min<size_t>(56, width - at);
            const uint64_t kept = window(m_kept.data(), offset + at, n);
            high |= window(m_high.data(), offset + at, n);
            length = kept ? at + static_cast<size_t>(std::bit_width(kept)) : length;
        }
        return {length, high == 0, 0};
    }

private:
    // Bits at..at+n-1 of a map (n at most 56).
    static uint64_t window(const uint16_t* map, size_t at, size_t n) {
        uint64_t w;
        std::memcpy(&w, reinterpret_cast<const char*>(map) + at / 8, 8);
        return (w >> (at % 8)) & ((uint64_t(1) << n) - 1);
    }

    std::vector<uint16_t> m_kept, m_high;
};

// The same form as shortDecimal, of any width, a byte at a time.
inline bool plainDecimal(const char* p, size_t n, size_t decimals, int64_t* out) {
    size_t i = 0;
    while (i < n && p[i] == ' ') ++i;
    if (i == n) {
        *out = 0;
        return true;
    }
    const bool neg = p[i] == '-';
    i += neg ? 1 : 0;
    uint64_t units = 0;  // unsigned: long runs of digits wrap harmlessly, refused below
    const size_t start = i;
    while (i < n && static_cast<unsigned char>(p[i] - '0') <= 9) units = units * 10 + uint64_t(p[i++] - '0');
    size_t digits = i - start, after = 0;
    if (i < n && p[i] == '.') {
        const size_t point = ++i;
        while (i < n && static_cast<unsigned char>(p[i] - '0') <= 9) units = units * 10 + uint64_t(p[i++] - '0');
        after = i - point;
        digits += after;
    }
    if (i != n || digits == 0 || digits > 18 || after != decimals) return false;
    const auto value = static_cast<int64_t>(units);
    *out = neg ? -value : value;
    return true;
}

#if !defined(GARDALIS_FIELD_SCAN_SSE2)
inline bool shortDecimal(const char* p, size_t width, size_t decimals, int64_t* units) {
    return plainDecimal(p, width, decimals, units);
}
#endif

// Julian day of a "YYYYMMDD" date that exists; false for anything else
// (blanks, zeros, impossible days).
inline bool julianDay(const char* p, int32_t* jdn) {
    const uint64_t w = load64(p);
    // Eight digits: each byte 0x30..0x39 (high nibble 3, and still 3 after adding 6).
    if (((w & 0xF0F0F0F0F0F0F0F0u) | (((w + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) !=
        0x3333333333333333u)
        return false;
    // Pairs of digits: YY YY MM DD in the four 16-bit lanes.
    const uint64_t pairs = ((w & 0x0F0F0F0F0F0F0F0Fu) * 2561) >> 8 & 0x00FF00FF00FF00FFu;
    const int year = static_cast<int>(pairs & 0xFF) * 100 + static_cast<int>(pairs >> 16 & 0xFF);
    const int month = static_cast<int>(pairs >> 32 & 0xFF), day = static_cast<int>(pairs >> 48 & 0xFF);
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return false;
    *jdn = julianDayOf(year, month, day);
    return true;
}

}  // namespace gardalis::xbase::fieldscan
