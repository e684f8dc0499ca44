/*
 * Converts table text between single-byte code pages and UTF-8, and relates header marks to code
 * pages. Both directions rest on the same tables of the 128 upper characters: one lookup gives the
 * UTF-8 form of each byte, the other the byte of each code point. The lookups are built on first
 * use as function statics and only read afterwards, so later calls share them without locking.
 * Decoding cannot fail, while encoding checks its input and reports the first character it cannot
 * convert.
 */
#include "platform/xbase/codepage.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace gardalis::xbase {
namespace {

#include "platform/xbase/codepage_tables.inc"

// The tables cover bytes 128 to 255 only, so they are indexed by the byte minus 128. The return
// after the switch serves a value outside the enumeration.
const char16_t* highTable(CodePage cp) {
    switch (cp) {
        case CodePage::k437: return kCP437High;
        case CodePage::k850: return kCP850High;
        case CodePage::k1252: return kCP1252High;
    }
    return kCP1252High;
}

// Per byte, its UTF-8 form (length in the last byte).
struct DecodeTable {
    // Three bytes are enough for any form, since the tables hold 16-bit code points; that leaves
    // the fourth free for the length.
    std::array<std::array<char, 4>, 256> utf8{};
};

// Encodes each byte's code point by its size. In Windows-1252, 0xE9 is U+00E9 and gives C3 A9 with
// length 2; 0x80 is U+20AC and gives E2 82 AC with length 3.
DecodeTable makeDecodeTable(CodePage cp) {
    DecodeTable t;
    const char16_t* high = highTable(cp);
    for (int b = 0; b < 256; ++b) {
        char32_t c = b < 128 ? static_cast<char32_t>(b) : high[b - 128];
        auto& e = t.utf8[static_cast<size_t>(b)];
        if (c < 0x80) {
            e[0] = static_cast<char>(c);
            // Byte 0 also gets length 1, so a NUL in the text comes out as a NUL and is not
            // dropped.
            e[3] = 1;
        } else if (c < 0x800) {
            e[0] = static_cast<char>(0xC0 | (c >> 6));
            e[1] = static_cast<char>(0x80 | (c & 0x3F));
            e[3] = 2;
        } else {
            e[0] = static_cast<char>(0xE0 | (c >> 12));
            e[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            e[2] = static_cast<char>(0x80 | (c & 0x3F));
            e[3] = 3;
        }
    }
    return t;
}

// The first call builds all three tables, whichever page is asked for. They last as long as the
// program, so references and pointers into them may be kept.
const DecodeTable& decodeTable(CodePage cp) {
    static const DecodeTable t437 = makeDecodeTable(CodePage::k437);
    static const DecodeTable t850 = makeDecodeTable(CodePage::k850);
    static const DecodeTable t1252 = makeDecodeTable(CodePage::k1252);
    switch (cp) {
        case CodePage::k437: return t437;
        case CodePage::k850: return t850;
        case CodePage::k1252: return t1252;
    }
    return t1252;
}

// Code point (BMP) to byte; 0 = not in the code page (U+0000 is handled apart).
struct EncodeTable {
    // Must start as all zeros, as a zero marks a character the code page lacks. The array takes 64
    // KB per code page.
    std::array<uint8_t, 65536> byte{};
};

const EncodeTable& encodeTable(CodePage cp) {
    auto make = [](CodePage p) {
        auto t = std::make_unique<EncodeTable>();
        const char16_t* high = highTable(p);
        // Starts at 1 because a stored 0 would read as absent; encodeText passes ASCII, NUL
        // included, without looking here.
        for (int b = 1; b < 128; ++b) t->byte[static_cast<size_t>(b)] = static_cast<uint8_t>(b);
        for (int b = 128; b < 256; ++b) t->byte[high[b - 128]] = static_cast<uint8_t>(b);
        return t;
    };
    static const auto t437 = make(CodePage::k437);
    static const auto t850 = make(CodePage::k850);
    static const auto t1252 = make(CodePage::k1252);
    switch (cp) {
        case CodePage::k437: return *t437;
        case CodePage::k850: return *t850;
        case CodePage::k1252: return *t1252;
    }
    return *t1252;
}

std::string hexByte(uint8_t b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", b);
    return buf;
}

}  // namespace

Result<CodePage> codePageFromMark(uint8_t mark, const std::string& path) {
    switch (mark) {
        case 0x00:  // no mark: taken as Windows-1252
        case 0x03:
        case 0x57:
        case 0x58:
            return CodePage::k1252;
        case 0x01:
        case 0x0D:  // French DOS driver of code page 437
            return CodePage::k437;
        case 0x02:
        case 0x0E:  // French DOS drivers of code page 850
        case 0x1D:
            return CodePage::k850;
        default:
            return Status{Code::kCodePage, "Page de code non prise en charge (marque " +
                                               hexByte(mark) + ") dans « " + path + " »"};
    }
}

// Not an exact inverse of codePageFromMark, which takes several marks for one page: a table marked
// 0x0D reads as 437, for which this returns 0x01.
uint8_t markOf(CodePage cp) {
    switch (cp) {
        case CodePage::k437: return 0x01;
        case CodePage::k850: return 0x02;
        case CodePage::k1252: return kMark1252;
    }
    return kMark1252;
}

const char* nameOf(CodePage cp) {
    switch (cp) {
        case CodePage::k437: return "437";
        case CodePage::k850: return "850";
        case CodePage::k1252: return "1252";
    }
    return "1252";
}

const std::array<char, 4>* utf8Forms(CodePage cp) { return decodeTable(cp).utf8.data(); }

// Takes eight bytes at a time while they are all ASCII, otherwise one byte through the table, then
// tries eight again from the next position.
size_t decodeTextTo(CodePage cp, const char* bytes, size_t n, char* out) {
    const DecodeTable& t = decodeTable(cp);
    char* o = out;
    for (size_t i = 0; i < n;) {
        // Eight ASCII bytes are their own UTF-8: copied at once.
        if (i + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, bytes + i, 8);
            // The mask keeps the top bit of each of the eight bytes; zero means none is above
            // 0x7F.
            if ((w & 0x8080808080808080u) == 0) {
                std::memcpy(o, &w, 8);
                o += 8;
                i += 8;
                continue;
            }
        }
        // Each byte's form copied whole (four bytes), the end moved by its length.
        const auto& e = t.utf8[static_cast<unsigned char>(bytes[i++])];
        // Always stores four bytes, though the form may be shorter; the next store overwrites the
        // excess. The last one starts at most at 3 * (n - 1) and so ends by 3 * n + 1, within the
        // room asked of the caller.
        std::memcpy(o, e.data(), 4);
        o += e[3];
    }
    return static_cast<size_t>(o - out);
}

void decodeText(CodePage cp, std::string_view bytes, std::string& out) {
    // Short texts (field values) are built in a buffer of ours, then appended at once.
    constexpr size_t kShort = 256;
    if (bytes.size() <= kShort) {
        // Sized for the worst case of decodeTextTo: 256 bytes of three each, plus 4, or 772.
        char buf[kShort * 3 + 4];
        out.append(buf, decodeTextTo(cp, bytes.data(), bytes.size(), buf));
        return;
    }
    const DecodeTable& t = decodeTable(cp);
    // One byte out per byte in is the least the text can need; accented characters may make the
    // string grow further.
    out.reserve(out.size() + bytes.size());
    for (size_t i = 0, n = bytes.size(); i < n;) {
        // A run of ASCII bytes is its own UTF-8: copied at once (scans spend their time here).
        size_t run = i;
        // The length test comes first, so the eight-byte load never passes the end. With the first
        // accented byte at 20, this loop stops at 16 and the next one walks on to 20.
        for (uint64_t w; run + 8 <= n && (std::memcpy(&w, bytes.data() + run, 8), (w & 0x8080808080808080u) == 0);)
            run += 8;
        while (run < n && static_cast<unsigned char>(bytes[run]) < 0x80) ++run;
        out.append(bytes.data() + i, run - i);
        if (run == n) break;
        const auto& e = t.utf8[static_cast<unsigned char>(bytes[run])];
        out.append(e.data(), static_cast<size_t>(e[3]));
        i = run + 1;
    }
}

std::string decodeText(CodePage cp, std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    decodeText(cp, bytes, out);
    return out;
}

// Reads one UTF-8 sequence at a time and looks its code point up. On failure, out keeps what was
// appended before the bad character, so the caller must not use it as the whole text.
Status encodeText(CodePage cp, std::string_view text, std::string& out) {
    const EncodeTable* t = nullptr;
    size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        char32_t c;
        size_t n;
        // The lead byte's high bits give the length of the sequence, its low bits the start of the
        // code point. A continuation byte in this place matches no case and is refused.
        if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            n = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            n = 4;
        } else {
            return {Code::kInvalidArgument, "Texte mal codé (UTF-8 invalide)"};
        }
        // Checked before the continuation bytes are read, which would otherwise run past the end
        // of the text.
        if (i + n > text.size())
            return {Code::kInvalidArgument, "Texte mal codé (UTF-8 tronqué)"};
        for (size_t k = 1; k < n; ++k) {
            auto cb = static_cast<unsigned char>(text[i + k]);
            if ((cb & 0xC0) != 0x80) return {Code::kInvalidArgument, "Texte mal codé (UTF-8 invalide)"};
            // Each continuation byte adds six bits: C3 A9 starts with c = 3 and becomes 3 << 6 |
            // 0x29, that is 0xE9.
            c = (c << 6) | (cb & 0x3F);
        }
        // Fetched at the first non-ASCII character, so plain ASCII text never causes the tables to
        // be built.
        if (!t) t = &encodeTable(cp);
        // Code points from 0x10000 up lie outside the table and count as absent, without being
        // used as an index.
        uint8_t mapped = c < 0x10000 ? t->byte[c] : 0;
        if (mapped == 0) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
            return {Code::kCodePage, "Le caractère « " + std::string(text.substr(i, n)) + " » (" +
                                         buf + ") n'existe pas dans la page de code " +
                                         nameOf(cp)};
        }
        out.push_back(static_cast<char>(mapped));
        i += n;
    }
    return {};
}

// Counts the bytes that are not continuation bytes, one per character: C3 A9 counts as 1. The text
// is taken to be valid UTF-8 and is not checked.
size_t utf8Length(std::string_view text) {
    size_t n = 0;
    for (char ch : text)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace gardalis::xbase
