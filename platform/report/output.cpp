/*
 * Sends a report to a PDF file or a QPrinter and turns a failure into a French message for the
 * user. Both routes hand their device to Renderer::paint() and take its reason when it fails, then
 * add the file or printer name. A printer goes through setUpPrinter() before printOn().
 */
#include "platform/report/output.h"

#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>

namespace gardalis::report {

bool writePdf(Renderer& renderer, const QString& path, QString* error) {
    const QString name = QFileInfo(path).fileName();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Le fichier PDF « %1 » ne peut pas être écrit : %2.")
                         .arg(name, file.errorString());
        return false;
    }
    QString why;
    bool ok = false;
    {
        // The inner block destroys the writer before commit(), so it cannot touch the file once
        // that is renamed.
        QPdfWriter pdf(&file);
        pdf.setPageLayout(renderer.pageLayout());
        pdf.setTitle(renderer.layout().name);
        pdf.setCreator(QStringLiteral("Gardalis"));
        ok = renderer.paint(pdf, &why);
    }
    // Painting can succeed and the final rename still fail; the reason then comes from the file.
    if (ok && !file.commit()) {
        ok = false;
        why = file.errorString();
    }
    if (!ok) {
        file.cancelWriting();
        if (error) *error = QStringLiteral("Le fichier PDF « %1 » n'a pas été écrit : %2").arg(name, why);
    }
    return ok;
}

void setUpPrinter(const Renderer& renderer, QPrinter& printer) {
    printer.setFullPage(true);
    const QPageLayout layout = renderer.pageLayout();
    printer.setPageSize(layout.pageSize());
    printer.setPageOrientation(layout.orientation());
    printer.setDocName(renderer.layout().name);
}

bool printOn(Renderer& renderer, QPrinter& printer, QString* error) {
    QString why;
    // The printer's state is read only after paint() succeeds. An error found there may come with
    // no reason, hence the general sentence below.
    const bool ok = renderer.paint(printer, &why) && printer.printerState() != QPrinter::Error &&
                    printer.printerState() != QPrinter::Aborted;
    if (!ok && error) {
        if (why.isEmpty()) why = QStringLiteral("L'impression n'a pas pu se faire.");
        const QString file = QFileInfo(printer.outputFileName()).fileName();
        const QString name = printer.printerName();
        if (printer.outputFormat() == QPrinter::PdfFormat && !file.isEmpty())
            *error = QStringLiteral("L'impression dans le fichier « %1 » a échoué. %2").arg(file, why);
        else if (!name.isEmpty())
            *error = QStringLiteral("L'imprimante « %1 » a refusé l'impression. %2").arg(name, why);
        else
            *error = why;
    }
    return ok;
}

}  // namespace gardalis::report
