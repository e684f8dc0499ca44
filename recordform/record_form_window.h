// FormMatos, the window of every record form: the close button Command1
// and the page frame Pageframe1 with the list page and the record page.
// It cannot be resized, minimised or maximised; its close box does nothing
// while the record page is in edit mode or the list in deletion mode.
#pragma once

#include <QTabWidget>
#include <QToolButton>
#include <QWidget>
#include <functional>

namespace gardalis::recordform {

class RecordFormWindow : public QWidget {
    Q_OBJECT
public:
    RecordFormWindow();

    QTabWidget* pageframe() const { return m_pageframe; }
    QToolButton* closeButton() const { return m_close; }

    // Asked when the user closes the window: whether it may go.
    std::function<bool()> onClose;
    // Keys the window gets when its controls leave them.
    std::function<bool(QKeyEvent*)> onKey;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTabWidget* m_pageframe;
    QToolButton* m_close;
};

}  // namespace gardalis::recordform
