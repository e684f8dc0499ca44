// gardalis-pannes [FOLDER] [STEP]: the breakdowns form on its own, with
// the machines form it works with and the program's own dialogs, to try
// them by hand. FOLDER is made a new data folder holding a small fleet and
// a few breakdowns unless it holds one already (a new temporary folder when
// none is given). STEP "fiche" shows the record page, "nouvelle" a new
// breakdown of a component of 0042, "statistiques" the statistics window;
// the run has full access.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/forms/clock.h"
#include "platform/forms/qt_dialogs.h"
#include "platform/forms/screen_info.h"
#include "platform/xbase/memvars.h"
#include "tests/records/breakdowns_harness.h"

using namespace gardalis;

namespace {

void fillFolder(const std::string& dir) {
    auto& fs = xbase::FileSystem::local();
    if (fs.exists(dir + "/materiel.dbf")) return;
    xbase::Status st = core::createDataFolder(fs, dir);
    if (st) st = test::fillFleet(fs, dir);
    if (st) st = test::appendFixtureRows(fs, dir + "/panne.dbf", test::fleetBreakdowns());
    if (st) st = xbase::writeMemVars(fs, dir + "/compteurs.mem", {xbase::MemVar::ofText("nbpan", "0015")});
    if (!st) std::fprintf(stderr, "%s\n", st.message().c_str());
}

void takeStep(records::PanvrnForm& form, const QString& step) {
    if (step == QStringLiteral("statistiques")) {
        form.showStatistics();
        return;
    }
    if (step.isEmpty()) return;
    form.showRecordPage();
    if (step == QStringLiteral("nouvelle") && form.newRecord()) form.chooseComponent(1);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    QTemporaryDir program;
    const QString folder = argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absolutePath() : temporary.path();
    const QString step = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QDir().mkpath(folder);
    fillFolder(folder.toStdString());
    std::printf("Dossier : %s\n", folder.toLocal8Bit().constData());
    forms::QtDialogs dialogs;
    forms::QtScreenInfo screen;
    forms::SystemClock clock;
    core::AppContext ctx(xbase::FileSystem::local(), dialogs, screen, clock, program.path());
    ctx.setChoix(folder + QLatin1Char('/'));
    ctx.access().grantAdministrator(ctx.choix());
    if (xbase::Status st = xbase::writeMemVars(xbase::FileSystem::local(), ctx.programFile("repertoire.mem"),
                                               {xbase::MemVar::ofText("choix", ctx.choix().toStdString())});
        !st)
        std::fprintf(stderr, "%s\n", st.message().c_str());
    inventory::registerInventoryForms(ctx);
    records::registerRecordsForms(ctx);
    QObject::connect(&ctx.forms(), &forms::FormRegistry::formReleased, &app, [&ctx, &app] {
        if (ctx.forms().openForms().empty()) app.quit();
    });
    auto* form = dynamic_cast<records::PanvrnForm*>(ctx.forms().open(QStringLiteral("panvrn")));
    if (!form) return 1;
    takeStep(*form, step);
    return app.exec();
}
