/*
 * Keeps a table's sort orders in memory as sorted vectors of (key, recno) pairs, one vector per
 * field that can be ordered. buildMemoryIndex scans the table once, sorts each vector and refuses
 * duplicates in a candidate order. After that, checkCandidates looks for a clash and apply moves
 * entries as records are written. Between beginChanges and keepChanges or dropChanges, apply also
 * logs its work so that a failed commit can be undone. searchKey turns a value into the bytes a
 * walk starts from.
 */
#include "platform/xbase/order.h"

#include <algorithm>
#include <cstring>

#include "platform/xbase/index_key.h"
#include "platform/xbase/messages.h"
#include "platform/xbase/table.h"

namespace gardalis::xbase {
namespace {

// Compares keys byte by byte, then record numbers, so equal keys still have one fixed order: ("A",
// 3) comes before ("A", 7). The sort in build must follow the same rule, or the binary searches
// would miss entries.
bool entryLess(const OrderEntry& a, std::string_view key, uint32_t recno) {
    int c = a.key.compare(key);
    return c < 0 || (c == 0 && a.recno < recno);
}

class MemoryOrder : public Order {
public:
    MemoryOrder(std::string name, int field, bool candidate, int keyLength)
        : m_name(std::move(name)), m_field(field), m_candidate(candidate), m_keyLength(keyLength) {}

    const std::string& name() const override { return m_name; }
    int field() const override { return m_field; }
    bool candidate() const override { return m_candidate; }
    int keyLength() const override { return m_keyLength; }

    // The binary search lands on the first entry not below (key, recno). A short key sorts before
    // the longer ones it begins, so walking forward from ("DU", 0) starts at "DUPONT" if nothing
    // lies between them.
    Status walk(std::string_view key, uint32_t recno, bool forward,
                const std::function<bool(const OrderEntry&)>& visit) override {
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                   [&](const OrderEntry& e, std::string_view k) {
                                       return entryLess(e, k, recno);
                                   });
        if (forward) {
            for (; it != m_entries.end(); ++it)
                if (!visit(*it)) break;
        } else {
            // Last entry <= (key, recno).
            if (it != m_entries.end() && it->key == key && it->recno == recno) ++it;
            // `it` stays one past the next entry to visit. With (A,1), (A,3), (B,2), a start at
            // (A,3) visits (A,3) then (A,1); a start at (A,2) finds no exact match and visits only
            // (A,1).
            while (it != m_entries.begin()) {
                --it;
                if (!visit(*it)) break;
            }
        }
        return {};
    }

    void insert(OrderEntry e) {
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), e.key,
                                   [&](const OrderEntry& x, std::string_view k) {
                                       return entryLess(x, k, e.recno);
                                   });
        m_entries.insert(it, std::move(e));
    }

    void remove(std::string_view key, uint32_t recno) {
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                   [&](const OrderEntry& x, std::string_view k) {
                                       return entryLess(x, k, recno);
                                   });
        // The search may stop at a neighbour when the pair is absent, so both parts are compared
        // before erasing; a missing pair changes nothing.
        if (it != m_entries.end() && it->key == key && it->recno == recno) m_entries.erase(it);
    }

    // Another record holding `key`.
    bool heldByOther(std::string_view key, uint32_t recno) const {
        // Record numbers start at 1, so searching with 0 lands on the first entry of the key and
        // the loop covers the whole run of equal keys.
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                   [&](const OrderEntry& x, std::string_view k) {
                                       return entryLess(x, k, 0);
                                   });
        for (; it != m_entries.end() && it->key == key; ++it)
            if (it->recno != recno) return true;
        return false;
    }

    std::vector<OrderEntry>& entries() { return m_entries; }

private:
    std::string m_name;
    int m_field;
    bool m_candidate;
    int m_keyLength;
    std::vector<OrderEntry> m_entries;
};

class MemoryIndex : public TableIndex {
public:
    explicit MemoryIndex(Table& table) : m_table(table) {}

    void beginChanges() override {
        m_undo.clear();
        m_logging = true;
    }
    void keepChanges() override {
        m_undo.clear();
        m_logging = false;
    }
    void dropChanges() override {
        // Goes backwards because a record may change twice in one commit. For A to B and back to A
        // the log is -A, +B, -B, +A: undone from the end it leaves A alone, undone from the start
        // it would leave both A and B.
        for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it) {
            if (it->inserted) it->order->remove(it->entry.key, it->entry.recno);
            else it->order->insert(it->entry);
        }
        keepChanges();
    }

    std::vector<Order*> orders() override { return viewsOf(m_orders); }
    bool persistent() const override { return false; }

    // Only reads the orders, so a refusal leaves them untouched. apply inserts without looking for
    // duplicates, so this check has to come before it.
    Status checkCandidates(const Record* before, const Record& after) override {
        for (auto& o : m_orders) {
            if (!o->candidate()) continue;
            const FieldInfo& f = m_table.field(o->field());
            std::string key = orderKey(f, m_table.rawField(after, o->field()));
            if (before && orderKey(f, m_table.rawField(*before, o->field())) == key) continue;
            if (o->heldByOther(key, after.recno))
                return duplicate(f, m_table.rawField(after, o->field()));
        }
        return {};
    }

    Status apply(const Record* before, const Record& after) override {
        for (auto& o : m_orders) {
            const FieldInfo& f = m_table.field(o->field());
            std::string key = orderKey(f, m_table.rawField(after, o->field()));
            if (before) {
                std::string old = orderKey(f, m_table.rawField(*before, o->field()));
                if (old == key) continue;
                o->remove(old, after.recno);
                // `old` is moved into the log only now, after remove has used it.
                if (m_logging) m_undo.push_back({o.get(), false, {std::move(old), after.recno}});
            }
            if (m_logging) m_undo.push_back({o.get(), true, {key, after.recno}});
            o->insert({std::move(key), after.recno});
        }
        return {};
    }

    Status build(bool keyedFirstField) {
        for (int i = 0; i < m_table.fieldCount(); ++i) {
            const FieldInfo& f = m_table.field(i);
            if (!takesOrder(f)) continue;
            // Only field 0 can be a candidate, and only if it takes an order at all; otherwise no
            // order is a candidate even when keyedFirstField is true.
            m_orders.push_back(std::make_unique<MemoryOrder>(f.name, i, keyedFirstField && i == 0,
                                                             orderKeyLength(f)));
        }
        // Entries are appended in scan order and sorted afterwards, which avoids shifting the
        // vector for each record as insert does.
        GARDALIS_RETURN_IF_ERROR(m_table.scan([&](const Record& r) {
            for (auto& o : m_orders)
                o->entries().push_back(
                    {orderKey(m_table.field(o->field()), m_table.rawField(r, o->field())), r.recno});
            return true;
        }));
        for (auto& o : m_orders) {
            auto& e = o->entries();
            std::sort(e.begin(), e.end(), [](const OrderEntry& a, const OrderEntry& b) {
                int c = a.key.compare(b.key);
                return c < 0 || (c == 0 && a.recno < b.recno);
            });
            // Once sorted, equal keys sit side by side, so one pass over neighbours finds a
            // duplicate: A, B, B fails at k = 2.
            if (o->candidate()) {
                for (size_t k = 1; k < e.size(); ++k)
                    if (e[k].key == e[k - 1].key)
                        return {Code::kDuplicateKey,
                                "Valeur en double « " + std::string(rtrimmed(e[k].key)) +
                                    " » dans le champ « " + o->name() + " » de la table « " +
                                    m_table.path() + " »"};
            }
        }
        return {};
    }

private:
    static std::string_view rtrimmed(std::string_view s) {
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
        return s;
    }

    Status duplicate(const FieldInfo& f, std::string_view raw) const {
        return messages::duplicateReference(decodeText(m_table.codePage(), rtrimmed(raw)), f.name, m_table.path());
    }

    // What the open commit changed, to undo it when the commit fails.
    struct Change {
        // A plain pointer to an order owned by m_orders through unique_ptr, so its address stays
        // put when that vector grows.
        MemoryOrder* order;
        bool inserted;
        OrderEntry entry;
    };

    Table& m_table;
    std::vector<std::unique_ptr<MemoryOrder>> m_orders;
    std::vector<Change> m_undo;
    bool m_logging = false;
};

}  // namespace

bool TableIndex::keyedFirstField() {
    for (Order* o : orders())
        if (o->field() == 0 && o->candidate()) return true;
    return false;
}

// Only the requested name is lowered; the orders' own names are expected in lower case already.
// Null when none matches.
Order* TableIndex::order(std::string_view name) {
    std::string lower = lowerAscii(name);
    for (Order* o : orders())
        if (o->name() == lower) return o;
    return nullptr;
}

int orderKeyLength(const FieldInfo& f) { return keyLength(f.type, f.width); }

bool takesOrder(const FieldInfo& f) {
    if (f.isMemo() || !isIndexableType(f.type) || orderKeyLength(f) == 0) return false;
    return !(f.type == FieldType::kDouble && f.width != 8);  // else a classic binary memo
}

std::string orderKey(const FieldInfo& f, std::string_view raw) {
    return makeKey(f.type, f.width, f.decimals, raw);
}

Result<std::string> searchKey(const Table& table, int field, const Value& value) {
    const FieldInfo& f = table.field(field);
    if (f.type == FieldType::kCharacter) {
        // Texts seek by prefix: their bytes in the table's code page, unpadded.
        const auto* s = std::get_if<std::string>(&value);
        if (!s)
            return Status{Code::kInvalidArgument,
                          "Valeur d'un autre type pour chercher dans le champ « " + f.name + " »"};
        std::string bytes;
        if (f.isBinary()) bytes = *s;
        else GARDALIS_RETURN_IF_ERROR(encodeText(table.codePage(), *s, bytes));
        // A longer text is cut to the field width: with a width of 5, "DUPONT" seeks "DUPON".
        if (bytes.size() > static_cast<size_t>(f.width)) bytes.resize(static_cast<size_t>(f.width));
        return bytes;
    }
    auto key = keyFromValue(f.type, f.width, value);
    if (!key)
        return Status{Code::kInvalidArgument,
                      "Valeur d'un autre type pour chercher dans le champ « " + f.name + " »"};
    return key;
}

// The index keeps a reference to `table`, so the table must outlive it. If the scan fails or a
// candidate key repeats, the partly built index is freed and the error returned.
Result<std::unique_ptr<TableIndex>> buildMemoryIndex(Table& table, bool keyedFirstField) {
    auto index = std::make_unique<MemoryIndex>(table);
    GARDALIS_RETURN_IF_ERROR(index->build(keyedFirstField));
    return std::unique_ptr<TableIndex>(std::move(index));
}

}  // namespace gardalis::xbase
