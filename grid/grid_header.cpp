/*
 * Paints a list header section in its own colour when it has one, and leaves it to the style
 * otherwise. Colours are kept by logical index: setSectionColour stores one and asks for a
 * repaint, and paintSection reads it back through sectionColour. Right presses become a signal,
 * while other buttons keep the usual header behaviour.
 */
#include "grid/grid_header.h"

#include <QMouseEvent>
#include <QPainter>

namespace gardalis::grid {

namespace {

constexpr int kTextMargin = 3;

}  // namespace

GridHeader::GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setSectionsMovable(false);
    setHighlightSections(false);
    QFont f = font();
    f.setBold(true);
    setFont(f);
}

void GridHeader::setSectionColour(int logicalIndex, const QColor& colour) {
    if (logicalIndex < 0) return;
    // Indexes skipped by the growth hold invalid colours, which paintSection takes as "no colour":
    // setting section 4 first leaves 0 to 3 to the style.
    if (size_t(logicalIndex) >= m_colours.size()) m_colours.resize(size_t(logicalIndex) + 1);
    m_colours[size_t(logicalIndex)] = colour;
    viewport()->update();
}

QColor GridHeader::sectionColour(int logicalIndex) const {
    if (logicalIndex < 0 || size_t(logicalIndex) >= m_colours.size()) return {};
    return m_colours[size_t(logicalIndex)];
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    const QColor colour = sectionColour(logicalIndex);
    if (!colour.isValid()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    painter->save();
    painter->fillRect(rect, colour);
    painter->setPen(palette().color(QPalette::Dark));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so it is shrunk
    // to stay inside the section.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->setPen(kCaptionColour);
    painter->setFont(font());
    const QString text = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    painter->drawText(rect.adjusted(kTextMargin, 0, -kTextMargin, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

void GridHeader::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The index is -1 past the last section; such a press is still consumed, but sends no
        // signal.
        const int section = logicalIndexAt(event->position().toPoint());
        if (section >= 0) emit sectionRightClicked(section);
        event->accept();
        return;
    }
    QHeaderView::mousePressEvent(event);
}

}  // namespace gardalis::grid
