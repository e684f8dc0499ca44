// The report engine as the menu bar calls it: the designer and the print
// preview of report layouts. Both hold their caller until the user closes
// them.
#pragma once

#include <QString>

namespace gardalis::core {

class ReportService {
public:
    virtual ~ReportService() = default;
    // The designer on a new, untitled layout; which file is edited or made
    // is the user's choice inside it.
    virtual void design() = 0;
    // The print preview of a layout file the user picked. A file that
    // cannot be read gets the engine's message and shows nothing.
    virtual void preview(const QString& layoutPath) = 0;
    // The file dialog's filter of layout files, in Qt's syntax.
    virtual QString layoutFilter() const { return QStringLiteral("Documents (*.rep)"); }
};

}  // namespace gardalis::core
