#include "core/alerts.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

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

// The data folder's files, read without mapping them: the lists read a
// thousand scattered rows of files of tens of megabytes, and each first
// touch of a mapped page maps its neighbours too, which then have to be
// unmapped at the close; reading the rows themselves costs a third less.
class UnmappedFileSystem : public xbase::FileSystem {
public:
    explicit UnmappedFileSystem(xbase::FileSystem& base) : m_base(base) {}
    Result<std::unique_ptr<xbase::File>> open(const std::string& path, xbase::OpenMode mode) override {
        auto file = m_base.open(path, mode);
        if (!file) return file.status();
        return std::unique_ptr<xbase::File>(new Unmapped(std::move(*file)));
    }
    bool exists(const std::string& path) override { return m_base.exists(path); }
    Status remove(const std::string& path) override { return m_base.remove(path); }
    Status rename(const std::string& from, const std::string& to) override { return m_base.rename(from, to); }
    Result<std::vector<std::string>> list(const std::string& dir) override { return m_base.list(dir); }
    Status syncDir(const std::string& dir) override { return m_base.syncDir(dir); }

private:
    // Every call but map(), which keeps its default: no mapping.
    class Unmapped : public xbase::File {
    public:
        explicit Unmapped(std::unique_ptr<xbase::File> file) : m_file(std::move(file)) {}
        const std::string& path() const override { return m_file->path(); }
        Status read(uint64_t offset, void* buf, size_t size, size_t* got) override {
            return m_file->read(offset, buf, size, got);
        }
        Status write(uint64_t offset, const void* buf, size_t size) override {
            return m_file->write(offset, buf, size);
        }
        Result<uint64_t> size() override { return m_file->size(); }
        Status truncate(uint64_t size) override { return m_file->truncate(size); }
        Status sync() override { return m_file->sync(); }
        Status lock(uint64_t offset, uint64_t length, xbase::LockKind kind, bool wait) override {
            return m_file->lock(offset, length, kind, wait);
        }
        Status unlock(uint64_t offset, uint64_t length) override { return m_file->unlock(offset, length); }

    private:
        std::unique_ptr<xbase::File> m_file;
    };
    xbase::FileSystem& m_base;
};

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

// The first live row of a child table whose tag holds a parent's value (in
// the tag's order, record order among equal keys). Each key is looked up
// once per list, and its row kept: many parents share a few keys (a
// machine's type).
class Related {
public:
    Related(Table& child, Order& tag) : m_child(child), m_tag(tag) {}

    // The row, or null when no live row has the key or the link is blank.
    Result<const Record*> find(std::string_view parentRaw) {
        if (isBlank(parentRaw)) return static_cast<const Record*>(nullptr);
        const std::string key = xbase::orderKey(m_child.field(m_tag.field()), parentRaw);
        auto seen = m_seen.find(key);
        if (seen == m_seen.end()) {
            auto row = firstLive(key);
            if (!row) return row.status();
            seen = m_seen.emplace(key, std::move(*row)).first;
        }
        return seen->second ? &*seen->second : nullptr;
    }

private:
    Result<std::optional<Record>> firstLive(const std::string& key) {
        std::optional<Record> found;
        Record row;
        Status failed;
        Status st = m_tag.walk(key, 0, true, [&](const OrderEntry& e) {
            if (e.key != key) return false;
            if (e.recno > m_child.recordCount()) return true;
            failed = m_child.readRecord(e.recno, row);
            if (!failed) return false;
            if (row.deleted()) return true;
            found = std::move(row);
            return false;
        });
        if (!st) return st;
        if (!failed) return failed;
        return found;
    }

    Table& m_child;
    Order& m_tag;
    std::unordered_map<std::string, std::optional<Record>> m_seen;
};

}  // namespace

AlertTables::~AlertTables() = default;

Result<std::unique_ptr<AlertTables>> AlertTables::open(xbase::FileSystem& fs,
                                                       const std::string& choix) {
    std::unique_ptr<AlertTables> t(new AlertTables);
    t->m_files = std::make_unique<UnmappedFileSystem>(fs);
    struct Slot {
        std::unique_ptr<Table>* table;
        const char* name;
    };
    for (const Slot& s : {Slot{&t->m_materiel, "materiel"}, Slot{&t->m_types, "types"},
                          Slot{&t->m_logiciel, "logiciel"}, Slot{&t->m_prets, "prets"},
                          Slot{&t->m_ctrmaint, "ctrmaint"}}) {
        auto table = openTable(*t->m_files, choix, s.name);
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
    Related typeOf(types, **typeTag);
    Status st = forLiveRows(m, *recnos, [&](const Record& rec) -> Status {
        // The row itself decides, should the tag and the row disagree.
        if (!logicalOf(m, rec, flag)) return {};
        BrokenMachine row{rec.recno};
        GARDALIS_RETURN_IF_ERROR(textInto(m, rec, refmat, Text::kKey, row.refmat));
        GARDALIS_RETURN_IF_ERROR(textInto(m, rec, designmat, Text::kShown, row.designmat));
        GARDALIS_RETURN_IF_ERROR(textInto(m, rec, numsalle, Text::kShown, row.numsalle));
        if (typemat >= 0) {
            auto type = typeOf.find(m.rawField(rec, typemat));
            if (!type) return type.status();
            if (*type) GARDALIS_RETURN_IF_ERROR(textInto(types, **type, design, Text::kShown, row.typeDesign));
        }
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
    Related loanOf(prets, **reflogTag);
    Status st = forLiveRows(l, *recnos, [&](const Record& rec) -> Status {
        if (logicalOf(l, rec, flag)) return {};
        LentSoftware row{rec.recno};
        GARDALIS_RETURN_IF_ERROR(textInto(l, rec, reflog, Text::kKey, row.reflog));
        GARDALIS_RETURN_IF_ERROR(textInto(l, rec, titre, Text::kShown, row.titre));
        if (reflog >= 0) {
            auto loan = loanOf.find(l.rawField(rec, reflog));
            if (!loan) return loan.status();
            if (*loan) GARDALIS_RETURN_IF_ERROR(dateInto(prets, **loan, retour, row.retour));
        }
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
