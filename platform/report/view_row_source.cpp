/*
 * Reads a table view row by row for a report and joins in fields of related tables. m_fields holds
 * the main table's fields first, then those of each lookup in the order addLookup was called, so a
 * single index tells both table and field. forEachRow sorts the wanted indexes by origin, then for
 * each row seeks the link value in the lookups through readLookup, which caches the cells by key.
 * Lookup views move during the walk, so their positions are saved before it and restored after it.
 */
#include "platform/report/view_row_source.h"

#include <cmath>

namespace gardalis::report {

namespace {

constexpr size_t kLookupCacheLimit = 4096;  // keys kept per related table

FieldDesc describeField(const xbase::FieldInfo& f, const QString& prefix) {
    const QString name = QString::fromStdString(f.name);
    // Type 'Y' gets 4 decimals whatever the field itself declares, the same scale cellOf gives to
    // doubles.
    return {prefix.isEmpty() ? name : prefix + QLatin1Char('.') + name, fieldTypeOf(f),
            f.type == 'Y' ? 4 : f.decimals};
}

std::vector<FieldDesc> describe(const xbase::TableDescription& table, const QString& prefix) {
    std::vector<FieldDesc> out;
    for (const xbase::FieldInfo& f : table.fields()) out.push_back(describeField(f, prefix));
    return out;
}

// A text key padded with blanks to the width of the lookup's key field,
// counted in characters (one byte each in the table's code page).
std::string fullWidthKey(std::string text, xbase::View& lookup) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    const xbase::TableDescription& t = lookup.description();
    // The order bears the name of its key field, which gives the width. Without such a field the
    // key stays trimmed.
    const int field = t.fieldIndex(lookup.orderName());
    if (field < 0) return text;
    size_t chars = 0;
    // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx). "é1" is 3 bytes but 2
    // characters, so a field of width 5 needs 3 blanks; counting bytes would add just 2 and the
    // key would not match.
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
    const auto width = static_cast<size_t>(t.field(field).width);
    if (chars < width) text.append(width - chars, ' ');
    return text;
}

QString statusText(const xbase::Status& st) {
    return QString::fromStdString(st.message());
}

}  // namespace

FieldType fieldTypeOf(const xbase::FieldInfo& field) {
    switch (field.type) {
        case 'N':
        case 'F':
        case 'Y':
        case 'I':
        case 'B':
            return FieldType::kNumber;
        case 'D':
        case 'T':
            return FieldType::kDate;
        case 'L':
            return FieldType::kLogical;
        case 'M':
            return FieldType::kMemo;
        // A type letter not listed above is read as text.
        default:
            return FieldType::kText;
    }
}

std::vector<FieldDesc> describeFields(const std::vector<xbase::FieldSpec>& fields) {
    std::vector<FieldDesc> out;
    for (const xbase::FieldSpec& spec : fields) {
        // Goes through a FieldInfo so that a definition and an open table are described by the
        // same rules.
        xbase::FieldInfo info;
        info.name = spec.name;
        info.type = spec.type;
        info.decimals = spec.decimals;
        out.push_back(describeField(info, {}));
    }
    return out;
}

Cell cellOf(const xbase::Value& value) {
    struct Visitor {
        Cell operator()(std::monostate) const { return {}; }
        Cell operator()(const std::string& s) const { return QString::fromStdString(s); }
        Cell operator()(const xbase::Decimal& d) const { return Number{d.units(), d.scale()}; }
        Cell operator()(const xbase::Date& d) const {
            // An empty date becomes a null QDate instead of being converted from a day number.
            return d.isEmpty() ? QDate() : QDate::fromJulianDay(d.julianDay());
        }
        Cell operator()(bool b) const { return b; }
        Cell operator()(int32_t i) const { return Number{i, 0}; }
        Cell operator()(double v) const {
            // Scaling by 10000 must fit 64 bits: 1e14 becomes 1e18, below the limit of about
            // 9.2e18. Larger values, infinities and NaN become text.
            if (!std::isfinite(v) || std::abs(v) > 1e14) return QString::number(v);
            // Rounded to 4 decimals: 2.5 is kept as 25000 with scale 4.
            return Number{static_cast<int64_t>(std::llround(v * 10000)), 4};
        }
        // The time of day is dropped.
        Cell operator()(const xbase::DateTime& t) const { return (*this)(t.date); }
    };
    return std::visit(Visitor{}, value);
}

ViewRowSource::ViewRowSource(xbase::View& view) : m_view(view), m_fields(describe(view.description(), {})) {}

void ViewRowSource::addLookup(const QString& prefix, xbase::View& lookup, const QString& linkField) {
    Lookup l;
    l.prefix = prefix;
    // Just the address is kept, so the lookup view must outlive this source.
    l.view = &lookup;
    l.linkField = m_view.description().fieldIndex(linkField.toStdString());
    // Taken before the lookup's fields are appended, so it is the index of the first of them.
    l.firstField = m_fields.size();
    for (FieldDesc& f : describe(lookup.description(), prefix)) m_fields.push_back(std::move(f));
    m_lookups.push_back(std::move(l));
}

bool ViewRowSource::forEachRow(const std::vector<int>& wanted,
                               const std::function<bool(const RowCells&)>& visit, QString* error) {
    // Where each wanted cell comes from, and which fields each lookup reads.
    std::vector<Source> from(wanted.size());
    std::vector<std::vector<int>> lookupFields(m_lookups.size());
    for (size_t i = 0; i < wanted.size(); ++i) {
        size_t at = size_t(wanted[i]);
        // Going from the last lookup back, the first one that starts at or before the index owns
        // it. With lookups starting at 10 and 15, index 12 is field 2 of the first, and 16 is
        // field 1 of the second. The Source keeps the position within lookupFields, not the field
        // number, since readLookup returns its cells in that order.
        for (size_t l = m_lookups.size(); l-- > 0;) {
            if (at < m_lookups[l].firstField) continue;
            from[i] = {int(l), int(lookupFields[l].size())};
            lookupFields[l].push_back(int(at - m_lookups[l].firstField));
            break;
        }
        if (from[i].lookup < 0) from[i].field = int(at);
    }
    for (size_t l = 0; l < m_lookups.size(); ++l) {
        Lookup& lk = m_lookups[l];
        // Cached cells follow the fields wanted in one walk, so they cannot serve the next, which
        // may want others.
        lk.cache.clear();
        // A lookup without a link field or an order is an error only when one of its fields is
        // wanted.
        if (!lookupFields[l].empty() && (lk.linkField < 0 || lk.view->orderName().empty())) {
            if (error) *error = QStringLiteral("la table liée « %1 » ne peut pas être lue").arg(lk.prefix);
            return false;
        }
    }
    // From here on, the exits must pass through the restore loop below.
    std::vector<uint32_t> saved;
    for (const Lookup& lk : m_lookups) saved.push_back(lk.view->recno());

    RowCells cells(wanted.size());
    std::vector<std::vector<Cell>> related(m_lookups.size());
    QString why;
    // Memo texts are read only when a wanted field of the row is a memo.
    bool memos = false;
    for (const Source& s : from)
        if (s.lookup < 0 && m_view.description().field(s.field).isMemo()) memos = true;
    const xbase::Status walked = m_view.forEachRow([&](const xbase::Row& row) -> xbase::Result<xbase::Visit> {
        for (size_t l = 0; l < m_lookups.size(); ++l) {
            if (lookupFields[l].empty()) continue;
            auto link = row.value(m_lookups[l].linkField);
            if (!link) return link.status();
            const std::string key = fullWidthKey(xbase::toDisplayText(*link), *m_lookups[l].view);
            // A lookup failure stops the walk without an error status; it is told from a visitor's
            // stop by `why` being filled.
            if (!readLookup(m_lookups[l], key, lookupFields[l], &related[l], &why)) return xbase::Visit::kStop;
        }
        for (size_t i = 0; i < wanted.size(); ++i) {
            if (from[i].lookup >= 0) {
                cells[i] = related[size_t(from[i].lookup)][size_t(from[i].field)];
                continue;
            }
            auto v = row.value(from[i].field);
            if (!v) return v.status();
            cells[i] = cellOf(*v);
        }
        return visit(cells) ? xbase::Visit::kContinue : xbase::Visit::kStop;
    }, memos ? xbase::MemoTexts::kRead : xbase::MemoTexts::kSkip);
    bool ok = walked.isOk() && why.isEmpty();
    if (!walked.isOk() && why.isEmpty()) why = statusText(walked);
    // Each lookup is put back even after a failure. The message is passed on only while all is
    // well, so the first error is the one reported.
    for (size_t l = 0; l < m_lookups.size(); ++l)
        if (!restore(m_lookups[l], saved[l], ok ? &why : nullptr)) ok = false;
    if (!ok && error) *error = why;
    return ok;
}

bool ViewRowSource::readLookup(Lookup& lookup, const std::string& key, const std::vector<int>& fields,
                               std::vector<Cell>* out, QString* error) {
    auto hit = lookup.cache.find(key);
    if (hit != lookup.cache.end()) {
        *out = hit->second;
        return true;
    }
    // Starts out blank, which is also the answer for a blank key or one not found. That answer is
    // cached too, so the same key is not sought again.
    out->assign(fields.size(), Cell{});
    xbase::View& v = *lookup.view;
    // The stored key at its full width, so "A1" does not find "A10"; a
    // blank key finds nothing.
    const bool blank = key.find_first_not_of(' ') == std::string::npos;
    if (!blank) {
        const xbase::Status sought = v.seek(xbase::Value(key));
        // A key without a row is a normal case, not a failure.
        if (!sought.isOk() && sought.code() != xbase::Code::kNotFound) {
            *error = statusText(sought);
            return false;
        }
        for (size_t i = 0; !v.eof() && i < fields.size(); ++i) {
            auto value = v.get(fields[i]);
            if (!value) {
                *error = statusText(value.status());
                return false;
            }
            (*out)[i] = cellOf(*value);
        }
    }
    // A full cache is emptied whole, which bounds memory without tracking which keys were used
    // last.
    if (lookup.cache.size() >= kLookupCacheLimit) lookup.cache.clear();
    lookup.cache.emplace(key, *out);
    return true;
}

bool ViewRowSource::restore(Lookup& lookup, uint32_t recno, QString* error) {
    xbase::View& v = *lookup.view;
    // Record number 0 stands for a view past its last row, which has no record to go to: it is
    // reached from the bottom row by one more step, unless bottom() already ended there.
    xbase::Status st = recno ? v.goTo(recno) : v.bottom();
    // Past the last row, as it stood.
    if (st.isOk() && !recno && !v.eof()) st = v.next();
    if (!st.isOk() && error) *error = statusText(st);
    return st.isOk();
}

}  // namespace gardalis::report
