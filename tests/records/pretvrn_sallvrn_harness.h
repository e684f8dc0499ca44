// The loans and rooms forms to test with: a new data folder in a temporary
// folder holding a few titles, users, loans, rooms and machines, scripted
// dialogs that fail the test on any dialog not expected, a fixed screen and
// date (17 May 2024), full access, the two forms registered by name and the
// forms they open (users, software, machines) as stand-ins.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "core/context/app_context.h"
#include "core/context/named_forms.h"
#include "core/datafolder.h"
#include "platform/xbase/memvars.h"
#include "records/pretvrn_form.h"
#include "records/records_forms.h"
#include "records/sallvrn_form.h"
#include "tests/inventory/stand_in_forms.h"
#include "tests/recordform/linked_harness.h"
#include "tests/support/stored_rows.h"
#include "tests/support/table_rows.h"

namespace gardalis::test {

using Fixture = std::vector<FixtureRow>;

// Titles 0201 and 0202 are in, 0203 is out on the loan of 1 May.
inline Fixture loanTitles() {
    return {{{{"reflog", "0201"}, {"titre", "Tableur"}, {"version", "5.1.22"}, {"dispo", "T"}}},
            {{{"reflog", "0202"}, {"titre", "Traitement"}, {"version", "2.0"}, {"dispo", "T"}}},
            {{{"reflog", "0203"}, {"titre", "Dessin"}, {"version", "7"}, {"dispo", "F"}}}};
}

// User 0007 is the one the loan of 1 May and machine 0042 refer to. 0008 appears in no other
// fixture, so a test can lend to it and recognise the new loan by that code.
inline Fixture users() {
    return {{{{"matricule", "0007"}, {"sexe", "Mme"}, {"utilisateu", "Martin"}, {"prenom", "Anne"},
              {"qualite", "Comptable"}}},
            {{{"matricule", "0008"}, {"sexe", "M."}, {"utilisateu", "Durand"}, {"prenom", "Paul"},
              {"qualite", "Assistant"}}}};
}

// On the fixed date of 17 May this loan is not yet due, but its title 0203 is marked out. Both the
// return and the list of loans not returned depend on that pairing, so change it together with the
// title's dispo.
inline Fixture loans() {
    return {{{{"depuis", "20240501"}, {"reflog", "0203"}, {"matricule", "0007"}, {"retour", "20240601"}}}};
}

// The rooms are stored out of key order, and A1 is the beginning of A10, so a lookup comparing
// only the first characters would take one for the other. Only B12 has a building, a floor and
// hour flags; the other two rows leave those fields unset.
inline Fixture rooms() {
    return {{{{"numsalle", "B12"}, {"detsalle", "Comptabilité"}, {"batiment", "A"}, {"etage", "1"},
              {"lun8", "T"}, {"sam18", "T"}}},
            {{{"numsalle", "A1"}, {"detsalle", "Accueil"}}},
            {{{"numsalle", "A10"}, {"detsalle", "Salle dix"}}}};
}

inline Fixture roomTypes() {
    return {{{{"type", "pc"}, {"design", "Micro-ordinateur"}, {"categ", "micr"}}},
            {{{"type", "imp"}, {"design", "Imprimante"}, {"categ", "peri"}}},
            {{{"type", "serv"}, {"design", "Serveur"}, {"categ", "mach"}}}};
}

// The rows cover the gaps in the links: 0043 has no user and is out of order, 0044 has a type "zz"
// that roomTypes() does not define, and 0045 is in no room.
inline Fixture roomMachines() {
    return {{{{"refmat", "0042"}, {"typemat", "pc"}, {"designmat", "PC Compta"}, {"numsalle", "B12"},
              {"utilisateu", "0007"}, {"panne", "F"}}},
            {{{"refmat", "0043"}, {"typemat", "imp"}, {"designmat", "Laser"}, {"numsalle", "B12"}, {"panne", "T"}}},
            {{{"refmat", "0044"}, {"typemat", "zz"}, {"designmat", "Inconnu"}, {"numsalle", "A10"}}},
            {{{"refmat", "0045"}, {"typemat", "serv"}, {"designmat", "Sans salle"}}}};
}

// The statics are made at the first call and reused for the whole test process, so the empty
// tables are created once. Nothing may write to this folder, since each harness copies it. The
// check runs on every call, so a failed creation fails each test that uses the folder and not just
// the first.
inline const std::string& newDataFolder() {
    static TempDir made;
    static const bool ok = core::createDataFolder(xbase::FileSystem::local(), made.path()).isOk();
    EXPECT_TRUE(ok);
    return made.path();
}

// The machines form, as a stand-in over materiel.
class MachinesStandIn : public StandInForm {
public:
    explicit MachinesStandIn(core::AppContext& ctx) : StandInForm(ctx, core::kMaterielvrn) {}

protected:
    xbase::Result<xbase::View*> openDataEnvironment(xbase::Session& session) override {
        return session.open(context().dataFile("materiel.dbf"), "materiel");
    }
};

// The constructor fills the tables and registers the forms but opens none, so a test can still
// append rows to a table before it opens a form.
struct RecordsHarness {
    RecordsHarness() {
        ctx.setChoix(choix());
        ctx.access().grantAdministrator(choix());
        std::error_code ec;
        // The error_code overload reports a failure instead of throwing, so a failed copy shows as
        // a test failure with its message. Each harness works on its own copy, and no test sees
        // rows saved by another.
        std::filesystem::copy(newDataFolder(), dataDir.path(), std::filesystem::copy_options::recursive, ec);
        EXPECT_FALSE(ec) << ec.message();
        const std::pair<const char*, Fixture> tables[] = {
            {"logiciel", loanTitles()}, {"utilisat", users()},        {"prets", loans()},
            {"salles", rooms()},        {"types", roomTypes()},       {"materiel", roomMachines()}};
        for (const auto& [name, rows] : tables) {
            const xbase::Status st = appendFixtureRows(fs, table(name), rows);
            EXPECT_TRUE(st.isOk()) << name << ": " << st.message();
        }
        // The memory file in the program folder names the same data folder, final slash included,
        // as the setChoix call above.
        EXPECT_TRUE(xbase::writeMemVars(fs, programDir.file("repertoire.mem"),
                                        {xbase::MemVar::ofText("choix", choix().toStdString())})
                        .isOk());
        records::registerRecordsForms(ctx);
        for (const core::NamedForm& form : {core::kUtilivrn, core::kLogivrn}) {
            // The factory runs later, when the form is opened, so it copies `form`, which lasts
            // only for one turn of the loop. It also keeps `this`, so the harness must stay where
            // it was built.
            ctx.forms().registerForm(QString::fromUtf8(form.module),
                                     [this, form] { return std::make_unique<StandInForm>(ctx, form); });
        }
        ctx.forms().registerForm(QStringLiteral("materielvrn"), [this] { return std::make_unique<MachinesStandIn>(ctx); });
        ctx.setReports(&reports);
    }
    ~RecordsHarness() {
        // An answer still queued means that a dialog the test expected never came up.
        EXPECT_EQ(dialogs.pendingAnswers(), 0u) << "scripted answers left unused";
        // Forms are released and pending events run here, in the destructor's body, while the
        // context, the dialogs and the file system still exist.
        ctx.forms().releaseAll();
        runEvents();
    }

    QString choix() const { return QString::fromStdString(dataDir.path()) + QLatin1Char('/'); }
    std::string table(const char* name) const { return dataDir.file(std::string(name) + ".dbf"); }

    // Gives null when the opened form is not a Form, so callers assert the pointer first. The
    // context keeps the form; the caller must not delete it.
    template <class Form>
    Form* open(const char* module) {
        auto* form = dynamic_cast<Form*>(ctx.forms().open(QString::fromLatin1(module)));
        runEvents();
        return form;
    }
    records::PretvrnForm* loansForm() { return open<records::PretvrnForm>("pretvrn"); }
    records::SallvrnForm* roomsForm() { return open<records::SallvrnForm>("sallvrn"); }
    StandInForm* standIn(const char* module) {
        return dynamic_cast<StandInForm*>(ctx.forms().find(QString::fromLatin1(module)));
    }

    // Members are built in this order and destroyed in reverse. ctx takes programDir, fs, dialogs,
    // screen and clock, so they must stay above it.
    TempDir programDir;
    TempDir dataDir;
    FaultyFileSystem fs{xbase::FileSystem::local()};
    ScriptedDialogs dialogs{failTest()};
    FixedScreenInfo screen{QSize(1024, 768)};
    FixedClock clock{QDate(2024, 5, 17), 0.0};
    core::AppContext ctx{fs, dialogs, screen, clock, QString::fromStdString(programDir.path())};
    ScriptedReports reports;
};

// The texts of one field of the rows the form's list shows, in list order.
inline std::vector<std::string> listed(recordform::RecordFormSet& form, int field) {
    std::vector<std::string> out;
    for (int r = 0; r < form.rows().rowCount(); ++r) {
        const grid::RowData row = form.rows().read(r);
        // A field number outside the row gives "?" instead of reading past the values; a negative
        // one becomes a huge size_t and gives "?" too. The loop below drops the blanks that pad
        // fixed-width text fields.
        std::string text = size_t(field) < row.values.size() ? xbase::toDisplayText(row.values[size_t(field)]) : "?";
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out.push_back(text);
    }
    return out;
}

// Moves the form onto the listed row whose first field shows `key`.
inline void goToKey(recordform::RecordFormSet& form, const std::string& key, int field = 0) {
    // The first matching row wins when keys repeat. ASSERT_TRUE and FAIL leave only this helper,
    // so the calling test carries on after a failure here.
    const std::vector<std::string> keys = listed(form, field);
    for (size_t r = 0; r < keys.size(); ++r) {
        if (keys[r] == key) {
            ASSERT_TRUE(form.rows().moveToRow(int(r)).isOk());
            form.refresh();
            return;
        }
    }
    FAIL() << "no row " << key;
}

}  // namespace gardalis::test
