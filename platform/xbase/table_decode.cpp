// Whole rows decoded at once into flat cells, through a plan made once per
// field list and the fast readers of field_scan.h.
#include <algorithm>

#include "platform/xbase/messages.h"
#include "platform/xbase/table_decode.h"
#include "platform/xbase/table_format.h"

namespace gardalis::xbase {

using namespace dbf;

namespace {

// How decodeRow reads a field (FieldPlan::kind), decided once per table.
enum DecodeKind : uint8_t {
    kDecodeGeneral,   // through valueInto
    kDecodeText,      // C, in the code page
    kDecodeRawText,   // binary C: the bytes as stored
    kDecodeNumber,    // N, F
    kDecodeDate,      // D of 8 characters
    kDecodeLogical,   // L
    kDecodeInteger,   // I
    kDecodeCurrency,  // Y
    kDecodeDateTime,  // T
    kDecodeDouble,    // B of 8 bytes
    kDecodeMemo,      // M G W P: left alone when the memo texts are not asked for
};

}  // namespace

void Table::buildPlan() {
    m_utf8Forms = utf8Forms(m_codePage);
    m_plan.clear();
    m_plan.reserve(m_fields.size());
    for (const FieldInfo& f : m_fields) {
        FieldPlan p;
        p.offset = f.offset;
        p.width = static_cast<uint32_t>(f.width);
        p.decimals = static_cast<uint8_t>(f.decimals);
        if (f.nullBit >= 0) {
            p.nullByte = static_cast<uint32_t>(m_nullFlagsOffset) + static_cast<uint32_t>(f.nullBit / 8);
            p.nullMask = static_cast<uint8_t>(1u << (f.nullBit % 8));
        }
        if (p.width <= kShortText) p.window = fieldscan::TextMaps::windowOf(f.offset, static_cast<size_t>(f.width));
        switch (f.type) {
            case FieldType::kCharacter: p.kind = f.isBinary() ? kDecodeRawText : kDecodeText; break;
            case FieldType::kNumeric:
            case FieldType::kFloat:
                p.kind = kDecodeNumber;
                p.shortNumber = f.width <= 16 && f.decimals < f.width;
                break;
            case FieldType::kDate: p.kind = f.width == 8 ? kDecodeDate : kDecodeGeneral; break;
            case FieldType::kLogical: p.kind = kDecodeLogical; break;
            case FieldType::kInteger: p.kind = f.width >= 4 ? kDecodeInteger : kDecodeGeneral; break;
            case FieldType::kCurrency: p.kind = f.width >= 8 ? kDecodeCurrency : kDecodeGeneral; break;
            case FieldType::kDateTime: p.kind = f.width >= 8 ? kDecodeDateTime : kDecodeGeneral; break;
            case FieldType::kDouble: p.kind = f.width == 8 ? kDecodeDouble : kDecodeMemo; break;  // else a classic binary memo
            default: p.kind = f.isMemo() ? kDecodeMemo : kDecodeGeneral; break;
        }
        p.index = static_cast<uint32_t>(m_plan.size());
        m_plan.push_back(p);
    }
    // Texts first, then numbers, then the rest: decodeFlat reads each group
    // in a loop of its own, without a choice to make for each field.
    auto group = [](const FieldPlan& p) {
        return p.kind == kDecodeText || p.kind == kDecodeRawText ? 0 : p.kind == kDecodeNumber ? 1 : 2;
    };
    m_scratch->declined.reserve(m_plan.size());
    std::stable_sort(m_plan.begin(), m_plan.end(),
                     [&](const FieldPlan& a, const FieldPlan& b) { return group(a) < group(b); });
    m_textsEnd = static_cast<size_t>(
        std::find_if(m_plan.begin(), m_plan.end(), [&](const FieldPlan& p) { return group(p) > 0; }) -
        m_plan.begin());
    m_numbersEnd = static_cast<size_t>(
        std::find_if(m_plan.begin(), m_plan.end(), [&](const FieldPlan& p) { return group(p) > 1; }) -
        m_plan.begin());
}

Status Table::decodeRow(const Record& rec, std::vector<Value>& out, bool memoTexts) {
    if (rec.bytes.size() != m_recordLength)
        return messages::recordOfAnotherTable();
    GARDALIS_RETURN_IF_ERROR(decodeFlatBytes(rec.bytes.data(), rec.recno, &rec, m_scratch->row, memoTexts, *m_scratch));
    valuesOf(m_scratch->row, out);
    return {};
}

Status Table::decodeRow(const RecordView& rec, std::vector<Value>& out, bool memoTexts) {
    if (rec.bytes.size() != m_recordLength)
        return messages::recordOfAnotherTable();
    GARDALIS_RETURN_IF_ERROR(decodeFlatBytes(rec.bytes.data(), rec.recno, nullptr, m_scratch->row, memoTexts, *m_scratch));
    valuesOf(m_scratch->row, out);
    return {};
}

void Table::valuesOf(const FlatRow& row, std::vector<Value>& out) {
    out.resize(static_cast<size_t>(row.size()));
    for (int i = 0; i < row.size(); ++i)
        if (row.kind(i) != FlatRow::Kind::kMemoRef) row.valueInto(i, out[static_cast<size_t>(i)]);
}

Status Table::decodeFlat(const Record& rec, FlatRow& out, bool memoTexts) {
    if (rec.bytes.size() != m_recordLength)
        return messages::recordOfAnotherTable();
    return decodeFlatBytes(rec.bytes.data(), rec.recno, &rec, out, memoTexts, *m_scratch);
}

Status Table::decodeFlat(const RecordView& rec, FlatRow& out, bool memoTexts) {
    if (rec.bytes.size() != m_recordLength)
        return messages::recordOfAnotherTable();
    return decodeFlatBytes(rec.bytes.data(), rec.recno, nullptr, out, memoTexts, *m_scratch);
}

Status Table::decodeFlatBytes(const char* bytes, uint32_t recno, const Record* rec, FlatRow& out,
                              bool memoTexts, RowScratch& scratch) {
    using Kind = FlatRow::Kind;
    // Held in locals: the stores into the cells could otherwise alias them.
    const FieldPlan* const plan = m_plan.data();
    const size_t count = m_plan.size();
    const CodePage codePage = m_codePage;
    const size_t length = m_recordLength;
    // The record between padding (the words read around its fields stay
    // inside), then room for its texts converted (three bytes at most for
    // one) and the slack of decodeTextTo.
    constexpr size_t kPad = fieldscan::kReachBack;
    const size_t room = kPad + length + kPad + 3 * length + 32;
    if (out.m_buffer.size() < room) out.m_buffer.resize(room, '\0');
    char* buffer = out.m_buffer.data();
    fieldscan::copyRecord(buffer + kPad, bytes, length);
    const char* const row = buffer + kPad;  // read there: in this cache line now, padded
    size_t used = kPad + length + kPad;
    out.m_recno = recno;
    out.m_deleted = bytes[0] == '*';
    out.m_cells.resize(count);
    FlatRow::Cell* const cells = out.m_cells.data();
    // The fields the fast readers decline are read by valueInto once the
    // others are done (it may move the buffer that `row` points into).
    std::vector<uint32_t>& declined = scratch.declined;
    declined.clear();
    const bool nullable = m_nullFlagsOffset >= 0;
    auto isNull = [&](const FieldPlan& f) {
        return nullable && f.nullMask != 0 && (static_cast<unsigned char>(row[f.nullByte]) & f.nullMask) != 0;
    };
    // The usual cases, without a status each: the same values as valueInto.
    if (m_textsEnd > 0) scratch.textMaps.make(row, length);
    for (size_t i = 0; i < m_textsEnd; ++i) {
        const FieldPlan& f = plan[i];
        FlatRow::Cell& c = cells[f.index];
        if (isNull(f)) {
            c.kind = Kind::kNull;
            continue;
        }
        const char* p = row + f.offset;
        const fieldscan::TextExtent e = f.width <= kShortText ? scratch.textMaps.extent(f.window)
                                                              : scratch.textMaps.extent(f.offset, f.width);
        c.kind = Kind::kText;
        c.b = static_cast<uint32_t>(e.length);
        if (f.kind == kDecodeRawText || e.ascii) {
            c.a = static_cast<int64_t>(kPad + f.offset);  // as stored, in the record's copy
        } else {
            c.a = static_cast<int64_t>(used);
            const size_t written = f.width <= kShortText
                                       ? fieldscan::convertRuns(m_utf8Forms, p, e.length, e.high, buffer + used)
                                       : decodeTextTo(codePage, p, e.length, buffer + used);
            c.b = static_cast<uint32_t>(written);
            used += written;
        }
    }
    for (size_t i = m_textsEnd; i < m_numbersEnd; ++i) {
        const FieldPlan& f = plan[i];
        FlatRow::Cell& c = cells[f.index];
        const char* p = row + f.offset;
        int64_t units = 0;
        const bool read = f.shortNumber ? fieldscan::shortDecimal(p, f.width, f.decimals, &units)
                                        : fieldscan::plainDecimal(p, f.width, f.decimals, &units);
        if (!read || isNull(f)) {
            declined.push_back(static_cast<uint32_t>(i));
            continue;
        }
        c.kind = Kind::kDecimal;
        c.a = units;
        c.b = f.decimals;
    }
    for (size_t i = m_numbersEnd; i < count; ++i) {
        const FieldPlan& f = plan[i];
        FlatRow::Cell& c = cells[f.index];
        const char* p = row + f.offset;
        if (isNull(f)) {
            c.kind = Kind::kNull;
            continue;
        }
        switch (f.kind) {
            case kDecodeDate: {
                int32_t jdn = 0;
                if (fieldscan::load64(p) != fieldscan::kEightBlanks && !fieldscan::julianDay(p, &jdn)) break;
                c.kind = Kind::kDate;
                c.a = jdn;
                continue;
            }
            case kDecodeLogical:
                c.kind = Kind::kLogical;
                c.a = logicalTrue(p[0]);
                continue;
            case kDecodeInteger:
                c.kind = Kind::kInteger;
                c.a = static_cast<int32_t>(le32(p));
                continue;
            case kDecodeCurrency:
                c.kind = Kind::kDecimal;
                c.a = static_cast<int64_t>(le64(p));
                c.b = 4;
                continue;
            case kDecodeDateTime: {
                const auto jdn = static_cast<int32_t>(le32(p));
                c.kind = Kind::kDateTime;
                c.a = jdn > 0 ? jdn : 0;
                c.b = le32(p + 4);
                continue;
            }
            case kDecodeDouble:
                c.kind = Kind::kDouble;
                std::memcpy(&c.a, p, 8);
                continue;
            case kDecodeMemo: {
                // A pointer we cannot read counts as a memo: reading it reports the damage.
                const int64_t pointer = memoPointer(p, static_cast<int>(f.width));
                if (memoTexts && (pointer != 0 || (rec && !rec->pendingMemos.empty()))) break;
                c.kind = memoTexts ? Kind::kText : Kind::kMemoRef;  // no memo: an empty text
                c.a = pointer < 0 ? int64_t(UINT32_MAX) : pointer;
                c.b = 0;
                continue;
            }
            default:
                break;
        }
        declined.push_back(static_cast<uint32_t>(i));
    }
    return declined.empty() ? Status{} : decodeSlowCells(bytes, recno, rec, out, used, scratch);
}

// The fields of a row the fast readers declined (memo texts, unusual
// numbers and dates, NULL numbers, other types), read by valueInto: a view
// is copied into a record once for the row.
Status Table::decodeSlowCells(const char* bytes, uint32_t recno, const Record* rec, FlatRow& out, size_t used,
                              RowScratch& scratch) {
    using Kind = FlatRow::Kind;
    for (uint32_t i : scratch.declined) {
        const FieldPlan& f = m_plan[i];
        FlatRow::Cell& c = out.m_cells[f.index];
        if (f.kind == kDecodeMemo) {
            GARDALIS_RETURN_IF_ERROR(memoCell(bytes, recno, rec, static_cast<int>(f.index), out, used));
            continue;
        }
        if (!rec) {
            scratch.viewCopy.recno = recno;
            scratch.viewCopy.bytes.assign(bytes, m_recordLength);
            scratch.viewCopy.pendingMemos.clear();
            rec = &scratch.viewCopy;
        }
        Value& v = scratch.value;
        GARDALIS_RETURN_IF_ERROR(valueInto(*rec, static_cast<int>(f.index), v));
        if (const auto* s = std::get_if<std::string>(&v)) {
            if (out.m_buffer.size() < used + s->size()) out.m_buffer.resize(used + s->size() + 4 * m_recordLength);
            std::memcpy(out.m_buffer.data() + used, s->data(), s->size());
            c.kind = Kind::kText;
            c.a = static_cast<int64_t>(used);
            c.b = static_cast<uint32_t>(s->size());
            used += s->size();
        } else if (const auto* d = std::get_if<Decimal>(&v)) {
            c.kind = Kind::kDecimal;
            c.a = d->units();
            c.b = static_cast<uint32_t>(d->scale());
        } else if (const auto* date = std::get_if<Date>(&v)) {
            c.kind = Kind::kDate;
            c.a = date->julianDay();
        } else if (const auto* b = std::get_if<bool>(&v)) {
            c.kind = Kind::kLogical;
            c.a = *b;
        } else if (const auto* n = std::get_if<int32_t>(&v)) {
            c.kind = Kind::kInteger;
            c.a = *n;
        } else if (const auto* x = std::get_if<double>(&v)) {
            c.kind = Kind::kDouble;
            std::memcpy(&c.a, x, 8);
        } else if (const auto* t = std::get_if<DateTime>(&v)) {
            c.kind = Kind::kDateTime;
            c.a = t->date.julianDay();
            c.b = static_cast<uint32_t>(t->milliseconds);
        } else {
            c.kind = Kind::kNull;
        }
    }
    return {};
}

}  // namespace gardalis::xbase
