// The field codec: the value of a stored field, and the bytes of a value.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/xbase/messages.h"
#include "platform/xbase/table_format.h"

namespace gardalis::xbase {

using namespace dbf;

// ---------------------------------------------------------------- values

std::string_view Table::rawField(const Record& rec, int field) const {
    // The field index is not checked here, so the caller must pass one in range. The view points
    // into `rec.bytes` and dies when that string is resized, reassigned or destroyed. NULL bits,
    // the code page and pending memo texts play no part: a memo field gives its stored pointer,
    // not its text.
    const FieldInfo& f = m_fields[static_cast<size_t>(field)];
    return std::string_view(rec.bytes).substr(f.offset, static_cast<size_t>(f.width));
}

// Same bytes as above, but the view leads into the scan's chunk, so it must not outlive the
// visitor's call.
std::string_view Table::rawField(const RecordView& rec, int field) const {
    const FieldInfo& f = m_fields[static_cast<size_t>(field)];
    return rec.bytes.substr(f.offset, static_cast<size_t>(f.width));
}

// Copies the text out because the view from memoView() lasts only until the next memo read; the
// caller can keep this string.
Result<std::string> Table::memoBytes(const Record& rec, int field) {
    auto data = memoView(rec.bytes.data(), rec.recno, &rec, field);
    if (!data) return data.status();
    return std::string(*data);
}

Result<std::string_view> Table::memoView(const char* bytes, uint32_t recno, const Record* rec, int field) {
    // A pending text wins over the stored pointer, so a record reads back what setValue() put on
    // it before anything is written. `rec` is null for a record read in place, which has no
    // pending texts.
    if (rec)
        for (const auto& pm : rec->pendingMemos)
            if (pm.field == field) return std::string_view(pm.bytes);
    const FieldInfo& f = m_fields[static_cast<size_t>(field)];
    const int64_t pointer = memoPointer(bytes + f.offset, f.width);
    // Both marker values are tested before the cast to 32 bits below, which could otherwise turn
    // them into plausible block numbers.
    if (pointer == kUnreadablePointer)
        return damaged("pointeur mémo illisible dans le champ " + fieldLabel(f) + ", enregistrement " +
                       std::to_string(recno));
    if (pointer == kImpossiblePointer) return damaged("pointeur mémo impossible dans le champ " + fieldLabel(f));
    const auto block = static_cast<uint32_t>(pointer);
    // Block 0 means no text. Testing it before `m_memo` lets a record with an empty memo be read
    // even when no memo file is in use; only a real pointer then counts as damage.
    if (block == 0) return std::string_view();
    if (!m_memo) return damaged(messages::kNoMemoFile);
    auto data = m_memo->view(block);
    // The memo file knows only the block, so the field and record are added to its message, while
    // its status code is kept for callers that test it.
    if (!data)
        return Status{data.status().code(), data.status().message() + " (champ " + fieldLabel(f) +
                                                ", enregistrement " + std::to_string(recno) + ")"};
    return data;
}

Result<Value> Table::value(const Record& rec, int field) {
    Value v;
    GARDALIS_RETURN_IF_ERROR(valueInto(rec, field, v));
    return v;
}

namespace {

// `out` as an empty text, its storage kept.
std::string& emptyText(Value& out) {
    // Assigning a new string only when `out` holds another type keeps the capacity gained on
    // earlier rows, which is what makes reusing one Value over a scan cheap.
    if (!std::holds_alternative<std::string>(out)) out = std::string();
    auto& s = std::get<std::string>(out);
    s.clear();
    return s;
}

// Bits are numbered from the lowest bit of the first flag byte: bit 10 is in the second byte (10 /
// 8 = 1) under mask 0x04 (10 % 8 = 2). The caller makes sure that the table has flag bytes.
bool flagBit(const std::string& bytes, int flagsOffset, int bit) {
    const auto byte = static_cast<unsigned char>(bytes[static_cast<size_t>(flagsOffset) + static_cast<size_t>(bit / 8)]);
    return (byte & (1u << (bit % 8))) != 0;
}

// Where a stored value lies, for the message of one that cannot be read.
struct Place {
    // Holds references only, so that building one for each value read costs no string copy; it
    // must not outlive the valueInto() call that makes it.
    const FieldInfo& field;
    uint32_t recno;
    const std::string& path;
};

Status unreadable(const char* what, std::string_view shown, const Place& at) {
    return {Code::kDamaged, std::string(what) + " « " + std::string(shown) + " » dans le champ " +
                                fieldLabel(at.field) + ", enregistrement " + std::to_string(at.recno) + " de « " +
                                at.path + " »"};
}

// The exponent notation some writers use in F fields ("1.5E+03").
Result<Decimal> exponentNumber(std::string_view raw, const Place& at) {
    // strtod() needs a terminated string, and `raw` is a slice of the record with the next field
    // right behind it.
    std::string t(raw);
    char* end = nullptr;
    double x = std::strtod(t.c_str(), &end);
    // An `end` still at the start means that no number was read. After one, only padding blanks
    // may follow: "1.5E+03  " passes, "1.5E+03x" is refused.
    bool ok = end && end != t.c_str();
    while (ok && *end == ' ') ++end;
    if (!ok || *end != '\0') return unreadable("Valeur numérique illisible", rtrim(raw), at);
    const int decimals = at.field.decimals;
    double scaled = x;
    // Turns the number into units of the field's last decimal: "1.5E+03" with 2 decimals gives
    // 1500, then 150000 units, that is 1500.00. The second bound keeps an excessive decimal count
    // from a damaged descriptor from running the loop long; it is refused just after.
    for (int i = 0; i < decimals && i <= Decimal::kMaxScale; ++i) scaled *= 10;
    // Beyond 64-bit units (or NaN, or more decimals than a Decimal holds): refused.
    if (!(scaled > -9.2e18 && scaled < 9.2e18) || decimals > Decimal::kMaxScale)
        return unreadable("Valeur numérique hors limites", rtrim(raw), at);
    // The cast cuts toward zero, so half a unit is added away from zero first: 2.5 gives 3 and
    // -2.5 gives -3. The range check above keeps the cast within 64 bits.
    return Decimal::fromUnits(static_cast<int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5), decimals);
}

Status readNumber(std::string_view raw, const Place& at, Value& out) {
    auto d = Decimal::parse(raw);
    if (!d) {
        // Plain notation is tried first, being exact; only what it refuses goes through a double.
        auto x = exponentNumber(raw, at);
        if (!x) return x.status();
        d = *x;
    }
    // A number stored with more decimals than the field declares keeps them all: reading does not
    // round.
    if (d->scale() >= at.field.decimals) {  // as stored by the usual writers: nothing to rescale
        out = *d;
        return {};
    }
    // Fewer decimals are filled up to the field's: "12.5" in a field with 2 decimals becomes
    // 12.50. If rescaling fails, the number is kept at the scale it was parsed with rather than
    // refused.
    auto r = d->rescaled(at.field.decimals);
    out = r ? *r : *d;
    return {};
}

Status readDate(std::string_view raw, const Place& at, Value& out) {
    auto d = Date::parseDbf(raw);
    // Eight zeros are taken as an empty date, not as damage; other text that does not parse is an
    // error showing the bytes found.
    if (d) out = *d;
    else if (raw == "00000000") out = Date();
    else return unreadable("Date illisible", raw, at);
    return {};
}

// C fields: trailing blanks and NULs dropped, padding eight spaces at a
// time first (wide text fields are mostly padding).
void readCharacter(std::string_view raw, const FieldInfo& f, CodePage codePage, Value& out) {
    size_t n = raw.size();
    // memcpy() allows a load from any alignment, and eight equal bytes compare the same in either
    // byte order. For "ABC" in a C(20), n goes 20, 12, 4, then the byte loop below takes it to 3.
    for (uint64_t w; n >= 8 && (std::memcpy(&w, raw.data() + n - 8, 8), w == 0x2020202020202020u);) n -= 8;
    while (n > 0 && (raw[n - 1] == ' ' || raw[n - 1] == '\0')) --n;
    auto& s = emptyText(out);
    // Binary fields lose their trailing padding too, but their bytes are not converted from the
    // code page.
    if (f.isBinary()) s.assign(raw.substr(0, n));
    else decodeText(codePage, raw.substr(0, n), s);
}

DateTime dateTimeOf(std::string_view raw) {
    // Two little-endian 32-bit integers: a Julian day number, then the time part, passed on
    // unchanged. A day of zero or less gives an empty date, so the zeroed field of blankRecord()
    // reads as one. The caller has checked that 8 bytes are there.
    const auto jdn = static_cast<int32_t>(le32(raw.data()));
    return DateTime{jdn > 0 ? Date::fromJulianDay(jdn) : Date(), static_cast<int32_t>(le32(raw.data() + 4))};
}

}  // namespace

Status Table::valueInto(const Record& rec, int field, Value& out) {
    if (field < 0 || field >= fieldCount()) return messages::fieldNotFound(field, m_path);
    // An image of another length belongs to another table or to an older field list; its offsets
    // would point at the wrong bytes or past the end.
    if (rec.bytes.size() != m_recordLength) return messages::recordOfAnotherTable();
    const FieldInfo& f = m_fields[static_cast<size_t>(field)];
    // Tested before the type, so the bytes of a NULL field are never parsed and cannot cause an
    // error.
    if (f.nullBit >= 0 && flagBit(rec.bytes, m_nullFlagsOffset, f.nullBit)) {
        out = std::monostate{};
        return {};
    }
    // The record's size was checked: the field lies inside it.
    std::string_view raw(rec.bytes.data() + f.offset, static_cast<size_t>(f.width));
    const Place at{f, rec.recno, m_path};
    switch (f.type) {
        case FieldType::kCharacter: readCharacter(raw, f, m_codePage, out); return {};
        case FieldType::kVarchar:
        case FieldType::kVarbinary: readVariable(rec, f, raw, out); return {};
        case FieldType::kNumeric:
        case FieldType::kFloat: return readNumber(raw, at, out);
        case FieldType::kDate: return readDate(raw, at, out);
        case FieldType::kLogical: out = logicalTrue(raw[0]); return {};
        case FieldType::kInteger:
            // The width comes from the file's descriptor, so it is checked before a fixed-size
            // read that could run into the next field or past the record. The 8-byte types below
            // do the same.
            if (raw.size() < 4) return damaged("champ entier trop court");
            out = static_cast<int32_t>(le32(raw.data()));
            return {};
        case FieldType::kCurrency:
            if (raw.size() < 8) return damaged("champ monétaire trop court");
            // The stored integer counts ten-thousandths: 12345 is 1.2345.
            out = Decimal::fromUnits(static_cast<int64_t>(le64(raw.data())), 4);
            return {};
        case FieldType::kDateTime:
            if (raw.size() < 8) return damaged("champ date-heure trop court");
            out = dateTimeOf(raw);
            return {};
        case FieldType::kDouble:
            if (f.width == 8) {
                out = std::bit_cast<double>(le64(raw.data()));
                return {};
            }
            [[fallthrough]];  // classic B: a binary memo
        case FieldType::kMemo:
        case FieldType::kGeneral:
        case FieldType::kBlob:
        case FieldType::kPicture: return readMemo(rec, field, out);
        // Types without a decoder are handed over as their raw bytes, padding included.
        default: emptyText(out).assign(raw); return {};
    }
}

// V and Q fields: the length in the last byte when their length bit says so.
void Table::readVariable(const Record& rec, const FieldInfo& f, std::string_view raw, Value& out) const {
    size_t n = raw.size();
    // The length is capped at the width less one, so a damaged byte cannot make the length byte
    // part of the value: in a field of 10 bytes, 3 gives three bytes and 250 gives nine. Without
    // the bit, the whole width is the value.
    if (f.lengthBit >= 0 && flagBit(rec.bytes, m_nullFlagsOffset, f.lengthBit))
        n = std::min<size_t>(static_cast<unsigned char>(raw.back()), n - 1);
    auto& s = emptyText(out);
    // Binary values keep trailing blanks, since they may be data; text loses them.
    if (f.type == FieldType::kVarbinary || f.isBinary()) s.assign(raw.substr(0, n));
    else decodeText(m_codePage, rtrim(raw.substr(0, n)), s);
}

Status Table::readMemo(const Record& rec, int field, Value& out) {
    const FieldInfo& f = m_fields[static_cast<size_t>(field)];
    auto data = memoBytes(rec, field);
    if (!data) return data.status();
    auto& s = emptyText(out);
    // Only a non-binary M field holds text in the code page. The other memo types are passed on
    // byte for byte.
    if (f.type == FieldType::kMemo && !f.isBinary()) decodeText(m_codePage, *data, s);
    else s = std::move(*data);
    return {};
}

namespace {

Status mismatch(const FieldInfo& f) {
    return {Code::kInvalidArgument,
            "Valeur d'un autre type pour le champ " + fieldLabel(f) + " (type " + std::string(1, f.type) + ")"};
}

// The value as T, or its blank form for a NULL value (std::monostate).
template <class T>
bool valueAs(const Value& v, T& out) {
    // A NULL value is thus written as zero, an empty date or false, and reads back as that, not as
    // NULL.
    if (std::holds_alternative<std::monostate>(v)) out = T();
    else if (const auto* x = std::get_if<T>(&v)) out = *x;
    else return false;
    return true;
}

Status writeNumber(const FieldInfo& f, const Value& v, char* p) {
    Decimal d;
    // Integers are accepted beside decimals; a double is refused as a mismatch.
    if (const auto* i = std::get_if<int32_t>(&v)) d = Decimal::fromInt(*i);
    else if (!valueAs(v, d)) return mismatch(f);
    // Formatting comes before the copy, so a number that does not fit leaves the field's bytes as
    // they were. The text must be exactly `width` characters long, as that many are copied.
    auto text = d.format(f.width, f.decimals);
    if (!text) return {Code::kDoesNotFit, text.status().message() + " (champ " + fieldLabel(f) + ")"};
    std::memcpy(p, text->data(), static_cast<size_t>(f.width));
    return {};
}

}  // namespace

// Text of a C or M field in the code page (binary fields: as given).
Status Table::storedText(const FieldInfo& f, const Value& v, std::string& bytes) const {
    // `bytes` is left untouched for NULL, so callers pass an empty string, and NULL is stored as
    // an empty text.
    if (std::holds_alternative<std::monostate>(v)) return {};
    const auto* s = std::get_if<std::string>(&v);
    if (!s) return mismatch(f);
    if (f.isBinary()) {
        bytes = *s;
        return {};
    }
    Status st = encodeText(m_codePage, *s, bytes);
    if (!st) return {st.code(), st.message() + " (champ " + fieldLabel(f) + ")"};
    return {};
}

Status Table::setValue(Record& rec, int field, const Value& v) {
    if (field < 0 || field >= fieldCount()) return messages::fieldNotFound(field, m_path);
    if (rec.bytes.size() != m_recordLength) return messages::recordOfAnotherTable();
    const FieldInfo& f = m_fields[static_cast<size_t>(field)];
    if (!f.isWritable())
        return {Code::kUnsupported, "Le champ " + fieldLabel(f) + " (type " + std::string(1, f.type) +
                                        ") se lit mais ne s'écrit pas"};
    char* p = &rec.bytes[f.offset];
    if (f.nullBit >= 0) {
        // Without clearing this bit, valueInto() would go on answering NULL whatever the bytes
        // say. The mask spares the neighbouring bits, which belong to other fields.
        auto& byte = rec.bytes[static_cast<size_t>(m_nullFlagsOffset) + static_cast<size_t>(f.nullBit / 8)];
        byte = static_cast<char>(static_cast<unsigned char>(byte) & ~(1u << (f.nullBit % 8)));
    }
    switch (f.type) {
        case FieldType::kCharacter: return writeCharacter(f, v, p);
        case FieldType::kNumeric:
        case FieldType::kFloat: return writeNumber(f, v, p);
        case FieldType::kDate: {
            Date d;
            if (!valueAs(v, d)) return mismatch(f);
            std::memcpy(p, d.toDbf().data(), 8);
            return {};
        }
        case FieldType::kLogical: {
            bool b = false;
            if (!valueAs(v, b)) return mismatch(f);
            *p = b ? kLogicalTrue : kLogicalFalse;
            return {};
        }
        // The pointer in the image does not change here; the text is only queued on the record.
        case FieldType::kMemo: return setMemo(rec, field, v);
        default: return mismatch(f);
    }
}

Status Table::writeCharacter(const FieldInfo& f, const Value& v, char* p) const {
    const auto width = static_cast<size_t>(f.width);
    std::string bytes;
    GARDALIS_RETURN_IF_ERROR(storedText(f, v, bytes));
    // Compared after encoding, because the width counts bytes in the code page, not bytes of the
    // string given. A NULL value gives no bytes and cannot get here, so the message can rely on a
    // string.
    if (bytes.size() > width)
        return {Code::kDoesNotFit, "Le texte « " + std::get<std::string>(v) + " » est trop long pour le champ " +
                                       fieldLabel(f) + " (" + std::to_string(width) + " caractères au plus)"};
    bytes.resize(width, ' ');
    std::memcpy(p, bytes.data(), width);
    return {};
}

// A memo text waits in the record until it is written.
Status Table::setMemo(Record& rec, int field, const Value& v) {
    if (!m_memo) return damaged(messages::kNoMemoFile);
    std::string bytes;
    GARDALIS_RETURN_IF_ERROR(storedText(m_fields[static_cast<size_t>(field)], v, bytes));
    // At most one pending text per field: a second call replaces the first, so memoView(), which
    // stops at the first match, finds the latest. An empty text is queued as well, and hides the
    // stored one.
    for (auto& pm : rec.pendingMemos)
        if (pm.field == field) {
            pm.bytes = std::move(bytes);
            return {};
        }
    rec.pendingMemos.push_back({field, std::move(bytes)});
    return {};
}

Record Table::blankRecord() const {
    Record r;
    // Blanks are already the empty form of text and date fields, and a blank first byte marks the
    // record as not deleted. The loop below handles only the types that need something else.
    r.bytes.assign(m_recordLength, ' ');
    for (const auto& f : m_fields) {
        char* p = &r.bytes[f.offset];
        switch (f.type) {
            case FieldType::kNumeric:
            case FieldType::kFloat: {
                auto zero = Decimal().format(f.width, f.decimals);
                // If zero cannot be formatted at the field's width, the field stays blank.
                if (zero) std::memcpy(p, zero->data(), static_cast<size_t>(f.width));
                break;
            }
            case FieldType::kLogical: *p = kLogicalFalse; break;
            case FieldType::kMemo:
            case FieldType::kGeneral:
            case FieldType::kBlob:
                // Pointers of 4 bytes are binary, where blanks would read as a huge block number;
                // zero means no text. Wider pointers are text and stay blank.
                if (f.width == 4) std::memset(p, 0, 4);
                break;
            case FieldType::kInteger:
            case FieldType::kCurrency:
            case FieldType::kDateTime:
            case FieldType::kDouble:
                // A B field of width 10 is a classic memo with a text pointer, so it keeps its
                // blanks, like the wide memo fields above.
                if (!(f.type == FieldType::kDouble && f.width == 10)) std::memset(p, 0, static_cast<size_t>(f.width));
                break;
            case FieldType::kVarbinary:
                std::memset(p, 0, static_cast<size_t>(f.width));
                break;
            default: break;
        }
    }
    // The blanks laid down first would count as set flags, since a space is 0x20, which is bit 5
    // of each byte. Zeroing them makes a new record start with no NULL field and no V or Q length
    // in use.
    if (m_nullFlagsOffset >= 0)
        std::memset(&r.bytes[static_cast<size_t>(m_nullFlagsOffset)], 0,
                    static_cast<size_t>(m_nullFlagsWidth));
    return r;
}

}  // namespace gardalis::xbase
