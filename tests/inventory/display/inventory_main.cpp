// gardalis-inventaire [FOLDER] [FORM] [STEP]: the machines form (FORM
// materielvrn, the default) or the components form (compvrn) on its own,
// with the program's own dialogs, to try them by hand. FOLDER is made a
// new data folder holding a small fleet unless it holds one already (a
// new temporary folder when none is given). STEP "fiche" shows the record
// page, "edition" puts it in edit mode, "administration", "configuration"
// and "divers" show that page of the machine's card in edit mode; the run has full access. The forms
// show inside a maximised main window with the program's menu bar.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/forms/clock.h"
#include "platform/forms/qt_dialogs.h"
#include "platform/forms/screen_info.h"
#include "shell/gardavrn.h"
#include "shell/menu_bar.h"
#include "tests/inventory/inventory_harness.h"

using namespace gardalis;

namespace {

void fillFleet(const std::string& dir) {
    auto& fs = xbase::FileSystem::local();
    if (fs.exists(dir + "/materiel.dbf")) return;
    if (xbase::Status st = core::createDataFolder(fs, dir); !st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return;
    }
    if (xbase::Status st = test::fillFleet(fs, dir); !st) std::fprintf(stderr, "%s\n", st.message().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absolutePath() : temporary.path();
    const QString module = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("materielvrn");
    const QString step = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    QDir().mkpath(folder);
    fillFleet(folder.toStdString());
    std::printf("Dossier : %s\n", folder.toLocal8Bit().constData());
    forms::QtDialogs dialogs;
    forms::QtScreenInfo screen;
    forms::SystemClock clock;
    // The forms inside a main window with the program's menu bar, maximised, as in a run.
    shell::ShellWindow window([&app] { app.quit(); });
    dialogs.setParentWindow(&window);
    core::AppContext ctx(xbase::FileSystem::local(), dialogs, screen, clock, QDir::currentPath());
    ctx.setChoix(folder + QLatin1Char('/'));
    ctx.access().grantAdministrator(ctx.choix());
    ctx.forms().setHost(window.host());
    screen.setFormHost(window.host());
    window.showMaximized();
    shell::MenuBar menu(ctx, window);
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 500) app.processEvents();  // the window manager's frame and maximised size
    inventory::registerInventoryForms(ctx);
    QObject::connect(&ctx.forms(), &forms::FormRegistry::formReleased, &app, [&ctx, &app] {
        if (ctx.forms().openForms().empty()) app.quit();
    });
    auto* form = dynamic_cast<recordform::RecordFormSet*>(ctx.forms().open(module));
    if (!form) return 1;
    if (!step.isEmpty()) {
        form->showRecordPage();
        test::goToKey(*form, module == QStringLiteral("compvrn") ? "0108" : "0042");
        if (step != QStringLiteral("fiche")) form->modify();
        if (auto* machines = dynamic_cast<inventory::MaterielvrnForm*>(form)) {
            if (step == QStringLiteral("configuration")) machines->showInnerPage(inventory::kConfiguration);
            if (step == QStringLiteral("administration")) machines->showInnerPage(inventory::kAdministration);
            if (step == QStringLiteral("divers")) machines->showInnerPage(inventory::kDivers);
        }
    }
    return app.exec();
}
