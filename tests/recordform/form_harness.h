// A record form to test with: a program folder and a data folder in
// temporary folders, the `essai` table with its rows, scripted dialogs
// that fail the test on any dialog not expected, a fixed screen and date,
// and full access unless asked otherwise.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

#include "tests/support/forms/fixed_clock.h"
#include "tests/support/forms/fixed_screen.h"
#include "tests/support/forms/scripted_dialogs.h"
#include "platform/xbase/file.h"
#include "core/context/app_context.h"
#include "tests/grid/table_fixture.h"
#include "tests/qtsupport/qt_test_support.h"
#include "tests/recordform/essai_form.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

namespace gardalis::test {

// Ten rows of `essai` and one deleted row; the values are the cases of the
// filter (prefixes and letter case, prices around 1500 and hundredths,
// dates around 1 February 2001 and the empty date, both truth values).
inline std::vector<Row> essaiRows() {
    auto row = [](const char* ref, const char* design, const char* prix, xbase::Date d, bool dispo,
                  const char* notes) {
        return Row{{"ref", std::string(ref)},       {"design", std::string(design)},
                   {"type", std::string("pc")},     {"prix", dec(prix)},
                   {"qte", dec("1")},               {"dachat", d},
                   {"dispo", dispo},                {"notes", std::string(notes)}};
    };
    std::vector<Row> rows = {
        row("0001", "Dell Optiplex", "1499.99", ymd(2001, 1, 31), true, "Ecran noir"),
        row("0002", "Dell", "1500", ymd(2001, 2, 1), false, "écran bleu"),
        row("0003", "dell optiplex", "1500.01", ymd(2001, 2, 2), true, ""),
        row("0004", "A Dell", "2.01", xbase::Date(), false, "Ecran"),
        row("0005", "", "2", ymd(1999, 12, 31), true, "Clavier"),
        row("0006", "DellX", "4000.01", ymd(2049, 6, 1), false, ""),
        row("0007", "Compaq", "4000.02", ymd(2001, 1, 1), true, ""),
        row("0008", "HP LaserJet", "0.05", ymd(2010, 10, 10), false, ""),
        row("0009", "Imprimante", "0.06", xbase::Date(), true, ""),
        row("0010", "Écran plat", "-5", ymd(2001, 2, 1), false, "Ecran plat"),
        row("0011", "Dell supprimée", "1500", ymd(2001, 2, 1), true, "Ecran"),
    };
    rows.back().push_back({"*", true});
    return rows;
}

struct FormHarness {
    explicit FormHarness(bool fullAccess = true, std::vector<Row> rows = essaiRows()) {
        ctx.setChoix(choix());
        if (fullAccess) ctx.access().grantAdministrator(choix());
        makeTable(dataDir.file("essai.dbf"), essaiFields(), rows);
        recordform::registerRecordForm<EssaiForm>(ctx.forms(), QStringLiteral("essai"), ctx);
    }
    ~FormHarness() {
        EXPECT_EQ(dialogs.pendingAnswers(), 0u) << "scripted answers left unused";
        ctx.forms().releaseAll();
        runEvents();
    }

    QString choix() const { return QString::fromStdString(dataDir.path()) + QLatin1Char('/'); }
    std::string essaiPath() const { return dataDir.file("essai.dbf"); }

    // Opens the form by its module name and lets its activation run.
    EssaiForm* open(const QString& module = QStringLiteral("essai")) {
        auto* form = dynamic_cast<EssaiForm*>(ctx.forms().open(module));
        runEvents();
        return form;
    }

    TempDir programDir;
    TempDir dataDir;
    test::FaultyFileSystem fs{xbase::FileSystem::local()};
    test::ScriptedDialogs dialogs{failTest()};
    test::FixedScreenInfo screen{QSize(1024, 768)};
    test::FixedClock clock{QDate(2024, 5, 17), 0.0};
    core::AppContext ctx{fs, dialogs, screen, clock, QString::fromStdString(programDir.path())};
};

// A control of a form by its path under FormMatos ("Page3/CmdValid").
template <class T>
T* control(recordform::RecordFormSet& form, const QString& path) {
    T* found = child<T>(form.formWindow(), path);
    EXPECT_NE(found, nullptr) << path.toStdString();
    return found;
}

// The texts of one column of the list, top to bottom.
inline QStringList listColumn(recordform::RecordFormSet& form, int column) {
    QStringList out;
    QAbstractItemModel* model = form.grid().model();
    for (int r = 0; model && r < model->rowCount(); ++r) out << model->data(model->index(r, column)).toString();
    return out;
}

}  // namespace gardalis::test
