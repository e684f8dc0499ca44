// A small frameless window showing a text for a while; a key press or a
// mouse click anywhere in the program ends it sooner. A window that waits
// (runFor) takes that key or click for itself; one that does not (showFor)
// passes it on to the window it was meant for.
#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <chrono>

namespace gardalis::forms {

class WaitWindow : public QWidget {
    Q_OBJECT
public:
    WaitWindow(const QString& text, QWidget* anchor);
    ~WaitWindow() override;

    // Shows the window and returns once the time is up or the user pressed
    // a key or clicked.
    void runFor(std::chrono::milliseconds duration);
    // Shows the window and returns at once; it hides itself when the time
    // is up or at the next key press or click, which goes on to its window.
    void showFor(std::chrono::milliseconds duration);
    // Ends the wait now, as when its time is up.
    void end();
    // The time the window was shown for, and whether it is still counting.
    std::chrono::milliseconds duration() const { return m_timer.intervalAsDuration(); }
    bool counting() const { return m_timer.isActive(); }

signals:
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeNear(QWidget* anchor);

    QLabel* m_label;
    QTimer m_timer;
    bool m_done = false;
    bool m_passOn = false;  // a key or click that ends it still reaches its window
};

}  // namespace gardalis::forms
