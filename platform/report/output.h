// Where a prepared report goes: a PDF file or a printer.
#pragma once

#include <QPrinter>
#include <QString>

#include "platform/report/renderer.h"

namespace gardalis::report {

// Paints the report into a PDF file through a temporary file of the same
// folder and a rename: a failure leaves no half-written file (and an older
// file of that name whole). False and *error, naming the file, on failure.
bool writePdf(Renderer& renderer, const QString& path, QString* error);

// Sets a printer to the report's paper, painting the full page (the layout
// has margins of its own).
void setUpPrinter(const Renderer& renderer, QPrinter& printer);
// Paints the report on a printer set up so; false and *error when the
// printer refuses the job or a page.
bool printOn(Renderer& renderer, QPrinter& printer, QString* error);

}  // namespace gardalis::report
