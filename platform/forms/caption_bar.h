// A title bar drawn by a window itself, for a window that must offer no
// window buttons. Window managers draw their own title bar with the buttons
// they choose: openbox keeps close, minimise and maximise whatever the
// window's hints say. Such a window is frameless and shows its caption in
// this bar, which moves the window when dragged.
#pragma once

#include <QLabel>
#include <QPoint>
#include <optional>

namespace gardalis::forms {

class CaptionBar : public QLabel {
    Q_OBJECT
public:
    // The window's title, at the top of `window` (a frameless window).
    explicit CaptionBar(QWidget* window);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<QPoint>
        m_grab;  // where the window was taken, while the window manager cannot move it
};

}  // namespace gardalis::forms
