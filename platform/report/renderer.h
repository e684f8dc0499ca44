// Lays a report's rows out into pages: the title on the first page, the
// page header on every page, group headers and footers where the group
// field changes, a detail band per row, the summary after the last row,
// the page footer at the bottom of every page. Rows are read one at a time
// from the source while pages are painted, so nothing but the row being
// laid out is held; a layout that prints the number of pages reads them
// once more before, to count the pages without drawing.
#pragma once

#include <QDate>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QString>
#include <memory>
#include <optional>

#include "platform/report/binding.h"
#include "platform/report/layout.h"
#include "platform/report/row_source.h"

namespace gardalis::report {

struct RenderOptions {
    QDate printDate = QDate::currentDate();
    // Printed at the top of every page, above the page header (empty: none).
    QString pageHeading;
    // The layout's file name, for messages, and the folder of its pictures.
    QString fileName;
    QString pictureFolder;
};

class Renderer {
public:
    Renderer(Layout layout, RowSource& source, RenderOptions options);
    ~Renderer();

    // Ties the layout to the source; false and *error when a field, a sum
    // or a picture cannot be tied. Needed before paint().
    bool prepare(QString* error);
    // The paper the layout asks for, without printer margins: the layout
    // keeps its own margins, so a device must paint the full page.
    QPageLayout pageLayout() const;
    // Paints every page on `device`, whose page layout is pageLayout().
    // May run again (a preview repaints, then prints). False and *error
    // when the rows cannot be read or the device refuses a page.
    bool paint(QPagedPaintDevice& device, QString* error);
    // Pages of the last paint().
    int pageCount() const { return m_pages; }
    const Layout& layout() const { return m_layout; }
    const RenderOptions& options() const { return m_options; }

private:
    Layout m_layout;
    RowSource& m_source;
    RenderOptions m_options;
    std::optional<BoundReport> m_bound;
    int m_pages = 0;
};

}  // namespace gardalis::report
