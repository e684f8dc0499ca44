// The inventory forms to test with: a new data folder in a temporary
// folder, filled with a small fleet (the machine 0042 "PC Compta" with its
// components 0107 and 0108 among others), scripted dialogs that fail the
// test on any dialog not expected, a fixed screen and date, full access
// unless asked otherwise, and the two forms registered by name.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <filesystem>

#include "core/context/app_context.h"
#include "core/datafolder.h"
#include "inventory/compvrn_form.h"
#include "inventory/inventory_forms.h"
#include "inventory/materielvrn_form.h"
#include "platform/xbase/memvars.h"
#include "tests/inventory/stand_in_forms.h"
#include "tests/recordform/linked_harness.h"
#include "tests/support/stored_rows.h"
#include "tests/support/table_rows.h"

namespace gardalis::test {

using Fixture = std::vector<FixtureRow>;

// The types of the fleet: machines of the categories "micr" and "mach"
// and of another, components, software.
inline Fixture fleetTypes() {
    return {{{{"type", "pc"}, {"design", "Micro-ordinateur"}, {"categ", "micr"}}},
            {{{"type", "pcx"}, {"design", "Portable"}, {"categ", "micr"}}},
            {{{"type", "serv"}, {"design", "Serveur"}, {"categ", "mach"}}},
            {{{"type", "imp"}, {"design", "Imprimante"}, {"categ", "peri"}}},
            {{{"type", "disq"}, {"design", "Disque dur"}, {"categ", "comp"}}},
            {{{"type", "cres"}, {"design", "Carte réseau"}, {"categ", "comp"}}},
            {{{"type", "ram"}, {"design", "Mémoire"}, {"categ", "comp"}}},
            {{{"type", "bure"}, {"design", "Bureautique"}, {"categ", "logi"}}}};
}

inline Fixture fleetMachines() {
    return {{{{"refmat", "0042"}, {"typemat", "pc"}, {"designmat", "PC Compta"}, {"marque", "del"},
              {"refconstr", "SN-42"}, {"reffour", "0003"}, {"pxmat", "655957"}, {"refmaint", "C-2001"},
              {"numsalle", "B12"}, {"utilisateu", "0007"}, {"panne", "F"}, {"ram", "2048"},
              {"barrettes", "12"}, {"sysexpl", "Debian"}, {"typram", "DDR"}, {"fingar", "20301231"}}},
            {{{"refmat", "0043"}, {"typemat", "pcx"}, {"designmat", "Portable direction"}, {"pxmat", "655957"},
              {"numsalle", "B12"}, {"panne", "T"}}},
            {{{"refmat", "0044"}, {"typemat", "serv"}, {"designmat", "Serveur fichiers"}, {"pxmat", "1500"}}},
            {{{"refmat", "0045"}, {"typemat", "imp"}, {"designmat", "Laser couleur"}, {"pxmat", "8000"},
              {"numsalle", "A01"}}},
            {{{"refmat", "0046"}, {"typemat", "bure"}, {"designmat", "Mal typée"}, {"pxmat", "0"}}}};
}

inline Fixture fleetComponents() {
    return {{{{"refmat", "0107"}, {"typemat", "disq"}, {"designmat", "DD 40 Go"}, {"refpc", "0042"}, {"panne", "F"},
              {"dachat", "20020305"}}},
            {{{"refmat", "0108"}, {"typemat", "cres"}, {"designmat", "Carte 100 Mb"}, {"refpc", "0042"},
              {"panne", "F"}}},
            {{{"refmat", "0110"}, {"typemat", "ram"}, {"designmat", "Barrette 128"}, {"refpc", "0043"},
              {"panne", "T"}, {"reffour", "0003"}}}};
}

// The fleet of the tests in the data folder `dir`: its types, machines,
// components, brands, suppliers, rooms, contract, user, software and
// installations, and the value lists of systems and memory types.
inline xbase::Status fillFleet(xbase::FileSystem& fs, const std::string& dir, const Fixture& machines = fleetMachines()) {
    const std::pair<const char*, Fixture> tables[] = {
        {"types", fleetTypes()},
        {"materiel", machines},
        {"composan", fleetComponents()},
        {"marques", {{{{"marque", "del"}, {"detail", "Dell"}}}, {{{"marque", "hp"}, {"detail", "Hewlett"}}}}},
        {"fourniss", {{{{"reffour", "0003"}, {"nomfour", "Bureau Plus"}}}, {{{"reffour", "0004"}, {"nomfour", "Info Sud"}}}}},
        {"salles", {{{{"numsalle", "B12"}, {"detsalle", "Comptabilité"}}}, {{{"numsalle", "A01"}, {"detsalle", "Accueil"}}}}},
        {"ctrmaint", {{{{"numcontrt", "C-2001"}, {"detail", "Sur site"}, {"numfour", "0004"}}}}},
        {"utilisat", {{{{"matricule", "0007"}, {"utilisateu", "Martin"}, {"prenom", "Anne"}}}}},
        {"logiciel", {{{{"reflog", "0201"}, {"titre", "Tableur"}, {"version", "5.1"}, {"type", "bure"}}},
                      {{{"reflog", "0202"}, {"titre", "Traitement"}, {"version", "2.0"}, {"type", "bure"}}}}},
        {"instalog", {{{{"ref_log", "0201"}, {"ref_matos", "0042"}}},
                      {{{"ref_log", "0202"}, {"ref_matos", "0042"}}},
                      {{{"ref_log", "0201"}, {"ref_matos", "0043"}}},
                      {{{"ref_log", "0202"}, {"ref_matos", "0045"}}}}},
        {"sysex", {{{{"sysex", "Debian"}, {"typram", "DDR"}}}, {{{"sysex", "Windows 98"}, {"typram", ""}}}}},
    };
    for (const auto& [name, rows] : tables)
        GARDALIS_RETURN_IF_ERROR(appendFixtureRows(fs, dir + "/" + name + ".dbf", rows));
    return {};
}

// A new data folder, made once for the test program (making one syncs
// every file it writes) and copied for each test.
inline const std::string& newDataFolder() {
    static TempDir made;
    static const bool ok = core::createDataFolder(xbase::FileSystem::local(), made.path()).isOk();
    EXPECT_TRUE(ok);
    return made.path();
}

inline void copyNewDataFolder(const std::string& to) {
    std::error_code ec;
    std::filesystem::copy(newDataFolder(), to, std::filesystem::copy_options::recursive, ec);
    EXPECT_FALSE(ec) << ec.message();
}

struct InventoryHarness {
    explicit InventoryHarness(bool fullAccess = true, const Fixture& machines = fleetMachines()) {
        ctx.setChoix(choix());
        if (fullAccess) ctx.access().grantAdministrator(choix());
        copyNewDataFolder(dataDir.path());
        const xbase::Status filled = fillFleet(fs, dataDir.path(), machines);
        EXPECT_TRUE(filled.isOk()) << filled.message();
        writeCounters({{"nbmat", "0050"}, {"nbcomp", "0108"}, {"nbpan", "0015"}});
        // The data folder as the start-up remembered it, for the forms that read it.
        EXPECT_TRUE(xbase::writeMemVars(fs, programDir.file("repertoire.mem"),
                                        {xbase::MemVar::ofText("choix", choix().toStdString())})
                        .isOk());
        inventory::registerInventoryForms(ctx);
        ctx.setReports(&reports);
    }
    ~InventoryHarness() {
        EXPECT_EQ(dialogs.pendingAnswers(), 0u) << "scripted answers left unused";
        ctx.forms().releaseAll();
        runEvents();
    }

    QString choix() const { return QString::fromStdString(dataDir.path()) + QLatin1Char('/'); }
    std::string table(const char* name) const { return dataDir.file(std::string(name) + ".dbf"); }


    // Changes one stored field of the row whose key is `key`, or deletes
    // the row, as another workstation would (written at once).
    void setStored(const char* tableName, const char* keyField, const std::string& key, const char* field,
                   const xbase::Value& value) {
        onStoredRow(tableName, keyField, key, [&](xbase::View& v) { return v.set(field, value); });
    }
    void deleteStored(const char* tableName, const char* keyField, const std::string& key) {
        onStoredRow(tableName, keyField, key, [](xbase::View& v) { return v.setDeleted(true); });
    }
    void onStoredRow(const char* tableName, const char* keyField, const std::string& key,
                     const std::function<xbase::Status(xbase::View&)>& change) {
        xbase::Session session(xbase::FileSystem::local());
        xbase::ViewOptions options;
        options.buffering = xbase::Buffering::kNone;
        auto view = session.open(table(tableName), "autre", options);
        ASSERT_TRUE(view.isOk()) << view.status().message();
        xbase::View& v = **view;
        for (xbase::Status st = v.top(); st && !v.eof(); st = v.next()) {
            auto current = v.text(keyField);
            if (current && current->rfind(key, 0) == 0) {
                xbase::Status done = change(v);
                ASSERT_TRUE(done.isOk()) << done.message();
                return;
            }
        }
        FAIL() << "no row " << key << " in " << tableName;
    }

    // The seven counters, blank but for those given.
    void writeCounters(const std::vector<std::pair<std::string, std::string>>& given) {
        std::vector<xbase::MemVar> vars;
        for (const char* name : {"nbmat", "nblog", "nbcomp", "nbpan", "nbfour", "nbutil", "nbres"}) {
            std::string value = "    ";
            for (const auto& [n, v] : given)
                if (n == name) value = v;
            vars.push_back(xbase::MemVar::ofText(name, value));
        }
        EXPECT_TRUE(xbase::writeMemVars(fs, dataDir.file("compteurs.mem"), vars).isOk());
    }
    std::string counter(const char* name) {
        auto vars = xbase::readMemVars(fs, dataDir.file("compteurs.mem"));
        if (!vars) return "?";
        for (const auto& v : *vars)
            if (v.name == name) return v.text;
        return "?";
    }

    // The forms of the other subsystems, as stand-ins that say how they
    // were opened: the rooms, contracts, suppliers, users, software and
    // breakdowns forms.
    void registerStandIns() {
        for (const core::NamedForm& form : {core::kSallvrn, core::kContrvrn, core::kFournvrn, core::kUtilivrn,
                                            core::kLogivrn}) {
            const QString module = QString::fromUtf8(form.module);
            ctx.forms().registerForm(module, [this, form] { return std::make_unique<StandInForm>(ctx, form); });
        }
        ctx.forms().registerForm(QStringLiteral("panvrn"),
                                 [this] { return std::make_unique<StandInBreakdowns>(ctx); });
    }
    template <class Form = StandInForm>
    Form* standIn(const char* module) {
        return dynamic_cast<Form*>(ctx.forms().find(QString::fromLatin1(module)));
    }

    template <class Form>
    Form* open(const QString& module) {
        auto* form = dynamic_cast<Form*>(ctx.forms().open(module));
        runEvents();
        return form;
    }
    inventory::MaterielvrnForm* machines() { return open<inventory::MaterielvrnForm>(QStringLiteral("materielvrn")); }
    inventory::CompvrnForm* components() { return open<inventory::CompvrnForm>(QStringLiteral("compvrn")); }

    TempDir programDir;
    TempDir dataDir;
    FaultyFileSystem fs{xbase::FileSystem::local()};
    ScriptedDialogs dialogs{failTest()};
    FixedScreenInfo screen{QSize(1024, 768)};
    FixedClock clock{QDate(2024, 5, 17), 0.0};
    core::AppContext ctx{fs, dialogs, screen, clock, QString::fromStdString(programDir.path())};
    ScriptedReports reports;
};

// Moves the form onto the machine (or component) of that reference.
inline void goToKey(recordform::RecordFormSet& form, const std::string& key) {
    for (int r = 0; r < form.rows().rowCount(); ++r) {
        grid::RowData row = form.rows().read(r);
        auto* text = row.values.empty() ? nullptr : std::get_if<std::string>(&row.values[0]);
        if (text && *text == key) {
            ASSERT_TRUE(form.rows().moveToRow(r).isOk());
            form.refresh();
            return;
        }
    }
    FAIL() << "no row " << key;
}

}  // namespace gardalis::test
