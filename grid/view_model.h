// The list's model over a form's row source: column 0 is the deletion
// mark, column i (from 1) is field i of the table, as the list numbers its
// columns. Rows are read when the view paints them and kept in a small
// cache; the row height is fixed, so nothing else is read.
#pragma once

#include <QAbstractTableModel>
#include <QCache>
#include <QColor>
#include <QStringList>
#include <functional>

#include "grid/row_source.h"

namespace gardalis::grid {

class ViewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using RowColour = std::function<QColor(const RowData&)>;

    explicit ViewModel(RowSource& source, QObject* parent = nullptr);

    RowSource& source() { return m_source; }
    // Header captions in field order: captions[0] heads field 1.
    void setCaptions(const QStringList& captions);
    QString caption(int column) const;
    // Background of every cell of a row (white when not set).
    void setRowColour(RowColour colour);
    // Whether the deletion marks can be ticked (deletion mode).
    void setMarksEditable(bool editable);

    // Takes the rows of the view's order and filter again. Until a large
    // table's rows are counted, the list has as many rows as the table has
    // records (its scroll bar is sized by them).
    xbase::Status reload();
    // Once the rows are counted: the list takes their number (a reset when
    // it is not the number it had). Whether it reset.
    bool takeCount();
    // The rows are the same, their contents may have changed: read again
    // what is shown.
    void contentsChanged();
    // The row read now (through the cache).
    const RowData& row(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    // A change the list asked for was refused (a row locked elsewhere...).
    void changeRefused(const xbase::Status& status);

private:
    QVariant cellData(const RowData& row, int column, int role) const;
    QVariant displayValue(const xbase::FieldInfo& field, const xbase::Value& value) const;

    RowSource& m_source;
    QStringList m_captions;
    RowColour m_rowColour;
    bool m_marksEditable = false;
    bool m_uncounted = false;  // reloaded before the rows were counted
    int m_bound = 0;           // the rows the list had then
    mutable QCache<int, RowData> m_cache;
};

// Caption of a list column before a form names it.
inline const QString kDefaultCaption = QStringLiteral("Header1");
// Tooltip of the cells of column 1.
inline const QString kOpenRecordTip = QStringLiteral("Double cliquez ou validez pour voir la fiche");

}  // namespace gardalis::grid
