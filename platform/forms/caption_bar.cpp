/*
 * Shows a window's title in a highlighted label and lets the left button drag that window. A press
 * first offers the move to the window system; if that fails, it stores a grab offset, which later
 * mouse moves apply and the release clears.
 */
#include "platform/forms/caption_bar.h"

#include <QMouseEvent>
#include <QWindow>

namespace gardalis::forms {

namespace {
constexpr int kPadding = 4;
}  // namespace

CaptionBar::CaptionBar(QWidget* window) : QLabel(window->windowTitle(), window) {
    setObjectName(QStringLiteral("TitleBar"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Highlight);
    setForegroundRole(QPalette::HighlightedText);
    setContentsMargins(kPadding * 2, kPadding, kPadding * 2, kPadding);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    connect(window, &QWidget::windowTitleChanged, this, &QLabel::setText);
}

void CaptionBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
    // The window manager moves the window where it can; else the bar does.
    QWindow* handle = window()->windowHandle();
    if (handle && handle->startSystemMove()) return;
    // Pointer offset from the window's corner: a press at (130, 110) on a window at (100, 100)
    // keeps (30, 10), so moving to (150, 120) puts the window at (120, 110).
    m_grab = event->globalPosition().toPoint() - window()->pos();
}

void CaptionBar::mouseMoveEvent(QMouseEvent* event) {
    if (!m_grab) return QLabel::mouseMoveEvent(event);
    window()->move(event->globalPosition().toPoint() - *m_grab);
}

void CaptionBar::mouseReleaseEvent(QMouseEvent* event) {
    m_grab.reset();
    QLabel::mouseReleaseEvent(event);
}

}  // namespace gardalis::forms
