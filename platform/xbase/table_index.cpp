// The orders of a table read from its compound index file, and kept in step
// with every write of the table.
#include "platform/xbase/table_index.h"

#include "platform/xbase/cdx.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/messages.h"
#include "platform/xbase/table.h"

namespace gardalis::xbase {
namespace {

class CdxOrder : public Order {
public:
    CdxOrder(CompoundIndex& index, int tag, int field, std::string name)
        : m_index(index), m_tag(tag), m_field(field), m_name(std::move(name)) {}

    const std::string& name() const override { return m_name; }
    int field() const override { return m_field; }
    bool candidate() const override { return m_index.tag(m_tag).candidate(); }
    int keyLength() const override { return m_index.tag(m_tag).keyLength; }
    int tag() const { return m_tag; }

    Status walk(std::string_view key, uint32_t recno, bool forward,
                const std::function<bool(const OrderEntry&)>& visit) override {
        // Each walk sees other users' changes: every page it uses is read
        // again, and decoded again only where its bytes changed.
        m_index.revalidate();
        return walkCached(key, recno, forward, visit);
    }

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

    CompoundIndex& m_index;
    int m_tag;
    int m_field;
    std::string m_name;
};

class CdxTableIndex : public TableIndex {
public:
    CdxTableIndex(Table& table, std::unique_ptr<CompoundIndex> index)
        : m_table(table), m_index(std::move(index)) {}

    Status init() {
        for (int t = 0; t < static_cast<int>(m_index->tags().size()); ++t) {
            const TagInfo& info = m_index->tag(t);
            int field = m_table.fieldIndex(info.keyExpression);
            if (field < 0 || !info.usable() || info.hasFor() || info.unique())
                return {Code::kUnsupported,
                        "L'index « " + info.name + " » de « " + m_index->path() +
                            " » n'est pas un index simple sur un champ de la table"};
            m_orders.push_back(std::make_unique<CdxOrder>(*m_index, t, field, lowerAscii(info.name)));
        }
        return {};
    }

    std::vector<Order*> orders() override { return viewsOf(m_orders); }
    bool persistent() const override { return true; }

    Status checkCandidates(const Record* before, const Record& after) override {
        for (auto& o : m_orders) {
            if (!o->candidate()) continue;
            std::string key = keyOf(o->field(), after);
            if (before && keyOf(o->field(), *before) == key) continue;
            auto held = m_index->contains(o->tag(), key, after.recno);
            if (!held) return held.status();
            if (*held) {
                const FieldInfo& f = m_table.field(o->field());
                return messages::duplicateReference(keyDisplayText(f.type, key, m_table.codePage()), f.name,
                                                    m_table.path());
            }
        }
        return {};
    }

    Status apply(const Record* before, const Record& after) override {
        for (auto& o : m_orders) {
            std::string key = keyOf(o->field(), after);
            if (before) {
                std::string old = keyOf(o->field(), *before);
                if (old != key) GARDALIS_RETURN_IF_ERROR(m_index->replace(o->tag(), old, key, after.recno));
            } else {
                GARDALIS_RETURN_IF_ERROR(m_index->insert(o->tag(), key, after.recno));
            }
        }
        return {};
    }

    // Before each check and update: pages read again, decoded only if changed.
    Status reload() override {
        m_index->revalidate();
        return {};
    }

private:
    std::string keyOf(int field, const Record& rec) const {
        const FieldInfo& f = m_table.field(field);
        return makeKey(f.type, f.width, f.decimals, m_table.rawField(rec, field));
    }

    Table& m_table;
    std::unique_ptr<CompoundIndex> m_index;
    std::vector<std::unique_ptr<CdxOrder>> m_orders;
};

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
    IndexOpenOptions options;
    options.readOnly = table.readOnly();
    options.cache = CachePolicy::kKeep;  // revalidated before every use (reload, walk)
    options.keySpecOf = [&table](const TagInfo& info) {
        int f = table.fieldIndex(info.keyExpression);
        if (f < 0) return TagKeySpec{};
        return TagKeySpec{table.field(f).type, table.field(f).width, table.field(f).decimals};
    };
    auto index = CompoundIndex::open(table.fileSystem(), *found, options);
    if (!index) return index.status();
    auto result = std::make_unique<CdxTableIndex>(table, std::move(*index));
    GARDALIS_RETURN_IF_ERROR(result->init());
    return std::unique_ptr<TableIndex>(std::move(result));
}

}  // namespace gardalis::xbase
