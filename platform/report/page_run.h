// One painting of a bound report on a paged device: the pagination and
// the running totals. Used by Renderer; a run paints once.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <vector>

#include "platform/report/binding.h"
#include "platform/report/expression.h"
#include "platform/report/renderer.h"

namespace gardalis::report {

class PageRun : private EvalContext {
public:
    PageRun(const BoundReport& report, const RenderOptions& options, QPagedPaintDevice& device);
    ~PageRun() override;

    // Paints everything; false and *error on failure.
    bool run(RowSource& source, QString* error);
    int pages() const { return m_page; }

private:
    // A text item's font as measured on the device.
    struct TextStyle {
        QFont font;
        QFontMetricsF metrics{QFont()};
    };
    // Where one band stands in the layout and how it is drawn.
    struct BandRef {
        const Band* band = nullptr;
        size_t index = 0;
        int groupLevel = -1;  // the group a `group` scope means here; -1: none
    };

    // -- EvalContext
    Cell cell(int slot) const override;
    int page() const override { return m_page; }
    QDate printDate() const override { return m_options.printDate; }
    Number sum(const Expr& node) const override;
    int64_t count(Scope scope) const override;
    size_t scopeIndex(Scope scope) const;

    void prepareStyles();
    TextStyle makeStyle(const Item& item) const;
    bool row(const RowCells& cells);
    bool finish();
    bool startPage();
    void endPage();
    bool changeGroups(const RowCells& cells);
    void accumulate(const RowCells& cells);
    void resetScope(size_t index);

    // Places a band at the cursor, on a new page when it does not fit;
    // `keepWith` is the room also needed below it (a header keeps its first row).
    bool place(const BandRef& ref, const RowCells* cells, double keepWith = 0);
    // The band's height once its growing items are measured; fills `texts`.
    double measure(const BandRef& ref, std::vector<QString>& texts, std::vector<double>& growth);
    void draw(const BandRef& ref, double top, const std::vector<QString>& texts,
              const std::vector<double>& growth, double limit);
    void drawText(const Item& item, const TextStyle& style, const QRectF& box, const QString& text);
    void drawItem(const BandRef& ref, size_t i, const QRectF& box, const QString& text);
    void drawHeading();
    double bandHeight(const BandRef& ref);
    BandRef refOf(BandKind kind, const QString& groupField = {}) const;
    double px(int tenths, bool vertical = false) const { return tenths * (vertical ? m_ky : m_kx); }
    bool fail(const QString& message);

    const BoundReport& m_report;
    const Layout& m_layout;
    const RenderOptions& m_options;
    QPagedPaintDevice& m_device;
    QPainter m_painter;
    double m_kx = 1, m_ky = 1;  // device pixels per tenth of a mm
    std::vector<std::vector<TextStyle>> m_styles;  // by band, by item
    TextStyle m_headingStyle;

    BandRef m_title, m_pageHeader, m_detail, m_pageFooter, m_summary;
    std::vector<BandRef> m_groupHeaders, m_groupFooters;  // by level (missing: null band)

    const RowCells* m_row = nullptr;  // what fields read while a band is drawn
    RowCells m_last;                  // the previous row: footers print it
    bool m_haveLast = false;
    int m_groupLevel = -1;
    std::vector<int64_t> m_counts;             // by scope: report, page, groups
    std::vector<std::vector<Number>> m_sums;   // by accumulator, by scope
    int m_page = 0;
    double m_y = 0;           // cursor, device pixels from the paper's top
    double m_bodyTop = 0;     // below the page header
    double m_footerTop = 0;   // where the page footer starts
    QString m_error;
};

}  // namespace gardalis::report
