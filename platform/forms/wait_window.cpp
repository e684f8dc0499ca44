/*
 * Builds a frameless tool window around one label and ends it through a single path, end(). The
 * constructor lays out and places the window and hooks an event filter on the application, which
 * the destructor takes off again. Both show calls start the same one-shot timer; its timeout and
 * the filter's first key or click call end(), which emits finished(). runFor waits for that signal
 * in a local event loop, while showFor returns.
 */
#include "platform/forms/wait_window.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFrame>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/forms/dialogs.h"

namespace gardalis::forms {

namespace {
// Room between the window and the top-right corner of the window it is
// shown over.
constexpr int kMargin = 16;
constexpr int kPadding = 12;
}  // namespace

WaitWindow::WaitWindow(const QString& text, QWidget* anchor)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("WaitWindow"));
    setProperty(kPromptProperty, true);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setStyleSheet(QStringLiteral("QFrame { background: #ffffe1; color: black; }"));
    m_label = new QLabel(text, frame);
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    inner->addWidget(m_label);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    // The size must be settled first: placeNear uses width() to work out the left edge.
    adjustSize();
    placeNear(anchor);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &WaitWindow::end);
    qApp->installEventFilter(this);
}

WaitWindow::~WaitWindow() {
    qApp->removeEventFilter(this);
}

void WaitWindow::placeNear(QWidget* anchor) {
    QRect area;
    if (anchor)
        area = QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // With an area whose right edge is 1919 and a window 200 wide, the left edge lands at 1919 -
    // 200 - 16 = 1703.
    move(area.right() - width() - kMargin, area.top() + kMargin);
}

void WaitWindow::runFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    connect(this, &WaitWindow::finished, &loop, &QEventLoop::quit);
    show();
    m_timer.start(duration);
    // quit() on a loop that is not running is lost, so once end() has run, exec() would wait for a
    // signal that has passed.
    if (!m_done) loop.exec();
}

void WaitWindow::showFor(std::chrono::milliseconds duration) {
    m_passOn = true;
    show();
    m_timer.start(duration);
}

void WaitWindow::end() {
    // The timer and a key can both lead here; finished() goes out once.
    if (m_done) return;
    m_done = true;
    m_timer.stop();
    hide();
    emit finished();
}

bool WaitWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
            // While it waits, the key or click only ends the wait; shown
            // without waiting, the user is already at the forms again (the
            // first header click after a filter must sort).
            if (!m_done) {
                end();
                return !m_passOn;
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace gardalis::forms
