/*
 * Shows a prepared report in Qt's print preview, or the designer in its own window; both calls run
 * a nested event loop, so they return only after the user has closed the window.
 */
#include <QEventLoop>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "platform/forms/dialogs.h"
#include "platform/report/designer_window.h"
#include "platform/report/output.h"
#include "platform/report/presenter.h"

namespace gardalis::report {

void QtPresenter::preview(Renderer& renderer, const QString& title) {
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(renderer, printer);
    // Built after the printer and so destroyed before it: the dialog keeps a pointer to it.
    QPrintPreviewDialog dialog(&printer);
    dialog.setObjectName(QStringLiteral("ApercuEtat"));
    dialog.setWindowTitle(QStringLiteral("Aperçu : ") + title);
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    // The same slot paints the preview's pages and, after the printer
    // dialog, the printer's; a failure is told once per painting.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        QString error;
        if (printOn(renderer, *target, &error)) return;
        m_dialogs.inform(forms::MessageIcon::kStop, QStringLiteral("Impression"), error);
    });
    dialog.exec();
}

void QtPresenter::design(const QString& folder) {
    DesignerWindow window(m_dialogs, folder, m_catalog);
    QEventLoop loop;
    // Connected before the window shows, since this signal is what ends loop.exec() below.
    QObject::connect(&window, &DesignerWindow::closed, &loop, &QEventLoop::quit);
    window.showMaximized();
    loop.exec();
}

}  // namespace gardalis::report
