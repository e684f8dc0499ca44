// The report commands the program's forms and menu bar call: print a
// form's list or its current record through a layout the user picks by
// prefix, design layouts, and preview any layout.
#pragma once

#include <QString>

#include "platform/report/cell.h"
#include "platform/report/row_source.h"

namespace gardalis::report {

enum class PrintOutcome {
    kCancelled,  // the user picked no layout: nothing was printed
    kShown,      // the preview was shown (and maybe printed) and is closed again
    kFailed,     // a message said why nothing was shown
};

class ReportService {
public:
    virtual ~ReportService() = default;

    // List print: offers the layouts "PREFIX*.rep" of the program folder
    // and previews the chosen one over `rows`, the list's rows in its order
    // and filter. Returns once the preview is closed.
    virtual PrintOutcome printList(const QString& prefix, RowSource& rows) = 0;
    // Card print: the same over the rows of `rows` whose `keyField` equals
    // `key` (the whole value: "A1" is not "A10"); `pageHeading`, when not
    // empty, heads every page.
    virtual PrintOutcome printCard(const QString& prefix, RowSource& rows, const QString& keyField,
                                   const Cell& key, const QString& pageHeading = {}) = 0;
    // The designer, until the user closes it.
    virtual void design() = 0;
    // Any layout of the program folder into the preview, over no rows.
    virtual PrintOutcome editDocument() = 0;
};

// The application around the report windows: it puts its menu bar aside
// while a preview or the designer is open and brings it back afterwards.
class ReportHost {
public:
    virtual ~ReportHost() = default;
    virtual void enterReport() = 0;
    virtual void leaveReport() = 0;
};

}  // namespace gardalis::report
