// A data folder of the fifteen tables with a few rows in each, for the
// report tests: accented texts, prices for the totals, links between
// tables for the related fields.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/xbase/session.h"
#include "core/datafolder.h"
#include "tests/support/temp_dir.h"

namespace gardalis::test {

// Builds a small set of linked records in memory and writes it to disk as a real data folder. The
// helpers turn literals into typed xbase values, fixtureRows groups those values by table as named
// columns, and makeFixtureFolder creates the empty tables and then inserts the rows through a
// session. Nothing is shared between calls: the rows are built again each time, and the caller
// chooses the folder. Reports that look up related tables depend on the keys matching from one
// table to another, so a key has to be changed wherever it is used.
inline xbase::Value txt(const char* utf8) {
    return xbase::Value(std::string(utf8));
}
// The result of the parse is used without a check, so the text must be a valid decimal number with
// a point, such as "12.50". Amounts are given as text and do not pass through a binary
// floating-point value.
inline xbase::Value dec(const char* text) {
    return xbase::Value(*xbase::Decimal::parse(text));
}
// Year, month, day, in that order. They must form a date that exists, as the result is used
// unchecked.
inline xbase::Value day(int y, int m, int d) {
    return xbase::Value(*xbase::Date::fromYmd(y, m, d));
}

// Rows of the fixture, by table.
struct FixtureRows {
    // Without folder or extension: it gives both the file name and the alias when the table is
    // opened.
    std::string table;
    // Inserted in this order, one record for each entry.
    std::vector<xbase::NamedValues> rows;
};

// Rows name just the columns they fill; the others are left to the insert. Keys are text with
// leading zeros, so "0001" must be spelled the same on both sides of a link. The first materiel
// row leads to a row in types, marques, fourniss, salles, utilisat and ctrmaint, while the second
// has no supplier, user or contract, which gives reports an absent link to cope with.
inline std::vector<FixtureRows> fixtureRows() {
    using V = xbase::NamedValues;
    // Changing an amount changes the totals: pxeuro in materiel adds up to 1000.00 + 200.00 +
    // 150.00 = 1350.00, and pxmat to 8855.42. Where a row has both amounts of a pair, they keep
    // the ratio 6.55957 to 1, rounded to two decimals: 150.00 goes with 983.94. The composan types
    // "ram" and "dd" have no row in types. One text in materiel holds a line break.
    return {
        {"types", {V{{"type", txt("pc")}, {"design", txt("Micro-ordinateur")}, {"categ", txt("micr")}},
                   V{{"type", txt("ecr")}, {"design", txt("Écran")}, {"categ", txt("mach")}},
                   V{{"type", txt("logi")}, {"design", txt("Bureautique")}, {"categ", txt("logi")}}}},
        {"marques", {V{{"marque", txt("HP")}, {"detail", txt("Hewlett-Packard")}},
                     V{{"marque", txt("IIY")}, {"detail", txt("Iiyama Électronique")}}}},
        {"fourniss", {V{{"reffour", txt("0001")}, {"nomfour", txt("BUREAU DÉPÔT")}, {"adrfour", txt("12 rue de l'Église")},
                        {"villefour", txt("GRENOBLE")}, {"cpfour", txt("38000")}, {"telfour", txt("0476123456")},
                        {"typefour", txt("Matériel et réseaux")}, {"vendeur1", txt("LEFÈVRE")}, {"spec1", txt("Commercial")},
                        {"remise", dec("12.50")}, {"delai", dec("48")}}}},
        {"salles", {V{{"numsalle", txt("A1")}, {"detsalle", txt("Salle de réunion « Mont-Blanc »")},
                      {"batiment", txt("A")}, {"etage", dec("1")}, {"lun8", true}, {"lun9", true}, {"mer14", true}},
                    V{{"numsalle", txt("A10")}, {"detsalle", txt("Atelier")}, {"batiment", txt("A")}, {"etage", dec("0")}}}},
        {"utilisat", {V{{"matricule", txt("dupj")}, {"sexe", txt("Mme")}, {"utilisateu", txt("DUPRÉ")},
                        {"prenom", txt("Hélène")}, {"adresse", txt("3 place des Érables")}, {"codepost", txt("38100")},
                        {"ville", txt("GRENOBLE")}, {"telephone", txt("0476000001")}, {"email", txt("helene.dupre@exemple.fr")},
                        {"qualite", txt("Responsable informatique")}}}},
        {"ctrmaint", {V{{"numcontrt", txt("CT-2024-01")}, {"detail", txt("Maintenance sur site")}, {"numfour", txt("0001")},
                        {"finmaint", day(2025, 12, 31)}, {"delaicontr", dec("24")}, {"coutctrt", dec("6559.57")},
                        {"couteuro", dec("1000.00")}, {"dureectrt", txt("3 ans")}},
                      V{{"numcontrt", txt("CT-2024-02")}, {"detail", txt("Imprimantes réseau")}, {"numfour", txt("0001")},
                        {"coutctrt", dec("3279.79")}, {"couteuro", dec("500.00")}}}},
        {"materiel", {V{{"refmat", txt("0001")}, {"typemat", txt("pc")}, {"designmat", txt("Poste de l'accueil")},
                        {"marque", txt("HP")}, {"refconstr", txt("CZC1234XYZ")}, {"reffour", txt("0001")},
                        {"dachat", day(2023, 2, 14)}, {"pxmat", dec("6559.57")}, {"pxeuro", dec("1000.00")},
                        {"amortis", dec("3")}, {"fingar", day(2026, 2, 14)}, {"refmaint", txt("CT-2024-01")},
                        {"numsalle", txt("A1")}, {"utilisateu", txt("dupj")}, {"ram", dec("16384")},
                        {"typram", txt("DDR4")}, {"barrettes", dec("2")}, {"sysexpl", txt("Debian 12")},
                        {"divers", txt("Installé par Loïc.\nClavier azerty à remplacer.")}},
                      V{{"refmat", txt("0002")}, {"typemat", txt("ecr")}, {"designmat", txt("Écran 24 pouces")},
                        {"marque", txt("IIY")}, {"dachat", day(2023, 3, 1)}, {"pxmat", dec("1311.91")},
                        {"pxeuro", dec("200.00")}, {"numsalle", txt("A10")}, {"panne", true}},
                      V{{"refmat", txt("0003")}, {"typemat", txt("ecr")}, {"designmat", txt("Écran de la salle Mont-Blanc")},
                        {"marque", txt("IIY")}, {"pxmat", dec("983.94")}, {"pxeuro", dec("150.00")}, {"numsalle", txt("A1")}}}},
        {"composan", {V{{"refmat", txt("0001")}, {"typemat", txt("ram")}, {"designmat", txt("Barrette mémoire 8 Go")},
                        {"marque", txt("HP")}, {"reffour", txt("0001")}, {"pxmat", dec("327.98")}, {"pxeuro", dec("50.00")},
                        {"refpc", txt("0001")}, {"comment", txt("Ajoutée en février ; à vérifier")}},
                      V{{"refmat", txt("0002")}, {"typemat", txt("dd")}, {"designmat", txt("Disque SSD 1 To")},
                        {"pxmat", dec("655.96")}, {"pxeuro", dec("100.00")}, {"panne", true}}}},
        {"logiciel", {V{{"reflog", txt("0001")}, {"titre", txt("Texte Écrivain")}, {"version", txt("7.5")},
                        {"support", txt("Clé USB")}, {"nbsupport", dec("1")}, {"marque", txt("HP")},
                        {"numlicence", txt("LIC-0042")}, {"typelicenc", txt("Licence de site")}, {"reffour", txt("0001")},
                        {"prix", dec("1967.87")}, {"pxeuro", dec("300.00")}, {"prixmaj", dec("327.98")}, {"majeuro", dec("50.00")},
                        {"type", txt("logi")}, {"reseau", true}, {"dispo", true},
                        {"descriptio", txt("Suite complète, modèles « maison » inclus.")}},
                      V{{"reflog", txt("0002")}, {"titre", txt("Gestion de parc")}, {"version", txt("2.1")},
                        {"pxeuro", dec("120.50")}, {"majeuro", dec("0")}, {"type", txt("logi")}}}},
        {"panne", {V{{"numpanne", txt("0001")}, {"datepanne", day(2024, 1, 8)}, {"refmatos", txt("0002")},
                     {"matricule", txt("dupj")}, {"anomalie", txt("L'écran reste noir après la mise en veille.")},
                     {"niveaudurg", dec("4")}, {"pxrepf", dec("590.36")}, {"pxrepe", dec("90.00")}},
                   V{{"numpanne", txt("0002")}, {"datepanne", day(2024, 2, 2)}, {"refmatos", txt("0001")},
                     {"anomalie", txt("Ventilateur bruyant")}, {"dateinterv", day(2024, 2, 5)},
                     {"interventi", txt("Ventilateur changé, poussière ôtée.")}, {"niveaudurg", dec("2")},
                     {"pxrepf", dec("196.79")}, {"pxrepe", dec("30.00")}}}},
        {"prets", {V{{"depuis", day(2024, 4, 2)}, {"reflog", txt("0001")}, {"matricule", txt("dupj")}},
                   V{{"depuis", day(2024, 5, 6)}, {"reflog", txt("0002")}, {"matricule", txt("dupj")},
                     {"retour", day(2024, 5, 20)}}}},
        {"reseau", {V{{"refserv", txt("0001")}, {"refpost", txt("0002")}},
                    V{{"refserv", txt("0001")}, {"refpost", txt("0003")}},
                    V{{"refserv", txt("0003")}, {"refpost", txt("0002")}}}},
    };
}

// Makes a data folder in `dir` with the fixture's rows.
inline void makeFixtureFolder(const std::string& dir) {
    // One file system serves both to create the folder and to open its tables.
    xbase::FileSystem& fs = xbase::FileSystem::local();
    // The tables must exist before the loop opens them. A failed assertion only leaves this
    // function, so a caller that must not go on has to check for a fatal failure itself.
    ASSERT_TRUE(core::createDataFolder(fs, dir).isOk());
    xbase::Session session(fs);
    for (const FixtureRows& t : fixtureRows()) {
        // Opened without buffering, so the inserts below need no commit afterwards.
        auto view = session.open(dir + "/" + t.table + ".dbf", t.table, {.buffering = xbase::Buffering::kNone});
        // The rows cannot be inserted without a view, so the function stops here with the reason
        // given by the open.
        ASSERT_TRUE(view) << view.status().message();
        for (const auto& row : t.rows) {
            const xbase::Status st = (*view)->insert(row);
            // Stops at the first refused row and names its table; the rows inserted before it stay
            // in the folder.
            ASSERT_TRUE(st.isOk()) << t.table << ": " << st.message();
        }
    }
}

}  // namespace gardalis::test
