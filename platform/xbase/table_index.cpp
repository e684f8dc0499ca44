// The orders of a table read from its compound index file, and kept in step
// with every write of the table.
#include "platform/xbase/table_index.h"

#include <optional>

#include "platform/xbase/cdx.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/messages.h"
#include "platform/xbase/table.h"

namespace gardalis::xbase {
namespace {

// The key type of a tag, from the field its expression names (none for a
// tag whose keys are not a plain field's).
TagKeySpec keySpecFromFields(const Table& table, const TagInfo& info) {
    int f = table.fieldIndex(info.keyExpression);
    if (f < 0 || (info.options & kTagNullable)) return TagKeySpec{};
    return TagKeySpec{table.field(f).type, table.field(f).width, table.field(f).decimals};
}

IndexOpenOptions typedOptions(const Table& table, bool readOnly) {
    IndexOpenOptions options;
    options.readOnly = readOnly;
    options.keySpecOf = [&table](const TagInfo& info) { return keySpecFromFields(table, info); };
    return options;
}

// Why the engine cannot keep a tag up to date; empty when it can.
std::string refusalOf(const TagInfo& info, const Table& table) {
    if (!info.unsupported.empty()) return info.unsupported;
    if (info.hasFor()) return "condition FOR « " + info.forExpression + " »";
    if (info.unique()) return "option UNIQUE";
    if (info.options & kTagNullable) return "clés pouvant être NULL";
    int f = table.fieldIndex(info.keyExpression);
    if (f < 0) return "expression « " + info.keyExpression + " », qui n'est pas un champ de la table";
    const FieldInfo& field = table.field(f);
    if (field.isMemo() || !isIndexableType(field.type) || keyLength(field.type, field.width) == 0)
        return "champ « " + field.name + " » sans clé d'index";
    return {};
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : " ; ") + p;
    return out;
}

class CdxTableIndex;

class CdxOrder : public Order {
public:
    CdxOrder(CdxTableIndex& owner, CompoundIndex& index, int tag, int field, std::string name)
        : m_owner(owner), m_index(index), m_tag(tag), m_field(field), m_name(std::move(name)) {}

    const std::string& name() const override { return m_name; }
    int field() const override { return m_field; }
    bool candidate() const override { return m_index.tag(m_tag).candidate(); }
    int keyLength() const override { return m_index.tag(m_tag).keyLength; }
    int tag() const { return m_tag; }

    Status walk(std::string_view key, uint32_t recno, bool forward,
                const std::function<bool(const OrderEntry&)>& visit) override;

private:
    Status walkCached(std::string_view key, uint32_t recno, bool forward,
                      const std::function<bool(const OrderEntry&)>& visit) {
        IndexCursor c(m_index, m_tag);
        auto len = static_cast<size_t>(keyLength());
        Result<bool> at = false;
        if (key.size() > len) {
            // Past every key: the start of a backward walk from the end.
            at = forward ? Result<bool>(false) : c.last();
            if (forward) return {};
        } else {
            std::string k(key);
            k.resize(len, '\0');  // a shorter key stands before every key it begins
            at = c.seekEntry(k, recno);
            if (!at) return at.status();
            if (!forward) {
                bool onIt = c.valid() && c.key() == k && c.recno() == recno;
                if (!onIt) at = c.valid() ? c.prev() : c.last();
            }
        }
        if (!at) return at.status();
        OrderEntry e;
        return c.forEach(forward, [&](std::string_view k, uint32_t n) {
            e.key.assign(k);
            e.recno = n;
            return visit(e);
        });
    }

    CdxTableIndex& m_owner;
    CompoundIndex& m_index;
    int m_tag;
    int m_field;
    std::string m_name;
};

class CdxTableIndex : public TableIndex {
public:
    CdxTableIndex(Table& table, std::unique_ptr<CompoundIndex> index)
        : m_table(table), m_index(std::move(index)) {}

    // One order per tag on a field (the caller has refused the others).
    void init() {
        for (int t = 0; t < static_cast<int>(m_index->tags().size()); ++t) {
            const TagInfo& info = m_index->tag(t);
            int field = m_table.fieldIndex(info.keyExpression);
            if (field >= 0)
                m_orders.push_back(std::make_unique<CdxOrder>(*this, *m_index, t, field, lowerAscii(info.name)));
        }
    }

    Table& table() { return m_table; }

    std::vector<Order*> orders() override { return viewsOf(m_orders); }
    bool persistent() const override { return true; }
    Status damage() const override { return m_damage; }

    // Damage is reported once, by this status: from then on walks read
    // orders built in memory and writes are refused until a rebuild.
    void noteDamage(const Status& st) {
        if (!m_damage.isOk()) return;
        std::string message = "Table « " + m_table.path() + " » : " + st.message();
        if (st.code() == Code::kNotFound) message += " (l'index ne correspond plus à la table)";
        m_damage = {Code::kDamaged, message + " : la table ne peut être modifiée qu'après la reconstruction de l'index"};
    }
    // Whether a status of the index file says it is damaged (noted if so).
    bool damagedBy(const Status& st, bool absentEntry) {
        if (st.code() != Code::kDamaged && !(absentEntry && st.code() == Code::kNotFound)) return false;
        noteDamage(st);
        return true;
    }

    Status checkCandidates(const Record* before, const Record& after) override {
        GARDALIS_RETURN_IF_ERROR(m_damage);
        for (auto& o : m_orders) {
            if (!o->candidate()) continue;
            std::string key = keyOf(o->field(), after);
            if (before && keyOf(o->field(), *before) == key) continue;
            auto held = m_index->contains(o->tag(), key, after.recno);
            if (!held) return damagedBy(held.status(), false) ? m_damage : held.status();
            if (*held) {
                const FieldInfo& f = m_table.field(o->field());
                return messages::duplicateReference(keyDisplayText(f.type, key, m_table.codePage()), f.name,
                                                    m_table.path());
            }
        }
        return {};
    }

    Status apply(const Record* before, const Record& after) override {
        GARDALIS_RETURN_IF_ERROR(m_damage);
        for (auto& o : m_orders) {
            std::string key = keyOf(o->field(), after);
            Status st;
            if (before) {
                std::string old = keyOf(o->field(), *before);
                if (old != key) st = m_index->replace(o->tag(), old, key, after.recno);
            } else {
                st = m_index->insert(o->tag(), key, after.recno);
            }
            if (!st) return damagedBy(st, true) ? m_damage : st;
        }
        return {};
    }

    // Before each check and update: pages read again, decoded only if changed.
    Status reload() override {
        m_index->revalidate();
        return {};
    }
    // The pages a failed commit changed never reached the file: read them again.
    void dropChanges() override { m_index->revalidate(); }

    // Walks an order built in memory from the table. `skip`: the entry a
    // walk of the file reached before it met the damage, not visited twice.
    Status walkInMemory(int field, std::string_view key, uint32_t recno, bool forward,
                        const std::function<bool(const OrderEntry&)>& visit, const OrderEntry* skip) {
        if (!m_memory) {
            auto built = buildMemoryIndex(m_table, keyedFirstField());
            // Duplicates already stored: the orders still list them.
            if (!built && built.status().code() == Code::kDuplicateKey) built = buildMemoryIndex(m_table, false);
            if (!built) return built.status();
            m_memory = std::move(*built);
        }
        for (Order* o : m_memory->orders()) {
            if (o->field() != field) continue;
            bool skipping = skip != nullptr;
            return o->walk(key, recno, forward, [&](const OrderEntry& e) {
                if (skipping) {
                    skipping = false;
                    if (e.key == skip->key && e.recno == skip->recno) return true;
                }
                return visit(e);
            });
        }
        return {Code::kNotFound, "Pas d'ordre sur le champ « " + m_table.field(field).name + " »"};
    }

private:
    std::string keyOf(int field, const Record& rec) const {
        const FieldInfo& f = m_table.field(field);
        return makeKey(f.type, f.width, f.decimals, m_table.rawField(rec, field));
    }

    Table& m_table;
    std::unique_ptr<CompoundIndex> m_index;
    std::vector<std::unique_ptr<CdxOrder>> m_orders;
    Status m_damage;
    std::unique_ptr<TableIndex> m_memory;  // the orders walks read once the file is damaged
};

Status CdxOrder::walk(std::string_view key, uint32_t recno, bool forward,
                      const std::function<bool(const OrderEntry&)>& visit) {
    // A whole commit of other users: waited for, or put back when its writer died.
    GARDALIS_RETURN_IF_ERROR(m_owner.table().settle());
    if (!m_owner.damage().isOk()) return m_owner.walkInMemory(m_field, key, recno, forward, visit, nullptr);
    // Each walk sees other users' changes: every page it uses is read
    // again, and decoded again only where its bytes changed.
    m_index.revalidate();
    std::optional<OrderEntry> last;
    Status st = walkCached(key, recno, forward, [&](const OrderEntry& e) {
        last = e;
        return visit(e);
    });
    if (!m_owner.damagedBy(st, false)) return st;
    // On in memory from where the file's tree gave out.
    if (!last) return m_owner.walkInMemory(m_field, key, recno, forward, visit, nullptr);
    return m_owner.walkInMemory(m_field, last->key, last->recno, forward, visit, &*last);
}

}  // namespace

std::string indexPathOf(const std::string& tablePath) {
    // MATERIEL.DBF -> MATERIEL.CDX, materiel.dbf -> materiel.cdx
    std::string ext = kIndexExtension;
    auto dot = tablePath.rfind('.');
    if (dot != std::string::npos && dot + 1 < tablePath.size() && tablePath[dot + 1] >= 'A' &&
        tablePath[dot + 1] <= 'Z')
        ext = upperAscii(ext);
    return withExtension(tablePath, ext);
}

Result<std::unique_ptr<TableIndex>> openTableIndex(Table& table) {
    auto found = findFileAnyCase(table.fileSystem(), withExtension(table.path(), kIndexExtension));
    if (!found) {
        return Status{Code::kNotFound, "Fichier d'index introuvable pour la table « " + table.path() + " »"};
    }
    IndexOpenOptions options = typedOptions(table, table.readOnly());
    options.cache = CachePolicy::kKeep;  // revalidated before every use (reload, walk)
    auto file = table.openTracked(*found, table.readOnly() ? OpenMode::kRead : OpenMode::kReadWrite);
    if (!file) return file.status();
    auto index = CompoundIndex::open(std::move(*file), options);
    if (!index) return index.status();
    // Every tag a plain field, or the table cannot be written as if nothing were wrong.
    std::vector<std::string> refused;
    Status damage;
    for (const TagInfo& info : (*index)->tags()) {
        if (info.status.code() == Code::kDamaged) {
            if (damage.isOk()) damage = info.status;
            continue;
        }
        std::string why = refusalOf(info, table);
        if (!why.empty()) refused.push_back("étiquette " + info.name + " : " + why);
    }
    if (!refused.empty())
        return Status{Code::kUnsupported, "Le fichier d'index « " + *found + " » de la table « " + table.path() +
                                              " » a des étiquettes que ce programme ne sait pas tenir à jour (" +
                                              joined(refused) + ") : la table ne peut être modifiée qu'après " +
                                              "la reconstruction de l'index"};
    auto result = std::make_unique<CdxTableIndex>(table, std::move(*index));
    result->init();
    if (!damage.isOk()) result->noteDamage(damage);
    return std::unique_ptr<TableIndex>(std::move(result));
}

namespace {

// What the integrity check compares each tag with: the keys of the
// records, for the tags on a field; null for the others (`why` says why).
struct ExpectedKeys {
    std::vector<KeyList> lists;
    std::vector<const KeyList*> of;  // per tag
    std::vector<std::string> why;    // per tag: why it is not compared
};

Status expectedKeys(Table& table, const CompoundIndex& index, ExpectedKeys& out) {
    const size_t tagCount = index.tags().size();
    std::vector<int> fieldOf(tagCount, -1);
    out.why.assign(tagCount, {});
    out.lists.clear();
    out.lists.reserve(tagCount);
    for (size_t t = 0; t < tagCount; ++t) {
        const TagInfo& info = index.tag(static_cast<int>(t));
        if (info.status.isOk()) out.why[t] = refusalOf(info, table);
        if (info.status.isOk() && out.why[t].empty()) fieldOf[t] = table.fieldIndex(info.keyExpression);
        out.lists.emplace_back(info.keyLength);
    }
    GARDALIS_RETURN_IF_ERROR(table.scan([&](const Record& r) {
        for (size_t t = 0; t < tagCount; ++t) {
            if (fieldOf[t] < 0) continue;
            const FieldInfo& f = table.field(fieldOf[t]);
            out.lists[t].add(makeKey(f.type, f.width, f.decimals, table.rawField(r, fieldOf[t])), r.recno);
        }
        return true;
    }));
    out.of.assign(tagCount, nullptr);
    for (size_t t = 0; t < tagCount; ++t)
        if (fieldOf[t] >= 0) out.of[t] = &out.lists[t];
    return {};
}

}  // namespace

Result<IndexCheck> checkTableIndex(Table& table) {
    auto found = findFileAnyCase(table.fileSystem(), withExtension(table.path(), kIndexExtension));
    if (!found) return Status{Code::kNotFound, "Fichier d'index introuvable pour la table « " + table.path() + " »"};
    auto opened = CompoundIndex::open(table.fileSystem(), *found, typedOptions(table, true));
    if (!opened) return opened.status();
    ExpectedKeys expected;
    GARDALIS_RETURN_IF_ERROR(expectedKeys(table, **opened, expected));
    auto reports = (*opened)->checkEach(&expected.of);
    if (!reports) return reports.status();
    IndexCheck out;
    std::vector<std::string> failures;
    bool damaged = false;
    for (size_t t = 0; t < reports->size(); ++t) {
        const TagCheckReport& r = (*reports)[t];
        TagCheck c{r.tag, r.status, r.entries};
        if (c.status.isOk() && !expected.why[t].empty())
            c.status = {Code::kUnsupported, "Étiquette " + r.tag + " du fichier d'index « " + *found +
                                                " » non comparée à la table : " + expected.why[t]};
        if (!c.status.isOk()) {
            damaged = damaged || c.status.code() != Code::kUnsupported;
            failures.push_back(c.status.message());
        }
        out.tags.push_back(std::move(c));
    }
    if (!failures.empty())
        out.status = {damaged ? Code::kDamaged : Code::kUnsupported,
                      "Table « " + table.path() + " » : " + joined(failures)};
    return out;
}

}  // namespace gardalis::xbase
