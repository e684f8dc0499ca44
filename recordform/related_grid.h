// A small grid of the rows related to the record shown (the software
// installed on a machine, its components): read-only, no header row, no
// marks; a double-click on a row's text opens the row, and an optional
// check column tells a flag the user cannot change but can click.
#pragma once

#include <QColor>
#include <QStringList>
#include <QTableWidget>
#include <vector>

namespace gardalis::recordform {

struct RelatedRow {
    QStringList cells;  // the text columns, in order
    bool flag = false;  // the check column, when the grid has one
    QColor text;        // colour of the row's text; invalid: the grid's own
    QString key;        // what opening the row names (a reference)
    QColor background;  // the row's background; invalid: the grid's own
};

class RelatedGrid : public QTableWidget {
    Q_OBJECT
public:
    // `textColumns` text columns, then a check column captioned
    // `flagCaption` when that is not empty; `cellTip` on every text cell.
    RelatedGrid(QWidget* parent, const QString& name, const QRect& at, int textColumns,
                const QString& flagCaption, const QString& tip, const QString& cellTip);

    void setRows(std::vector<RelatedRow> rows);
    const std::vector<RelatedRow>& rows() const { return m_rows; }
    bool hasFlagColumn() const { return m_flagColumn >= 0; }
    int flagColumn() const { return m_flagColumn; }
    // The check column's width (none: out of the user's reach) and the
    // scroll bars: the vertical one alone, or both.
    void setFlagReachable(bool reachable, int width);

    // What a double-click on a text cell and a click on a row's check do.
    void activateRow(int row) { emit rowActivated(row); }
    void clickFlag(int row) { emit flagClicked(row); }

signals:
    void rowActivated(int row);
    void flagClicked(int row);

private:
    int m_textColumns;
    int m_flagColumn = -1;
    QString m_cellTip;
    std::vector<RelatedRow> m_rows;
};

}  // namespace gardalis::recordform
