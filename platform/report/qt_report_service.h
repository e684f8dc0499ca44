// The report service of the program: layouts picked through the dialogs
// service among the program folder's .rep files, refused with a message
// when they cannot be read or tied to the rows, previewed by the presenter.
#pragma once

#include <QString>

#include "platform/report/presenter.h"
#include "platform/report/report_service.h"

namespace gardalis::forms {
class Clock;
class Dialogs;
}  // namespace gardalis::forms

namespace gardalis::report {

class QtReportService : public ReportService {
public:
    // `host` may be null (nothing to put aside).
    QtReportService(forms::Dialogs& dialogs, const forms::Clock& clock, Presenter& presenter,
                    QString programFolder, ReportHost* host = nullptr);

    PrintOutcome printList(const QString& prefix, RowSource& rows) override;
    PrintOutcome printCard(const QString& prefix, RowSource& rows, const QString& keyField,
                           const Cell& key, const QString& pageHeading = {}) override;
    void design() override;
    PrintOutcome editDocument() override;

private:
    // The layout file the user picks among `pattern`, or empty.
    QString chooseLayout(const QString& pattern);
    // Loads, ties and previews a layout; messages on failure.
    PrintOutcome show(const QString& path, RowSource& rows, const QString& pageHeading, bool aside);
    void refuse(const QString& message);

    forms::Dialogs& m_dialogs;
    const forms::Clock& m_clock;
    Presenter& m_presenter;
    QString m_folder;
    ReportHost* m_host;
};

}  // namespace gardalis::report
