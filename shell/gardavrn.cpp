#include "shell/gardavrn.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QSessionManager>
#include <QTranslator>

#include "core/context/app_context.h"
#include "platform/forms/clock.h"
#include "platform/forms/form_registry.h"
#include "platform/forms/qt_dialogs.h"
#include "platform/forms/screen_info.h"
#include "platform/forms/shell_opener.h"
#include "platform/report/presenter.h"
#include "platform/report/qt_report_service.h"
#include "platform/xbase/file.h"
#include "shell/menu_bar.h"
#include "shell/quitter.h"
#include "shell/report_fields.h"
#include "shell/shell_forms.h"
#include "shell/startup.h"
#include "shell/welcome_forms.h"

namespace gardalis::shell {

using core::AppContext;

namespace {

const QString kTitle = QStringLiteral("Gardalis");
// Share of the screen the main window takes before it is maximised.
constexpr double kRestoredShare = 0.75;

// Dates day first, and Qt's own dialogs in French.
void applyRunSettings(QApplication& app, QTranslator& translator) {
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    if (translator.load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&translator);
    // Only quitter ends the run.
    app.setQuitOnLastWindowClosed(false);
}

// Centred on the screen, then maximised from its top-left corner.
void showMainWindow(ShellWindow& window, const forms::ScreenInfo& screen) {
    const QSize full = screen.fullScreenSize();
    const QSize restored(int(full.width() * kRestoredShare), int(full.height() * kRestoredShare));
    window.resize(restored);
    window.move((full.width() - restored.width()) / 2, (full.height() - restored.height()) / 2);
    window.showMaximized();
}

}  // namespace

ShellWindow::ShellWindow(std::function<void()> onClose)
    : m_onClose(std::move(onClose)), m_host(new forms::FormHost(this)) {
    setObjectName(QStringLiteral("gardavrn"));
    setWindowTitle(kTitle);
    setCentralWidget(m_host);
}

void ShellWindow::setCloseBoxShown(bool shown) {
    m_host->setCloseBoxShown(shown);
}

bool ShellWindow::closeBoxShown() const {
    return m_host->closeBoxShown();
}

void ShellWindow::closeEvent(QCloseEvent* event) {
    // The window goes only when the run ends.
    event->ignore();
    if (closeBoxShown() && m_onClose) m_onClose();
}

int gardavrn(QApplication& app, const FormRegistration& registerForms) {
    const QString programFolder = QDir::currentPath();
    QTranslator translator;
    applyRunSettings(app, translator);

    forms::QtScreenInfo screen;
    forms::SystemClock clock;
    forms::QtDialogs dialogs;
    forms::DesktopShellOpener opener;
    AppContext* running = nullptr;
    ShellWindow window([&running] {
        if (running) quitter(*running);
    });
    dialogs.setParentWindow(&window);
    // Declared after the window, so its forms go before the window does.
    AppContext ctx(xbase::FileSystem::local(), dialogs, screen, clock, programFolder);
    running = &ctx;
    ctx.setEndAction([] { QCoreApplication::exit(0); });
    ctx.forms().setHost(window.host());
    screen.setFormHost(window.host());
    ctx.setShellOpener(&opener);
    registerShellForms(ctx);
    registerWelcomeForms(ctx);
    if (registerForms) registerForms(ctx);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&ctx](QSessionManager&) { quitter(ctx); });

    showMainWindow(window, screen);
    if (executer(ctx) == StartOutcome::kEnded) return 0;
    // The menu bar of the run, once the start-up is over; it stands aside
    // while the report windows are open.
    MenuBar menu(ctx, window);
    // The designer offers the fields of the table a layout is for.
    report::QtPresenter presenter(dialogs, reportTableFields);
    report::QtReportService reports(dialogs, clock, presenter, ctx.programFolder(), &menu);
    ctx.setReports(&reports);
    return app.exec();
}

}  // namespace gardalis::shell
