// A small read-only table over the rows a view lists (a machine's
// installed software, the titles of the assignment dialog): each column a
// caption and the text it shows of a row, rows read as the table paints
// them. It may have a mark column first, the row's deletion mark, which the
// user ticks to mark the row deleted in the view's buffer; a marked row
// stays listed, marked, until the rows are taken again.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <functional>
#include <vector>

#include "platform/xbase/session.h"

namespace gardalis::recordform {

struct RowsColumn {
    QString caption;
    std::function<QString(const xbase::Row&)> text;
};

class ViewRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ViewRowsModel(xbase::View& view, std::vector<RowsColumn> columns, bool markColumn,
                  QObject* parent = nullptr);

    xbase::View& view() const { return m_view; }
    bool hasMarkColumn() const { return m_markColumn; }
    // The column of the first text column (1 after the mark column).
    int firstTextColumn() const { return m_markColumn ? 1 : 0; }
    void setRowColour(std::function<QColor(const xbase::Row&)> colour) { m_colour = std::move(colour); }

    // Takes the view's rows again (other users' committed rows show).
    xbase::Status reload();
    // The rows as the view lists them now, without taking them again: a
    // row added in the buffer shows at the end, a reverted new row goes.
    xbase::Status rebuild();

    // A listed row, decoded; null when it cannot be read.
    xbase::RowHandle rowAt(int row) const;
    xbase::RowId idAt(int row) const;
    // Rows listed whose deletion mark is not set.
    int unmarkedCount() const;
    // Sets or clears a row's deletion mark in the view's buffer.
    xbase::Status setMarked(int row, bool marked);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    // The user ticked or cleared a mark (row), or the view refused it.
    void markChanged(int row);
    void markRefused(const xbase::Status& status);

private:
    // Rows deleted before this view changed them are not listed.
    bool listed(size_t position) const;

    xbase::View& m_view;
    std::vector<RowsColumn> m_columns;
    bool m_markColumn;
    std::function<QColor(const xbase::Row&)> m_colour;
    std::vector<size_t> m_positions;  // positions in the view's row set
};

}  // namespace gardalis::recordform
