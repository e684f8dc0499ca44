// The software form and the assignment dialog to test with: a data folder
// made as a new one is, with four titles, three machines (one broken down),
// their installation rows and the code tables; a program folder with its
// repertoire.mem; scripted dialogs that fail the test on any dialog not
// expected; the scripted report engine of the record form tests; full
// access.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "core/context/app_context.h"
#include "core/datafolder.h"
#include "inventory/choixlog_dialog.h"
#include "inventory/logivrn_form.h"
#include "inventory/software_forms.h"
#include "platform/xbase/memvars.h"
#include "tests/grid/table_fixture.h"
#include "tests/inventory/inventory_harness.h"
#include "tests/qtsupport/qt_test_support.h"
#include "tests/support/forms/fixed_clock.h"
#include "tests/support/forms/fixed_screen.h"
#include "tests/support/forms/scripted_dialogs.h"
#include "tests/support/temp_dir.h"

namespace gardalis::test {

using Pair = std::pair<std::string, std::string>;  // ref_log, ref_matos

// Builds one logiciel row from the few values that differ between titles. Prices come in as text
// and go through dec(), and are zero unless given. The brand MISO and the supplier F001 are the
// very codes that fill() stores in marques and fourniss, so a change to either has to be made in
// both places.
inline Row title(const char* ref, const char* titre, const char* type, bool dispo, const char* prix = "0",
                 const char* euro = "0") {
    return {{"reflog", std::string(ref)}, {"titre", std::string(titre)},  {"version", std::string("1.0")},
            {"type", std::string(type)},  {"dispo", dispo},               {"prix", dec(prix)},
            {"pxeuro", dec(euro)},        {"marque", std::string("MISO")}, {"reffour", std::string("F001")}};
}

// Sets up in a fixed order: the tables are created, the folder is given to the context, the rows
// and counters are written, and then the forms are registered. Tests drive the forms through ctx
// and check the result by reading the tables back from disk.
struct SoftwareHarness {
    explicit SoftwareHarness(bool withTitles = true) : m_withTitles(withTitles) {
        // The tables must exist before fill() runs, since append() opens them and does not create
        // them.
        xbase::Status made = core::createDataFolder(xbase::FileSystem::local(), dataDir.path());
        EXPECT_TRUE(made.isOk()) << made.message();
        ctx.setChoix(choix());
        ctx.access().grantAdministrator(choix());
        rememberFolder(choix());
        fill();
        writeCounters();
        inventory::registerSoftwareForms(ctx);
        ctx.setReports(&reports);
    }
    ~SoftwareHarness() {
        // These checks use EXPECT because a destructor cannot hold a fatal gtest assertion. They
        // also let the release below run after a failure.
        EXPECT_EQ(dialogs.pendingAnswers(), 0u) << "scripted answers left unused";
        EXPECT_TRUE(dialogs.unexpected().isEmpty()) << dialogs.unexpected().join(QStringLiteral("; ")).toStdString();
        // Forms are released here in the body, while the dialogs, the clock and the scripted
        // reports they may use still exist. Member destruction starts only after the body ends.
        ctx.forms().releaseAll();
        runEvents();
    }

    // The data folder with a closing slash, the form in which it is given to the context and
    // written to repertoire.mem.
    QString choix() const { return QString::fromStdString(dataDir.path()) + QLatin1Char('/'); }
    std::string path(const char* table) const { return dataDir.file(std::string(table) + ".dbf"); }

    // Writes the folder as the text variable choix in the program folder. The folder is a
    // parameter, so a test can record another one than the data folder.
    void rememberFolder(const QString& folder) {
        xbase::Status st = xbase::writeMemVars(xbase::FileSystem::local(), programDir.file("repertoire.mem"),
                                               {xbase::MemVar::ofText("choix", folder.toStdString())});
        EXPECT_TRUE(st.isOk()) << st.message();
    }

    // Inserts the rows through a session of its own that ends on return. An ASSERT failure leaves
    // only this function, so fill() still goes on to its next table.
    static void append(const std::string& path, const std::vector<Row>& rows) {
        xbase::Session session(xbase::FileSystem::local());
        // Without buffering there is no commit step after the inserts.
        auto view = session.open(path, "ajout", {xbase::Buffering::kNone});
        ASSERT_TRUE(view.isOk()) << view.status().message();
        for (const Row& row : rows) {
            xbase::Status st = (*view)->insert(row);
            ASSERT_TRUE(st.isOk()) << st.message();
        }
    }

    void fill() {
        // Without titles the logiciel table stays empty, but the instalog rows below are still
        // written and then refer to titles that are not there.
        if (m_withTitles)
            append(path("logiciel"), {title("0001", "Traitement de texte", "ttx", true),
                                  title("0002", "Tableur", "tab", false),
                                  title("0003", "Texte riche", "ttx", true),
                                  title("0004", "Antivirus", "sec", true)});
        // Three types belong to the category logi and one to micr. The last, pc, is the type given
        // to each machine below.
        append(path("types"), {{{"type", std::string("ttx")}, {"design", std::string("Texte")},
                                {"categ", std::string("logi")}},
                               {{"type", std::string("tab")}, {"design", std::string("Tableur")},
                                {"categ", std::string("logi")}},
                               {{"type", std::string("sec")}, {"design", std::string("Sécurité")},
                                {"categ", std::string("logi")}},
                               {{"type", std::string("pc")}, {"design", std::string("Ordinateur")},
                                {"categ", std::string("micr")}}});
        append(path("marques"), {{{"marque", std::string("MISO")}, {"detail", std::string("Microsoft")}}});
        append(path("fourniss"), {{{"reffour", std::string("F001")}, {"nomfour", std::string("Bureau Plus")}}});
        auto machine = [](const char* ref, const char* design, bool panne) {
            return Row{{"refmat", std::string(ref)}, {"designmat", std::string(design)},
                       {"typemat", std::string("pc")}, {"panne", panne}};
        };
        // Machine 0043 is the one marked as broken down, and 0045 has no installation row.
        append(path("materiel"), {machine("0042", "PC accueil", false), machine("0043", "PC comptable", true),
                                  machine("0044", "PC direction", false), machine("0045", "PC neuf", false)});
        // Title 0001 is on two machines and machine 0042 holds two titles, so both directions of
        // the link have a multiple case. Title 0004 is installed nowhere.
        append(path("instalog"), {install("0001", "0042"), install("0001", "0043"), install("0002", "0042"),
                                  install("0003", "0044")});
    }
    static Row install(const char* title, const char* machine) {
        return {{"ref_log", std::string(title)}, {"ref_matos", std::string(machine)}};
    }

    // Each counter starts as the text 0020. For nblog that is above the highest seeded title,
    // 0004, while for nbmat it is below the seeded machines, 0042 to 0045.
    void writeCounters() {
        std::vector<xbase::MemVar> vars;
        for (const char* name : {"nbmat", "nblog", "nbcomp", "nbpan", "nbfour", "nbutil", "nbres"})
            vars.push_back(xbase::MemVar::ofText(name, "0020"));
        xbase::Status st = xbase::writeMemVars(xbase::FileSystem::local(), dataDir.file("compteurs.mem"), vars);
        EXPECT_TRUE(st.isOk()) << st.message();
    }

    // The installation rows on disk, deleted ones left out, sorted.
    std::vector<Pair> installations() const {
        // The two columns are read separately and paired by position, which holds as long as both
        // reads return the rows in the same order.
        const std::vector<std::string> titles = storedTexts(path("instalog"), "ref_log");
        const std::vector<std::string> machines = storedTexts(path("instalog"), "ref_matos");
        std::vector<Pair> out;
        for (size_t i = 0; i < titles.size() && i < machines.size(); ++i) out.emplace_back(titles[i], machines[i]);
        // Sorting makes the result independent of the order on disk. Expected lists go through
        // pairs(), which sorts the same way.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> titles() const { return storedTexts(path("logiciel"), "reflog"); }

    // Gives null when the form did not open or is of another class, so a test checks the pointer
    // before using it.
    inventory::LogivrnForm* openLogivrn() {
        auto* form = dynamic_cast<inventory::LogivrnForm*>(ctx.forms().open(QStringLiteral("logivrn")));
        runEvents();
        return form;
    }
    inventory::ChoixlogDialog* openChoixlog(const QString& machine) {
        auto* dialog = inventory::openChoixlog(ctx, machine);
        runEvents();
        return dialog;
    }

    // Members are built in this order: ctx takes the dialogs, the screen, the clock and the
    // program folder, so all of them stand above it.
    TempDir programDir;
    TempDir dataDir;
    ScriptedDialogs dialogs{failTest()};
    FixedScreenInfo screen{QSize(1024, 768)};
    FixedClock clock{QDate(2024, 5, 17), 0.0};
    core::AppContext ctx{xbase::FileSystem::local(), dialogs, screen, clock,
                         QString::fromStdString(programDir.path())};
    ScriptedReports reports;

private:
    // Set by the initialiser list, so it already has its value when the constructor body calls
    // fill().
    bool m_withTitles;
};

// Sorts an expected list for comparison with installations(). Duplicates are kept, so a row stored
// twice shows up as a difference.
inline std::vector<Pair> pairs(std::initializer_list<Pair> list) {
    std::vector<Pair> out(list);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace gardalis::test
