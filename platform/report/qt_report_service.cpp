/*
 * Takes a print request from the choice of a .rep file to its preview. The print methods differ in
 * the name pattern and the row source they pass on, then meet in show(), which loads the layout,
 * ties it to the rows and hands it to the presenter. Cancelling the file dialog gives kCancelled
 * without a message, while a layout that fails is refused with one.
 */
#include "platform/report/qt_report_service.h"

#include <QDir>
#include <QFileInfo>

#include "platform/forms/clock.h"
#include "platform/forms/dialogs.h"
#include "platform/report/rep_file.h"

namespace gardalis::report {

namespace {

const QString kChooseTitle = QStringLiteral("Choisissez un modèle d'état");

// The menu bar stays aside exactly while the scope lasts, whatever happens in it.
class AsideScope {
public:
    // An inactive scope and a missing host both leave m_host null, so the destructor makes its
    // call only when the constructor made the matching one.
    AsideScope(ReportHost* host, bool active) : m_host(active ? host : nullptr) {
        if (m_host) m_host->enterReport();
    }
    ~AsideScope() {
        if (m_host) m_host->leaveReport();
    }
    // A copy would call leaveReport() a second time.
    AsideScope(const AsideScope&) = delete;
    AsideScope& operator=(const AsideScope&) = delete;

private:
    ReportHost* m_host;
};

// "stock*" gives "(stock*.rep stock*.REP)": both spellings are listed for file systems that tell
// them apart.
QString nameFilter(const QString& pattern) {
    return QStringLiteral("Modèles d'état (%1.rep %1.REP)").arg(pattern);
}

}  // namespace

QtReportService::QtReportService(forms::Dialogs& dialogs, const forms::Clock& clock,
                                 Presenter& presenter, QString programFolder, ReportHost* host)
    : m_dialogs(dialogs),
      m_clock(clock),
      m_presenter(presenter),
      m_folder(std::move(programFolder)),
      m_host(host) {}

QString QtReportService::chooseLayout(const QString& pattern) {
    return m_dialogs.openFile(kChooseTitle, nameFilter(pattern), m_folder);
}

void QtReportService::refuse(const QString& message) {
    m_dialogs.inform(forms::MessageIcon::kStop, QStringLiteral("Impression"), message);
}

PrintOutcome QtReportService::printList(const QString& prefix, RowSource& rows) {
    const QString path = chooseLayout(prefix + QLatin1Char('*'));
    if (path.isEmpty()) return PrintOutcome::kCancelled;
    return show(path, rows, {}, true);
}

PrintOutcome QtReportService::printCard(const QString& prefix, RowSource& rows,
                                        const QString& keyField, const Cell& key,
                                        const QString& pageHeading) {
    const QString path = chooseLayout(prefix + QLatin1Char('*'));
    if (path.isEmpty()) return PrintOutcome::kCancelled;
    KeyFilteredRowSource card(rows, keyField, key);
    return show(path, card, pageHeading, true);
}

PrintOutcome QtReportService::editDocument() {
    // The bar stays aside while the file dialog is open too.
    AsideScope aside(m_host, true);
    const QString path = chooseLayout(QStringLiteral("*"));
    if (path.isEmpty()) return PrintOutcome::kCancelled;
    BlankRowSource nothing;
    // False because `aside` above already holds the bar: true would call enterReport() twice.
    return show(path, nothing, {}, false);
}

void QtReportService::design() {
    AsideScope aside(m_host, true);
    m_presenter.design(m_folder);
}

PrintOutcome QtReportService::show(const QString& path, RowSource& rows, const QString& pageHeading,
                                   bool aside) {
    QString error;
    auto layout = loadLayout(path, &error);
    if (!layout) {
        refuse(error);
        return PrintOutcome::kFailed;
    }
    const QFileInfo file(path);
    RenderOptions options;
    options.printDate = m_clock.today();
    options.pageHeading = pageHeading;
    options.fileName = file.fileName();
    options.pictureFolder = file.absolutePath();
    // Taken before the layout is moved into the renderer. Without a name of its own,
    // "stock.v2.rep" is titled "stock.v2".
    const QString title = layout->name.isEmpty() ? file.completeBaseName() : layout->name;
    Renderer renderer(std::move(*layout), rows, options);
    // Done before the scope opens, so a refusal from printList() or printCard() never puts the bar
    // aside.
    if (!renderer.prepare(&error)) {
        refuse(error);
        return PrintOutcome::kFailed;
    }
    AsideScope scope(m_host, aside);
    m_presenter.preview(renderer, title);
    return PrintOutcome::kShown;
}

}  // namespace gardalis::report
