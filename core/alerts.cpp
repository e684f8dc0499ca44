#include "core/alerts.h"

#include <algorithm>

#include "core/definitions.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/order.h"

namespace gardalis::core {

using xbase::Code;
using xbase::Date;
using xbase::Order;
using xbase::OrderEntry;
using xbase::Record;
using xbase::Result;
using xbase::Status;
using xbase::Table;

namespace {

// Keys of a logical field's tag.
const std::string kTrueKey = "T";
const std::string kFalseKey = "F";

// Opens a table of the data folder shared and read-only, with its tags.
Result<std::unique_ptr<Table>> openTable(xbase::FileSystem& fs, const std::string& choix,
                                         const char* name) {
    const TableDef* def = findTable(name);
    auto path = xbase::findFileAnyCase(fs, choix + def->fileName());
    if (!path) return path.status();
    auto table = Table::open(fs, *path, {xbase::Access::kShared, /*readOnly=*/true});
    if (!table) return table.status();
    if (!(*table)->index()) {
        // No usable index file: the tags are built for this opening (the
        // next rebuild writes the file).
        auto index = xbase::buildMemoryIndex(**table, def->keyed);
        if (!index && def->keyed) index = xbase::buildMemoryIndex(**table, false);
        if (!index) return index.status();
        (*table)->setIndex(std::move(*index));
    }
    return table;
}

Result<Order*> tagOf(Table& table, const char* field) {
    Order* order = table.index()->order(field);
    if (!order)
        return Status{Code::kNotFound, "La table « " + table.path() + " » n'a pas d'étiquette « " +
                                           field + " »."};
    return order;
}

int fieldOf(const Table& table, const char* name) {
    return table.fieldIndex(name);
}

// Record numbers of the entries of `order` whose key lies in [from, to],
// in record order.
Result<std::vector<uint32_t>> recordsInRange(Order& order, const std::string& from,
                                             const std::string& to) {
    std::vector<uint32_t> recnos;
    GARDALIS_RETURN_IF_ERROR(order.walk(from, 0, true, [&](const OrderEntry& e) {
        if (e.key > to) return false;
        recnos.push_back(e.recno);
        return true;
    }));
    std::sort(recnos.begin(), recnos.end());
    return recnos;
}

// Reads the rows of `recnos` that are not deleted, handing each to `take`.
template <class Take>
Status forLiveRows(Table& table, const std::vector<uint32_t>& recnos, Take&& take) {
    Record rec;
    for (uint32_t recno : recnos) {
        // A row past the end was appended after the tag was read: it is
        // another user's, seen at the next opening.
        if (recno > table.recordCount()) continue;
        GARDALIS_RETURN_IF_ERROR(table.readRecord(recno, rec));
        if (rec.deleted()) continue;
        GARDALIS_RETURN_IF_ERROR(take(rec));
    }
    return {};
}

std::string rightTrimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A text padded with blanks to `width` characters (UTF-8).
std::string atWidth(std::string text, int width) {
    const auto chars = std::count_if(text.begin(), text.end(),
                                     [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    if (chars < width) text.append(static_cast<size_t>(width - chars), ' ');
    return text;
}

// A text field's value: trimmed for display, or at the full width of the
// field for a key handed to another form (so that "A1" never finds "A10").
enum class Text { kShown, kKey };

Status textInto(Table& table, const Record& rec, int field, Text as, std::string& out) {
    out.clear();
    if (field < 0) return {};
    auto v = table.value(rec, field);
    if (!v) return v.status();
    const auto* s = std::get_if<std::string>(&*v);
    if (!s) return {};
    out = as == Text::kKey ? atWidth(*s, table.field(field).width) : rightTrimmed(*s);
    return {};
}

Status dateInto(Table& table, const Record& rec, int field, Date& out) {
    out = Date();
    if (field < 0) return {};
    auto v = table.value(rec, field);
    if (!v) return v.status();
    if (const auto* d = std::get_if<Date>(&*v)) out = *d;
    return {};
}

// A logical read from its stored byte, as its index key reads it.
bool logicalOf(const Table& table, const Record& rec, int field) {
    if (field < 0) return false;
    return xbase::makeKey('L', 1, 0, table.rawField(rec, field)) == kTrueKey;
}

bool isBlank(std::string_view bytes) {
    return bytes.find_first_not_of(' ') == std::string_view::npos;
}

// The first live row of `child` whose tag `tag` holds the value of the
// parent's field `parentField` (in the tag's order, record order among
// equal keys); false in *found when there is none or the link is blank.
Status firstRelated(Table& parent, const Record& parentRec, int parentField, Table& child,
                    Order& tag, Record& out, bool* found) {
    *found = false;
    if (parentField < 0) return {};
    const std::string_view raw = parent.rawField(parentRec, parentField);
    if (isBlank(raw)) return {};
    const std::string key = xbase::orderKey(child.field(tag.field()), raw);
    Status failed;
    Status st = tag.walk(key, 0, true, [&](const OrderEntry& e) {
        if (e.key != key) return false;
        if (e.recno > child.recordCount()) return true;
        failed = child.readRecord(e.recno, out);
        if (!failed) return false;
        if (out.deleted()) return true;
        *found = true;
        return false;
    });
    return failed ? st : failed;
}

}  // namespace

AlertTables::~AlertTables() = default;

Result<std::unique_ptr<AlertTables>> AlertTables::open(xbase::FileSystem& fs,
                                                       const std::string& choix) {
    std::unique_ptr<AlertTables> t(new AlertTables);
    struct Slot {
        std::unique_ptr<Table>* table;
        const char* name;
    };
    for (const Slot& s : {Slot{&t->m_materiel, "materiel"}, Slot{&t->m_types, "types"},
                          Slot{&t->m_logiciel, "logiciel"}, Slot{&t->m_prets, "prets"},
                          Slot{&t->m_ctrmaint, "ctrmaint"}}) {
        auto table = openTable(fs, choix, s.name);
        if (!table) return table.status();
        *s.table = std::move(*table);
    }
    return t;
}

Result<std::vector<BrokenMachine>> AlertTables::brokenMachines() {
    Table& m = *m_materiel;
    Table& types = *m_types;
    GARDALIS_RETURN_IF_ERROR(m.refresh());
    GARDALIS_RETURN_IF_ERROR(types.refresh());
    auto panne = tagOf(m, "panne");
    if (!panne) return panne.status();
    auto typeTag = tagOf(types, "type");
    if (!typeTag) return typeTag.status();
    auto recnos = recordsInRange(**panne, kTrueKey, kTrueKey);
    if (!recnos) return recnos.status();

    const int refmat = fieldOf(m, "refmat"), designmat = fieldOf(m, "designmat"),
              numsalle = fieldOf(m, "numsalle"), typemat = fieldOf(m, "typemat"),
              flag = fieldOf(m, "panne"), design = fieldOf(types, "design");
    std::vector<BrokenMachine> out;
    Record typeRec;
    Status st = forLiveRows(m, *recnos, [&](const Record& rec) -> Status {
        // The row itself decides, should the tag and the row disagree.
        if (!logicalOf(m, rec, flag)) return {};
        BrokenMachine row{rec.recno};
        GARDALIS_RETURN_IF_ERROR(textInto(m, rec, refmat, Text::kKey, row.refmat));
        GARDALIS_RETURN_IF_ERROR(textInto(m, rec, designmat, Text::kShown, row.designmat));
        GARDALIS_RETURN_IF_ERROR(textInto(m, rec, numsalle, Text::kShown, row.numsalle));
        bool found = false;
        GARDALIS_RETURN_IF_ERROR(firstRelated(m, rec, typemat, types, **typeTag, typeRec, &found));
        if (found) GARDALIS_RETURN_IF_ERROR(textInto(types, typeRec, design, Text::kShown, row.typeDesign));
        out.push_back(std::move(row));
        return {};
    });
    if (!st) return st;
    return out;
}

Result<std::vector<LentSoftware>> AlertTables::lentSoftware() {
    Table& l = *m_logiciel;
    Table& prets = *m_prets;
    GARDALIS_RETURN_IF_ERROR(l.refresh());
    GARDALIS_RETURN_IF_ERROR(prets.refresh());
    auto dispo = tagOf(l, "dispo");
    if (!dispo) return dispo.status();
    auto reflogTag = tagOf(prets, "reflog");
    if (!reflogTag) return reflogTag.status();
    auto recnos = recordsInRange(**dispo, kFalseKey, kFalseKey);
    if (!recnos) return recnos.status();

    const int reflog = fieldOf(l, "reflog"), titre = fieldOf(l, "titre"),
              flag = fieldOf(l, "dispo"), retour = fieldOf(prets, "retour");
    std::vector<LentSoftware> out;
    Record loan;
    Status st = forLiveRows(l, *recnos, [&](const Record& rec) -> Status {
        if (logicalOf(l, rec, flag)) return {};
        LentSoftware row{rec.recno};
        GARDALIS_RETURN_IF_ERROR(textInto(l, rec, reflog, Text::kKey, row.reflog));
        GARDALIS_RETURN_IF_ERROR(textInto(l, rec, titre, Text::kShown, row.titre));
        bool found = false;
        GARDALIS_RETURN_IF_ERROR(firstRelated(l, rec, reflog, prets, **reflogTag, loan, &found));
        if (found) GARDALIS_RETURN_IF_ERROR(dateInto(prets, loan, retour, row.retour));
        out.push_back(std::move(row));
        return {};
    });
    if (!st) return st;
    return out;
}

Result<std::vector<ExpiredContract>> AlertTables::expiredContracts(Date today) {
    Table& c = *m_ctrmaint;
    GARDALIS_RETURN_IF_ERROR(c.refresh());
    auto finmaintTag = tagOf(c, "finmaint");
    if (!finmaintTag) return finmaintTag.status();
    if (today.isEmpty()) return std::vector<ExpiredContract>{};
    // A blank date has the key of day 0: the range starts after it.
    auto recnos =
        recordsInRange(**finmaintTag, xbase::dateKey(1), xbase::dateKey(today.julianDay()));
    if (!recnos) return recnos.status();

    const int numcontrt = fieldOf(c, "numcontrt"), detail = fieldOf(c, "detail"),
              finmaint = fieldOf(c, "finmaint");
    std::vector<ExpiredContract> out;
    Status st = forLiveRows(c, *recnos, [&](const Record& rec) -> Status {
        ExpiredContract row{rec.recno};
        GARDALIS_RETURN_IF_ERROR(dateInto(c, rec, finmaint, row.finmaint));
        if (row.finmaint.isEmpty() || row.finmaint > today) return {};
        GARDALIS_RETURN_IF_ERROR(textInto(c, rec, numcontrt, Text::kKey, row.numcontrt));
        GARDALIS_RETURN_IF_ERROR(textInto(c, rec, detail, Text::kShown, row.detail));
        out.push_back(std::move(row));
        return {};
    });
    if (!st) return st;
    return out;
}

}  // namespace gardalis::core
