// One of the welcome screen's three alert lists: a read-only grid without
// column headers, record mark or delete mark, with vertical grid lines and
// a vertical scroll bar only, whose columns share its width. A double-click
// on a row tells which row; the lists are filled once, at the opening.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QTableView>
#include <vector>

namespace gardalis::shell {

class AlertRows : public QAbstractTableModel {
    Q_OBJECT
public:
    AlertRows(int columns, QObject* parent);
    void setRows(std::vector<QStringList> rows);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int m_columns;
    std::vector<QStringList> m_rows;
};

class AlertList : public QTableView {
    Q_OBJECT
public:
    // The design height of a row; a larger font makes rows taller.
    static constexpr int kDesignRowHeight = 17;

    // `shares` of the list's width, one per column, in display order.
    AlertList(const QString& name, std::vector<double> shares, QWidget* parent);
    void setRows(std::vector<QStringList> rows);
    int rows() const;
    QString text(int row, int column) const;

signals:
    // A double-click on a cell of a row.
    void rowChosen(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void spreadColumns();
    void fitRowHeight();

    AlertRows* m_model;
    std::vector<double> m_shares;
};

}  // namespace gardalis::shell
