// The drawing side of a page run: fonts measured on the device, band
// heights with their growing texts, and the items painted.
#include <QImage>
#include <QTextLayout>
#include <algorithm>

#include "platform/report/page_run.h"

namespace gardalis::report {

namespace {

constexpr int kHeadingSize = 140;   // tenths of a point
constexpr int kHeadingHeight = 90;  // tenths of a mm

}  // namespace

void PageRun::prepareStyles() {
    m_styles.clear();
    for (const Band& band : m_layout.bands) {
        std::vector<TextStyle> styles;
        for (const Item& item : band.items) styles.push_back(makeStyle(item));
        m_styles.push_back(std::move(styles));
    }
    Item heading;
    heading.font.size = kHeadingSize;
    heading.font.bold = true;
    m_headingStyle = makeStyle(heading);
}

PageRun::TextStyle PageRun::makeStyle(const Item& item) const {
    TextStyle style;
    if (!isTextItem(item.kind)) return style;
    style.font = QFont(item.font.family.isEmpty() ? m_layout.font.family : item.font.family);
    style.font.setPointSizeF((item.font.size > 0 ? item.font.size : m_layout.font.size) / 10.0);
    style.font.setBold(item.font.bold);
    style.font.setItalic(item.font.italic);
    style.font.setUnderline(item.font.underline);
    // No ligatures: the text read back from a PDF (search, copy) keeps its
    // letters, and plain Latin text lays out faster.
    style.font.setStyleStrategy(QFont::PreferNoShaping);
    style.metrics = QFontMetricsF(style.font, &m_device);
    return style;
}

PageRun::Measured PageRun::measure(const BandRef& ref) {
    const Band& band = *ref.band;
    Measured m;
    m.texts.assign(band.items.size(), QString());
    m.lines.assign(band.items.size(), QStringList());
    m.growth.assign(band.items.size(), 0);
    double extra = 0;
    for (size_t i = 0; i < band.items.size(); ++i) {
        const Item& item = band.items[i];
        if (item.kind == ItemKind::kLabel) m.texts[i] = item.text;
        else if (item.kind == ItemKind::kField || item.kind == ItemKind::kExpression)
            m.texts[i] = evaluateText(item.expr, *this);
        if (!item.grow || m.texts[i].isEmpty()) continue;
        const TextStyle& style = m_styles[ref.index][i];
        m.lines[i] = wrap(style, px(item.w), m.texts[i]);
        const double needed = double(m.lines[i].size()) * style.metrics.lineSpacing();
        m.growth[i] = std::max(0.0, needed - px(item.h, true));
        // Items below a grown item move down with it; the band grows as much.
        extra = std::max(extra, m.growth[i]);
    }
    m.height = px(band.height, true) + extra;
    return m;
}

// The lines a growing text prints, broken between words (inside a word
// only when it is wider than the item), as many as it takes.
QStringList PageRun::wrap(const TextStyle& style, double width, const QString& text) const {
    QStringList lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, style.font, &m_device);
        layout.setTextOption(option);
        layout.beginLayout();
        const qsizetype before = lines.size();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << rightTrimmed(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        if (lines.size() == before) lines << QString();
    }
    return lines;
}

double PageRun::itemTop(const Band& band, size_t i, const std::vector<double>& growth) const {
    const Item& item = band.items[i];
    double shift = 0;
    for (size_t j = 0; j < band.items.size(); ++j) {
        const Item& other = band.items[j];
        if (growth[j] > 0 && j != i && item.y >= other.y + other.h) shift = std::max(shift, growth[j]);
    }
    return px(item.y, true) + shift;
}

double PageRun::cutAbove(const BandRef& ref, const Measured& m, double limit) const {
    // What a cut must not cross: each line of a growing text, a one-line
    // text, a picture. Lines and boxes may be cut.
    std::vector<std::pair<double, double>> whole;
    const Band& band = *ref.band;
    for (size_t i = 0; i < band.items.size(); ++i) {
        const Item& item = band.items[i];
        const double top = itemTop(band, i, m.growth);
        if (!m.lines[i].isEmpty()) {
            const double pitch = m_styles[ref.index][i].metrics.lineSpacing();
            for (qsizetype k = 0; k < m.lines[i].size(); ++k)
                whole.emplace_back(top + double(k) * pitch, top + double(k + 1) * pitch);
        } else if (isTextItem(item.kind) || item.kind == ItemKind::kPicture) {
            whole.emplace_back(top, top + px(item.h, true) + m.growth[i]);
        }
    }
    constexpr double kEpsilon = 0.01;
    double cut = limit;
    for (bool moved = true; moved;) {
        moved = false;
        for (const auto& [from, to] : whole)
            if (from + kEpsilon < cut && cut < to - kEpsilon) cut = from, moved = true;
    }
    return cut;
}

void PageRun::draw(const BandRef& ref, double top, const Measured& m, Slice slice) {
    if (!m_painting) return;
    const Band& band = *ref.band;
    const double left = px(m_layout.marginLeft);
    for (size_t i = 0; i < band.items.size(); ++i) {
        const Item& item = band.items[i];
        const QRectF box(left + px(item.x), top + itemTop(band, i, m.growth), px(item.w),
                         px(item.h, true) + m.growth[i]);
        const double from = std::min(box.top(), box.bottom());
        const double to = std::max(box.top(), box.bottom());
        if (to < slice.top || from > slice.bottom) continue;
        // What crosses the slice's edge is clipped there; a growing text
        // draws only its lines inside.
        const bool clip = m.lines[i].isEmpty() && (from < slice.top || to > slice.bottom);
        if (clip) m_painter.setClipRect(QRectF(0, slice.top, px(m_layout.pageWidth()), slice.bottom - slice.top));
        drawItem(ref, i, box, m, slice);
        if (clip) m_painter.setClipping(false);
    }
}

void PageRun::drawItem(const BandRef& ref, size_t i, const QRectF& box, const Measured& m, Slice slice) {
    const Item& item = ref.band->items[i];
    switch (item.kind) {
        case ItemKind::kLabel:
        case ItemKind::kField:
        case ItemKind::kExpression:
            if (!m.lines[i].isEmpty()) drawLines(item, m_styles[ref.index][i], box, m.lines[i], slice);
            else drawText(item, m_styles[ref.index][i], box, m.texts[i]);
            return;
        case ItemKind::kLine:
        case ItemKind::kBox: {
            QPen pen(item.color);
            pen.setWidthF(std::max(1.0, px(item.pen)));
            m_painter.setPen(pen);
            if (item.kind == ItemKind::kLine) {
                m_painter.drawLine(box.topLeft(), QPointF(box.left() + px(item.w), box.top() + px(item.h, true)));
            } else {
                m_painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
                m_painter.drawRect(box);
                m_painter.setBrush(Qt::NoBrush);
            }
            return;
        }
        case ItemKind::kPicture: {
            auto it = m_report.pictures.find({ref.index, i});
            if (it == m_report.pictures.end()) return;
            QSizeF size = QSizeF(it->second.size()).scaled(box.size(), Qt::KeepAspectRatio);
            const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                                size.width(), size.height());
            m_painter.drawImage(target, it->second);
            return;
        }
    }
}

void PageRun::drawLines(const Item& item, const TextStyle& style, const QRectF& box, const QStringList& lines,
                        Slice slice) {
    constexpr double kEpsilon = 0.01;
    const double pitch = style.metrics.lineSpacing();
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const QRectF at(box.left(), box.top() + double(k) * pitch, box.width(), pitch);
        if (at.top() + kEpsilon < slice.top || at.bottom() - kEpsilon > slice.bottom) continue;
        drawText(item, style, at, lines.at(k));
    }
}

void PageRun::drawText(const Item& item, const TextStyle& style, const QRectF& box, const QString& text) {
    if (text.isEmpty()) return;
    m_painter.setFont(style.font);
    m_painter.setPen(item.color);
    // A text that does not grow but holds line breaks keeps to its box.
    if (text.contains(QLatin1Char('\n'))) {
        int flags = Qt::TextWordWrap | Qt::AlignTop;
        flags |= item.align == HAlign::kCenter  ? Qt::AlignHCenter
                 : item.align == HAlign::kRight ? Qt::AlignRight
                                                : Qt::AlignLeft;
        m_painter.drawText(box, flags, text);
        return;
    }
    // One line, cut with an ellipsis when it does not fit: drawn at its
    // baseline, the cheapest way to put a text on a page.
    const QFontMetricsF& fm = style.metrics;
    constexpr double kSlack = 0.5;  // a wrapped line measured again must not lose its end
    const QString shown = fm.horizontalAdvance(text) <= box.width() + kSlack
                              ? text
                              : fm.elidedText(text, Qt::ElideRight, box.width());
    const double width = fm.horizontalAdvance(shown);
    double x = box.left();
    if (item.align == HAlign::kCenter) x += (box.width() - width) / 2;
    else if (item.align == HAlign::kRight) x += box.width() - width;
    const double baseline = box.top() + (box.height() - fm.height()) / 2 + fm.ascent();
    m_painter.drawText(QPointF(x, baseline), shown);
}

void PageRun::drawHeading() {
    Item heading;
    heading.align = HAlign::kCenter;
    const QRectF box(px(m_layout.marginLeft), m_y, px(m_layout.bodyWidth()), px(kHeadingHeight, true));
    if (m_painting) drawText(heading, m_headingStyle, box, m_options.pageHeading);
    m_y += px(kHeadingHeight, true);
}

}  // namespace gardalis::report
