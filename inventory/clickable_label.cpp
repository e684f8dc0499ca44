/*
 * Turns a text label into a drill-down control by translating left-button mouse events into
 * clicked and doubleClicked signals after QLabel has handled them.
 */
#include "inventory/clickable_label.h"

#include <QMouseEvent>

#include "recordform/picture_button.h"

namespace gardalis::inventory {

ClickableLabel::ClickableLabel(QWidget* parent, const QString& name, const QString& text, const QRect& at,
                               const QString& tip)
    : QLabel(text, parent) {
    setObjectName(name);
    setGeometry(at);
    setCursor(Qt::WhatsThisCursor);
    recordform::setTip(this, tip);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A release outside the label emits nothing, so dragging off it abandons the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

void ClickableLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    QLabel::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) emit doubleClicked();
}

}  // namespace gardalis::inventory
