#include "platform/xbase/order.h"

#include <algorithm>
#include <cstring>

#include "platform/xbase/table.h"

namespace gardalis::xbase {
namespace {

// 8-byte key of a number: the double, big-endian, with the sign bit
// flipped for values >= 0 and every bit inverted for negative ones.
std::string doubleKey(double d) {
    if (d == 0) d = 0;  // -0 sorts as +0
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    if (bits & (uint64_t(1) << 63)) bits = ~bits;
    else bits |= uint64_t(1) << 63;
    std::string k(8, '\0');
    for (int i = 0; i < 8; ++i) k[static_cast<size_t>(i)] = static_cast<char>(bits >> (56 - 8 * i));
    return k;
}

double decimalText(std::string_view raw) {
    auto d = Decimal::parse(raw);
    return d ? d->toDouble() : 0.0;
}

uint32_t le32(const char* p) {
    return uint32_t(static_cast<unsigned char>(p[0])) | uint32_t(static_cast<unsigned char>(p[1])) << 8 |
           uint32_t(static_cast<unsigned char>(p[2])) << 16 |
           uint32_t(static_cast<unsigned char>(p[3])) << 24;
}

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
        if (it != m_entries.end() && it->key == key && it->recno == recno) m_entries.erase(it);
    }

    // Another record holding `key`.
    bool heldByOther(std::string_view key, uint32_t recno) const {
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

    std::vector<Order*> orders() override {
        std::vector<Order*> r;
        for (auto& o : m_orders) r.push_back(o.get());
        return r;
    }
    bool persistent() const override { return false; }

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
            }
            o->insert({std::move(key), after.recno});
        }
        return {};
    }

    Status build(bool keyedFirstField) {
        for (int i = 0; i < m_table.fieldCount(); ++i) {
            const FieldInfo& f = m_table.field(i);
            if (f.isMemo() || (f.type == 'B' && f.width == 10)) continue;
            m_orders.push_back(std::make_unique<MemoryOrder>(f.name, i, keyedFirstField && i == 0,
                                                             orderKeyLength(f)));
        }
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
        return {Code::kDuplicateKey, "Référence en double « " +
                                         decodeText(m_table.codePage(), rtrimmed(raw)) +
                                         " » dans le champ « " + f.name + " » de la table « " +
                                         m_table.path() + " »"};
    }

    Table& m_table;
    std::vector<std::unique_ptr<MemoryOrder>> m_orders;
};

}  // namespace

Order* TableIndex::order(std::string_view name) {
    std::string lower = lowerAscii(name);
    for (Order* o : orders())
        if (o->name() == lower) return o;
    return nullptr;
}

int orderKeyLength(const FieldInfo& f) {
    switch (f.type) {
        case 'C': return f.width;
        case 'L': return 1;
        case 'I': return 4;
        default: return 8;
    }
}

std::string orderKey(const FieldInfo& f, std::string_view raw) {
    switch (f.type) {
        case 'C': return std::string(raw);
        case 'N':
        case 'F': return doubleKey(decimalText(raw));
        case 'D': {
            auto d = Date::parseDbf(raw);
            return doubleKey(d ? d->julianDay() : 0);
        }
        case 'L': {
            char c = raw.empty() ? 'F' : raw[0];
            return (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? "T" : "F";
        }
        case 'I': {
            uint32_t v = le32(raw.data()) ^ 0x80000000u;
            std::string k(4, '\0');
            for (int i = 0; i < 4; ++i) k[static_cast<size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
            return k;
        }
        case 'Y': {
            int64_t u = static_cast<int64_t>(uint64_t(le32(raw.data())) | uint64_t(le32(raw.data() + 4)) << 32);
            return doubleKey(static_cast<double>(u) / 10000.0);
        }
        case 'T': {
            double jdn = static_cast<double>(static_cast<int32_t>(le32(raw.data())));
            return doubleKey(jdn + static_cast<double>(le32(raw.data() + 4)) / 86400000.0);
        }
        case 'B': {
            double d;
            std::memcpy(&d, raw.data(), 8);
            return doubleKey(d);
        }
        default: return std::string(raw);
    }
}

Result<std::string> searchKey(const Table& table, int field, const Value& value) {
    const FieldInfo& f = table.field(field);
    switch (f.type) {
        case 'C': {
            const auto* s = std::get_if<std::string>(&value);
            if (!s) break;
            std::string bytes;
            if (f.isBinary()) bytes = *s;
            else GARDALIS_RETURN_IF_ERROR(encodeText(table.codePage(), *s, bytes));
            if (bytes.size() > static_cast<size_t>(f.width)) bytes.resize(static_cast<size_t>(f.width));
            return bytes;
        }
        case 'N':
        case 'F':
        case 'Y':
            if (const auto* d = std::get_if<Decimal>(&value)) return doubleKey(d->toDouble());
            if (const auto* i = std::get_if<int32_t>(&value)) return doubleKey(*i);
            break;
        case 'D':
            if (const auto* d = std::get_if<Date>(&value)) return doubleKey(d->julianDay());
            break;
        case 'L':
            if (const auto* b = std::get_if<bool>(&value)) return std::string(*b ? "T" : "F");
            break;
        case 'I':
            if (const auto* i = std::get_if<int32_t>(&value)) {
                uint32_t v = static_cast<uint32_t>(*i) ^ 0x80000000u;
                std::string k(4, '\0');
                for (int b = 0; b < 4; ++b) k[static_cast<size_t>(b)] = static_cast<char>(v >> (24 - 8 * b));
                return k;
            }
            break;
        default: break;
    }
    return Status{Code::kInvalidArgument,
                  "Valeur d'un autre type pour chercher dans le champ « " + f.name + " »"};
}

Result<std::unique_ptr<TableIndex>> buildMemoryIndex(Table& table, bool keyedFirstField) {
    auto index = std::make_unique<MemoryIndex>(table);
    GARDALIS_RETURN_IF_ERROR(index->build(keyedFirstField));
    return std::unique_ptr<TableIndex>(std::move(index));
}

}  // namespace gardalis::xbase
