#include "platform/forms/screen_info.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace gardalis::forms {

namespace {
// What a form fits to when the platform has no screen at all.
constexpr QSize kFallbackScreen(1024, 768);

bool framed(const QWindow& w) {
    return w.isVisible() && !(w.flags() & Qt::FramelessWindowHint) && w.type() != Qt::ToolTip &&
           w.type() != Qt::Popup;
}

QMargins shownFrame(const QWindow* preferred) {
    if (preferred && framed(*preferred)) return preferred->frameMargins();
    for (const QWindow* w : QGuiApplication::topLevelWindows())
        if (framed(*w)) return w->frameMargins();
    return {};
}

}  // namespace

QSize ScreenInfo::formArea(bool) const {
    return fullScreenSize();
}

QSize QtScreenInfo::fullScreenSize() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : kFallbackScreen;
}

QSize QtScreenInfo::formArea(bool insideMainWindow) const {
    // The main window's own layout has placed the host under the menu bar.
    if (insideMainWindow && m_host && m_host->isVisible() && !m_host->size().isEmpty()) return m_host->size();
    const QScreen* screen = m_host && m_host->screen() ? m_host->screen() : QGuiApplication::primaryScreen();
    if (!screen) return kFallbackScreen;
    QSize area = screen->availableGeometry().size();
    // The title bar and borders of a window already shown (the main
    // window's first); none is known before a window is.
    const QMargins frame = shownFrame(m_host ? m_host->window()->windowHandle() : nullptr);
    return area.shrunkBy(frame);
}

}  // namespace gardalis::forms
