// The list of a pick-list dialog: a table over a PickListModel that tells
// when a cell is left (the types dialog checks categories then), keeps the
// view's current row on the row chosen, and, when it appends rows, adds
// one as the user moves down from the last row while it is editable.
#pragma once

#include <QTableView>

#include "recordform/pick_list_model.h"

namespace gardalis::recordform {

class PickListGrid : public QTableView {
    Q_OBJECT
public:
    PickListGrid(PickListModel& model, const QString& name, QWidget* parent = nullptr);

    PickListModel& pickModel() { return m_model; }
    void setAppending(bool on) { m_appending = on; }
    // Puts the current cell on (row, field); the cell left is told first.
    void goToCell(int row, const QString& field);
    // The row of the current cell, -1 when none.
    int currentRowIndex() const;

signals:
    void cellLeft(const QModelIndex& left);
    void appendWanted();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    PickListModel& m_model;
    bool m_appending = false;
    // The current cell across a reset of the rows (edit mode on or off, a
    // row added): its record and field.
    uint32_t m_keptRecno = 0;
    QString m_keptField;
};

}  // namespace gardalis::recordform
