// The rows of a pick-list dialog's list: a model over an unbuffered view
// of a small code table. Every change (an overtyped cell, a new row, a
// delete mark) is written to the table at once; a change the table refuses
// (a code already taken) is said, and the cell shows what is stored.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <memory>

#include "grid/row_source.h"

namespace gardalis::recordform {

class PickListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString header;
    };
    // What a cell's text becomes before it is written ("pc" for "PC").
    using CellRule = std::function<QString(const QString& field, const QString& text)>;
    // Why a change was refused, in French.
    using Refused = std::function<void(const QString& why)>;

    PickListModel(xbase::View& view, std::vector<Column> columns, Refused refused,
                  QObject* parent = nullptr);

    xbase::View& view() { return m_rows.view(); }
    grid::RowSource& rows() { return m_rows; }
    void setCellRule(CellRule rule) { m_cellRule = std::move(rule); }

    // Editable with a delete-mark column first, or read-only without it.
    void setEditable(bool editable);
    bool editable() const { return m_editable; }
    // The column of a field (the delete marks counted), -1 when not shown.
    int columnOf(const QString& field) const;
    QString fieldAt(int column) const;

    // Takes the rows again (the view's order and filter).
    void reload();
    // Appends an empty row, written at once; its row, or -1 when the table
    // refused it (said through `refused`).
    int appendRow();
    // The stored text of a cell (trailing blanks dropped).
    QString text(int row, const QString& field);
    // Writes a cell as the user's edit does; false when refused.
    bool write(int row, const QString& field, const QString& text);
    // Makes a row the view's current row (-1: none).
    void makeCurrent(int row);

    // -- QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    int markColumns() const { return m_editable ? 1 : 0; }
    bool setDeleted(int row, bool deleted);
    void refuse(const QString& what, const xbase::Status& why);

    grid::RowSource m_rows;
    std::vector<Column> m_columns;
    std::vector<int> m_fields;  // field index of each column
    Refused m_refused;
    CellRule m_cellRule;
    bool m_editable = false;
};

}  // namespace gardalis::recordform
