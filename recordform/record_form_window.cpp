#include "recordform/record_form_window.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "recordform/picture_button.h"
#include "recordform/screen_fit.h"

namespace gardalis::recordform {

RecordFormWindow::RecordFormWindow()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FormMatos"));
    setWindowTitle(QStringLiteral("Sans nom"));
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // Inside the main window it covers the background screen whole, the
    // strip beside the page tabs included.
    setAutoFillBackground(true);
    QFont f = font();
    f.setPointSizeF(9);
    setFont(f);
    resize(kDesignSize);
    m_pageframe = new QTabWidget(this);
    m_pageframe->setObjectName(QStringLiteral("Pageframe1"));
    m_pageframe->setGeometry(0, 0, kDesignSize.width(), kDesignSize.height());
    m_close = pictureButton(this, QStringLiteral("Command1"), QStyle::SP_DialogCloseButton,
                            QStringLiteral("Fermer"), {kDesignSize.width() - 30, 0, 28, 22});
}

void RecordFormWindow::closeEvent(QCloseEvent* event) {
    // The window itself stays: a form that may go is released by its set.
    event->ignore();
    if (onClose) onClose();
}

void RecordFormWindow::keyPressEvent(QKeyEvent* event) {
    if (onKey && onKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace gardalis::recordform
