// gardalis-fiches [FOLDER] [FORM] [STEP]: one of the service record forms
// (FORM fournvrn, the default, contrvrn, utilivrn, reseau, pretvrn, sallvrn
// or panvrn) with the inventory forms it opens, and the program's own
// dialogs, to try them by hand. FOLDER is made a new data folder holding a
// small fleet unless it holds one already (a new temporary folder when none
// is given). STEP
// "fiche" shows the record page of the first row, "edition" puts it in
// edit mode; for panvrn "nouvelle" begins a breakdown of a component of
// 0042 and "statistiques" shows the statistics window. The run has full
// access.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

#include "inventory/inventory_forms.h"
#include "platform/forms/clock.h"
#include "platform/forms/qt_dialogs.h"
#include "platform/forms/screen_info.h"
#include "platform/forms/shell_opener.h"
#include "records/records_forms.h"
#include "tests/records/breakdowns_harness.h"

using namespace gardalis;

namespace {

void fillFolder(const std::string& dir) {
    auto& fs = xbase::FileSystem::local();
    if (fs.exists(dir + "/materiel.dbf")) return;
    xbase::Status st = core::createDataFolder(fs, dir);
    if (st) st = test::fillFleet(fs, dir);
    if (st)
        st = test::appendFixtureRows(fs, dir + "/reseau.dbf",
                                     {{{{"refserv", "0044"}, {"refpost", "0042"}}}, {{{"refserv", "0044"}, {"refpost", "0045"}}}});
    if (st) st = test::appendFixtureRows(fs, dir + "/panne.dbf", test::fleetBreakdowns());
    if (!st) std::fprintf(stderr, "%s\n", st.message().c_str());
}

// The breakdowns form's own steps; false for the others.
bool breakdownStep(recordform::RecordFormSet* form, const QString& step) {
    auto* breakdowns = dynamic_cast<records::PanvrnForm*>(form);
    if (!breakdowns) return false;
    if (step == QStringLiteral("statistiques")) {
        breakdowns->showStatistics();
        return true;
    }
    if (step != QStringLiteral("nouvelle")) return false;
    breakdowns->showRecordPage();
    if (breakdowns->newRecord()) breakdowns->chooseComponent(1);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absolutePath() : temporary.path();
    const QString module = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("fournvrn");
    const QString step = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    QDir().mkpath(folder);
    fillFolder(folder.toStdString());
    std::printf("Dossier : %s\n", folder.toLocal8Bit().constData());
    forms::QtDialogs dialogs;
    forms::QtScreenInfo screen;
    forms::SystemClock clock;
    forms::DesktopShellOpener opener;
    core::AppContext ctx(xbase::FileSystem::local(), dialogs, screen, clock, QDir::currentPath());
    ctx.setChoix(folder + QLatin1Char('/'));
    ctx.access().grantAdministrator(ctx.choix());
    ctx.setShellOpener(&opener);
    inventory::registerInventoryForms(ctx);
    records::registerRecordsForms(ctx);
    QObject::connect(&ctx.forms(), &forms::FormRegistry::formReleased, &app, [&ctx, &app] {
        if (ctx.forms().openForms().empty()) app.quit();
    });
    auto* form = dynamic_cast<recordform::RecordFormSet*>(ctx.forms().open(module));
    if (!form) return 1;
    if (!step.isEmpty() && !breakdownStep(form, step)) {
        form->showRecordPage();
        if (step != QStringLiteral("fiche")) static_cast<void>(form->modify());
    }
    return app.exec();
}
