// Orders of a table: its index tags, seen through one interface whether
// they live in the compound index file or were built in memory for the run
// (a table whose index file is missing or damaged still sorts and seeks).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/status.h"
#include "platform/xbase/value.h"

namespace gardalis::xbase {

class Table;
struct Record;
struct FieldInfo;

struct OrderEntry {
    std::string key;
    uint32_t recno = 0;
};

// The entries of one tag: (key, recno) in ascending order.
class Order {
public:
    virtual ~Order() = default;
    virtual const std::string& name() const = 0;  // lower case, the field's name
    virtual int field() const = 0;                // field of the table it orders by
    virtual bool candidate() const = 0;
    virtual int keyLength() const = 0;
    // Visits entries from the first >= (key, recno) going forward, or from
    // the last <= (key, recno) going backward, until `visit` returns false.
    virtual Status walk(std::string_view key, uint32_t recno, bool forward,
                        const std::function<bool(const OrderEntry&)>& visit) = 0;
};

// All orders of one table, kept in step with its records by the table.
class TableIndex {
public:
    virtual ~TableIndex() = default;
    virtual std::vector<Order*> orders() = 0;
    Order* order(std::string_view name);
    // Whether the index lives in a file (false: built in memory for the run).
    virtual bool persistent() const = 0;
    // Refuses with 1884 a record whose key in a candidate order belongs to
    // another record. `before` is the stored image (null for an append).
    virtual Status checkCandidates(const Record* before, const Record& after) = 0;
    // Brings every order in step with a record written at after.recno.
    virtual Status apply(const Record* before, const Record& after) = 0;
    // Sees changes other users made since the last call.
    virtual Status reload() { return {}; }
    // A commit opens: what apply() changes from now on is undone by
    // dropChanges() when the commit fails, kept by keepChanges() when its
    // writes reached the files.
    virtual void beginChanges() {}
    virtual void dropChanges() {}
    virtual void keepChanges() {}
    // Damage found in the index file since it opened (ok: none). Walks then
    // read orders built in memory; checks and updates fail with it.
    virtual Status damage() const { return {}; }
    // Whether the first field's order refuses a key twice.
    bool keyedFirstField();

protected:
    template <class Owned>
    static std::vector<Order*> viewsOf(const std::vector<std::unique_ptr<Owned>>& owned) {
        std::vector<Order*> r;
        for (auto& o : owned) r.push_back(o.get());
        return r;
    }
};

// The key of a stored field value, so that byte order is sort order.
std::string orderKey(const FieldInfo& field, std::string_view stored);
// Key length of an order on a field.
int orderKeyLength(const FieldInfo& field);
// Whether a field gets an order (and a tag of a built index file) of its
// own: a type keys are made of, and not a memo.
bool takesOrder(const FieldInfo& field);
// The key bytes to seek for a value of the field's type. A text value is
// not padded: seeking it finds the first key that starts with it.
Result<std::string> searchKey(const Table& table, int field, const Value& value);

// Orders built in memory from the table: one per non-memo field, the
// candidate flag on the first field when `keyed`.
Result<std::unique_ptr<TableIndex>> buildMemoryIndex(Table& table, bool keyedFirstField);

}  // namespace gardalis::xbase
