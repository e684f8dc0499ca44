/*
 * Draws the window's layout and turns mouse presses and drags into changes of it. The canvas reads
 * m_window->layout() each time and keeps only a copy from the start of a drag. bandTop, pointOf
 * and itemRect map tenths of a millimetre to pixels for both painting and hit testing, so the
 * mouse finds items where they are drawn. A press goes through hit and places an item, or selects
 * and may start a drag; each move sends a changed copy of m_before to showLive, and the release
 * hands m_before to commitLive.
 */
#include "platform/report/designer_canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "platform/report/designer_window.h"

namespace gardalis::report {

namespace {

QString itemCaption(const Item& item) {
    switch (item.kind) {
        case ItemKind::kLabel:
            return item.text;
        case ItemKind::kField:
            return QStringLiteral("[") + item.expr.text + QStringLiteral("]");
        case ItemKind::kExpression:
            return QStringLiteral("= ") + writeExpr(item.expr);
        case ItemKind::kPicture:
            return QStringLiteral("Image : ") + item.text;
        case ItemKind::kLine:
        case ItemKind::kBox:
            break;
    }
    return {};
}

}  // namespace

DesignerCanvas::DesignerCanvas(DesignerWindow* window) : QWidget(window), m_window(window) {
    setObjectName(QStringLiteral("Canevas"));
    setMouseTracking(false);
    connect(window, &DesignerWindow::layoutChanged, this, [this] {
        fitSize();
        update();
    });
    connect(window, &DesignerWindow::selectionChanged, this, qOverload<>(&QWidget::update));
    fitSize();
}

void DesignerCanvas::fitSize() {
    const Layout& l = m_window->layout();
    int h = 0;
    // Each band takes its strip, its rounded-up height and one pixel for its edge, the same sum as
    // in bandTop; the two must agree or the last band is cut off. A band of 100 tenths takes 18 +
    // 40 + 1 = 59 pixels.
    for (const Band& b : l.bands) h += kStrip + int(std::ceil(px(b.height))) + 1;
    setFixedSize(int(std::ceil(px(l.pageWidth()))) + 1, std::max(h, 40) + 1);
}

int DesignerCanvas::bandTop(int band) const {
    const Layout& l = m_window->layout();
    int y = 0;
    for (int i = 0; i < band && size_t(i) < l.bands.size(); ++i)
        y += kStrip + int(std::ceil(px(l.bands[size_t(i)].height))) + 1;
    // y is the top of the band's strip, and the body starts below it: after one band of 100
    // tenths, band 1 starts at 59 + 18 = 77.
    return y + kStrip;
}

QPoint DesignerCanvas::pointOf(int band, int x, int y) const {
    const Layout& l = m_window->layout();
    return QPoint(int(std::lround(px(l.marginLeft + x))), bandTop(band) + int(std::lround(px(y))));
}

QRect DesignerCanvas::itemRect(int band, int item) const {
    const Item& it = m_window->layout().bands[size_t(band)].items[size_t(item)];
    // A line may have a negative width or height, so the corner is the smaller end: x = 100 and w
    // = -50 start at 50 and span 20 pixels. The least size of 4 pixels below keeps a flat line
    // selectable.
    const QPoint a = pointOf(band, std::min(it.x, it.x + it.w), std::min(it.y, it.y + it.h));
    const int w = std::max(4, int(std::lround(px(std::abs(it.w)))));
    const int h = std::max(4, int(std::lround(px(std::abs(it.h)))));
    return QRect(a, QSize(w, h));
}

DesignerCanvas::Hit DesignerCanvas::hit(QPoint at) const {
    const Layout& l = m_window->layout();
    Hit h;
    // Items first, the last drawn on top: an item may stand past its band's edge.
    for (int b = int(l.bands.size()) - 1; b >= 0; --b) {
        for (int i = int(l.bands[size_t(b)].items.size()) - 1; i >= 0; --i) {
            const QRect r = itemRect(b, i);
            const QRect handle(r.bottomRight() - QPoint(kHandle / 2, kHandle / 2), QSize(kHandle, kHandle));
            // Two pixels of slack around the item; the handle is centred on the corner and so
            // reaches past it.
            if (!handle.contains(at) && !r.adjusted(-2, -2, 2, 2).contains(at)) continue;
            h.band = b;
            h.item = i;
            h.handle = handle.contains(at);
            // True even where the item hangs past its band, so a press there with a tool places
            // into the item's band.
            h.inBody = true;
            return h;
        }
    }
    for (int b = 0; b < int(l.bands.size()); ++b) {
        const int top = bandTop(b);
        const int bottom = top + int(std::ceil(px(l.bands[size_t(b)].height)));
        // The next strip starts at bottom + 1, so its first three pixels still count as this
        // band's edge; the first match wins. A band of height 0 can thus be pulled open.
        if (at.y() < top - kStrip || at.y() > bottom + 3) continue;
        h.band = b;
        h.inBody = at.y() >= top && at.y() <= bottom;
        h.bandEdge = std::abs(at.y() - bottom) <= 3;
        return h;
    }
    return h;
}

// -- mouse

void DesignerCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    const Hit h = hit(at);
    if (h.band < 0) {
        m_window->select({});
        return;
    }
    const Layout& l = m_window->layout();
    if (m_window->tool() && h.inBody) {
        // With a left margin of 100, pixel 66 is 165 tenths, 65 inside the margin, and snaps to
        // 70.
        const int x = snap(toTenths(at.x()) - l.marginLeft);
        const int y = snap(toTenths(at.y() - bandTop(h.band)));
        m_window->placeItem(h.band, std::max(0, x), std::max(0, y));
        return;
    }
    m_window->select({h.band, h.item});
    // Copied whole, because each move starts again from this state.
    m_before = l;
    m_pressAt = at;
    m_band = h.band;
    m_item = h.item;
    m_drag = h.item >= 0 ? (h.handle ? Drag::kResize : Drag::kMove)
                         : (h.bandEdge ? Drag::kBandHeight : Drag::kNone);
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (m_drag == Drag::kNone) return;
    // Measured from the press, not from the last move: single steps of one pixel would each snap
    // to 0, while 10 pixels in all are 25 tenths and snap to 30.
    const QPoint delta = event->position().toPoint() - m_pressAt;
    const int dx = snap(toTenths(delta.x()));
    const int dy = snap(toTenths(delta.y()));
    Layout l = m_before;
    Band& band = l.bands[size_t(m_band)];
    if (m_drag == Drag::kBandHeight) {
        const int bodyHeight = l.pageHeight() - l.marginTop - l.marginBottom;
        // The sum is snapped too, so an odd height returns to the grid; the limit is the page less
        // its top and bottom margins.
        band.height = std::clamp(snap(band.height + dy), 0, bodyHeight);
    } else {
        Item& it = band.items[size_t(m_item)];
        if (m_drag == Drag::kMove) {
            // Only the step is snapped: an item at 13 moved by 10 lands at 23, keeping its offset
            // from the grid.
            it.x = std::max(0, it.x + dx);
            it.y = std::max(0, it.y + dy);
        } else {
            // A line may slope either way; other items keep a size of at least a millimetre.
            const int least = it.kind == ItemKind::kLine ? -10000 : kGrid;
            it.w = std::max(least, it.w + dx);
            it.h = std::max(it.kind == ItemKind::kLine ? least : kGrid, it.h + dy);
        }
    }
    m_window->showLive(l);
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_drag == Drag::kNone) return;
    const Drag drag = m_drag;
    // Cleared first, so that whatever commitLive sets off finds no drag under way. A click without
    // movement comes through here too.
    m_drag = Drag::kNone;
    m_window->commitLive(m_before, drag == Drag::kMove        ? QStringLiteral("Déplacement")
                                   : drag == Drag::kResize    ? QStringLiteral("Taille d'un élément")
                                                              : QStringLiteral("Hauteur d'une bande"));
}

// -- painting

void DesignerCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const Layout& l = m_window->layout();
    for (int b = 0; b < int(l.bands.size()); ++b) paintBand(p, b);
    // The margins, as dotted lines down the sheet.
    p.setPen(QPen(QColor(0x9a, 0xa9, 0xbd), 1, Qt::DotLine));
    const int left = int(std::lround(px(l.marginLeft)));
    const int right = int(std::lround(px(l.pageWidth() - l.marginRight)));
    p.drawLine(left, 0, left, height());
    p.drawLine(right, 0, right, height());
}

void DesignerCanvas::paintBand(QPainter& p, int index) {
    const Layout& l = m_window->layout();
    const Band& band = l.bands[size_t(index)];
    const Selection& sel = m_window->selection();
    const int top = bandTop(index);
    const int bodyHeight = int(std::ceil(px(band.height)));
    const QRect strip(0, top - kStrip, width(), kStrip);
    // Highlighted only when the band itself is selected, not one of its items. The fill also
    // covers the part of an item that hangs down from a band above.
    p.fillRect(strip, sel.band == index && !sel.isItem() ? QColor(0xb8, 0xcc, 0xe4) : QColor(0xe3, 0xea, 0xf3));
    p.setPen(QColor(0x1f, 0x3b, 0x5c));
    p.drawText(strip.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, bandCaption(band));
    // Grid dots every 5 mm.
    p.setPen(QColor(0xc8, 0xc8, 0xc8));
    for (int y = 0; y <= band.height; y += 50)
        for (int x = 0; x <= l.bodyWidth(); x += 50) p.drawPoint(pointOf(index, x, y));
    p.setPen(QPen(QColor(0x9a, 0xa9, 0xbd), 1, Qt::DashLine));
    p.drawLine(0, top + bodyHeight, width(), top + bodyHeight);
    for (int i = 0; i < int(band.items.size()); ++i) {
        const QRect r = itemRect(index, i);
        paintItem(p, band.items[size_t(i)], r);
        if (sel.band == index && sel.item == i) {
            p.setPen(QPen(QColor(0x20, 0x60, 0xd0), 1, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(-1, -1, 1, 1));
            p.fillRect(QRect(r.bottomRight() - QPoint(kHandle / 2, kHandle / 2), QSize(kHandle, kHandle)),
                       QColor(0x20, 0x60, 0xd0));
        }
    }
}

void DesignerCanvas::paintItem(QPainter& p, const Item& item, const QRectF& r) {
    p.setBrush(Qt::NoBrush);
    switch (item.kind) {
        case ItemKind::kLine: {
            // From (x, y) to (x+w, y+h), whichever way it slopes.
            p.setPen(QPen(item.color, std::max(1.0, px(item.pen))));
            const double left = px(m_window->layout().marginLeft);
            // r no longer tells which way the line slopes, so the ends come from the item: with h
            // = -50 it starts at the bottom of r and rises 20 pixels.
            const double top = item.h >= 0 ? r.top() : r.bottom();
            p.drawLine(QPointF(left + px(item.x), top), QPointF(left + px(item.x + item.w), top + px(item.h)));
            return;
        }
        case ItemKind::kBox:
            p.setPen(QPen(item.color, std::max(1.0, px(item.pen))));
            if (item.fill.isValid()) p.setBrush(item.fill);
            p.drawRect(r);
            return;
        default:
            break;
    }
    // A field its table does not have stands out in red.
    const bool unknown = !m_window->unknownFields(item).isEmpty();
    p.setPen(unknown ? QPen(QColor(0xb0, 0x00, 0x20), 1, Qt::DashLine) : QPen(QColor(0xd0, 0xd8, 0xe4), 1, Qt::DotLine));
    p.drawRect(r);
    QFont f(item.font.family.isEmpty() ? m_window->layout().font.family : item.font.family);
    // Shown at the sheet's scale: a point is a third of a millimetre.
    const int size = item.font.size > 0 ? item.font.size : m_window->layout().font.size;
    // size is in tenths of a point: 100 gives 10 * 0.3528 * 10 * 0.4 = 14.1, so 14 pixels. Smaller
    // fonts stop at 6 pixels to stay readable.
    f.setPixelSize(std::max(6, int(std::lround(size / 10.0 * 0.3528 * 10 * kPixelsPerTenth))));
    f.setBold(item.font.bold);
    f.setItalic(item.font.italic);
    f.setUnderline(item.font.underline);
    p.setFont(f);
    const bool computed = item.kind == ItemKind::kField || item.kind == ItemKind::kExpression;
    p.setPen(unknown ? QColor(0xb0, 0x00, 0x20) : computed ? QColor(0x20, 0x60, 0x20) : item.color);
    const int align = item.align == HAlign::kCenter ? Qt::AlignHCenter
                      : item.align == HAlign::kRight ? Qt::AlignRight
                                                     : Qt::AlignLeft;
    p.drawText(r, align | Qt::AlignVCenter | Qt::TextSingleLine, itemCaption(item));
}

}  // namespace gardalis::report
