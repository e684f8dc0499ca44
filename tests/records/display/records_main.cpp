// gardalis-prets-salles [FOLDER] [FORM] [STEP]: the loans form (FORM
// pretvrn, the default) or the rooms form (sallvrn) on its own, with the
// program's own dialogs, to try them by hand. FOLDER is made a new data
// folder holding a few titles, users, loans, rooms and machines unless it
// holds one already (a new temporary folder when none is given). STEP
// "fiche" shows the record page, "edition" puts it in edit mode; the run
// has full access.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/forms/clock.h"
#include "platform/forms/qt_dialogs.h"
#include "platform/forms/screen_info.h"
#include "tests/records/pretvrn_sallvrn_harness.h"

using namespace gardalis;

namespace {

void fillFolder(const std::string& dir) {
    auto& fs = xbase::FileSystem::local();
    if (fs.exists(dir + "/materiel.dbf")) return;
    if (xbase::Status st = core::createDataFolder(fs, dir); !st) {
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return;
    }
    const std::pair<const char*, test::Fixture> tables[] = {
        {"logiciel", test::loanTitles()}, {"utilisat", test::users()},      {"prets", test::loans()},
        {"salles", test::rooms()},        {"types", test::roomTypes()},     {"materiel", test::roomMachines()}};
    for (const auto& [name, rows] : tables) {
        if (xbase::Status st = test::appendFixtureRows(fs, dir + "/" + name + ".dbf", rows); !st)
            std::fprintf(stderr, "%s\n", st.message().c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absolutePath() : temporary.path();
    const QString module = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("pretvrn");
    const QString step = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    QDir().mkpath(folder);
    fillFolder(folder.toStdString());
    std::printf("Dossier : %s\n", folder.toLocal8Bit().constData());
    forms::QtDialogs dialogs;
    forms::QtScreenInfo screen;
    forms::SystemClock clock;
    core::AppContext ctx(xbase::FileSystem::local(), dialogs, screen, clock, QDir::currentPath());
    ctx.setChoix(folder + QLatin1Char('/'));
    ctx.access().grantAdministrator(ctx.choix());
    records::registerRecordsForms(ctx);
    QObject::connect(&ctx.forms(), &forms::FormRegistry::formReleased, &app, [&ctx, &app] {
        if (ctx.forms().openForms().empty()) app.quit();
    });
    auto* form = dynamic_cast<recordform::RecordFormSet*>(ctx.forms().open(module));
    if (!form) return 1;
    if (!step.isEmpty()) {
        form->showRecordPage();
        if (step != QStringLiteral("fiche")) form->modify();
    }
    return app.exec();
}
