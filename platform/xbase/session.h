// Data sessions: each record form's private set of open views (cursors)
// with their own current row, order, filter, deleted-row visibility,
// row set and buffer of pending changes.
//
// How a list and a record page use a view:
//   View& v = **session.open(path, "materiel", {.keyedFirstField = true});
//   v.setOrder("designmat");            // a tag named after a field
//   v.setFilter({{"typemat", CompareOp::kEqual, std::string("pc")}});
//   v.refreshRows();                    // the list: record numbers, in order
//   for (size_t i = first; i < first + 30 && i < v.rowCount(); ++i)
//       auto row = v.rowAt(i);          // decoded, cached; (*row)->text("designmat")
//   v.goTo(v.rowIdAt(clicked));         // the record page shows that row
//   v.lockRow();                        // "Modifier": 1705 when another user has it
//   v.set("designmat", text);           // pending; v.fieldChanged(f), v.original(f)
//   session.commit({&v, &installations});  // all or nothing, every fault named
//
// A view is used from one thread. Text is UTF-8; the table's code page
// decides the bytes on disk.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/xbase/filter.h"
#include "platform/xbase/order.h"
#include "platform/xbase/row_id.h"
#include "platform/xbase/row_set.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_description.h"
#include "platform/xbase/view_row.h"

namespace gardalis::xbase {

enum class Buffering {
    kNone,   // every change is written at once (pick lists, flags kept in another table)
    kTable,  // changes wait for commit()
};

// When a buffered view takes the lock of a stored row it changes. A lock
// held by another user is refused with 1705 (Code::kAccessDenied).
enum class RowLocking {
    kOnFirstChange,  // at lockRow() or the row's first change, kept until commit or revert
    kAtCommit,       // at commit, for the time of the writes (lockRow() still locks at once)
};

struct ViewOptions {
    Buffering buffering = Buffering::kTable;
    RowLocking locking = RowLocking::kOnFirstChange;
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
    // A row set over a table of at most this many records is counted as
    // it is taken; over a larger one when its count is first asked for, so
    // that a list shows its first screen before reading every deletion mark.
    uint32_t countRowsAtOnceUpTo = 65536;
};

using NamedValues = std::vector<std::pair<std::string, Value>>;

// A row a commit refused, and why: 1705 for a lock held by another user,
// 1884 for a candidate key taken (by a stored row or another row of the
// same commit), or the failure of a read.
struct CommitFault {
    std::string alias;  // the view
    RowId row;
    Status status;
};

class Session;
class WalkStep;  // what the view's own walks visit with (view_walk.h)

class View {
public:
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // -- Identity
    const std::string& alias() const { return m_alias; }  // lower case
    Session& session() { return m_session; }
    // The table's fields, tags, path and code page (no access to its rows).
    const TableDescription& description() const { return m_description; }
    const ViewOptions& options() const { return m_options; }
    Buffering buffering() const { return m_options.buffering; }

    // -- Order: a tag named after a field; "" is record order.
    Status setOrder(std::string_view tag, bool descending = false);
    const std::string& orderName() const { return m_orderName; }
    bool descending() const { return m_descending; }

    // -- Filter and deleted rows. The current row stays where it is (call
    // top() to go to the first row listed).
    Status setFilter(const Filter& filter);
    Status clearFilter();
    bool filtered() const { return !m_filter.empty(); }
    const Filter& filter() const { return m_filterSpec; }
    Status setShowDeleted(bool show);
    bool showDeleted() const { return m_showDeleted; }

    // -- Row set: what a list shows, indexed by position (0-based).
    // refreshRows() takes the rows the view lists, in its order, under its
    // filter, deleted-row visibility and relation scope. Without a filter
    // (nor a scope, nor a changed row pending) it reads nothing yet: the
    // rows asked for are read then (record order: the deletion marks up to
    // them; a tag's order: a window of its entries from the first or the
    // last, grown towards them), and the count when first asked for
    // (rowsCounted()), unless the table is small (countRowsAtOnceUpTo).
    // Otherwise it takes every record number at once: a walk of the tag
    // (only the tag's key range when an equality condition of the filter
    // is on the order's field) or, in record order, a scan (or the sorted
    // key range of a tag serving the filter).
    // Then the view's pending new rows, at the end, whatever the filter.
    // Pending changed rows are placed and tested by their edited image.
    // The row set is a snapshot: rows other users commit later appear at
    // the next refreshRows(); a change of order, filter or deleted-row
    // visibility leaves it as it was until then (rowsStale() says so), so
    // that a form changing several of them takes it once. A relation child
    // whose row set was taken takes it again by itself when its parent
    // moves. The view's own changes show at once: appendBlank/insert add
    // the new row at the end, revert drops it, commit keeps the committed
    // rows where they are listed.
    Status refreshRows();
    bool rowsTaken() const { return m_keepsRows; }
    bool rowsStale() const { return m_rowsStale; }
    // Counts the rows first when they are not counted yet (see above).
    size_t rowCount() const { return m_rows.size(); }
    // Whether rowCount() reads nothing.
    bool rowsCounted() const { return m_rows.counted(); }
    // Counts the rows now when they are not yet; the failure of the reads.
    Status countRows() const { return m_rows.count(); }
    // rowCount() once counted; before, an upper bound that reads nothing
    // (every record of the table listed): what a list sizes its scroll bar
    // by until it counts, after its first screen.
    size_t rowCountBound() const { return m_rows.sizeBound(); }
    // The row at position i; no row (RowId()) past the end, or when the row
    // set could not be read (rowAt() then says why). Constant time once
    // read.
    RowId rowIdAt(size_t i) const { return m_rows.at(i); }
    // The row at position i decoded, as the view sees it: a pending row
    // shows its edited image, its change() and deleted(). Memo texts are
    // read only when asked for (else kMemoRef cells). Reads at most one
    // record: decoded rows are cached for the rows recently asked for,
    // until the current row moves, the buffer changes or
    // refresh()/refreshRows() runs. The current row does not move.
    // kRecordOutOfRange past the end; the failure of the row set's read
    // when it could not be read.
    Result<RowHandle> rowAt(size_t i, MemoTexts memo = MemoTexts::kSkip) const;
    // Position of a row in the row set; nullopt when it is not listed
    // (another user's new row not yet taken, eof).
    std::optional<size_t> positionOf(RowId row) const { return m_rows.positionOf(row); }
    std::optional<size_t> currentPosition() const { return m_rows.positionOf(m_current); }

    // -- Navigation in the order and filter. Moves walk the tag from the
    // current row, so other users' committed rows are met at the next move.
    // A pending changed row is met at the place of its edited key; the
    // view's pending new rows come after the stored rows, whatever the
    // filter (as in the row set).
    Status top();
    Status bottom();
    Status next();      // past the last row: eof
    Status previous();  // before the first row: bof, on the first row
    Status goTo(uint32_t recno);  // error 5 when out of range; any row, filter or not
    Status goTo(RowId row);       // a stored row, or a pending new row of this view
    // First row (in the order) whose key starts with `key` (texts) or equals it.
    Status seek(const Value& key);
    bool eof() const { return m_current.isNone(); }
    bool bof() const { return m_bof; }
    RowId rowId() const { return m_current; }
    // Record number of the current row: 0 at eof and on a pending new row.
    uint32_t recno() const { return m_current.recno(); }
    // Reads the current row again (changes by other users become visible),
    // and drops the decoded rows kept for rowAt().
    Status refresh();
    // Rows that the view lists now, counted again from the table (the row
    // set's size counts as of its last take).
    Result<uint32_t> count();
    // Sum of an N field over those rows.
    Result<Decimal> sum(std::string_view field);
    // Visits the rows the view lists, from the first, in its order, in one
    // pass, decoded (memo texts when asked for), until the visitor says
    // kStop or fails; returns the first failure, the walk's or the
    // visitor's. The current row does not move; the visitor must not
    // change the view.
    Status forEachRow(const RowVisitor& visit, MemoTexts memo = MemoTexts::kSkip);

    // -- Values of the current row (its edited image when it has changes;
    // blank values at eof).
    // The current row decoded with its memo texts.
    Result<RowHandle> current();
    Result<Value> get(int field);
    Result<Value> get(std::string_view field);
    // Typed reads: kInvalidArgument when the field holds another type (see Row).
    Result<std::string> text(int field);
    Result<std::string> text(std::string_view field);
    Result<Decimal> decimal(int field);
    Result<Decimal> decimal(std::string_view field);
    Result<Date> date(int field);
    Result<Date> date(std::string_view field);
    Result<bool> logical(int field);
    Result<bool> logical(std::string_view field);
    // Unbuffered: written at once under the row's lock (1705 when another
    // user holds it). Buffered: pending, the row locked per RowLocking.
    Status set(int field, const Value& v);
    Status set(std::string_view field, const Value& v);
    bool deleted() const;
    Status setDeleted(bool deleted);
    // A blank row: appended at once without buffering, else a pending new
    // row (RowId::pending) until commit, listed at the end.
    Status appendBlank();

    // -- Named values
    // All fields (or the named ones) of the current row.
    Result<NamedValues> scatter(const std::vector<std::string>& fields = {});
    // Sets the named fields of the current row.
    Status gather(const NamedValues& values);
    // One new row from named values (the other fields blank).
    Status insert(const NamedValues& values);

    // -- Change state (what a record page writes back: only what was touched)
    bool hasChanges() const { return !m_buffer.empty(); }
    RowChange change() const { return changeOf(m_current); }
    RowChange changeOf(RowId row) const;
    // Whether this view set the field of a pending row, stored or new;
    // deletionChanged: whether it set the row's deletion mark.
    bool fieldChanged(int field) const { return fieldChanged(m_current, field); }
    bool fieldChanged(std::string_view field) const;
    bool fieldChanged(RowId row, int field) const;
    bool deletionChanged(RowId row) const;
    // A field of the current row as it was stored when the row was first
    // changed (a new row: blank); the value itself when it has no change.
    Result<Value> original(int field);
    Result<Value> original(std::string_view field);
    // Every pending row: stored rows by record number, then new rows.
    std::vector<RowId> changedRows() const;

    // -- Locks
    // Takes the current stored row's lock now (the record page's "Modifier"):
    // 1705 when another user holds it. Kept until commit or revert.
    Status lockRow();
    bool rowLocked() const { return m_locks.count(m_current.recno()) != 0; }
    bool holdsLock(uint32_t recno) const { return m_locks.count(recno) != 0; }
    // Lets go of this view's lock of a stored row for the time of `during`
    // (a commit of another view of the same program that writes other
    // fields of the row), then takes it again; the row's pending changes
    // stay. `during`'s status; the lock is not held afterwards only when
    // another user took it meanwhile.
    Status lendRowLock(uint32_t recno, const std::function<Status()>& during);

    // -- Buffer
    // Writes every pending row of this view, all or none: session().commit({this}).
    Status commit();
    // The rows of this view that the last commit it took part in refused.
    const std::vector<CommitFault>& commitFaults() const { return m_faults; }
    // The current row's pending changes (a new row disappears: eof) and its lock.
    Status revert();
    // Every pending row and every lock of the view.
    Status revertAll();

    // -- Relations: moving this view positions `child` on the first row of
    // its tag `childTag` equal to this view's `field`, and limits the
    // child's navigation and row set to those rows (past the last row when
    // none). A condition of this view's filter may name the child's alias.
    Status relate(std::string_view field, View& child, std::string_view childTag);

private:
    friend class Session;
    friend class CommitPlan;
    struct Pending {
        Record original;  // as stored when the row was first changed (a new row: blank)
        Record edited;
        std::vector<bool> changed;
        bool deletedChanged = false;
        bool isNew() const { return original.recno == 0; }
    };
    struct Relation {
        int field;
        View* child;
        std::string tag;
    };
    struct WalkRow;
    struct StoredWalk;
    struct WalkStart;
    struct MovedRow;
    class ListReader;  // what a row set taken on demand reads through (view_rows.cpp)
    using WalkVisitor = std::function<WalkStep(WalkRow&)>;

    View(Session& session, std::string alias, std::unique_ptr<Table> table, ViewOptions options);

    // view_walk.cpp: the rows a view lists, met in order.
    WalkStep walkList(bool forward, bool fromCurrent, Order* order, const WalkVisitor& visit);
    WalkStep walkStored(const StoredWalk& plan, const WalkVisitor& visit);
    WalkStart startOf(const StoredWalk& plan) const;
    bool inBounds(const StoredWalk& plan, std::string_view key) const;
    std::vector<MovedRow> movedRows(const StoredWalk& plan) const;
    WalkStep visitEntry(WalkRow& row, const StoredWalk& plan, bool markOnly, const WalkVisitor& visit);
    WalkStep walkRecordOrder(const StoredWalk& plan, const WalkVisitor& visit);
    WalkStep walkRecordsOfRange(Order& serving, const StoredWalk& plan, const WalkVisitor& visit);
    WalkStep walkNewRows(bool forward, uint32_t afterSerial, const WalkVisitor& visit);
    WalkStep visitIfListed(WalkRow& row, const StoredWalk& plan, const WalkVisitor& visit);
    Result<bool> listed(WalkRow& row, const StoredWalk& plan);
    Status decode(WalkRow& row, bool memoTexts);
    Result<bool> passesFilter(const FlatRow& own);
    Status relatedRow(const Relation& rel, const FlatRow& own, bool memoTexts, FlatRow& out);
    std::optional<std::string> rangeOf(Order* o) const;
    bool rangeCoversFilter(Order* o, const std::optional<std::string>& range) const;
    Order* tagServingFilter() const;
    Order* orderServingFilter();
    Order* currentOrder() const;
    std::string keyOf(const Order& o, const Record& image) const;

    // view_navigation.cpp
    Status moveTo(RowId row);
    Status moveTo(RowId row, Record image);
    Status firstOfWalk(bool forward, bool fromCurrent);
    Result<uint32_t> countRange(Order& order, const std::string& range);
    Status afterMove();
    Status positionByKey(std::string key);
    void forgetDecoded() const;

    // view_rows.cpp
    Status retakeRows();
    bool takesRowsOnDemand() const;
    Status takeRowsOnDemand();
    Result<uint32_t> countShown();
    void rowsChanged();
    Status decodeRow(RowId row, const Record& image, bool memoTexts, Row& out) const;
    const Record& blankRecord() const;

    // view_buffer.cpp
    Status readRow(uint32_t recno, Record& out) const;
    // The image of a row as this view sees it (its pending changes applied).
    Status viewImage(RowId row, Record& out) const;
    const Record& currentImage() const;
    Result<const Row*> currentCells();
    Result<Pending*> pendingForChange();
    Status lockStored(uint32_t recno);
    Status releaseLock(uint32_t recno);
    Status writeAtOnce(const std::function<Status(Record&)>& change);
    Status setNamed(Record& rec, const NamedValues& values);
    template <class T>
    Result<T> currentField(int field, Result<T> (Row::*read)(int) const);
    template <class T>
    Result<T> currentField(std::string_view field, Result<T> (Row::*read)(int) const);
    Status commitDone(const std::vector<std::pair<RowId, Record>>& written);

    Session& m_session;
    std::string m_alias;
    std::unique_ptr<Table> m_table;
    TableDescription m_description;
    ViewOptions m_options;
    std::string m_orderName;
    bool m_descending = false;
    Filter m_filterSpec;
    RowFilter m_filter;
    bool m_showDeleted = false;
    std::vector<Relation> m_relations;
    bool m_scoped = false;  // navigation limited to m_scopeKey in the order (relation child)
    std::string m_scopeKey;

    RowId m_current;
    bool m_bof = false;
    Record m_row;  // the current stored row as read at the last move
    mutable RowHandle m_currentCells;  // decoded without memo texts, when asked for
    mutable RowHandle m_currentFull;   // with them

    std::map<RowId, Pending> m_buffer;
    uint32_t m_lastSerial = 0;
    std::set<uint32_t> m_locks;  // stored rows this view holds locked
    std::vector<CommitFault> m_faults;

    RowSet m_rows;
    bool m_keepsRows = false;
    bool m_rowsStale = false;
    mutable std::vector<RowHandle> m_rowCache;  // slot by row identity
    mutable Record m_readScratch;
    mutable std::optional<Record> m_blank;
};

class Session {
public:
    explicit Session(FileSystem& fs) : m_fs(fs) {}
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Opens a view of the table at `path` under `alias` (unique in the
    // session), positioned on its first row.
    Result<View*> open(const std::string& path, const std::string& alias, const ViewOptions& options = {});
    View* view(std::string_view alias);

    // Writes the pending rows of several views of this session, all or
    // none (a software title and its installation rows). Every check comes
    // before any write: the row locks (RowLocking::kAtCommit views take
    // them now), then the candidate keys against the tables and between
    // the rows of the commit. On a refusal nothing is written, every
    // buffer is kept, lastCommitFaults() (and each view's commitFaults())
    // names every row at fault, and the status carries the first fault's
    // code (1705 before 1884) with a message naming them all. Only the
    // fields a view changed are written over what is stored now, so
    // another user's change to other fields of the same row survives.
    // Once written, every view named lets go of its row locks (those of
    // lockRow() too) and of its pending rows. Views without changes write
    // nothing; no two views with changes may share a table file.
    Status commit(const std::vector<View*>& views);
    const std::vector<CommitFault>& lastCommitFaults() const { return m_faults; }

    // Reverts every view's pending changes, releases their locks and closes them.
    void closeAll();
    FileSystem& fileSystem() { return m_fs; }

private:
    FileSystem& m_fs;
    std::vector<std::unique_ptr<View>> m_views;
    std::vector<CommitFault> m_faults;
};

}  // namespace gardalis::xbase
