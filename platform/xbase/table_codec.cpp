// The field codec: the value of a stored field, and the bytes of a value.
#include <algorithm>
#include <cstdlib>

#include "platform/xbase/messages.h"
#include "platform/xbase/table_format.h"

namespace gardalis::xbase {

using namespace dbf;

// ---------------------------------------------------------------- values

std::string_view Table::rawField(const Record& rec, int field) const {
    const FieldInfo& f = m_fields[static_cast<size_t>(field)];
    return std::string_view(rec.bytes).substr(f.offset, static_cast<size_t>(f.width));
}

std::string_view Table::rawField(const RecordView& rec, int field) const {
    const FieldInfo& f = m_fields[static_cast<size_t>(field)];
    return rec.bytes.substr(f.offset, static_cast<size_t>(f.width));
}

Result<std::string> Table::memoBytes(const Record& rec, int field) {
    for (const auto& pm : rec.pendingMemos)
        if (pm.field == field) return pm.bytes;
    const FieldInfo& f = m_fields[static_cast<size_t>(field)];
    const int64_t pointer = memoPointer(rec.bytes.data() + f.offset, f.width);
    if (pointer == kUnreadablePointer)
        return damaged("pointeur mémo illisible dans le champ " + fieldLabel(f) + ", enregistrement " +
                       std::to_string(rec.recno));
    if (pointer == kImpossiblePointer) return damaged("pointeur mémo impossible dans le champ " + fieldLabel(f));
    const auto block = static_cast<uint32_t>(pointer);
    if (block == 0) return std::string();
    if (!m_memo) return damaged(messages::kNoMemoFile);
    auto data = m_memo->read(block);
    if (!data)
        return Status{data.status().code(), data.status().message() + " (champ " + fieldLabel(f) +
                                                ", enregistrement " + std::to_string(rec.recno) + ")"};
    return data;
}

Result<Value> Table::value(const Record& rec, int field) {
    Value v;
    GARDALIS_RETURN_IF_ERROR(valueInto(rec, field, v));
    return v;
}

Status Table::valueInto(const Record& rec, int field, Value& out) {
    if (field < 0 || field >= fieldCount())
        return messages::fieldNotFound(field, m_path);
    if (rec.bytes.size() != m_recordLength)
        return messages::recordOfAnotherTable();
    const FieldInfo& f = m_fields[static_cast<size_t>(field)];
    if (f.nullBit >= 0) {
        auto byte = static_cast<unsigned char>(
            rec.bytes[static_cast<size_t>(m_nullFlagsOffset) + static_cast<size_t>(f.nullBit / 8)]);
        if (byte & (1u << (f.nullBit % 8))) {
            out = std::monostate{};
            return {};
        }
    }
    // The record's size was checked: the field lies inside it.
    std::string_view raw(rec.bytes.data() + f.offset, static_cast<size_t>(f.width));
    auto text = [&]() -> std::string& {
        if (!std::holds_alternative<std::string>(out)) out = std::string();
        auto& s = std::get<std::string>(out);
        s.clear();
        return s;
    };
    switch (f.type) {
        case FieldType::kCharacter: {
            size_t n = raw.size();
            // Padding eight spaces at a time first: wide text fields are mostly padding.
            for (uint64_t w; n >= 8 && (std::memcpy(&w, raw.data() + n - 8, 8), w == 0x2020202020202020u);) n -= 8;
            while (n > 0 && (raw[n - 1] == ' ' || raw[n - 1] == '\0')) --n;
            auto& s = text();
            if (f.isBinary()) s.assign(raw.substr(0, n));
            else decodeText(m_codePage, raw.substr(0, n), s);
            return {};
        }
        case FieldType::kVarchar:
        case FieldType::kVarbinary: {
            size_t n = raw.size();
            if (f.lengthBit >= 0) {
                auto byte = static_cast<unsigned char>(
                    rec.bytes[static_cast<size_t>(m_nullFlagsOffset) + static_cast<size_t>(f.lengthBit / 8)]);
                if (byte & (1u << (f.lengthBit % 8))) n = std::min<size_t>(static_cast<unsigned char>(raw.back()), n - 1);
            }
            auto& s = text();
            if (f.type == FieldType::kVarbinary || f.isBinary()) s.assign(raw.substr(0, n));
            else decodeText(m_codePage, rtrim(raw.substr(0, n)), s);
            return {};
        }
        case FieldType::kNumeric:
        case FieldType::kFloat: {
            auto d = Decimal::parse(raw);
            if (!d) {
                // Some writers use exponent notation in F fields.
                std::string t(raw);
                char* end = nullptr;
                double x = std::strtod(t.c_str(), &end);
                bool ok = end && end != t.c_str();
                while (ok && *end == ' ') ++end;
                if (!ok || *end != '\0')
                    return {Code::kDamaged, "Valeur numérique illisible « " + rtrim(raw) +
                                                " » dans le champ " + fieldLabel(f) +
                                                ", enregistrement " + std::to_string(rec.recno) +
                                                " de « " + m_path + " »"};
                double scaled = x;
                for (int i = 0; i < f.decimals && i <= Decimal::kMaxScale; ++i) scaled *= 10;
                // Beyond 64-bit units (or NaN, or more decimals than a Decimal holds): refused.
                if (!(scaled > -9.2e18 && scaled < 9.2e18) || f.decimals > Decimal::kMaxScale)
                    return {Code::kDamaged, "Valeur numérique hors limites « " + rtrim(raw) +
                                                " » dans le champ " + fieldLabel(f) +
                                                ", enregistrement " + std::to_string(rec.recno) +
                                                " de « " + m_path + " »"};
                d = Decimal::fromUnits(static_cast<int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5),
                                       f.decimals);
            }
            if (d->scale() >= f.decimals) {  // as stored by the usual writers: nothing to rescale
                out = *d;
                return {};
            }
            auto r = d->rescaled(f.decimals);
            out = r ? *r : *d;
            return {};
        }
        case FieldType::kDate: {
            auto d = Date::parseDbf(raw);
            if (!d) {
                if (raw == "00000000") {
                    out = Date();
                    return {};
                }
                return {Code::kDamaged, "Date illisible « " + std::string(raw) + " » dans le champ " +
                                            fieldLabel(f) + ", enregistrement " +
                                            std::to_string(rec.recno) + " de « " + m_path + " »"};
            }
            out = *d;
            return {};
        }
        case FieldType::kLogical: {
            char c = raw[0];
            out = logicalTrue(c);
            return {};
        }
        case FieldType::kInteger:
            if (raw.size() < 4) return damaged("champ entier trop court");
            out = static_cast<int32_t>(le32(raw.data()));
            return {};
        case FieldType::kCurrency: {
            if (raw.size() < 8) return damaged("champ monétaire trop court");
            out = Decimal::fromUnits(static_cast<int64_t>(le64(raw.data())), 4);
            return {};
        }
        case FieldType::kDateTime: {
            if (raw.size() < 8) return damaged("champ date-heure trop court");
            int32_t jdn = static_cast<int32_t>(le32(raw.data()));
            DateTime t;
            t.date = jdn > 0 ? Date::fromJulianDay(jdn) : Date();
            t.milliseconds = static_cast<int32_t>(le32(raw.data() + 4));
            out = t;
            return {};
        }
        case FieldType::kDouble:
            if (f.width == 8) {
                double d;
                std::memcpy(&d, raw.data(), 8);
                out = d;
                return {};
            }
            [[fallthrough]];  // classic B: a binary memo
        case FieldType::kMemo:
        case FieldType::kGeneral:
        case FieldType::kBlob:
        case FieldType::kPicture: {
            auto data = memoBytes(rec, field);
            if (!data) return data.status();
            auto& s = text();
            if (f.type == FieldType::kMemo && !f.isBinary()) decodeText(m_codePage, *data, s);
            else s = std::move(*data);
            return {};
        }
        default: {
            auto& s = text();
            s.assign(raw);
            return {};
        }
    }
}

Status Table::setValue(Record& rec, int field, const Value& v) {
    if (field < 0 || field >= fieldCount())
        return messages::fieldNotFound(field, m_path);
    if (rec.bytes.size() != m_recordLength)
        return messages::recordOfAnotherTable();
    const FieldInfo& f = m_fields[static_cast<size_t>(field)];
    if (!f.isWritable())
        return {Code::kUnsupported, "Le champ " + fieldLabel(f) + " (type " + std::string(1, f.type) +
                                        ") se lit mais ne s'écrit pas"};
    char* p = &rec.bytes[f.offset];
    auto width = static_cast<size_t>(f.width);
    auto mismatch = [&]() {
        return Status{Code::kInvalidArgument,
                      "Valeur d'un autre type pour le champ " + fieldLabel(f) + " (type " +
                          std::string(1, f.type) + ")"};
    };
    if (f.nullBit >= 0) {
        auto& byte = rec.bytes[static_cast<size_t>(m_nullFlagsOffset) + static_cast<size_t>(f.nullBit / 8)];
        byte = static_cast<char>(static_cast<unsigned char>(byte) & ~(1u << (f.nullBit % 8)));
    }
    // Text of a C or M field in the code page (binary fields: as given).
    auto storedText = [&](std::string& bytes) -> Status {
        if (std::holds_alternative<std::monostate>(v)) return {};
        const auto* s = std::get_if<std::string>(&v);
        if (!s) return mismatch();
        if (f.isBinary()) {
            bytes = *s;
            return {};
        }
        Status st = encodeText(m_codePage, *s, bytes);
        if (!st) return {st.code(), st.message() + " (champ " + fieldLabel(f) + ")"};
        return {};
    };
    switch (f.type) {
        case FieldType::kCharacter: {
            std::string bytes;
            GARDALIS_RETURN_IF_ERROR(storedText(bytes));
            if (bytes.size() > width)
                return {Code::kDoesNotFit, "Le texte « " + std::get<std::string>(v) +
                                               " » est trop long pour le champ " + fieldLabel(f) +
                                               " (" + std::to_string(width) + " caractères au plus)"};
            bytes.resize(width, ' ');
            std::memcpy(p, bytes.data(), width);
            return {};
        }
        case FieldType::kNumeric:
        case FieldType::kFloat: {
            Decimal d;
            if (std::holds_alternative<std::monostate>(v)) d = Decimal();
            else if (const auto* x = std::get_if<Decimal>(&v)) d = *x;
            else if (const auto* i = std::get_if<int32_t>(&v)) d = Decimal::fromInt(*i);
            else return mismatch();
            auto text = d.format(f.width, f.decimals);
            if (!text)
                return {Code::kDoesNotFit, text.status().message() + " (champ " + fieldLabel(f) + ")"};
            std::memcpy(p, text->data(), width);
            return {};
        }
        case FieldType::kDate: {
            Date d;
            if (std::holds_alternative<std::monostate>(v)) d = Date();
            else if (const auto* x = std::get_if<Date>(&v)) d = *x;
            else return mismatch();
            std::string t = d.toDbf();
            std::memcpy(p, t.data(), 8);
            return {};
        }
        case FieldType::kLogical: {
            bool b = false;
            if (std::holds_alternative<std::monostate>(v)) b = false;
            else if (const auto* x = std::get_if<bool>(&v)) b = *x;
            else return mismatch();
            *p = b ? kLogicalTrue : kLogicalFalse;
            return {};
        }
        case FieldType::kMemo: {
            if (!m_memo) return damaged(messages::kNoMemoFile);
            std::string bytes;
            GARDALIS_RETURN_IF_ERROR(storedText(bytes));
            for (auto& pm : rec.pendingMemos)
                if (pm.field == field) {
                    pm.bytes = std::move(bytes);
                    return {};
                }
            rec.pendingMemos.push_back({field, std::move(bytes)});
            return {};
        }
        default:
            return mismatch();
    }
}

Record Table::blankRecord() const {
    Record r;
    r.bytes.assign(m_recordLength, ' ');
    for (const auto& f : m_fields) {
        char* p = &r.bytes[f.offset];
        switch (f.type) {
            case FieldType::kNumeric:
            case FieldType::kFloat: {
                auto zero = Decimal().format(f.width, f.decimals);
                if (zero) std::memcpy(p, zero->data(), static_cast<size_t>(f.width));
                break;
            }
            case FieldType::kLogical: *p = kLogicalFalse; break;
            case FieldType::kMemo:
            case FieldType::kGeneral:
            case FieldType::kBlob:
                if (f.width == 4) std::memset(p, 0, 4);
                break;
            case FieldType::kInteger:
            case FieldType::kCurrency:
            case FieldType::kDateTime:
            case FieldType::kDouble:
                if (!(f.type == FieldType::kDouble && f.width == 10)) std::memset(p, 0, static_cast<size_t>(f.width));
                break;
            case FieldType::kVarbinary:
                std::memset(p, 0, static_cast<size_t>(f.width));
                break;
            default: break;
        }
    }
    if (m_nullFlagsOffset >= 0)
        std::memset(&r.bytes[static_cast<size_t>(m_nullFlagsOffset)], 0,
                    static_cast<size_t>(m_nullFlagsWidth));
    return r;
}

}  // namespace gardalis::xbase
