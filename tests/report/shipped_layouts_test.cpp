// The layouts shipped in the program folder, each printed to PDF over a
// data folder of the fifteen tables, with the related tables its form
// offers: headings, values (accents included) and totals read back.
#include <gtest/gtest.h>

#include <QDir>
#include <set>

#include "platform/report/output.h"
#include "platform/report/view_row_source.h"
#include "tests/qtsupport/qt_test_support.h"
#include "tests/report/fixture_data.h"
#include "tests/report/report_test_support.h"

namespace gardalis::report {
namespace {

// The layouts are read straight from the source tree, so the tests check the very files that are
// shipped rather than copies.
const QString kLayouts = QStringLiteral(GARDALIS_SOURCE_DIR "/layouts");

// One related table and how it is joined: the value of `link` in the current main row is looked up
// in `table` under the order `tag`. For a component, refpc "0001" finds the machine whose refmat
// is "0001".
struct Related {
    const char* alias;  // the prefix of its fields in the layouts
    const char* table;
    const char* link;   // field of the main table
    const char* tag;    // the related table's key
};

// What one form prints. The prefix gives both file names, MAT_liste.rep and MAT_fiche.rep for
// "MAT"; the list is printed over all the rows of `table`, the card over the rows whose `keyField`
// equals `key`.
struct PrintCase {
    const char* prefix;
    const char* table;
    const char* order;  // tag of the list's order ("" record order)
    std::vector<Related> related;
    std::vector<const char*> list;  // texts the list prints
    const char* keyField;
    // A cell and not a plain text, because the key can be of another type: the loans are keyed by
    // the date in "depuis".
    Cell key;                       // the card's record
    std::vector<const char*> card;  // texts the card prints
    // Texts of other rows, which would show up if the key filter let them through. Empty for the
    // suppliers and the users, whose tables hold a single row.
    std::vector<const char*> notOnCard;
};

Cell t(const char* s) {
    return QString::fromUtf8(s);
}

// The table that drives the tests, built on first use and shared by reference. The machines must
// stay first, since two tests take cases().front() for them. The expected totals tie the two
// currencies together: 1 350,00 € at 6,55957 F per euro is 8 855,4195 F, printed as 8 855,42 F.
const std::vector<PrintCase>& cases() {
    static const std::vector<PrintCase> all = {
        {"MAT", "materiel", "typemat",
         {{"types", "types", "typemat", "type"}, {"marques", "marques", "marque", "marque"},
          {"fourniss", "fourniss", "reffour", "reffour"}, {"salles", "salles", "numsalle", "numsalle"},
          {"utilisat", "utilisat", "utilisateu", "matricule"}},
         {"Liste du matériel", "Désignation", "N° de série", "Poste de l'accueil", "Écran 24 pouces",
          "Iiyama Électronique", "DUPRÉ Hélène",
          "Nombre de machines : 3 — valeur du parc : 8 855,42 F, soit 1 350,00 €"},
         "refmat", t("0001"),
         {"Fiche matériel", "Poste de l'accueil", "pc Micro-ordinateur", "HP Hewlett-Packard", "0001 BUREAU DÉPÔT",
          "6 559,57 F", "1 000,00 €", "A1 Salle de réunion « Mont-Blanc »", "dupj DUPRÉ Hélène", "16 384 Mo",
          "Installé par Loïc.", "Clavier azerty à remplacer."},
         {"Écran 24 pouces", "Atelier"}},
        {"LOGI", "logiciel", "type",
         {{"types", "types", "type", "type"}, {"marques", "marques", "marque", "marque"},
          {"fourniss", "fourniss", "reffour", "reffour"}},
         {"Liste des logiciels", "Titre", "N° licence", "Texte Écrivain", "Gestion de parc",
          "Nombre de logiciels : 2 — achats : 420,50 €, mises à jour : 50,00 €"},
         "reflog", t("0001"),
         {"Fiche logiciel", "logi Bureautique", "Licence de site", "1 967,87 F — 300,00 €",
          "Suite complète, modèles « maison » inclus."},
         {"Gestion de parc"}},
        {"COMP", "composan", "",
         {{"types", "types", "typemat", "type"}, {"marques", "marques", "marque", "marque"},
          {"fourniss", "fourniss", "reffour", "reffour"}, {"materiel", "materiel", "refpc", "refmat"}},
         {"Liste des composants", "Machine", "Barrette mémoire 8 Go", "Disque SSD 1 To",
          "Nombre de composants : 2 — valeur : 983,94 F, soit 150,00 €"},
         "refmat", t("0001"),
         {"Fiche composant", "Barrette mémoire 8 Go", "0001 Poste de l'accueil", "Ajoutée en février ; à vérifier"},
         {"Disque SSD 1 To"}},
        {"PAN", "panne", "refmatos",
         {{"materiel", "materiel", "refmatos", "refmat"}, {"utilisat", "utilisat", "matricule", "matricule"}},
         {"Liste des pannes", "Signalée par", "0002 Écran 24 pouces", "dupj DUPRÉ", "0001 Poste de l'accueil",
          "Nombre de pannes : 2 — coût des réparations : 787,15 F, soit 120,00 €"},
         "numpanne", t("0001"),
         {"Fiche de panne", "L'écran reste noir après la mise en veille.", "4 sur 5", "590,36 F — 90,00 €",
          "dupj DUPRÉ Hélène"},
         {"Ventilateur"}},
        {"PRET", "prets", "",
         {{"logiciel", "logiciel", "reflog", "reflog"}, {"utilisat", "utilisat", "matricule", "matricule"}},
         {"Liste des prêts de logiciels", "Emprunteur", "0001 Texte Écrivain",
          "dupj DUPRÉ Hélène", "20/05/2024", "Nombre de prêts : 2"},
         "depuis", QDate(2024, 4, 2),
         {"Fiche de prêt", "02/04/2024", "0001 Texte Écrivain", "7.5"},
         {"Gestion de parc"}},
        {"SAL", "salles", "",
         {},
         {"Liste des salles", "Bâtiment", "Salle de réunion « Mont-Blanc »", "Atelier", "Nombre de salles : 2"},
         "numsalle", t("A1"),
         {"Fiche de salle", "Salle de réunion « Mont-Blanc »", "Planning de la semaine", "Mercredi", "Lundi X X"},
         {"Atelier"}},
        {"FOUR", "fourniss", "",
         {},
         {"Liste des fournisseurs", "Télécopie", "BUREAU DÉPÔT", "12 rue de l'Église", "Matériel et réseaux",
          "Nombre de fournisseurs : 1"},
         "reffour", t("0001"),
         {"Fiche fournisseur", "BUREAU DÉPÔT", "38000 GRENOBLE", "LEFÈVRE", "12,50 %", "48 h"},
         {}},
        {"CONT", "ctrmaint", "",
         {{"fourniss", "fourniss", "numfour", "reffour"}},
         {"Liste des contrats de maintenance", "Règlement", "Maintenance sur site", "Imprimantes réseau",
          "0001 BUREAU DÉPÔT", "Nombre de contrats : 2 — coût des contrats : 9 839,36 F, soit 1 500,00 €"},
         "numcontrt", t("CT-2024-01"),
         {"Fiche de contrat de maintenance", "31/12/2025", "6 559,57 F — 1 000,00 €", "0476123456"},
         {"Imprimantes réseau"}},
        {"UTIL", "utilisat", "",
         {},
         {"Liste des utilisateurs", "Qualité", "DUPRÉ", "Hélène", "Responsable informatique",
          "Nombre d'utilisateurs : 1"},
         "matricule", t("dupj"),
         {"Fiche utilisateur", "Mme DUPRÉ", "3 place des Érables", "38100 GRENOBLE", "helene.dupre@exemple.fr"},
         {}},
        {"RES", "reseau", "",
         {{"materiel", "materiel", "refserv", "refmat"}, {"materiel1", "materiel", "refpost", "refmat"}},
         {"Liste des connexions réseau", "Désignation de la station", "Poste de l'accueil", "Écran 24 pouces",
          "Écran de la salle Mont-Blanc", "Nombre de connexions : 3"},
         "refserv", t("0001"),
         {"Fiche de connexion réseau", "Serveur : 0001 Poste de l'accueil", "Station : 0002 Écran 24 pouces",
          "Station : 0003 Écran de la salle Mont-Blanc"},
         {"Serveur : 0003"}},
    };
    return all;
}

// Prints shipped layouts the way a form would: openRows() opens the tables of a case, print()
// renders a layout over them to PDF and reads the text back, and expectTexts() looks for the
// expected words. The data folder is made once for the suite, while each test has its own session
// and output folder.
class ShippedLayouts : public ::testing::Test {
protected:
    // Runs once before the first test, so the tables are not written again for each one. The tests
    // therefore must not commit changes to them.
    static void SetUpTestSuite() {
        s_dir = new test::TempDir;
        test::makeFixtureFolder(s_dir->path());
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }

    // The form's main view and its related views, as a record form opens them.
    ViewRowSource& openRows(const PrintCase& c, const xbase::Filter& filter = {}) {
        const std::string dir = s_dir->path() + "/";
        auto main = m_session.open(dir + c.table + ".dbf", c.table);
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros can only be used in
        // functions returning void.
        EXPECT_TRUE(main) << main.status().message();
        EXPECT_TRUE((*main)->setOrder(c.order).isOk());
        if (!filter.empty()) {
            EXPECT_TRUE((*main)->setFilter(filter).isOk());
        }
        m_main = *main;
        // Replaces the source of the previous call, so a reference returned earlier is no longer
        // valid once openRows() runs again.
        m_rows = std::make_unique<ViewRowSource>(**main);
        for (const Related& r : c.related) {
            // Opened under the alias and not the table name, since one table can serve twice: the
            // network form reads materiel as "materiel" for the server and as "materiel1" for the
            // station.
            auto v = m_session.open(dir + r.table + ".dbf", r.alias);
            EXPECT_TRUE(v) << v.status().message();
            // The lookup searches in this order, so the tag has to be the key that the link field
            // refers to.
            EXPECT_TRUE((*v)->setOrder(r.tag).isOk());
            m_rows->addLookup(QString::fromUtf8(r.alias), **v, QString::fromUtf8(r.link));
        }
        return *m_rows;
    }

    // The pages of a layout printed over `rows`.
    QStringList print(const QString& file, RowSource& rows, const QString& heading = {}) {
        QString error;
        auto layout = loadLayout(kLayouts + QLatin1Char('/') + file, &error);
        EXPECT_TRUE(layout) << error.toStdString();
        // The failure is already recorded; returning here keeps the empty optional from being
        // dereferenced below. Callers then see no pages and stop at their check of the page count.
        if (!layout) return {};
        RenderOptions options;
        options.fileName = file;
        options.pageHeading = heading;
        Renderer r(*layout, rows, options);
        EXPECT_TRUE(r.prepare(&error)) << error.toStdString();
        // The same file is written again by each print of a test, so its pages are read back
        // before returning.
        const QString pdf = QString::fromStdString(m_out.file("etat.pdf"));
        EXPECT_TRUE(writePdf(r, pdf, &error)) << error.toStdString();
        return test::pdfPages(pdf);
    }

    // Reports each missing text separately, with the page as it was read. Blanks are flattened on
    // both sides, so the no-break spaces in amounts such as "8 855,42 F" do not matter.
    static void expectTexts(const QString& page, const std::vector<const char*>& texts, const char* what) {
        for (const char* text : texts)
            EXPECT_TRUE(test::pageHas(page, QString::fromUtf8(text))) << what << ": " << text << "\n" << page.toStdString();
    }

    static test::TempDir* s_dir;
    test::TempDir m_out;
    xbase::Session m_session{xbase::FileSystem::local()};
    // Kept for the tests that move the main view or check where printing left it.
    xbase::View* m_main = nullptr;
    std::unique_ptr<ViewRowSource> m_rows;
};

test::TempDir* ShippedLayouts::s_dir = nullptr;

TEST_F(ShippedLayouts, EveryPrefixHasAListAndACardAndNothingElseIsShipped) {
    std::set<QString> expected;
    for (const PrintCase& c : cases()) {
        expected.insert(QString::fromUtf8(c.prefix) + QStringLiteral("_liste.rep"));
        expected.insert(QString::fromUtf8(c.prefix) + QStringLiteral("_fiche.rep"));
    }
    const QStringList found = QDir(kLayouts).entryList({QStringLiteral("*.rep")}, QDir::Files);
    // Comparing sets catches both a layout that is missing and one that no case covers, whatever
    // order the folder is listed in.
    EXPECT_EQ(std::set<QString>(found.begin(), found.end()), expected);
    // Ten prefixes with two layouts each; a prefix entered twice in cases() would bring the count
    // down.
    EXPECT_EQ(expected.size(), 20u);
}

TEST_F(ShippedLayouts, EachListPrintsItsHeadingsValuesAndTotals) {
    GARDALIS_NEED_PDFTOTEXT();
    for (const PrintCase& c : cases()) {
        SCOPED_TRACE(c.prefix);
        const QStringList pages = print(QString::fromUtf8(c.prefix) + QStringLiteral("_liste.rep"), openRows(c));
        // Stops the test before pages[0] is read when nothing was printed.
        ASSERT_EQ(pages.size(), 1);
        expectTexts(pages[0], c.list, "liste");
        EXPECT_TRUE(test::pageHas(pages[0], QStringLiteral("Page 1 / 1")));
        // Only after printing, because the row source reads from these views while the layout is
        // rendered. The next case then opens its tables afresh, often some of the same ones.
        m_session.closeAll();
    }
}

// The rows of a source, each `times` over, in memory.
std::unique_ptr<MemoryRowSource> repeated(RowSource& rows, int times) {
    auto out = std::make_unique<MemoryRowSource>(rows.fields());
    std::vector<int> all(rows.fields().size());
    // Asks for the fields in their own order, so that column i of a copied row is field i of the
    // new source.
    for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
    std::vector<RowCells> once;
    QString error;
    // The comma expression stores the row and then yields true, which asks for the next one.
    EXPECT_TRUE(rows.forEachRow(all, [&](const RowCells& c) { return once.push_back(c), true; }, &error))
        << error.toStdString();
    // Repeats the list as a block, so rows 1, 2, 3 come out as 1, 2, 3, 1, 2, 3 and not as 1, 1,
    // 2, 2.
    for (int n = 0; n < times; ++n)
        for (const RowCells& c : once) out->addRow(c);
    return out;
}

TEST_F(ShippedLayouts, EachLongListNumbersItsPagesOutOfTheirCount) {
    GARDALIS_NEED_PDFTOTEXT();
    for (const PrintCase& c : cases()) {
        SCOPED_TRACE(c.prefix);
        // Sixty copies are meant to overflow one page even for the tables with a single row; the
        // check on pages.size() below confirms it.
        auto rows = repeated(openRows(c), 60);
        const QStringList pages = print(QString::fromUtf8(c.prefix) + QStringLiteral("_liste.rep"), *rows);
        ASSERT_GE(pages.size(), 2);
        // The expected total is the number of pages found in the PDF itself, so the printed count
        // is checked against the real one. With three pages, p = 0 looks for "Page 1 / 3".
        for (int p = 0; p < pages.size(); ++p)
            EXPECT_TRUE(test::pageHas(pages[p], QStringLiteral("Page %1 / %2").arg(p + 1).arg(pages.size())))
                << "page " << p + 1 << "\n" << pages[p].toStdString();
        m_session.closeAll();
    }
}

TEST_F(ShippedLayouts, EachCardPrintsTheCurrentRecordOnly) {
    GARDALIS_NEED_PDFTOTEXT();
    for (const PrintCase& c : cases()) {
        SCOPED_TRACE(c.prefix);
        // Wraps the source that openRows() keeps in m_rows, so the card has to be printed before
        // the next case replaces it.
        KeyFilteredRowSource card(openRows(c), QString::fromUtf8(c.keyField), c.key);
        const QStringList pages = print(QString::fromUtf8(c.prefix) + QStringLiteral("_fiche.rep"), card);
        // One page, though not always one row: the network card for server 0001 lists its two
        // stations, 0002 and 0003.
        ASSERT_EQ(pages.size(), 1);
        expectTexts(pages[0], c.card, "fiche");
        for (const char* absent : c.notOnCard)
            EXPECT_FALSE(test::pageHas(pages[0], QString::fromUtf8(absent))) << absent;
        m_session.closeAll();
    }
}

TEST_F(ShippedLayouts, TheMachineCardCarriesItsPageHeading) {
    GARDALIS_NEED_PDFTOTEXT();
    const PrintCase& c = cases().front();
    KeyFilteredRowSource card(openRows(c), QStringLiteral("refmat"), t("0002"));
    const QStringList pages = print(QStringLiteral("MAT_fiche.rep"), card, QStringLiteral("Brevanne"));
    ASSERT_EQ(pages.size(), 1);
    // The page text has no leading blanks, so this checks that the heading comes before anything
    // else on the page.
    EXPECT_TRUE(pages[0].startsWith(QStringLiteral("Brevanne"))) << pages[0].toStdString();
    EXPECT_TRUE(test::pageHas(pages[0], QStringLiteral("Écran 24 pouces")));
    EXPECT_TRUE(test::pageHas(pages[0], QStringLiteral("En panne : Oui")));
}

TEST_F(ShippedLayouts, AFilteredListPrintsOnlyTheRowsOfTheList) {
    GARDALIS_NEED_PDFTOTEXT();
    const PrintCase& c = cases().front();
    ViewRowSource& rows = openRows(c, {{"typemat", xbase::CompareOp::kEqual, test::txt("ecr")}});
    // Record 3 is one of the two rows that pass the filter; it is not the first, so a view left at
    // the top after printing would be noticed.
    ASSERT_TRUE(m_main->goTo(3).isOk());
    const QStringList pages = print(QStringLiteral("MAT_liste.rep"), rows);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(test::pageHas(pages[0], QStringLiteral("Écran 24 pouces")));
    EXPECT_TRUE(test::pageHas(pages[0], QStringLiteral("Écran de la salle Mont-Blanc")));
    EXPECT_FALSE(test::pageHas(pages[0], QStringLiteral("Poste de l'accueil")));
    // The totals cover the filtered rows only: 200,00 € and 150,00 € make 350,00 €, or 2 295,85 F.
    EXPECT_TRUE(test::pageHas(pages[0], QStringLiteral("Nombre de machines : 2 — valeur du parc : 2 295,85 F, soit 350,00 €")));
    // The form's list is as it was: same filter, same current row.
    EXPECT_TRUE(m_main->filtered());
    EXPECT_EQ(m_main->recno(), 3u);
}

}  // namespace
}  // namespace gardalis::report
