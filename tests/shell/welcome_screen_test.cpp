// The welcome screen: every control with its name, text, tooltip, state
// and picture; what each button and list opens, and how it steers the form
// it opens; the alert lists over a small data folder; its fitting to the
// screen, its pointers and its activation.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QTest>

#include "shell/pictures.h"
#include "tests/shell/welcome_harness.h"

using namespace gardalis;
using test::FixtureRow;
using test::runEvents;
using shell::AlertList;

namespace {

// These tests drive the real welcome screen through clicks and compare what the fake record forms
// wrote to h.log, which modules are open and what the lists show. The fixture registers the fakes
// and shows the main window, but opens no screen: home() does that at its first call, so rows and
// screen sizes must be prepared before it. Releasing a record form brings a welcome screen back,
// and often a new one, so pointers to the old screen do not hold across that step. Parameterised
// suites below cover the controls, the double-clicks and the scale factors.
class WelcomeScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.registerRecordForms();
        h.window.show();
    }
    // Returns the open welcome screen, or opens the home when there is none. Within a loop it must
    // be called again after a form was closed, since the screen may be a new object.
    shell::MenuaccWindow& home() {
        shell::MenuaccWindow* w = h.welcomeWindow();
        if (!w) {
            h.openHome();
            w = h.welcomeWindow();
        }
        EXPECT_NE(w, nullptr);
        return *w;
    }
    // Plays a real user's double-click on a cell of the list, then lets the events it caused run.
    void doubleClick(QTableView* list, int row, int column) {
        // A cell outside the visible part has no usable rectangle, so the list is scrolled first.
        list->scrollTo(list->model()->index(row, column));
        const QRect cell = list->visualRect(list->model()->index(row, column));
        // An index outside the model gives an invalid rectangle; this stops before clicking at a
        // meaningless point.
        ASSERT_TRUE(cell.isValid());
        // A double-click comes after the click of its first press.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        runEvents();
    }
    test::WelcomeHarness h;
};

// -- The controls

struct ControlCase {
    const char* name;
    const char* text;     // caption or contents; null: not checked
    const char* tooltip;  // "" when none
    bool enabled;
    const char* picture;  // null: none
};

// Joins the fixture with a ControlCase parameter, so each control becomes a test of its own with a
// fresh harness.
class WelcomeControlTest : public WelcomeScreenTest, public ::testing::WithParamInterface<ControlCase> {};

// Labels, line edits and buttons have no common text accessor, hence the casts. Other widgets give
// an empty string.
QString textOf(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    return {};
}

// The button shows the picture, at the size it gives it.
bool samePicture(const QAbstractButton& button, const QString& file) {
    // The icon is asked for at the very size the button uses, and the file's picture is scaled to
    // the same size before comparing.
    const QSize size = button.iconSize();
    const QImage want = shell::picture(file)
                            .scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);
    // QImage comparison also looks at the format, so both sides are converted to one before they
    // are compared.
    const QImage got = button.icon().pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    // Two null images are equal, so a picture that failed to load must be ruled out explicitly.
    return !want.isNull() && got == want;
}

TEST_P(WelcomeControlTest, HasItsTextTooltipStateAndPicture) {
    const ControlCase& c = GetParam();
    // Found by object name, which makes these names part of what the screen must keep.
    auto* w = home().findChild<QWidget*>(QString::fromLatin1(c.name));
    ASSERT_NE(w, nullptr) << c.name;
    // A direct child has its geometry in screen coordinates, which the fitting tests rely on.
    EXPECT_EQ(w->parentWidget(), &home()) << "placed directly on the screen";
    // A null pointer skips the check, as for Text1, whose contents depend on a temporary folder.
    // An empty literal does check, and demands an empty text.
    if (c.text) {
        EXPECT_EQ(textOf(w), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(w->toolTip(), QString::fromUtf8(c.tooltip));
    EXPECT_EQ(w->isEnabled(), c.enabled);
    if (c.picture) {
        auto* b = qobject_cast<QAbstractButton*>(w);
        // Needed before b is used: a control listed with a picture must be a button.
        ASSERT_NE(b, nullptr);
        // A picture button carries no caption; its purpose is told by the tooltip alone.
        EXPECT_TRUE(b->text().isEmpty());
        EXPECT_TRUE(samePicture(*b, QString::fromLatin1(c.picture))) << c.picture;
    }
}

// The lambda at the end names each case after its control, so the names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Checklist, WelcomeControlTest,
    ::testing::Values(
        ControlCase{"Text1", nullptr, "", false, nullptr},
        ControlCase{"Command1", "", "Changer de répertoire", true, "locate.bmp"},
        ControlCase{"Label5", "Matériel en panne :", "", true, nullptr},
        ControlCase{"Label1", "Salle :", "", true, nullptr},
        ControlCase{"Label10", "Type :", "", true, nullptr},
        ControlCase{"grdMateriel", nullptr,
                    "Double cliquez sur une machine en panne pour voir le détail de celle-ci", true,
                    nullptr},
        ControlCase{"Label6", "Logiciels en prêt :", "", true, nullptr},
        ControlCase{"Label9", "Retour prévu :", "", true, nullptr},
        ControlCase{"grdLogiciel", nullptr, "Double cliquez sur un logiciel pour voir le détail du prêt",
                    true, nullptr},
        ControlCase{"Label2", "Contrats périmés :", "", true, nullptr},
        ControlCase{"Label7", "Depuis le :", "", true, nullptr},
        ControlCase{"Label8", "N° contrat :", "", true, nullptr},
        ControlCase{"Grid1", nullptr, "Double cliquez sur un contrat pour voir le détail de celui-ci",
                    true, nullptr},
        ControlCase{"Command2", "", "Voir l'ensemble des pannes plus en détail", true, "wzlocate.bmp"},
        ControlCase{"Command3", "", "Voir l'ensemble des contrats périmés plus en détail", true,
                    "wzlocate.bmp"},
        ControlCase{"Command4", "", "Voir l'ensemble des logiciels prêtés plus en détail", true,
                    "wzlocate.bmp"},
        ControlCase{"Command7", "",
                    "Salles : Voir la disposition géographique du matériel, Atteindre une fiche "
                    "matériel, Voir le planning d'occupation des salles",
                    true, "salles.gif"},
        ControlCase{"Command8", "", "Matériel : Voir l'inventaire complet du matériel, Déclarer une anomalie",
                    true, "materiel.gif"},
        ControlCase{"Command9", "", "Composants : Lister l'ensemble des composants machines", true,
                    "composants2.gif"},
        ControlCase{"Command10", "",
                    "Pannes : Récapitulatif de toutes les pannes, interrogeable par date, par coût "
                    "d'intervention...",
                    true, "pannes.gif"},
        ControlCase{"Command11", "", "Logiciels : Inventaire détaillé, Disponibilités, Machines équipées...",
                    true, "logiciels.gif"},
        ControlCase{"Command12", "", "Utilisateurs : Fichier du personnel utilisateur du parc", true,
                    "utilisateurs.gif"},
        ControlCase{"Command13", "",
                    "Fournisseurs : Fichier des entreprises , fournisseurs, prestataires de services, "
                    "sous-traitants...",
                    true, "fournisseur.gif"},
        ControlCase{"Command14", "", "Contrats : de maintenance, d'assistance...", true, "contrats.gif"},
        ControlCase{"Command15", "", "Prêts : Suivi des CDRoms et disquettes d'installation des logiciels",
                    true, "prets.gif"},
        ControlCase{"Command16", "", "Connections réseau : Lister les machines connectées aux serveurs",
                    true, "reseau.gif"},
        ControlCase{"pointI", nullptr, "", true, nullptr},
        ControlCase{"Line1", nullptr, "", true, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WelcomeScreenTest, IsAFramelessMaximisedScreenInsideTheMainWindow) {
    shell::MenuaccWindow& w = home();
    EXPECT_EQ(w.objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Menu"));
    EXPECT_EQ(w.parentWidget(), h.window.host());
    // It is embedded as a child of the main window's host, not a window with a frame of its own.
    EXPECT_FALSE(w.isWindow());
    // Both sizes agree here because the harness has given the main window the full size of the
    // screen.
    EXPECT_EQ(w.geometry(), QRect(QPoint(0, 0), h.screen.fullScreenSize()));
    EXPECT_TRUE(w.testAttribute(Qt::WA_AlwaysShowToolTips));
    EXPECT_EQ(h.openModules(), (QStringList{QStringLiteral("fondacc"), QStringLiteral("menuacc")}));
    EXPECT_EQ(h.ctx.forms().activeFormName(), QStringLiteral("Form1"));
    // The folder box: disabled, no tab stop, the folder in use.
    EXPECT_EQ(w.folderBox->text(), QStringLiteral("Répertoire de travail : ") + h.choix());
    EXPECT_EQ(w.folderBox->focusPolicy(), Qt::NoFocus);
    // Hyperlink1 is there, with no settings, for the "?" pad.
    EXPECT_NE(w.findChild<shell::HyperlinkControl*>(QStringLiteral("Hyperlink1")), nullptr);
}

TEST_F(WelcomeScreenTest, ThePointersOfTheScreenAndOfTheLists) {
    shell::MenuaccWindow& w = home();
    const QCursor screen = shell::gardalisPointer();
    // Any other cursor shape has no pixmap, and comparing null images would then pass without
    // proving anything.
    ASSERT_EQ(screen.shape(), Qt::BitmapCursor);
    EXPECT_EQ(w.cursor().pixmap().toImage(), screen.pixmap().toImage());
    EXPECT_EQ(w.cursor().hotSpot().x(), screen.hotSpot().x());
    EXPECT_EQ(w.cursor().hotSpot().y(), screen.hotSpot().y());
    // A widget without a cursor of its own reports its parent's, so a label or the folder box
    // passes if it simply leaves the screen's pointer alone.
    for (const char* name : {"Label5", "Label9", "Text1"})
        EXPECT_EQ(w.findChild<QWidget*>(QString::fromLatin1(name))->cursor().pixmap().toImage(),
                  screen.pixmap().toImage())
            << name;
    const QCursor help = shell::helpPointer();
    ASSERT_EQ(help.shape(), Qt::BitmapCursor);
    // The viewport is the part of a table under the mouse, so its pointer is the one the user
    // sees.
    for (AlertList* list : {w.machines, w.software, w.contracts})
        EXPECT_EQ(list->viewport()->cursor().pixmap().toImage(), help.pixmap().toImage())
            << list->objectName().toStdString();
}

TEST_F(WelcomeScreenTest, ListsHaveNoHeadersMarksOrHorizontalBarAndTwoAreNoTabStops) {
    shell::MenuaccWindow& w = home();
    for (AlertList* list : {w.machines, w.software, w.contracts}) {
        SCOPED_TRACE(list->objectName().toStdString());
        EXPECT_TRUE(list->horizontalHeader()->isHidden());
        EXPECT_TRUE(list->verticalHeader()->isHidden());
        EXPECT_FALSE(list->showGrid());  // vertical lines are drawn by the delegate
        EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(list->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        // A lower bound rather than an exact value, since rows can grow with the fitted font.
        EXPECT_GE(list->verticalHeader()->defaultSectionSize(), AlertList::kDesignRowHeight);
    }
    // ClickFocus takes the focus from the mouse but is skipped by Tab; the software list keeps
    // StrongFocus and so remains reachable by key.
    EXPECT_EQ(w.machines->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(w.contracts->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(w.software->focusPolicy(), Qt::StrongFocus);
}

// -- What the buttons open

TEST_F(WelcomeScreenTest, EachPictureButtonOpensItsFormPlainlyAndTheScreenMakesWay) {
    // Listed in the order of pictureButtons, so that index i names the form button i must open;
    // index 3 is panvrn.
    const char* modules[] = {"sallvrn", "materielvrn", "compvrn",  "panvrn",   "logivrn",
                             "utilivrn", "fournvrn",   "contrvrn", "pretvrn", "reseau"};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(modules[i]);
        h.log.clear();
        // home() is evaluated in each round because the previous round replaced the welcome
        // screen.
        QTest::mouseClick(home().pictureButtons[size_t(i)], Qt::LeftButton);
        runEvents();
        // The whole log is compared: a single open, with no filter, page or button step after it.
        EXPECT_EQ(h.log, QStringList{QString::fromLatin1(modules[i]) + QStringLiteral(":open")});
        // menuacc is gone from the list while the record form is open; the background stays.
        EXPECT_EQ(h.openModules(), (QStringList{QStringLiteral("fondacc"), QString::fromLatin1(modules[i])}));
        // Closing the form brings a fresh welcome screen back.
        h.ctx.forms().release(h.ctx.forms().find(QString::fromLatin1(modules[i])));
        runEvents();
        EXPECT_EQ(h.openModules(), (QStringList{QStringLiteral("fondacc"), QStringLiteral("menuacc")}));
    }
}

// A button's object name and the complete log expected from one click on it.
struct OpenItemCase {
    const char* button;
    std::vector<const char*> steps;
};

// The breakdown button hands over a condition for an empty intervention date and presses the
// filter, while the contract and loan buttons use the form's own open-items step. All three then
// cover the filter.
TEST_F(WelcomeScreenTest, TheOpenItemButtonsFilterTheirFormAndCoverItsFilter) {
    const std::vector<OpenItemCase> cases = {
        {"Command2",
         {"panvrn:open", "panvrn:handConditions(dateinterv=[<date vide>])", "panvrn:pressFilter",
          "panvrn:showFilterCover"}},
        {"Command3", {"contrvrn:open", "contrvrn:pressOpenItems", "contrvrn:showFilterCover"}},
        {"Command4", {"pretvrn:open", "pretvrn:pressOpenItems", "pretvrn:showFilterCover"}},
    };
    // A value that is not blank, so that the reset checked at the end can be told from never
    // having been set.
    h.ctx.vars().filtre = QStringLiteral("gardé");
    for (const OpenItemCase& c : cases) {
        SCOPED_TRACE(c.button);
        h.log.clear();
        QTest::mouseClick(home().findChild<QPushButton*>(QString::fromLatin1(c.button)), Qt::LeftButton);
        runEvents();
        QStringList steps;
        for (const char* step : c.steps) steps << QString::fromUtf8(step);
        EXPECT_EQ(h.log, steps);
        // The welcome screen has closed itself, so the active form released next is the record
        // form.
        EXPECT_EQ(h.welcome(), nullptr);
        h.ctx.forms().release(h.ctx.forms().activeForm());
        runEvents();
    }
    // The open-item buttons leave filtre as it was (the background resets it).
    EXPECT_EQ(h.ctx.vars().filtre, QStringLiteral(" "));
}

TEST_F(WelcomeScreenTest, AFormThisBuildDoesNotHaveYetIsNamedAndTheScreenStays) {
    // A separate harness, because the fixture's own has already registered the record forms.
    test::WelcomeHarness bare;  // no record form registered
    bare.window.show();
    bare.openHome();
    bare.dialogs.answerMessage();
    // Index 3 is the breakdowns button, which is why the expected text names "Pannes" and panvrn.
    QTest::mouseClick(bare.welcomeWindow()->pictureButtons[3], Qt::LeftButton);
    runEvents();
    ASSERT_EQ(bare.dialogs.messages().size(), 1u);
    const test::DialogRecord m = bare.dialogs.messages()[0];
    EXPECT_EQ(m.icon, forms::MessageIcon::kInformation);
    EXPECT_EQ(m.title, QStringLiteral("Gardalis"));
    EXPECT_EQ(m.text, QStringLiteral("Le formulaire « Pannes » (panvrn) n'est pas encore disponible dans "
                                     "cette version de Gardalis."));
    // Asking for the form must not have closed the welcome screen beforehand, or the user would be
    // left with the background alone.
    EXPECT_EQ(bare.openModules(), (QStringList{QStringLiteral("fondacc"), QStringLiteral("menuacc")}));
}

TEST_F(WelcomeScreenTest, TheRoundShapeReadsTheScreenAgainOnALeftClickOnly) {
    h.openHome();
    // Added after the screen has been read, so the list still shows no rows until it is reopened.
    h.addRows("materiel", {{{{"refmat", "0001"}, {"designmat", "Ajouté après"}, {"panne", "T"}}}});
    // Turns null if the form is deleted, so a new form placed at the same address cannot pass for
    // the old one.
    QPointer<shell::MenuaccForm> first = h.welcome();
    EXPECT_EQ(home().machines->rows(), 0);
    QTest::mouseClick(home().point, Qt::RightButton);
    runEvents();
    // The right click must neither rebuild the screen nor close it.
    EXPECT_EQ(h.welcome(), first.data());
    QTest::mouseClick(home().point, Qt::LeftButton);
    runEvents();
    ASSERT_NE(h.welcome(), nullptr);
    // A different form object shows that the screen was reopened, not refreshed in place.
    EXPECT_NE(h.welcome(), first.data());
    EXPECT_EQ(home().machines->rows(), 1);
}

// -- The alert lists over a data folder

class WelcomeListsTest : public WelcomeScreenTest {
protected:
    // The rows go in before a test calls home(), since the lists are read when the screen opens.
    // The base SetUp comes first and opens nothing itself.
    void SetUp() override {
        WelcomeScreenTest::SetUp();
        h.addRows("types", {{{{"type", "pc"}, {"design", "Micro-ordinateur"}}}});
        // Two of the four rows are to be listed. 0002 has panne false; 0003 has it true but
        // carries the extra flag and must stay out. Rows 0001 and 0004 remain, and 0004 has no
        // type.
        h.addRows("materiel",
                  {{{{"refmat", "0001"}, {"designmat", "PC compta"}, {"numsalle", "S1"},
                     {"typemat", "pc"}, {"panne", "T"}}},
                   {{{"refmat", "0002"}, {"designmat", "Imprimante"}, {"panne", "F"}}},
                   {{{"refmat", "0003"}, {"designmat", "Portable"}, {"panne", "T"}}, true},
                   {{{"refmat", "0004"}, {"designmat", "Serveur"}, {"numsalle", "B2"}, {"panne", "T"}}}});
        // The software list takes titles with dispo false, so 0008 stays out.
        h.addRows("logiciel", {{{{"reflog", "0007"}, {"titre", "Tableur"}, {"dispo", "F"}}},
                               {{{"reflog", "0008"}, {"titre", "Traitement"}, {"dispo", "T"}}},
                               {{{"reflog", "0009"}, {"titre", "Dessin"}, {"dispo", "F"}}}});
        // Software 0007 has two loans yet must appear once, with the return date of the first of
        // these rows. Software 0009 has none and must still be listed, with a blank date.
        h.addRows("prets", {{{{"reflog", "0007"}, {"retour", "20240620"}}},
                            {{{"reflog", "0007"}, {"retour", "20240101"}}}});
        // Today is 17 May 2024.
        h.addRows("ctrmaint", {{{{"numcontrt", "A10"}, {"detail", "Copieurs"}, {"finmaint", "20240517"}}},
                               {{{"numcontrt", "A1"}, {"detail", "Réseau"}, {"finmaint", "20240101"}}},
                               {{{"numcontrt", "B1"}, {"detail", "Demain"}, {"finmaint", "20240518"}}},
                               {{{"numcontrt", "C1"}, {"detail", "Sans fin"}}}});
    }
    // Gathers the cells of one row as displayed, so dates are compared in their shown form.
    static QStringList rowOf(AlertList* list, int row) {
        QStringList out;
        for (int c = 0; c < list->model()->columnCount(); ++c) out << list->text(row, c);
        return out;
    }
};

TEST_F(WelcomeListsTest, ShowTheirRowsAndColumns) {
    shell::MenuaccWindow& w = home();
    ASSERT_EQ(w.machines->rows(), 2);
    EXPECT_EQ(rowOf(w.machines, 0), test::texts({"PC compta", "S1", "Micro-ordinateur"}));
    // With no type on record the third column is empty, but the machine is not dropped from the
    // list.
    EXPECT_EQ(rowOf(w.machines, 1), test::texts({"Serveur", "B2", ""}));
    ASSERT_EQ(w.software->rows(), 2);
    EXPECT_EQ(rowOf(w.software, 0), test::texts({"Tableur", "20/06/2024"}));
    // No loan matches 0009, hence the empty return date beside its title.
    EXPECT_EQ(rowOf(w.software, 1), test::texts({"Dessin", ""}));
    // An end date up to and including today counts as expired: A10 ends on 17 May and is listed,
    // B1 ends on 18 May and is not. C1 has no end date and is left out.
    ASSERT_EQ(w.contracts->rows(), 2);
    EXPECT_EQ(rowOf(w.contracts, 0), test::texts({"Copieurs", "17/05/2024", "A10"}));
    EXPECT_EQ(rowOf(w.contracts, 1), test::texts({"Réseau", "01/01/2024", "A1"}));
}

// A cell to double-click, the complete log expected from the form that opens, and the value left
// in filtre.
struct DrillCase {
    const char* list;
    int row;
    int column;
    std::vector<const char*> steps;
    const char* filtre;
};

class WelcomeDrillTest : public WelcomeListsTest, public ::testing::WithParamInterface<DrillCase> {};

// Checks both ways the chosen record travels: as a condition handed to the form, and as the key
// stored in filtre.
TEST_P(WelcomeDrillTest, ADoubleClickOpensTheRecordsOfTheRow) {
    const DrillCase& c = GetParam();
    auto* list = home().findChild<AlertList*>(QString::fromLatin1(c.list));
    ASSERT_NE(list, nullptr);
    // Cleared after the screen is open, so the log holds the effects of the double-click alone.
    h.log.clear();
    doubleClick(list, c.row, c.column);
    QStringList steps;
    for (const char* step : c.steps) steps << QString::fromUtf8(step);
    EXPECT_EQ(h.log, steps);
    // Holds the key exactly as the table stores it, trailing blanks included for a contract.
    EXPECT_EQ(h.ctx.vars().filtre, QString::fromUtf8(c.filtre));
    // The welcome screen has made way, so the active form is the record form and can be released
    // below.
    EXPECT_EQ(h.welcome(), nullptr);
    // Closing the form brings a welcome screen with its lists read anew.
    h.ctx.forms().release(h.ctx.forms().activeForm());
    runEvents();
    EXPECT_NE(h.welcome(), nullptr);
}

// Row 1 of the machine list is 0004, because 0002 and 0003 are not listed. The page is put first
// and the list page disabled before the filter runs; navigation and the New button are closed off
// last, leaving the user on that machine's open breakdowns.
const std::vector<const char*> kBreakdownsOf0004 = {
    "panvrn:open",
    "panvrn:putRecordPageFirst",
    "panvrn:setListPageEnabled(false)",
    "panvrn:handConditions(refmatos=[0004], dateinterv=[<date vide>])",
    "panvrn:pressFilter",
    "panvrn:hideNavigation",
    "panvrn:setNewEnabled(false)"};

INSTANTIATE_TEST_SUITE_P(
    Lists, WelcomeDrillTest,
    ::testing::Values(
        DrillCase{"grdMateriel", 1, 0, kBreakdownsOf0004, "0004"},
        DrillCase{"grdMateriel", 1, 1, kBreakdownsOf0004, "0004"},
        // The type column drills down too.
        DrillCase{"grdMateriel", 1, 2, kBreakdownsOf0004, "0004"},
        DrillCase{"grdLogiciel", 0, 1,
                  {"pretvrn:open", "pretvrn:handConditions(reflog=[0007])", "pretvrn:pressFilter",
                   "pretvrn:setNewEnabled(false)"},
                  "0007"},
        DrillCase{"grdLogiciel", 1, 0,
                  {"pretvrn:open", "pretvrn:handConditions(reflog=[0009])", "pretvrn:pressFilter",
                   "pretvrn:setNewEnabled(false)"},
                  "0009"},
        // The contract's key at the full width of numcontrt: A1 never finds A10.
        DrillCase{"Grid1", 1, 2,
                  {"contrvrn:open", "contrvrn:putRecordPageFirst", "contrvrn:setListPageEnabled(false)",
                   "contrvrn:handConditions(numcontrt=[A1                  ])", "contrvrn:pressFilter",
                   "contrvrn:hideNavigation", "contrvrn:setNewEnabled(false)"},
                  "A1                  "}),
    [](const auto& info) {
        // Builds names such as grdMateriel_1_2 from list, row and column, which keeps the three
        // cases on the same row apart.
        return std::string(info.param.list) + "_" + std::to_string(info.param.row) + "_" +
               std::to_string(info.param.column);
    });

TEST_F(WelcomeListsTest, ADoubleClickOutsideTheRowsOpensNothing) {
    shell::MenuaccWindow& w = home();
    // Row 1 is the last of the two listed machines, so a point 20 pixels under its lower edge
    // meets no row.
    const QRect last = w.machines->visualRect(w.machines->model()->index(1, 0));
    const QPoint below(last.center().x(), last.bottom() + 20);
    QTest::mouseClick(w.machines->viewport(), Qt::LeftButton, {}, below);
    // The click before it and this double-click together repeat what doubleClick does, but away
    // from the cells.
    QTest::mouseDClick(w.machines->viewport(), Qt::LeftButton, {}, below);
    runEvents();
    EXPECT_TRUE(h.log.isEmpty());
    EXPECT_NE(h.welcome(), nullptr);
}

TEST_F(WelcomeListsTest, EachActivationGivesTheCloseBoxBackAndPutsTheSoftwareListFirst) {
    shell::MenuaccWindow& w = home();
    // Starts from the hidden state, so that the box seen at the end must have been given back by
    // the activation.
    h.window.setCloseBoxShown(false);
    // Puts the current row on the second line, so the return to row 0 below is a visible change.
    w.software->setCurrentIndex(w.software->model()->index(1, 0));
    // A record form over the welcome screen, then closed.
    h.ctx.forms().open(QStringLiteral("materielvrn"));
    runEvents();
    EXPECT_FALSE(h.window.closeBoxShown()) << "the record form takes it away while it is open";
    // The record form was opened by name, not by a button, so the welcome screen stayed open
    // underneath. Closing the form activates it again, and w still refers to it.
    h.ctx.forms().release(h.ctx.forms().find(QStringLiteral("materielvrn")));
    runEvents();
    EXPECT_TRUE(h.window.closeBoxShown());
    // The activation moves the software list back to its first row.
    EXPECT_EQ(w.software->currentIndex().row(), 0);
}

// -- Fitting

struct FitCase {
    int width, height;
    double coefl, coefh;
};

class WelcomeFitTest : public ::testing::TestWithParam<FitCase> {};

// The width factor is width / 631. The height factor is an adjusted height / 454, and the cases
// fit three bands of width: below 700 the height less 25 (480 gives 455), from 700 to 800 plus 1
// (600 gives 601), above 800 plus 32 (768 gives 800). The cases at 699, 700 and 801 hold the
// limits in place.
TEST_P(WelcomeFitTest, FactorsByTheScreenWidth) {
    const FitCase& c = GetParam();
    const forms::ScaleFactors f = shell::welcomeFactors(c.width, c.height);
    // Half a unit of the fourth decimal, the precision to which the expected factors are written.
    EXPECT_NEAR(f.coefl, c.coefl, 5e-5);
    EXPECT_NEAR(f.coefh, c.coefh, 5e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, WelcomeFitTest,
    ::testing::Values(FitCase{640, 480, 1.0143, 1.0022}, FitCase{800, 600, 1.2678, 1.3238},
                      FitCase{1024, 768, 1.6228, 1.7621}, FitCase{699, 480, 699 / 631.0, 455 / 454.0},
                      FitCase{700, 480, 700 / 631.0, 481 / 454.0}, FitCase{801, 480, 801 / 631.0, 512 / 454.0}));

// Positions and sizes follow the two factors separately, while fonts follow their single ratio.
TEST_F(WelcomeScreenTest, ControlsAreFittedOnceFontsIncludedButTheShapeAndLine) {
    // Set before home(), because the factors are worked out from the screen size when the form
    // opens.
    h.screen.setSize(QSize(1024, 768));
    shell::MenuaccWindow& w = home();
    const forms::ScaleFactors& f = h.welcome()->factors();
    // The mean of the two factors: (1.6228 + 1.7621) / 2 is about 1.6925.
    EXPECT_NEAR(f.ratio(), 1.6925, 5e-5);
    // Label5 was drawn at 8, 36, 250 x 16, 9 points.
    auto* label = w.findChild<QLabel*>(QStringLiteral("Label5"));
    // With factors of 1.6228 and 1.7621 this gives 13, 63 and 406 x 28. Each value is rounded by
    // itself, so sums of rounded parts can differ by a pixel.
    EXPECT_EQ(label->geometry(), QRect(qRound(8 * f.coefl), qRound(36 * f.coefh), qRound(250 * f.coefl),
                                       qRound(16 * f.coefh)));
    // 9 points become about 15.2; the lists, drawn at 8, become about 13.5.
    EXPECT_NEAR(label->font().pointSizeF(), 9 * f.ratio(), 0.01);
    EXPECT_NEAR(w.machines->font().pointSizeF(), 8 * f.ratio(), 0.01);
    // The round shape keeps its 8 points, which shows that it is left out of the font fitting.
    EXPECT_NEAR(w.point->font().pointSizeF(), 8, 0.01);
    EXPECT_TRUE(w.machines->horizontalHeader()->isHidden());
    // The screen size is also stored in the shared variables, where other forms can read it.
    EXPECT_EQ(h.ctx.vars().largeur, 1024);
    EXPECT_EQ(h.ctx.vars().hauteur, 768);
    // A later resize does not fit the controls again.
    const QRect before = label->geometry();
    // Scaling an already scaled control would multiply the factors, so the geometry must stay put
    // when the window changes size.
    w.resize(800, 600);
    runEvents();
    EXPECT_EQ(label->geometry(), before);
}

// The screen size alone would give a height factor too large for this window, and the lowest
// controls would be cut off. The factor must follow the room really available.
TEST_F(WelcomeScreenTest, EveryControlShowsInAMainWindowShorterThanTheScreen) {
    h.screen.setSize(QSize(1024, 768));
    // The main window is made 208 pixels shorter than the screen before the welcome screen opens.
    h.window.resize(1024, 560);
    runEvents();
    shell::MenuaccWindow& w = home();
    const int room = h.window.host()->height();
    // Makes sure that the host is really short; otherwise the checks below would pass without
    // testing anything.
    ASSERT_LT(room, 600);
    // Compared with the factor for the full 768 lines, so it proves that the height was reduced.
    EXPECT_LT(h.welcome()->factors().coefh, shell::welcomeFactors(1024, 768).coefh);
    // Direct children only: inner widgets such as a list's viewport have positions relative to
    // their own parent, which cannot be compared with the height of the host.
    for (QWidget* control : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_LE(control->geometry().bottom(), room) << control->objectName().toStdString();
}

}  // namespace
