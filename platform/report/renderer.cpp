#include "platform/report/renderer.h"

#include <QPageSize>

#include "platform/report/page_run.h"

namespace gardalis::report {

namespace {

constexpr int kMaxCountingRuns = 3;

QPageSize::PageSizeId pageSizeId(PaperSize size) {
    switch (size) {
        case PaperSize::kA3:
            return QPageSize::A3;
        case PaperSize::kA5:
            return QPageSize::A5;
        case PaperSize::kLetter:
            return QPageSize::Letter;
        case PaperSize::kLegal:
            return QPageSize::Legal;
        case PaperSize::kA4:
            break;
    }
    return QPageSize::A4;
}

}  // namespace

Renderer::Renderer(Layout layout, RowSource& source, RenderOptions options)
    : m_layout(std::move(layout)), m_source(source), m_options(std::move(options)) {}

Renderer::~Renderer() = default;

bool Renderer::prepare(QString* error) {
    m_bound = bindLayout(m_layout, m_source, m_options.fileName, m_options.pictureFolder, error);
    return m_bound.has_value();
}

QPageLayout Renderer::pageLayout() const {
    return QPageLayout(QPageSize(pageSizeId(m_layout.paper)),
                       m_layout.orientation == Orientation::kPortrait ? QPageLayout::Portrait
                                                                      : QPageLayout::Landscape,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

bool Renderer::paint(QPagedPaintDevice& device, QString* error) {
    m_pages = 0;
    if (!m_bound) {
        if (error) *error = QStringLiteral("Le modèle d'état « %1 » n'est pas prêt.").arg(m_options.fileName);
        return false;
    }
    // The number of pages, when the layout prints it, comes from runs that
    // lay the pages out without drawing: rows are read again rather than
    // kept. A growing text that prints it may change with it, so such a
    // layout is counted until the count holds (a few runs at most).
    int total = 0;
    if (usesPageCount(m_layout)) {
        const int runs = pageCountInGrowth(m_layout) ? kMaxCountingRuns : 1;
        for (int i = 0; i < runs; ++i) {
            PageRun counting(*m_bound, m_options, device, PageRun::Mode::kCount, total);
            if (!counting.run(m_source, error)) return false;
            const bool settled = counting.pages() == total;
            total = counting.pages();
            if (settled) break;
        }
    }
    PageRun run(*m_bound, m_options, device, PageRun::Mode::kPaint, total);
    const bool ok = run.run(m_source, error);
    m_pages = run.pages();
    return ok;
}

}  // namespace gardalis::report
