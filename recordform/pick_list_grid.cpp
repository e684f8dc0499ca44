/*
 * Keeps a table's current cell and the current row of the model's view in step. A move passes
 * through currentChanged, which moves the view first and then reports the cell left, so a listener
 * to cellLeft finds the view already on the new row. A model reset drops the current cell, so two
 * handlers carry it across by record number and field name.
 */
#include "recordform/pick_list_grid.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace gardalis::recordform {

PickListGrid::PickListGrid(PickListModel& model, const QString& name, QWidget* parent)
    : QTableView(parent), m_model(model) {
    setObjectName(name);
    // Must come before the reset connections below: the table's own reset handler, connected here,
    // clears the current cell and has to run before the one that restores it.
    setModel(&model);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalHeader()->hide();
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const QModelIndex at = currentIndex();
        m_keptRecno = at.isValid() ? m_model.rows().recnoAt(at.row()) : 0;
        m_keptField = at.isValid() ? m_model.fieldAt(at.column()) : QString();
    });
    connect(&model, &QAbstractItemModel::modelReset, this, [this] {
        const int row = m_keptRecno ? m_model.rows().rowOf(m_keptRecno) : -1;
        int column = m_model.columnOf(m_keptField);
        // The delete-mark column has no field name, so a cell kept there falls back to the first
        // field: column 1 while editable, 0 otherwise.
        if (column < 0) column = m_model.editable() ? 1 : 0;
        if (row >= 0) setCurrentIndex(m_model.index(row, column));
    });
}

int PickListGrid::currentRowIndex() const {
    const QModelIndex at = currentIndex();
    return at.isValid() ? at.row() : -1;
}

void PickListGrid::goToCell(int row, const QString& field) {
    const int column = m_model.columnOf(field);
    // A row of -1, which appendRow returns on a refusal, leaves the current cell where it is.
    if (row < 0 || column < 0) return;
    setCurrentIndex(m_model.index(row, column));
}

void PickListGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (current.isValid()) m_model.makeCurrent(current.row());
    if (previous.isValid() && previous != current) emit cellLeft(previous);
}

void PickListGrid::keyPressEvent(QKeyEvent* event) {
    const QModelIndex at = currentIndex();
    if (event->key() == Qt::Key_Down && m_appending && m_model.editable() && at.isValid() &&
        at.row() == m_model.rowCount() - 1) {
        emit appendWanted();
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace gardalis::recordform
