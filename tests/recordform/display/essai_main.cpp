// gardalis-essai [FOLDER]: the test record form on its own, with the
// program's own dialogs, to try the framework by hand. The table `essai`
// is made in FOLDER (a new temporary folder when none is given) unless it
// is there already; the run has full access.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

#include "core/context/app_context.h"
#include "platform/forms/clock.h"
#include "platform/forms/qt_dialogs.h"
#include "platform/forms/screen_info.h"
#include "tests/recordform/form_harness.h"

using namespace gardalis;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QDir(QString::fromLocal8Bit(argv[1])).absolutePath() : temporary.path();
    QDir().mkpath(folder);
    const std::string table = (folder + QStringLiteral("/essai.dbf")).toStdString();
    if (!xbase::FileSystem::local().exists(table)) test::makeTable(table, test::essaiFields(), test::essaiRows());
    std::printf("Table : %s\n", table.c_str());
    forms::QtDialogs dialogs;
    forms::QtScreenInfo screen;
    forms::SystemClock clock;
    core::AppContext ctx(xbase::FileSystem::local(), dialogs, screen, clock, QDir::currentPath());
    ctx.setChoix(folder + QLatin1Char('/'));
    ctx.access().grantAdministrator(ctx.choix());
    recordform::registerRecordForm<test::EssaiForm>(ctx.forms(), QStringLiteral("essai"), ctx);
    QObject::connect(&ctx.forms(), &forms::FormRegistry::formReleased, &app, &QApplication::quit);
    if (!ctx.forms().open(QStringLiteral("essai"))) return 1;
    return app.exec();
}
