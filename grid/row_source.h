// The rows of a form's view as a list reads them: the record numbers of
// the view's order and filter taken at a refresh, then any row by its
// position, read with the view's pending changes. Only the rows asked for
// are read; the table is never copied into memory.
//
// Everything the list needs of the engine's view goes through this one
// class, so that the list follows the view's own row set when it has one.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/xbase/order.h"
#include "platform/xbase/session.h"

namespace gardalis::grid {

// One row of the list: every field decoded, memo texts included.
struct RowData {
    uint32_t recno = 0;
    bool deleted = false;
    std::vector<xbase::Value> values;
    xbase::Status status;  // why the row could not be read (values then empty)
};

class RowSource {
public:
    explicit RowSource(xbase::View& view);
    RowSource(const RowSource&) = delete;
    RowSource& operator=(const RowSource&) = delete;

    xbase::View& view() { return m_view; }
    const std::vector<xbase::FieldInfo>& fields() const;
    int fieldIndex(const QString& name) const;
    // The table's name as the user knows it ("materiel").
    QString tableName() const;

    // Counts the rows of the view's order and filter again (deleted rows
    // as the view shows them); their record numbers are taken as the list
    // asks for them, so that a list opens without reading every row. The
    // current row does not move.
    // `countLater`: the first rows only, the count left to finishCount(),
    // so that a long list shows before its rows are counted.
    xbase::Status refresh(bool countLater = false);
    // The same rows in another order: the count is kept.
    xbase::Status reorder();
    // Whether the rows are counted; until then the list holds the rows taken.
    bool counted() const { return m_counted; }
    // The count refresh(true) left: taken, then applied.
    xbase::Result<uint32_t> countNow() { return countRows(); }
    void applyCount(uint32_t count);
    // Rows listed, a new row not yet written included (it comes last).
    int rowCount() const { return storedRowCount() + (m_newRow ? 1 : 0); }
    // Rows listed that are stored in the table.
    int storedRowCount() const { return m_counted ? m_count : int(m_rows.size()); }
    uint32_t recnoAt(int row);
    // Position of a record in the list, -1 when it is not listed.
    int rowOf(uint32_t recno);
    // Position of the view's current row, -1 when it is not listed.
    int currentRow() { return rowOf(m_view.recno()); }
    // The record numbers of every row, in list order.
    const std::vector<uint32_t>& recnos();
    // Makes a listed row the view's current row; -1: past the last row.
    xbase::Status moveToRow(int row);
    // Reads one row as this form sees it.
    RowData read(int row);

    // -- the filter, kept here so that the list can count around it
    xbase::Status setFilter(const xbase::Filter& filter);
    void clearFilter();
    const xbase::Filter& filter() const { return m_filter; }
    // Rows of the table that are not deleted, whatever the filter.
    xbase::Result<uint32_t> countAll();

    // Marks or restores a listed row in the view's buffer.
    xbase::Status setDeleted(int row, bool deleted);

    // -- the lock of the row being changed, taken before any change
    xbase::Status lockCurrent();
    void unlockLocked();
    uint32_t lockedRecno() const { return m_locked; }

    // Why the table works without its index file (ok when it has one).
    xbase::Status indexProblem() const;
    // Rows read so far (the list reads only what it shows).
    uint64_t rowsRead() const { return m_rowsRead; }
    // Grows each time the rows are taken again or may have changed, so
    // that what is worked out from all of them (a total) is worked out
    // once per row set.
    uint64_t generation() const { return m_generation; }

private:
    xbase::Result<uint32_t> countRows();
    // Takes the record numbers of the first `rows` rows at least.
    xbase::Status takeRows(size_t rows);
    xbase::Status takeThroughTag(const std::string& tag);
    // The rows of a one-condition filter straight from the tag's keys, with
    // only their deletion marks read; false when the filter is not such.
    xbase::Result<bool> takeKeyRange(const std::string& tag, std::vector<uint32_t>& rows);
    // A tag whose key range serves the filter while the list is in record order.
    std::optional<std::string> servingTag() const;
    void index(size_t from);
    // Runs `read` with `recno` made the view's current row, then puts the
    // current row back.
    xbase::Status withCurrent(uint32_t recno, const std::function<xbase::Status()>& read);
    xbase::Status restoreCurrent(uint32_t recno);
    RowData readStored(uint32_t recno);
    RowData readThroughView(uint32_t recno);

    xbase::View& m_view;
    int m_count = 0;                   // stored rows listed
    uint32_t m_newRow = 0;             // the view's new row not yet written, listed last
    std::vector<uint32_t> m_rows;      // record numbers of the first rows, in list order
    bool m_complete = false;           // m_rows holds every stored row listed
    bool m_counted = true;             // m_count is known
    bool m_byRecno = false;            // m_rows ascending: positions found by search
    bool m_countIsAll = false;         // counted with no filter, deleted rows hidden
    std::vector<int32_t> m_positions;  // by record number: position, or -1
    xbase::Filter m_filter;
    uint32_t m_locked = 0;
    uint64_t m_rowsRead = 0;
    uint64_t m_generation = 0;
};

}  // namespace gardalis::grid
