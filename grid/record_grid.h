// Tableau1: the list of a record form's list page. One column per field
// of the form's main table (column i shows field i), read-only, fixed row
// height; a header click sorts ascending on the field's tag (and in filter
// mode hands the field to a filter condition), a right-click descending;
// a double-click or Enter shows the record page. Every handler is a public
// operation, so a click made by code behaves exactly as the user's.
#pragma once

#include <QTableView>
#include <functional>
#include <map>

#include "grid/grid_header.h"
#include "grid/grid_host.h"
#include "grid/row_source.h"
#include "grid/view_model.h"

namespace gardalis::grid {

class RecordGrid : public QTableView {
    Q_OBJECT
public:
    RecordGrid(GridHost& host, QWidget* parent = nullptr);
    ~RecordGrid() override;

    // Binds column i to field i of the source's table, with the captions
    // in field order; widths from the fields and captions, rows 25 high.
    xbase::Status bind(RowSource& source, const QStringList& captions);
    // Leaves the source (the form's views are about to close).
    void unbind();
    ViewModel* viewModel() const { return m_model; }
    RowSource* source() const { return m_source; }
    GridHeader* gridHeader() const { return m_header; }

    // Column widths grow with the fonts of a fitted form, so that a
    // character still fits its ten pixels times this factor.
    void setWidthScale(double scale) { m_widthScale = scale; }
    // Shows only the first `count` columns (a form may list fewer fields).
    void setColumnCount(int count);
    int shownColumnCount() const { return m_shownColumns; }
    // Replaces the header click of one column (from 1).
    void setHeaderClickOverride(int column, std::function<void()> handler);
    // Background of a row, from its values (the form's colour rule).
    void setRowColour(ViewModel::RowColour colour);
    // The deletion marks at the left of the rows (deletion mode).
    void setDeletionMarksShown(bool shown);

    // -- the handlers, columns numbered from 1
    void headerClick(int column);
    void headerRightClick(int column);
    void openRecord();

    // Takes the rows again and shows the view's current row.
    xbase::Status reload();
    // Reads the shown rows again and puts the selection on the current row.
    void showCurrentRow();
    // The field a column shows.
    QString fieldName(int column) const;

signals:
    // The rows of a large table were counted, after the list's first screen.
    void rowsCounted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void colourHeaders(int column);
    void sort(int column, bool descending);
    bool refuseMemo(int column);
    void applyColumnWidths();
    void countRows();

    GridHost& m_host;
    GridHeader* m_header;
    RowSource* m_source = nullptr;
    ViewModel* m_model = nullptr;
    int m_shownColumns = 0;
    double m_widthScale = 1.0;
    bool m_syncing = false;  // the selection follows the view, not the reverse
    bool m_countPosted = false;
    std::map<int, std::function<void()>> m_overrides;
};

inline constexpr int kRowHeight = 25;
inline constexpr int kHeaderHeight = 19;
inline const QString kSortTip = QStringLiteral("Pour trier, cliquez au choix sur un titre de colonne");

}  // namespace gardalis::grid
