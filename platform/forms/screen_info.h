// The screen the forms fit themselves to, injected because the offscreen
// platform reports a screen of its own (tests fix it with the fixed screen
// of tests/support).
#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>

namespace gardalis::forms {

class ScreenInfo {
public:
    virtual ~ScreenInfo() = default;
    // The whole screen.
    virtual QSize fullScreenSize() const = 0;
    // The room a form is really shown in, what it is fitted to: inside the
    // main window, the main window's area for forms (below its menu bar);
    // a window of its own, the screen's available area (panels left out)
    // less the frame the window manager puts around a window. The whole
    // screen when nothing tells more.
    virtual QSize formArea(bool insideMainWindow) const;
};

// The primary screen of the running platform.
class QtScreenInfo : public ScreenInfo {
public:
    QSize fullScreenSize() const override;
    QSize formArea(bool insideMainWindow) const override;
    // The main window's area for forms; the frame of its window tells what
    // the window manager adds around a window.
    void setFormHost(QWidget* host) { m_host = host; }

private:
    QPointer<QWidget> m_host;
};

}  // namespace gardalis::forms
