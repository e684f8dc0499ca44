/*
 * Turns a list of named, typed variables into the bytes of a variables file and back, and looks
 * variables up by name. Saving encodes the complete list in memory first, so a bad variable is
 * reported before the existing file is touched, then hands the bytes over to replace the file as a
 * whole. Loading reads the file in one piece and walks it record by record, and the first damaged
 * record fails the whole load. Names are upper case in the file and lower case in decoded
 * variables, which is what the lookups compare against. Errors come back as a status whose message
 * names the file or the variable.
 */
#include "platform/xbase/memvars.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/xbase/ascii.h"
#include "platform/xbase/bytes.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/format.h"

namespace gardalis::xbase {
namespace {

// Layout of one variable: a 32-byte header, then (long-name form only) the
// name, then the value. The file ends with one 0x1A.
constexpr size_t kHeaderSize = 32;
constexpr size_t kNameOffset = 0;      // 11 bytes: upper-case name, 0x00-padded
constexpr size_t kNameFieldSize = 11;  // holds at most 10 characters and a 0x00
constexpr size_t kShortNameMax = 10;
constexpr size_t kTypeOffset = 11;     // type letter (high bit set in the classic dialect)
constexpr size_t kLengthLowOffset = 16;   // C: LE16 value length; N: width; D, L: 1
constexpr size_t kLengthHighOffset = 17;  // C: high byte of the length; N: decimals; D, L: 0
constexpr size_t kCodePageOffset = 25;    // code page mark of the writer
constexpr uint8_t kTypeLetterMask = 0x7F;
constexpr uint8_t kEndOfFile = 0x1A;

// Long-name form: after the header, an LE16 name length and the name bytes.
constexpr size_t kLongNameLengthSize = 2;

// Values.
constexpr size_t kDoubleSize = 8;   // N and D: IEEE-754 double, LE
constexpr size_t kLogicalSize = 1;  // L: 0 or 1
// The text itself can therefore take at most 65534 bytes once encoded.
constexpr size_t kMaxTextLength = 0xFFFF;  // C: LE16 length, the final 0x00 included
constexpr uint8_t kNumberWidth = 10;       // width written in N headers
constexpr uint8_t kDateLogicalLength = 1;  // byte 16 of D and L headers
constexpr int kMaxDecimals = 18;

// Julian days of 0001-01-01 and 9999-12-31; the empty date is stored as 0.
constexpr double kFirstJulianDay = 1721426;
constexpr double kLastJulianDay = 5373484;

// A settings file is small; anything bigger is not one.
constexpr uint64_t kMaxFileSize = 16u << 20;

Status damaged(const std::string& path, const std::string& what, size_t offset) {
    return {Code::kDamaged, "Fichier de variables « " + path + " » endommagé : " + what +
                                " (octet " + std::to_string(offset) + ")"};
}

// Plain ASCII ranges, so the answer does not depend on the locale and accented letters are
// refused.
bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// Applied both when encoding and when decoding, so a name accepted by one side is accepted by the
// other.
bool isValidName(std::string_view name) {
    if (name.empty() || name.size() > kMemMaxNameLength || !isNameStart(name[0])) return false;
    for (char c : name)
        if (!isNameChar(c)) return false;
    return true;
}


// Goes through the bit pattern as an integer, so the file's byte order does not depend on the
// host's.
void appendDouble(std::string& out, double v) {
    char bytes[kDoubleSize];
    putLe64(bytes, std::bit_cast<uint64_t>(v));
    out.append(bytes, kDoubleSize);
}

double getDouble(std::string_view in, size_t at) { return std::bit_cast<double>(le64(in.data() + at)); }

Status invalid(const std::string& path, const std::string& what) {
    return {Code::kInvalidArgument,
            "Impossible d'enregistrer « " + path + " » : " + what};
}

// The value of one variable, and what its header says of it (bytes 16, 17).
Status encodeValue(const MemVar& var, const std::string& path, std::string& header, std::string& value) {
    switch (var.type) {
        case MemType::kText: {
            Status st = encodeText(CodePage::k1252, var.text, value);
            if (!st) return {st.code(), "Impossible d'enregistrer « " + path + " », variable « " +
                                            var.name + " » : " + st.message()};
            // The terminator is part of the stored length: an empty text is written with length 1,
            // and the reader refuses a length of 0.
            value += '\0';
            if (value.size() > kMaxTextLength)
                return {Code::kDoesNotFit, "Impossible d'enregistrer « " + path +
                                               " » : texte trop long pour la variable « " + var.name + " »"};
            // Fills both bytes 16 and 17: a length of 300 is stored as 2C 01.
            putLe16(&header[kLengthLowOffset], static_cast<uint32_t>(value.size()));
            return {};
        }
        case MemType::kNumber: {
            if (!std::isfinite(var.number))
                return invalid(path, "nombre impossible dans la variable « " + var.name + " »");
            // Checked before the casts below, which keep a single byte. The reader is more lenient
            // and lowers a larger count to the maximum.
            if (var.decimals < 0 || var.decimals > kMaxDecimals)
                return invalid(path, "nombre de décimales impossible dans la variable « " + var.name + " »");
            // The width grows when the decimals need it, with two more places for a leading digit
            // and the point: 2 decimals give 10, 18 decimals give 20.
            header[kLengthLowOffset] = static_cast<char>(std::max<int>(kNumberWidth, var.decimals + 2));
            header[kLengthHighOffset] = static_cast<char>(var.decimals);
            appendDouble(value, var.number);
            return {};
        }
        case MemType::kDate:
            header[kLengthLowOffset] = static_cast<char>(kDateLogicalLength);
            // The reader turns any day number below the first valid one back into the empty date,
            // so 0 survives a round trip.
            appendDouble(value, var.date.isEmpty() ? 0.0 : double(var.date.julianDay()));
            return {};
        case MemType::kLogical:
            header[kLengthLowOffset] = static_cast<char>(kDateLogicalLength);
            value += var.logical ? '\1' : '\0';
            return {};
        default:
            return invalid(path, "type inconnu pour la variable « " + var.name + " »");
    }
}

// Appends the header (and long name) and value of one variable.
Status encodeVar(const MemVar& var, const std::string& path, std::string& out) {
    std::string upper = upperAscii(var.name);
    const bool longName = upper.size() > kShortNameMax;
    // The enumerators of MemType are the file's own type letters in upper case; changing their
    // values would change the format.
    const char letter = static_cast<char>(var.type);
    std::string header(kHeaderSize, '\0');
    // A long name leaves this field all zero, and that zero first byte is how VarReader::name
    // recognises the long form. A short name has at most 10 characters, so the 11th byte stays
    // 0x00.
    if (!longName) upper.copy(header.data() + kNameOffset, upper.size());
    header[kTypeOffset] = longName ? lowerChar(letter) : letter;
    header[kCodePageOffset] = static_cast<char>(kMark1252);
    std::string value;
    // Runs before anything is appended, because it also fills bytes 16 and 17 of the header, and
    // because a failure then leaves `out` as it was.
    GARDALIS_RETURN_IF_ERROR(encodeValue(var, path, header, value));
    out += header;
    if (longName) {
        std::string len(kLongNameLengthSize, '\0');
        putLe16(len.data(), static_cast<uint32_t>(upper.size()));
        out += len;
        out += upper;
    }
    out += value;
    return {};
}

// A name unlikely to be taken by another writer of the same folder.
std::string temporaryPath(const std::string& path) {
    // The process id separates processes and the counter separates calls within one process, even
    // when two threads read the same clock value.
    static std::atomic<unsigned> counter{0};
    auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return path + kRewriteSuffix + std::to_string(::getpid()) + "-" +
           std::to_string(static_cast<unsigned long long>(ticks) % 1000000007ull) + "-" +
           std::to_string(counter++);
}

// Keeps the status code, so callers can still tell the causes apart; only the message gains the
// path.
Status withPath(const Status& st, const std::string& path) {
    return {st.code(), "Impossible d'enregistrer « " + path + " » : " + st.message()};
}

// A variable of the type, its name in lower case, its value still to set.
MemVar named(std::string_view name, MemType type) {
    MemVar v;
    v.name = lowerAscii(name);
    v.type = type;
    return v;
}

}  // namespace

MemVar MemVar::ofText(std::string name, std::string value) {
    MemVar v = named(name, MemType::kText);
    v.text = std::move(value);
    return v;
}

MemVar MemVar::ofNumber(std::string name, double value, int decimals) {
    MemVar v = named(name, MemType::kNumber);
    v.number = value;
    v.decimals = decimals;
    return v;
}

// The value passes through a double, and the scale is kept as the number of decimals so that
// decimal() can round back to it. 12.30 becomes the nearest double and prints as 12.30 again with
// 2 decimals; beyond about 15 significant digits the last ones may change.
MemVar MemVar::ofDecimal(std::string name, const Decimal& value) {
    return ofNumber(std::move(name), value.toDouble(), value.scale());
}

MemVar MemVar::ofDate(std::string name, Date value) {
    MemVar v = named(name, MemType::kDate);
    v.date = value;
    return v;
}

MemVar MemVar::ofLogical(std::string name, bool value) {
    MemVar v = named(name, MemType::kLogical);
    v.logical = value;
    return v;
}

Result<Decimal> MemVar::decimal() const {
    if (type != MemType::kNumber)
        return Status{Code::kInvalidArgument, "La variable « " + name + " » n'est pas un nombre"};
    // The limit also bounds the text printed below: a sign, 18 digits, a point and 18 decimals
    // make 38 characters, well within the buffer.
    if (!std::isfinite(number) || std::fabs(number) >= 1e18)
        return Status{Code::kDoesNotFit, "Nombre trop grand dans la variable « " + name + " »"};
    // ofNumber stores the count unchecked, so it is brought into range here before it becomes a
    // printf precision.
    int d = std::clamp(decimals, 0, kMaxDecimals);
    // printf rounds the exact binary value, which is what "nearest" means here.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", d, number);
    auto r = Decimal::parse(buf);
    if (!r) return Status{Code::kDoesNotFit, "Nombre trop grand dans la variable « " + name + " »"};
    return r;
}

// An empty list gives a file of the single end mark. Nothing is returned for a list with one bad
// variable, not even the part already encoded.
Result<std::string> encodeMemVars(const std::vector<MemVar>& vars, const std::string& path) {
    std::string out;
    for (size_t i = 0; i < vars.size(); ++i) {
        const MemVar& v = vars[i];
        if (!isValidName(v.name))
            return invalid(path, "nom de variable impossible « " + v.name + " »");
        // Compared without regard to case because names are stored in upper case: "Total" and
        // "TOTAL" would be the same name in the file.
        for (size_t j = 0; j < i; ++j)
            if (lowerAscii(vars[j].name) == lowerAscii(v.name))
                return invalid(path, "variable « " + v.name + " » donnée deux fois");
        GARDALIS_RETURN_IF_ERROR(encodeVar(v, path, out));
    }
    out += static_cast<char>(kEndOfFile);
    return out;
}

namespace {

// Reads the variables of a file one after the other.
class VarReader {
public:
    // Keeps a view and a reference, not copies: the bytes and the path must outlive the reader.
    VarReader(std::string_view bytes, const std::string& path) : m_bytes(bytes), m_path(path) {}
    // Stops at the end mark or at the end of the bytes, so a missing mark is accepted and whatever
    // follows one is ignored. The mark cannot be confused with a record, which starts with a
    // letter, an underscore or 0x00.
    bool atEnd() const { return m_pos >= m_bytes.size() || static_cast<uint8_t>(m_bytes[m_pos]) == kEndOfFile; }
    // Every call consumes at least a header, so a loop over the file ends.
    Result<MemVar> next();

private:
    Result<std::string> name(std::string_view header, size_t start);
    Status value(std::string_view header, size_t start, MemVar& var);
    Status text(std::string_view header, size_t start, const std::string& inVar, MemVar& var);
    // The eight bytes of a double at the current place, `at` that place.
    Result<double> takeDouble(const char* truncated, const std::string& inVar, size_t& at);
    Status damagedAt(const std::string& what, size_t offset) const { return damaged(m_path, what, offset); }

    std::string_view m_bytes;
    const std::string& m_path;
    // Never passes the end of m_bytes: each step checks what is left before it advances, which
    // keeps the unsigned subtractions `m_bytes.size() - m_pos` from wrapping.
    size_t m_pos = 0;
};

Result<MemVar> VarReader::next() {
    // Kept because m_pos moves on while the record is read; errors about the header or the name
    // report the offset where the record begins.
    const size_t start = m_pos;
    if (m_bytes.size() - m_pos < kHeaderSize) return damagedAt("en-tête de variable tronqué", start);
    std::string_view header = m_bytes.substr(m_pos, kHeaderSize);
    m_pos += kHeaderSize;
    // The name comes first: in the long form it lies between header and value, so reading it moves
    // m_pos to the value, and the value's error messages quote it.
    auto n = name(header, start);
    if (!n) return n.status();
    MemVar var;
    var.name = std::move(*n);
    GARDALIS_RETURN_IF_ERROR(value(header, start, var));
    return var;
}

Result<std::string> VarReader::name(std::string_view header, size_t start) {
    std::string name;
    if (header[kNameOffset] == '\0') {
        // Long-name form.
        if (m_bytes.size() - m_pos < kLongNameLengthSize)
            return damagedAt("longueur du nom de variable tronquée", m_pos);
        size_t len = le16(m_bytes.data() + m_pos);
        m_pos += kLongNameLengthSize;
        // The position has already moved past the length, so the error steps back to point at it.
        if (len == 0 || len > kMemMaxNameLength)
            return damagedAt("longueur de nom de variable impossible (" + std::to_string(len) + ")",
                             m_pos - kLongNameLengthSize);
        if (m_bytes.size() - m_pos < len) return damagedAt("nom de variable tronqué", m_pos);
        name = std::string(m_bytes.substr(m_pos, len));
        m_pos += len;
    } else {
        // The name ends at its first 0x00. Without one, find returns npos and the minimum takes
        // all 11 bytes: "AB" followed by zeros gives 2 characters, a full field gives 11.
        std::string_view field = header.substr(kNameOffset, kNameFieldSize);
        name = std::string(field.substr(0, std::min(field.find('\0'), kShortNameMax + 1)));
    }
    if (!isValidName(name)) return damagedAt("nom de variable illisible", start);
    return lowerAscii(name);
}

// Sets `at` only on success; callers use it to report a bad value at its own offset, since m_pos
// is by then past it.
Result<double> VarReader::takeDouble(const char* truncated, const std::string& inVar, size_t& at) {
    if (m_bytes.size() - m_pos < kDoubleSize) return damagedAt(truncated + inVar, m_pos);
    at = m_pos;
    m_pos += kDoubleSize;
    return getDouble(m_bytes, at);
}

Status VarReader::value(std::string_view header, size_t start, MemVar& var) {
    // Drops the high bit and the case, so 0x43, 0x63 and 0xC3 all select 'C'. The case is not used
    // to detect a long name; the first name byte decides that.
    const char letter = upperChar(static_cast<char>(static_cast<uint8_t>(header[kTypeOffset]) & kTypeLetterMask));
    const std::string inVar = " dans la variable « " + var.name + " »";
    size_t at = 0;
    switch (letter) {
        case 'C': return text(header, start, inVar, var);
        case 'N': {
            auto v = takeDouble("nombre tronqué", inVar, at);
            if (!v) return v.status();
            if (!std::isfinite(*v)) return damagedAt("nombre impossible" + inVar, at);
            var.type = MemType::kNumber;
            var.number = *v;
            // A count above 18 is lowered to 18 instead of failing the file. The width in byte 16
            // is not needed to read the number.
            var.decimals = std::min<int>(static_cast<uint8_t>(header[kLengthHighOffset]), kMaxDecimals);
            return {};
        }
        case 'D': {
            auto v = takeDouble("date tronquée", inVar, at);
            if (!v) return v.status();
            // The upper bound also guarantees that the conversion to a 32-bit day number is in
            // range. A fraction is dropped: 2451545.5 gives day 2451545.
            if (!std::isfinite(*v) || *v < 0 || *v > kLastJulianDay) return damagedAt("date impossible" + inVar, at);
            var.type = MemType::kDate;
            // Day numbers before year 1 (0 among them) are the empty date.
            if (*v >= kFirstJulianDay) var.date = Date::fromJulianDay(static_cast<int32_t>(std::floor(*v)));
            return {};
        }
        case 'L':
            if (m_bytes.size() - m_pos < kLogicalSize) return damagedAt("valeur logique tronquée" + inVar, m_pos);
            var.type = MemType::kLogical;
            // Any non-zero byte counts as true, although encodeValue writes only 0 or 1.
            var.logical = m_bytes[m_pos] != '\0';
            m_pos += kLogicalSize;
            return {};
        case 'T':
        case 'A':
            // Reported apart from damage, yet it stops the load just the same: variables already
            // decoded are not returned.
            return {Code::kUnsupported, "Fichier de variables « " + m_path + " » : la variable « " + var.name +
                                            " » est d'un type non pris en charge (" + std::string(1, letter) + ")"};
        default: {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", static_cast<uint8_t>(header[kTypeOffset]));
            // Shows the type byte as it stands in the file, before masking, and points at that
            // byte.
            return damagedAt(std::string("type de variable inconnu ") + hex + inVar, start + kTypeOffset);
        }
    }
}

Status VarReader::text(std::string_view header, size_t start, const std::string& inVar, MemVar& var) {
    size_t len = le16(header.data() + kLengthLowOffset);
    if (len == 0) return damagedAt("longueur de texte nulle" + inVar, start);
    if (m_bytes.size() - m_pos < len) return damagedAt("texte tronqué" + inVar, m_pos);
    std::string_view raw = m_bytes.substr(m_pos, len);
    // Advances by the full stored length even if the text ends earlier, so the next header is
    // found: a length of 5 over "AB", 0x00 and two more bytes yields "AB" and moves 5.
    m_pos += len;
    // The value ends at its 0x00; tolerate one missing.
    raw = raw.substr(0, raw.find('\0'));
    var.type = MemType::kText;
    var.text = decodeText(CodePage::k1252, raw);
    return {};
}

}  // namespace

// Returns every variable or an error, never a partial list. Empty input gives an empty list.
// Repeated names are kept here; the lookups then take the last one.
Result<std::vector<MemVar>> decodeMemVars(std::string_view bytes, const std::string& path) {
    std::vector<MemVar> vars;
    VarReader reader(bytes, path);
    while (!reader.atEnd()) {
        auto var = reader.next();
        if (!var) return var.status();
        vars.push_back(std::move(*var));
    }
    return vars;
}

Status writeMemVars(FileSystem& fs, const std::string& path, const std::vector<MemVar>& vars) {
    auto bytes = encodeMemVars(vars, path);
    if (!bytes) return bytes.status();

    Status st = replaceWholeFile(fs, path, temporaryPath(path), *bytes, OpenMode::kCreateNew);
    if (!st) return withPath(st, path);
    // The new file is in place; making the rename durable is best effort.
    fs.trySyncDir(dirName(path));
    return {};
}

Result<std::vector<MemVar>> readMemVars(FileSystem& fs, const std::string& path) {
    auto f = fs.open(path, OpenMode::kRead);
    if (!f) return f.status();
    auto size = (*f)->size();
    if (!size) return size.status();
    // Checked before the allocation, so an oversized file costs no memory.
    if (*size > kMaxFileSize) return damaged(path, "fichier trop grand", 0);
    std::string data(static_cast<size_t>(*size), '\0');
    GARDALIS_RETURN_IF_ERROR((*f)->readExact(0, data.data(), data.size()));
    return decodeMemVars(data, path);
}

// Expects the names in `vars` in lower case, as decoding and the MemVar factories leave them. The
// last variable of that name wins and only then is its type checked, so a text followed by a
// number of the same name is not found as text. The pointer refers into `vars` and lasts only
// while that vector is unchanged.
const MemVar* findMemVar(const std::vector<MemVar>& vars, std::string_view name, MemType type) {
    const std::string wanted = lowerAscii(name);
    const MemVar* found = nullptr;
    for (const MemVar& v : vars)
        if (v.name == wanted) found = &v;
    return found && found->type == type ? found : nullptr;
}

// Searches as findMemVar does, but tells an absent variable (kNotFound) from one of another type
// (kDamaged), and returns a copy that does not depend on `vars`.
Result<MemVar> requireMemVar(const std::vector<MemVar>& vars, std::string_view name, MemType type,
                             const std::string& path) {
    const std::string wanted = lowerAscii(name);
    const MemVar* found = nullptr;
    for (const MemVar& v : vars)
        if (v.name == wanted) found = &v;
    if (!found)
        return Status{Code::kNotFound,
                      "Variable « " + wanted + " » absente du fichier « " + path + " »"};
    if (found->type != type)
        return Status{Code::kDamaged, "Variable « " + wanted + " » du fichier « " + path +
                                          " » : type " + std::string(1, static_cast<char>(found->type)) +
                                          " au lieu de " + std::string(1, static_cast<char>(type))};
    return *found;
}

}  // namespace gardalis::xbase
