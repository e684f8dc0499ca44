// The drawing side of a page run: fonts measured on the device, band
// heights with their growing texts, and the items painted.
#include <QImage>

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

double PageRun::measure(const BandRef& ref, std::vector<QString>& texts, std::vector<double>& growth) {
    const Band& band = *ref.band;
    texts.assign(band.items.size(), QString());
    growth.assign(band.items.size(), 0);
    double extra = 0;
    for (size_t i = 0; i < band.items.size(); ++i) {
        const Item& item = band.items[i];
        if (item.kind == ItemKind::kLabel) texts[i] = item.text;
        else if (item.kind == ItemKind::kField || item.kind == ItemKind::kExpression)
            texts[i] = evaluateText(item.expr, *this);
        if (!item.grow || texts[i].isEmpty()) continue;
        const QFontMetricsF& fm = m_styles[ref.index][i].metrics;
        const QRectF room(0, 0, px(item.w), 1e9);
        const double needed = fm.boundingRect(room, Qt::TextWordWrap, texts[i]).height();
        growth[i] = std::max(0.0, needed - px(item.h, true));
    }
    // Items below a grown item move down with it; the band grows as much.
    for (size_t i = 0; i < band.items.size(); ++i) extra = std::max(extra, growth[i]);
    return px(band.height, true) + extra;
}

void PageRun::draw(const BandRef& ref, double top, const std::vector<QString>& texts,
                   const std::vector<double>& growth, double limit) {
    const Band& band = *ref.band;
    const double left = px(m_layout.marginLeft);
    const bool clip = top + px(band.height, true) > limit;
    if (clip) m_painter.setClipRect(QRectF(0, top, px(m_layout.pageWidth()), limit - top));
    for (size_t i = 0; i < band.items.size(); ++i) {
        const Item& item = band.items[i];
        double shift = 0;
        for (size_t j = 0; j < band.items.size(); ++j) {
            const Item& other = band.items[j];
            if (growth[j] > 0 && j != i && item.y >= other.y + other.h) shift = std::max(shift, growth[j]);
        }
        const QRectF box(left + px(item.x), top + px(item.y, true) + shift, px(item.w),
                         px(item.h, true) + growth[i]);
        drawItem(ref, i, box, texts[i]);
    }
    if (clip) m_painter.setClipping(false);
}

void PageRun::drawItem(const BandRef& ref, size_t i, const QRectF& box, const QString& text) {
    const Item& item = ref.band->items[i];
    switch (item.kind) {
        case ItemKind::kLabel:
        case ItemKind::kField:
        case ItemKind::kExpression:
            drawText(item, m_styles[ref.index][i], box, text);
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

void PageRun::drawText(const Item& item, const TextStyle& style, const QRectF& box, const QString& text) {
    if (text.isEmpty()) return;
    m_painter.setFont(style.font);
    m_painter.setPen(item.color);
    if (item.grow || text.contains(QLatin1Char('\n'))) {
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
    const QString shown = fm.horizontalAdvance(text) <= box.width()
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
    drawText(heading, m_headingStyle, box, m_options.pageHeading);
    m_y += px(kHeadingHeight, true);
}

}  // namespace gardalis::report
