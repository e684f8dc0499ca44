// One run of a bound report over its rows: the pagination and the running
// totals. A painting run draws on a paged device; a counting run lays the
// same pages out on the device's metrics without drawing, to learn how many
// pages there are (pages()). Used by Renderer; a run runs once.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QStringList>
#include <vector>

#include "platform/report/binding.h"
#include "platform/report/expression.h"
#include "platform/report/renderer.h"

namespace gardalis::report {

class PageRun : private EvalContext {
public:
    enum class Mode { kPaint, kCount };
    // `pageTotal` is what pages() prints (in a counting run, the estimate).
    PageRun(const BoundReport& report, const RenderOptions& options, QPagedPaintDevice& device, Mode mode,
            int pageTotal);
    ~PageRun() override;

    // Lays out (and paints) everything; false and *error on failure.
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
    // A band measured for the row: its texts, the lines of its growing
    // texts, how much each item grows, and its whole height (device pixels).
    struct Measured {
        std::vector<QString> texts;
        std::vector<QStringList> lines;
        std::vector<double> growth;
        double height = 0;
    };
    // The part of the page a band's drawing is kept to (device pixels).
    struct Slice {
        double top;
        double bottom;
    };

    // -- EvalContext
    Cell cell(int slot) const override;
    int page() const override { return m_page; }
    int pageCount() const override { return m_pageTotal; }
    QDate printDate() const override { return m_options.printDate; }
    Number sum(const Expr& node) const override;
    int64_t count(Scope scope) const override;
    size_t scopeIndex(Scope scope) const;

    void prepareStyles();
    TextStyle makeStyle(const Item& item) const;
    bool row(const RowCells& cells);
    bool finish();
    bool startPage();
    bool endPage();
    // The page footer, then a new page with its headers.
    bool nextPage();
    // The headers of the groups still open, again at the top of a page.
    bool repeatGroupHeaders();
    bool changeGroups(const RowCells& cells);
    void accumulate(const RowCells& cells);
    void resetScope(size_t index);

    // Places a band at the cursor, on a new page when it does not fit;
    // `keepWith` is the room also needed below it (a header keeps its first
    // row). A band taller than a fresh page is split across pages.
    bool place(const BandRef& ref, const RowCells* cells, double keepWith = 0);
    // Places a band that heads a page (title, page header, a repeated group
    // header): it must fit in what the page leaves, or nothing prints.
    bool placeAtTop(const BandRef& ref);
    // The rest of a band too tall for the page: a slice a page, each cut
    // between lines of text where it can be.
    bool split(const BandRef& ref, const RowCells* cells, const Measured& m);
    // The lowest cut at or above `limit` (band coordinates) that crosses
    // no line of text nor picture.
    double cutAbove(const BandRef& ref, const Measured& m, double limit) const;
    Measured measure(const BandRef& ref);
    QStringList wrap(const TextStyle& style, double width, const QString& text) const;
    // Where an item stands below the band's top, after the growing items above it.
    double itemTop(const Band& band, size_t i, const std::vector<double>& growth) const;
    void draw(const BandRef& ref, double top, const Measured& m, Slice slice);
    void drawText(const Item& item, const TextStyle& style, const QRectF& box, const QString& text);
    void drawLines(const Item& item, const TextStyle& style, const QRectF& box, const QStringList& lines,
                   Slice slice);
    void drawItem(const BandRef& ref, size_t i, const QRectF& box, const Measured& m, Slice slice);
    void drawHeading();
    double bandHeight(const BandRef& ref);
    Slice wholePage() const { return {0, px(m_layout.pageHeight(), true)}; }
    bool tooTall(const BandRef& ref);
    BandRef refOf(BandKind kind, const QString& groupField = {}) const;
    double px(int tenths, bool vertical = false) const { return tenths * (vertical ? m_ky : m_kx); }
    bool fail(const QString& message);

    const BoundReport& m_report;
    const Layout& m_layout;
    const RenderOptions& m_options;
    QPagedPaintDevice& m_device;
    const bool m_painting;
    const int m_pageTotal;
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
    size_t m_groupsOpen = 0;  // levels whose header has printed for the current group
    std::vector<int64_t> m_counts;             // by scope: report, page, groups
    std::vector<std::vector<Number>> m_sums;   // by accumulator, by scope
    int m_page = 0;
    double m_y = 0;           // cursor, device pixels from the paper's top
    double m_bodyTop = 0;     // below the page header
    double m_footerTop = 0;   // where the page footer starts
    QString m_error;
};

}  // namespace gardalis::report
