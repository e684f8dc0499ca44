/*
 * Lays a report out row by row, breaking pages and keeping running totals for the report, the page
 * and each group level. run() feeds rows to row(), which closes and opens groups, breaks the page
 * if needed, adds the row to the totals and places the detail band; finish() prints what remains.
 * Bands are measured and drawn through m_row and m_groupLevel, which choose the row and the group
 * total their texts read, so both must be set before measuring. m_y moves down the page towards
 * m_footerTop. Failures travel up as false, with the message in m_error.
 */
#include "platform/report/page_run.h"

#include <algorithm>

namespace gardalis::report {

namespace {

// These index m_counts and the inner vectors of m_sums. Group level g sits at 2 + g, so a report
// with two groups has four entries.
constexpr size_t kReportScope = 0;
constexpr size_t kPageScope = 1;
constexpr size_t kFirstGroupScope = 2;
constexpr int kLeastBody = 10;  // tenths of a mm: the least room the headers must leave for the rows

bool isGroup(BandKind kind) {
    return kind == BandKind::kGroupHeader || kind == BandKind::kGroupFooter;
}

}  // namespace

PageRun::PageRun(const BoundReport& report, const RenderOptions& options, QPagedPaintDevice& device, Mode mode,
                 int pageTotal)
    : m_report(report),
      m_layout(report.layout),
      m_options(options),
      m_device(device),
      m_painting(mode == Mode::kPaint),
      m_pageTotal(pageTotal) {
    const size_t groups = m_report.groupSlots.size();
    m_counts.assign(kFirstGroupScope + groups, 0);
    m_sums.assign(m_report.sumSlots.size(), std::vector<Number>(kFirstGroupScope + groups));
    m_title = refOf(BandKind::kTitle);
    m_pageHeader = refOf(BandKind::kPageHeader);
    m_detail = refOf(BandKind::kDetail);
    m_pageFooter = refOf(BandKind::kPageFooter);
    m_summary = refOf(BandKind::kSummary);
    // The position in this list is the group's level, outermost first. changeGroups() uses the
    // same index for groupSlots, so the two must agree in order and length.
    const std::vector<QString> fields = groupFields(m_layout);
    for (const QString& f : fields) {
        m_groupHeaders.push_back(refOf(BandKind::kGroupHeader, f));
        m_groupFooters.push_back(refOf(BandKind::kGroupFooter, f));
    }
}

// run() ends the painter itself; this covers a run cut short by an exception, as a painter must
// end before its device goes.
PageRun::~PageRun() {
    if (m_painter.isActive()) m_painter.end();
}

// The first band that matches wins, and a missing one leaves a null band. With two groups the
// detail band gets level 1; with none it gets -1, which scopeIndex() turns into the report total.
PageRun::BandRef PageRun::refOf(BandKind kind, const QString& groupField) const {
    BandRef ref;
    const std::vector<QString> groups = groupFields(m_layout);
    for (size_t i = 0; i < m_layout.bands.size(); ++i) {
        const Band& b = m_layout.bands[i];
        if (b.kind != kind) continue;
        if (isGroup(kind) && b.groupField.compare(groupField, Qt::CaseInsensitive) != 0) continue;
        ref.band = &b;
        ref.index = i;
        break;
    }
    // A `group` total means the band's own group, or else the innermost one.
    ref.groupLevel = static_cast<int>(groups.size()) - 1;
    if (isGroup(kind))
        for (size_t g = 0; g < groups.size(); ++g)
            if (groups[g].compare(groupField, Qt::CaseInsensitive) == 0) ref.groupLevel = int(g);
    return ref;
}

// The first message is kept, since later failures tend to follow from it. Returning false lets
// callers write return fail(...).
bool PageRun::fail(const QString& message) {
    if (m_error.isEmpty()) m_error = message;
    return false;
}

// -- running

bool PageRun::run(RowSource& source, QString* error) {
    if (m_painting && !m_painter.begin(&m_device)) {
        if (error) *error = QStringLiteral("Le périphérique d'impression refuse le travail.");
        return false;
    }
    // An inch is 254 tenths of a mm: at 1200 dpi the factor is about 4.72, so 100 tenths give
    // about 472 pixels.
    m_kx = m_device.logicalDpiX() / 254.0;
    m_ky = m_device.logicalDpiY() / 254.0;
    prepareStyles();
    bool ok = true;
    QString readError;
    // A failing row sets ok itself, so the failure holds whatever forEachRow() returns, and fail()
    // keeps the row's own message.
    if (ok && !source.forEachRow(m_report.wanted,
                                 [&](const RowCells& cells) { return ok = row(cells); },
                                 &readError))
        ok = fail(QStringLiteral("Les lignes de l'état n'ont pas pu être lues : %1").arg(readError));
    if (ok) ok = finish();
    // end() stands before the test of ok so that the painter is closed after a failure too.
    if (m_painting && !m_painter.end() && ok) ok = fail(QStringLiteral("L'impression n'a pas pu être terminée."));
    if (!ok && error) *error = m_error;
    return ok;
}

bool PageRun::row(const RowCells& cells) {
    m_row = &cells;
    // The first page waits for the first row, so its title can show it.
    if (m_page == 0 && !startPage()) return false;
    if (!changeGroups(cells)) return false;
    m_groupLevel = m_detail.groupLevel;
    if (m_detail.band) {
        // The row counts on the page it is printed on.
        const double h = bandHeight(m_detail);
        // The break must come before accumulate(): startPage() clears the page totals, and a row
        // added earlier would be lost from its own page.
        if (m_y + h > m_footerTop && m_y > m_bodyTop && !nextPage()) return false;
    }
    accumulate(cells);
    // accumulate() returns nothing, so an overflow shows only in m_error.
    if (!m_error.isEmpty()) return false;
    if (m_detail.band && !place(m_detail, &cells)) return false;
    m_last = cells;
    m_haveLast = true;
    return true;
}

// Finds the outermost level whose value changed and treats all levels inside it as changed too.
// With three levels and a change at level 1, footers 2 and 1 print, then headers 1 and 2. The new
// row is not yet in the totals, so the footers show the old group's.
bool PageRun::changeGroups(const RowCells& cells) {
    const size_t n = m_report.groupSlots.size();
    size_t from = n;
    if (!m_haveLast) {
        from = 0;
    } else {
        for (size_t g = 0; g < n; ++g) {
            const auto slot = size_t(m_report.groupSlots[g]);
            if (!sameCell(m_last[slot], cells[slot])) {
                from = g;
                break;
            }
        }
    }
    if (from == n) return true;
    // A footer that runs onto a new page has its group's header above it.
    if (m_haveLast)
        for (size_t g = n; g-- > from;) {
            m_groupsOpen = g + 1;
            if (m_groupFooters[g].band && !place(m_groupFooters[g], &m_last)) return false;
        }
    m_groupsOpen = from;
    double below = m_detail.band ? bandHeight(m_detail) : 0;
    // Cleared after the footers have read them and before the first header prints, so no header
    // shows totals of the closed group.
    for (size_t g = from; g < n; ++g) resetScope(kFirstGroupScope + g);
    for (size_t g = from; g < n; ++g) {
        m_row = &cells;
        if (m_groupHeaders[g].band && !place(m_groupHeaders[g], &cells, below)) return false;
        // Raised only once the header is placed: if that header itself moves to a new page,
        // repeatGroupHeaders() must not print it there as well.
        m_groupsOpen = g + 1;
    }
    return true;
}

// With no rows the first page is still started, so the title, headers and summary print with empty
// fields.
bool PageRun::finish() {
    if (m_page == 0 && !startPage()) return false;
    if (m_haveLast)
        for (size_t g = m_groupFooters.size(); g-- > 0;) {
            m_groupsOpen = g + 1;
            if (m_groupFooters[g].band && !place(m_groupFooters[g], &m_last)) return false;
        }
    // Closes the groups so that a page break in the summary repeats no group header.
    m_groupsOpen = 0;
    if (m_summary.band && !place(m_summary, m_haveLast ? &m_last : nullptr)) return false;
    return endPage() && m_error.isEmpty();
}

// A cell that holds no number leaves the sums alone but its row still counts: 5, an empty cell and
// 7 give a sum of 12 and a count of 3.
void PageRun::accumulate(const RowCells& cells) {
    for (int64_t& c : m_counts) ++c;
    for (size_t a = 0; a < m_sums.size(); ++a) {
        const Number* n = std::get_if<Number>(&cells[size_t(m_report.sumSlots[a])]);
        if (!n) continue;
        for (Number& total : m_sums[a]) {
            auto next = Number::add(total, *n);
            if (!next) {
                fail(QStringLiteral("Un total du modèle d'état « %1 » dépasse la capacité des nombres.")
                         .arg(m_options.fileName));
                return;
            }
            total = *next;
        }
    }
}

void PageRun::resetScope(size_t index) {
    m_counts[index] = 0;
    for (auto& sums : m_sums) sums[index] = Number{};
}

// -- pages

bool PageRun::startPage() {
    // The device already stands on its first page, so newPage() is asked for from the second on.
    if (m_page > 0 && m_painting && !m_device.newPage())
        return fail(QStringLiteral("Le périphérique d'impression a refusé la page %1.").arg(m_page + 1));
    ++m_page;
    resetScope(kPageScope);
    m_y = px(m_layout.marginTop, true);
    m_footerTop = px(m_layout.pageHeight() - m_layout.marginBottom, true);
    if (m_pageFooter.band) m_footerTop -= px(m_pageFooter.band->height, true);
    if (!m_options.pageHeading.isEmpty()) drawHeading();
    if (m_page == 1 && m_title.band && !placeAtTop(m_title)) return false;
    if (m_pageHeader.band && !placeAtTop(m_pageHeader)) return false;
    if (!repeatGroupHeaders()) return false;
    // A page is "fresh" until something below its headers is placed.
    m_bodyTop = m_y;
    // This room also guarantees that split() advances on each new page, and so ends.
    if (m_footerTop - m_bodyTop < px(kLeastBody, true))
        return fail(QStringLiteral("Le modèle d'état « %1 » ne peut pas être imprimé : ses en-têtes et son "
                                   "pied de page ne laissent pas de place aux lignes sur la page %2.")
                        .arg(m_options.fileName)
                        .arg(m_page));
    return true;
}

bool PageRun::repeatGroupHeaders() {
    const RowCells* keep = m_row;
    for (size_t g = 0; g < m_groupsOpen && g < m_groupHeaders.size(); ++g) {
        const BandRef& header = m_groupHeaders[g];
        if (header.band && header.band->repeat && !placeAtTop(header)) return false;
        m_row = keep;
    }
    return true;
}

bool PageRun::endPage() {
    if (!m_pageFooter.band) return true;
    m_y = m_footerTop;
    const RowCells* keep = m_row;
    // When a row causes the break, m_row already points to it, though it prints on the next page.
    // The footer reads the last finished row, then m_row goes back for the new page's headers.
    if (m_haveLast) m_row = &m_last;
    m_groupLevel = m_pageFooter.groupLevel;
    const Measured m = measure(m_pageFooter);
    m_row = keep;
    // A footer may grow into the bottom margin, not past it.
    if (m_y + m.height > px(m_layout.pageHeight() - m_layout.marginBottom, true)) return tooTall(m_pageFooter);
    draw(m_pageFooter, m_y, m, wholePage());
    return true;
}

bool PageRun::nextPage() {
    return endPage() && startPage();
}

// Never breaks the page: startPage() calls this, and a break here would start pages without end.
bool PageRun::placeAtTop(const BandRef& ref) {
    m_groupLevel = ref.groupLevel;
    const Measured m = measure(ref);
    if (m_y + m.height > m_footerTop) return tooTall(ref);
    draw(ref, m_y, m, wholePage());
    m_y += m.height;
    return true;
}

bool PageRun::tooTall(const BandRef& ref) {
    return fail(QStringLiteral("Le modèle d'état « %1 » ne peut pas être imprimé : la bande « %2 » (ligne %3) "
                               "est plus haute que la place que la page lui laisse.")
                    .arg(m_options.fileName, bandCaption(*ref.band))
                    .arg(ref.band->line));
}

bool PageRun::place(const BandRef& ref, const RowCells* cells, double keepWith) {
    m_row = cells;
    m_groupLevel = ref.groupLevel;
    Measured m = measure(ref);
    // With the cursor at 900, a height of 60, keepWith 50 and the footer at 1000, the band moves
    // on. On a fresh page it stays, as another page would offer no more room.
    if (m_y + m.height + keepWith > m_footerTop && m_y > m_bodyTop) {
        if (!nextPage()) return false;
        m_row = cells;
        m_groupLevel = ref.groupLevel;
        // Totals by page have started again: measure anew.
        m = measure(ref);
    }
    if (m_y + m.height > m_footerTop) return split(ref, cells, m);
    draw(ref, m_y, m, wholePage());
    m_y += m.height;
    return true;
}

// Starts on a fresh page and keeps the first measurement throughout, so the slices fit together.
// With the body from 100 to 1000 and a height of 1500, a cut at 880 draws down to 980; the next
// page draws the band from top -780, showing the remaining 620, and leaves the cursor at 720.
bool PageRun::split(const BandRef& ref, const RowCells* cells, const Measured& m) {
    double done = 0;  // how much of the band the earlier pages hold
    while (m_y + m.height - done > m_footerTop) {
        double cut = cutAbove(ref, m, done + m_footerTop - m_y);
        // A line taller than the room of a fresh page is cut where the page ends.
        if (cut <= done) cut = done + m_footerTop - m_y;
        draw(ref, m_y - done, m, {m_y, m_y + cut - done});
        if (!nextPage()) return false;
        m_row = cells;
        m_groupLevel = ref.groupLevel;
        done = cut;
    }
    draw(ref, m_y - done, m, {m_y, m_footerTop});
    m_y += m.height - done;
    return true;
}

// Evaluates and wraps the band's texts, so the result depends on m_row and m_groupLevel at the
// time of the call.
double PageRun::bandHeight(const BandRef& ref) {
    return measure(ref).height;
}

// -- values

Cell PageRun::cell(int slot) const {
    // Without a row, as in the summary of an empty report, a field reads as an empty cell.
    if (!m_row || slot < 0 || size_t(slot) >= m_row->size()) return {};
    return (*m_row)[size_t(slot)];
}

size_t PageRun::scopeIndex(Scope scope) const {
    switch (scope) {
        case Scope::kPage:
            return kPageScope;
        case Scope::kGroup:
            if (m_groupLevel >= 0) return kFirstGroupScope + size_t(m_groupLevel);
            break;
        case Scope::kReport:
            break;
    }
    return kReportScope;
}

Number PageRun::sum(const Expr& node) const {
    if (node.accumulator < 0 || size_t(node.accumulator) >= m_sums.size()) return {};
    const Number total = m_sums[size_t(node.accumulator)][scopeIndex(node.scope)];
    // Shown with the field's decimals, even before the first row.
    const int decimals = m_report.slotFields[size_t(node.slot)].decimals;
    // Digits are added but not dropped: a total of 12.5 for a two-decimal field becomes 12.50,
    // while three decimals stay three. If rescaling fails, the total is used as it is.
    return total.rescaled(std::max(decimals, total.scale)).value_or(total);
}

// The detail band is placed after accumulate(), so the third row of a group reads 3 here.
int64_t PageRun::count(Scope scope) const {
    return m_counts[scopeIndex(scope)];
}

}  // namespace gardalis::report
