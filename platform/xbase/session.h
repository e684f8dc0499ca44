// Data sessions: each record form's private set of open views (cursors)
// with their own current row, order, filter, deleted-row visibility and
// buffer of pending changes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/xbase/order.h"
#include "platform/xbase/table.h"

namespace gardalis::xbase {

enum class CompareOp { kEqual, kGreaterOrEqual, kLessOrEqual, kGreater, kLess, kNotEqual };

// One condition of a filter. Its value is fixed when the filter is set;
// text matches by prefix, letter case counting; numbers and dates compare
// exactly.
struct Condition {
    std::string field;
    CompareOp op = CompareOp::kEqual;
    Value value;
    std::string alias;  // empty: the view's own table; else a related view (child of a relation)
};
using Filter = std::vector<Condition>;  // all conditions must hold

enum class Buffering {
    kNone,   // every change is written at once
    kTable,  // changes wait for commit(); a row is locked from its first change
};

struct ViewOptions {
    Buffering buffering = Buffering::kTable;
    Access access = Access::kShared;
    bool readOnly = false;
    // Candidate key on field 1 when the orders have to be built in memory
    // (index file missing or damaged).
    bool keyedFirstField = false;
    // Off: counts and sums scan the table even where a tag could serve the
    // filter (to measure what the tags save).
    bool filterThroughTags = true;
    // What the table's commits are synced with (journal.h).
    Durability durability = Durability::kProcessDeath;
};

using NamedValues = std::vector<std::pair<std::string, Value>>;

class Session;

class View {
public:
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    const std::string& alias() const { return m_alias; }
    Session& session() { return m_session; }
    Table& table() { return *m_table; }
    Buffering buffering() const { return m_options.buffering; }

    // -- Order: a tag named after a field; "" is record order.
    Status setOrder(std::string_view tag, bool descending = false);
    const std::string& orderName() const { return m_orderName; }
    bool descending() const { return m_descending; }

    // -- Filter and deleted rows
    Status setFilter(const Filter& filter);
    void clearFilter();
    bool filtered() const { return !m_filter.empty(); }
    void setShowDeleted(bool show) { m_showDeleted = show; }
    bool showDeleted() const { return m_showDeleted; }

    // -- Navigation in the order and filter
    Status top();
    Status bottom();
    Status next();      // past the last row: eof
    Status previous();  // before the first row: bof, on the first row
    Status goTo(uint32_t recno);  // error 5 when out of range; any row, filter or not
    // First row (in the order) whose key starts with `key` (texts) or equals it.
    Status seek(const Value& key);
    bool eof() const { return m_recno == 0; }
    bool bof() const { return m_bof; }
    uint32_t recno() const { return m_recno; }
    // Reads the current row again (changes by other users become visible).
    Status refresh();
    // 1-based row number of the current row in the list.
    Result<uint32_t> position();
    // Rows that pass the filter (deleted rows hidden unless shown).
    Result<uint32_t> count();
    // Sum of an N field over those rows.
    Result<Decimal> sum(std::string_view field);
    // Visits the rows of the list from the first, in the order, in one pass
    // (a list page reads its rows so), until `visit` returns false. The
    // current row does not move.
    Status forEachRow(const std::function<bool(uint32_t recno, const Record& rec)>& visit);

    // -- Values of the current row (the buffered image when it has changes)
    Result<Value> get(int field);
    Result<Value> get(std::string_view field);
    Status set(int field, const Value& v);
    Status set(std::string_view field, const Value& v);
    bool deleted() const;
    Status setDeleted(bool deleted);
    // A blank row: written at once without buffering, else pending until commit.
    Status appendBlank();

    // -- Named values
    // All fields (or the named ones) of the current row.
    Result<NamedValues> scatter(const std::vector<std::string>& fields = {});
    // Sets the named fields of the current row.
    Status gather(const NamedValues& values);
    // One new row from named values (the other fields blank).
    Status insert(const NamedValues& values);

    // -- Buffer
    bool hasChanges() const { return !m_buffer.empty(); }
    // Writes every pending row, all or none: candidate keys are checked
    // first; only the fields this view changed are written, so another
    // user's change to other fields of the same row survives. On failure
    // the table is unchanged, the buffer kept, and failedRecno() names the row.
    Status commit();
    uint32_t failedRecno() const { return m_failedRecno; }
    Status revert();     // the current row's pending changes (a new row disappears)
    Status revertAll();  // every pending row

    // -- Relations: moving this view positions `child` on the first row of
    // its tag `childTag` equal to this view's `field`, and limits the
    // child's navigation to those rows (past the last row when none).
    Status relate(std::string_view field, View& child, std::string_view childTag);

private:
    friend class Session;
    struct Pending {
        Record original;  // as stored when the row was first changed
        Record edited;
        std::vector<bool> changed;
        bool deletedChanged = false;
        bool isNew = false;
    };
    struct Relation {
        int field;
        View* child;
        std::string tag;
    };
    struct ResolvedCondition {
        View* view;
        int field;
        CompareOp op;
        Value value;
        std::string bytes;  // text conditions: the value in the table's code page
    };

    View(Session& session, std::string alias, std::unique_ptr<Table> table, ViewOptions options);

    Status readRow(uint32_t recno, Record& out);
    // The image of a row as this view sees it (its pending changes applied).
    Status viewImage(uint32_t recno, Record& out);
    bool visible(const Record& rec);
    Result<bool> passes(const Record& rec);
    bool conditionHolds(const ResolvedCondition& c, const Record& rec);
    Status moveTo(uint32_t recno, const Record* image);
    Status afterMove();
    Status positionByKey(std::string key);
    // Visits visible rows passing the filter in the view's order (or
    // reversed), starting after/before the current row when `fromCurrent`.
    // The first row a walk meets (*found 0 when none).
    Status firstOfWalk(bool forward, bool fromCurrent, uint32_t* found, Record* image);
    Status walkRows(bool forward, bool fromCurrent,
                    const std::function<bool(uint32_t recno, const Record& rec)>& visit);
    Status walkRowsIn(Order* order, bool forward, bool fromCurrent,
                      const std::function<bool(uint32_t recno, const Record& rec)>& visit);
    Status walkOrder(Order* o, std::string_view fromKey, uint32_t fromRecno, bool ascending,
                     const std::optional<std::string>& range,
                     const std::function<bool(uint32_t, const Record&)>& visit);
    std::optional<std::string> rangeOf(Order* o);
    Order* orderServingFilter();
    Result<Pending*> pendingForChange();
    // Sets named fields of a record image (unbuffered writes).
    Status setNamed(Record& rec, const NamedValues& values);
    Status releaseLock(uint32_t recno);
    Order* currentOrder();
    const Record& currentImage() const;

    Session& m_session;
    std::string m_alias;
    std::unique_ptr<Table> m_table;
    ViewOptions m_options;
    std::string m_orderName;
    bool m_descending = false;
    std::vector<ResolvedCondition> m_filter;
    bool m_showDeleted = false;
    uint32_t m_recno = 0;  // 0: eof; pending new rows use numbers above kNewRowBase
    bool m_bof = false;
    Record m_row;
    std::map<uint32_t, Pending> m_buffer;
    uint32_t m_nextNewRow;
    uint32_t m_failedRecno = 0;
    std::vector<Relation> m_relations;
    bool m_scoped = false;  // navigation limited to m_scopeKey in the order (relation child)
    std::string m_scopeKey;
};

class Session {
public:
    explicit Session(FileSystem& fs) : m_fs(fs) {}
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Opens a view of the table at `path` under `alias` (unique in the session).
    Result<View*> open(const std::string& path, const std::string& alias,
                       const ViewOptions& options = {});
    View* view(std::string_view alias);
    // Reverts every view's pending changes, releases their locks and closes them.
    void closeAll();
    FileSystem& fileSystem() { return m_fs; }

private:
    FileSystem& m_fs;
    std::vector<std::unique_ptr<View>> m_views;
};

// Pending new rows are numbered from here (never a stored record number).
constexpr uint32_t kNewRowBase = 0xF0000000u;

}  // namespace gardalis::xbase
