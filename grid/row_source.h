// The rows of a form's view as a list reads them: the view's row set (the
// record numbers of its order and filter taken at a refresh), then any row
// by its position, read with the view's pending changes. Only the rows
// asked for are read; the table is never copied into memory.
//
// Everything the list needs of the engine's view goes through this one
// class.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/xbase/session.h"

namespace gardalis::grid {

// One row of the list: every field decoded, memo texts included.
struct RowData {
    uint32_t recno = 0;  // 0 for a new row not yet written
    xbase::RowId id;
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

    // Takes the rows of the view's order and filter again (deleted rows
    // as the view shows them). The current row does not move.
    xbase::Status refresh();
    // Counts the rows first when they are not counted yet: a large table's
    // rows are counted after the list's first screen (counted(), count()).
    int rowCount() const { return int(m_view.rowCount()); }
    bool counted() const { return m_view.rowsCounted(); }
    // rowCount() once counted; before, an upper bound that reads nothing.
    int rowCountSoFar() const { return int(counted() ? m_view.rowCount() : m_view.rowCountBound()); }
    // Counts the rows now (nothing when they are counted); the failure of
    // the reads when they could not be.
    xbase::Status count();
    // Whether the list has a row (reads at most the first one).
    bool hasRows() const { return !m_view.rowIdAt(0).isNone(); }
    // Record number of a listed row (0 for a new row not yet written).
    uint32_t recnoAt(int row) const { return m_view.rowIdAt(size_t(row)).recno(); }
    // Position of a record in the list, -1 when it is not listed.
    int rowOf(uint32_t recno) const { return rowOf(xbase::RowId::stored(recno)); }
    int rowOf(xbase::RowId row) const;
    // Position of the view's current row, -1 when it is not listed.
    int currentRow() const { return rowOf(m_view.rowId()); }
    // The record numbers in list order (0 for new rows not yet written).
    std::vector<uint32_t> recnos() const;
    // Makes a listed row the view's current row; -1: past the last row.
    xbase::Status moveToRow(int row);
    // Reads one row as this form sees it.
    RowData read(int row);

    // -- the filter, kept here so that the list can count around it
    xbase::Status setFilter(const xbase::Filter& filter);
    xbase::Status clearFilter();
    const xbase::Filter& filter() const { return m_view.filter(); }
    // Rows of the table that are not deleted, whatever the filter.
    xbase::Result<uint32_t> countAll();

    // Marks or restores a listed row in the view's buffer.
    xbase::Status setDeleted(int row, bool deleted);

    // -- the lock of the row being changed, taken before any change (1705
    // when another user holds it); the view lets it go at commit or revert.
    xbase::Status lockCurrent();
    void unlockLocked() { m_locked = 0; }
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
    // Runs `change` with `row` made the view's current row, then puts the
    // current row back.
    xbase::Status withCurrent(xbase::RowId row, const std::function<xbase::Status()>& change);
    xbase::Status restoreCurrent(xbase::RowId row);

    xbase::View& m_view;
    uint32_t m_locked = 0;
    uint64_t m_rowsRead = 0;
    uint64_t m_generation = 0;
};

}  // namespace gardalis::grid
