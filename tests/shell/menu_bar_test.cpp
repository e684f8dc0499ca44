// The menu bar: its ten pads, their popups and shortcuts, the rule that
// dims eight pads and "Editer document" while a record form is active, and
// what each command does in an administrator run, in consultation and in a
// read-only run.
#include "shell/menu_bar.h"

#include <gtest/gtest.h>

#include <QMenuBar>
#include <QTest>

#include "shell/conf_file.h"
#include "shell/menu_commands.h"
#include "tests/shell/welcome_harness.h"

using namespace gardalis;
using test::AccessRun;
using test::runEvents;

namespace {

// Each test gets its own harness, with the home already open, and its own menu bar built on the
// harness's context and window. The parameterised fixtures below derive from this one and so start
// from the same state.
class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The forms are registered before the home opens, so that any command can find its module
        // by name later. The window is shown because the shortcut test needs it active and looks
        // at whether popups are visible.
        h.registerRecordForms();
        h.window.show();
        h.openHome();
    }
    QAction* pad(const char* name) { return menu.pad(QString::fromLatin1(name)); }
    QAction* bar(const char* name) { return menu.bar(QString::fromLatin1(name)); }
    // A command chosen by the user: its bar triggered, the events run.
    void choose(const char* name) {
        // A pad name given here finds no bar and stops at the assertion. ASSERT_NE leaves this
        // helper but not the calling test, which goes on with nothing chosen.
        QAction* a = bar(name);
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
        runEvents();
    }
    // A record form active above the welcome screen.
    void openRecordForm(const char* module = "materielvrn") {
        // The default module's window has the name FormMatos, the one that dims the pads. The
        // events are run before returning, so callers can look at the enabled states at once.
        h.ctx.forms().open(QString::fromLatin1(module));
        runEvents();
    }

    // Declared before the menu, which takes references into it: members are built in this order
    // and destroyed in reverse, so the menu goes first.
    test::WelcomeHarness h;
    shell::MenuBar menu{h.ctx, h.window};
};

// -- The pads and their popups

struct PadCase {
    // Serves both as the pad's object name and as the suffix of the generated test's name, so it
    // has to be unique and made of letters, digits or underscores.
    const char* name;
    const char* prompt;
    // A bare Qt key without its modifier: the test adds Alt, so Qt::Key_F stands for Alt+F.
    int key;  // 0: no shortcut
    // True when a record form on top disables the pad, and its shortcut if it has one.
    bool dims;
    // In popup order, since the test compares whole lists: two bars swapped fail as surely as one
    // missing. An empty list also fits a pad without a popup.
    std::vector<std::pair<const char*, const char*>> bars;  // command, prompt
};

class MenuPadTest : public MenuBarTest, public ::testing::WithParamInterface<PadCase> {};

// Checks the pad at rest first, then opens a record form for the dimming rule. The order matters,
// because the pads are compared while only the home is open and the harness is not put back
// afterwards.
TEST_P(MenuPadTest, HasItsPromptShortcutRuleAndBars) {
    const PadCase& c = GetParam();
    QAction* p = pad(c.name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->text(), QString::fromUtf8(c.prompt));
    // In a QAction's text an ampersand marks a mnemonic. The pads have none, as their Alt keys
    // come from separate QShortcut objects; a bar may still have one, as "À &propos de
    // Gardalis..." does.
    EXPECT_FALSE(p->text().contains(QLatin1Char('&')));
    EXPECT_TRUE(p->shortcut().isEmpty()) << "no shortcut is shown beside a prompt";
    QShortcut* sc = menu.shortcut(QString::fromLatin1(c.name));
    // For a pad without a key the lookup must give null, not a shortcut with an empty sequence.
    // Only padfournisseu has key 0 in the table below.
    if (c.key) {
        ASSERT_NE(sc, nullptr);
        EXPECT_EQ(sc->key(), QKeySequence(Qt::ALT | Qt::Key(c.key)));
    } else {
        EXPECT_EQ(sc, nullptr);
    }
    std::vector<std::pair<QString, QString>> got;
    // padaide has no popup, so the loop is skipped and the empty list equals its empty expected
    // one.
    if (QMenu* popup = p->menu())
        for (QAction* a : popup->actions()) got.emplace_back(a->objectName(), a->text());
    std::vector<std::pair<QString, QString>> want;
    for (const auto& [name, prompt] : c.bars) want.emplace_back(QString::fromLatin1(name), QString::fromUtf8(prompt));
    EXPECT_EQ(got, want);
    // The rule: dimmed over a record form or not.
    openRecordForm();
    EXPECT_EQ(p->isEnabled(), !c.dims);
    // The shortcut is an object apart from the pad's action, so its state is checked on its own: a
    // dimmed pad with a live shortcut would still open from the keyboard.
    if (sc) {
        EXPECT_EQ(sc->isEnabled(), !c.dims);
    }
}

// One test for each pad, named after it. Eight rows have dims set; padedition and paddivers do
// not, as both keep commands that are usable over a record form. A pad added to the bar needs a
// row here and a place in the ordered list of the next test.
INSTANTIATE_TEST_SUITE_P(
    Checklist, MenuPadTest,
    ::testing::Values(
        PadCase{"padfichier", "Fichier", Qt::Key_F, true,
                {{"lancerindexation", "Indexation"}, {"quitterappli", "Quitter"}}},
        PadCase{"padedition", "Edition", Qt::Key_E, false,
                {{"parametrerdocuments", "Paramétrage documents"}, {"editerdocument", "Editer document"}}},
        PadCase{"padsalles", "Salles", Qt::Key_S, true, {{"ouvrirsalles", "Fichier"}}},
        PadCase{"padmachines", "Machines", Qt::Key_M, true,
                {{"ouvrirmateriel", "Matériel"}, {"ouvrircomposants", "Composants"}, {"ouvrirpannes", "Pannes"}}},
        PadCase{"padlogiciels", "Logiciels", Qt::Key_L, true,
                {{"ouvrirlogiciels", "Inventaire"}, {"ouvrirprets", "Prêts"}}},
        // Alt+F is Fichier's alone: two shortcuts on one key would both be dead.
        PadCase{"padfournisseu", "Fournisseurs", 0, true,
                {{"ouvrirfournisseurs", "Fichier"}, {"ouvrircontrats", "Contrats"}}},
        PadCase{"padutilisateu", "Utilisateurs", Qt::Key_U, true, {{"ouvrirutilisateurs", "Fichier"}}},
        PadCase{"padreseau", "Réseau", Qt::Key_R, true, {{"ouvrirreseau", "Connections"}}},
        PadCase{"paddivers", "Divers", Qt::Key_D, false,
                {{"ouvririnfosysteme", "Informations système de Kavrel"},
                 {"ouvrirapplications", "Applications installées"},
                 {"importerdepuiskavrel", "Importer depuis Kavrel"},
                 {"effacermotdepasse", "Changer de mot de passe"},
                 {"apropos", "À &propos de Gardalis..."}}},
        PadCase{"padaide", "?", Qt::Key_Question, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuBarTest, PadsStandInTheirOrderAndImportHasItsSubmenu) {
    QStringList names;
    // Read from the window's own bar, so the test covers what is really installed there and in
    // which order.
    for (QAction* p : h.window.menuBar()->actions()) names << p->objectName();
    EXPECT_EQ(names, test::texts({"padfichier", "padedition", "padsalles", "padmachines", "padlogiciels",
                                  "padfournisseu", "padutilisateu", "padreseau", "paddivers", "padaide"}));
    QMenu* import = bar("importerdepuiskavrel")->menu();
    ASSERT_NE(import, nullptr);
    // An assertion and not an expectation, because the lines below index both entries.
    ASSERT_EQ(import->actions().size(), 2);
    EXPECT_EQ(import->actions()[0]->objectName(), QStringLiteral("importermachines"));
    EXPECT_EQ(import->actions()[0]->text(), QStringLiteral("Machines"));
    EXPECT_EQ(import->actions()[1]->objectName(), QStringLiteral("importerlogiciels"));
    EXPECT_EQ(import->actions()[1]->text(), QStringLiteral("Logiciels"));
    // Help has no popup: triggering the pad itself runs the command, which is why the access test
    // treats it apart.
    EXPECT_EQ(pad("padaide")->menu(), nullptr);
}

// -- The rule

TEST_F(MenuBarTest, OverARecordFormEditionKeepsTheDesignerAndDiversStaysWhole) {
    openRecordForm();
    EXPECT_EQ(h.ctx.forms().activeFormName(), QStringLiteral("FormMatos"));
    // Edition stays enabled as a pad, and the rule goes down to its bars: the designer is
    // available, the preview is not.
    EXPECT_TRUE(bar("parametrerdocuments")->isEnabled());
    EXPECT_FALSE(bar("editerdocument")->isEnabled());
    for (const char* name : {"ouvririnfosysteme", "ouvrirapplications", "importerdepuiskavrel",
                             "importermachines", "importerlogiciels", "effacermotdepasse", "apropos"})
        EXPECT_TRUE(bar(name)->isEnabled()) << name;
    // The import forms, record forms themselves, open over a record form.
    h.setRun(AccessRun::kAdministrator);
    choose("importermachines");
    EXPECT_EQ(h.log.last(), QStringLiteral("parc:open"));
    // Closing the record forms brings the rule back.
    h.ctx.forms().release(h.ctx.forms().find(QStringLiteral("parc")));
    h.ctx.forms().release(h.ctx.forms().find(QStringLiteral("materielvrn")));
    runEvents();
    for (QAction* p : menu.pads()) EXPECT_TRUE(p->isEnabled()) << p->objectName().toStdString();
    EXPECT_TRUE(bar("editerdocument")->isEnabled());
}

TEST_F(MenuBarTest, AnotherWindowOfARecordFormSetLeavesEveryPadAvailable) {
    // The breakdowns form's statistics window is named Form1, not FormMatos.
    h.ctx.forms().registerForm(QStringLiteral("statistiques"), [this] {
        return std::make_unique<test::FakeRecordForm>(QStringLiteral("statistiques"), h.log,
                                                      QStringLiteral("Form1"));
    });
    // The breakdowns form stays open beneath the statistics window, so the pads are enabled here
    // because of which form is active, not because no record form is open.
    openRecordForm("panvrn");
    h.ctx.forms().open(QStringLiteral("statistiques"));
    runEvents();
    for (QAction* p : menu.pads()) EXPECT_TRUE(p->isEnabled()) << p->objectName().toStdString();
    EXPECT_TRUE(bar("editerdocument")->isEnabled());
}

TEST_F(MenuBarTest, ShortcutsOpenTheirPadUnlessItIsDimmed) {
    h.window.activateWindow();
    // Qt delivers a shortcut only in the active window, so a key sent before activation could be
    // lost and fail the test for no good reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.window));
    QTest::keyClick(&h.window, Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(h.window.menuBar()->activeAction(), pad("padlogiciels"));
    EXPECT_TRUE(pad("padlogiciels")->menu()->isVisible());
    // An open popup takes the keyboard, so it is closed before the next key is sent.
    pad("padlogiciels")->menu()->close();
    runEvents();
    // Over a record form Alt+F opens nothing, Alt+D opens Divers.
    openRecordForm();
    h.window.activateWindow();
    QTest::keyClick(&h.window, Qt::Key_F, Qt::AltModifier);
    EXPECT_FALSE(pad("padfichier")->menu()->isVisible());
    // Fournisseurs begins with the same letter and must not answer to Alt+F while Fichier is
    // dimmed.
    EXPECT_FALSE(pad("padfournisseu")->menu()->isVisible());
    // The signal is emitted directly, so this step covers the link from the shortcut to its popup
    // and not the delivery of the key.
    emit menu.shortcut(QStringLiteral("paddivers"))->activated();
    EXPECT_TRUE(pad("paddivers")->menu()->isVisible());
    pad("paddivers")->menu()->close();
}

// -- Access: what each command does in the three runs

enum class Outcome { kRuns, kRefused };

// What one command is expected to do in each kind of run. The outcomes are positional: {kRuns,
// kRefused, kRefused} means that only the administrator may run it.
struct AccessCase {
    const char* command;
    Outcome administrator, consultation, readOnly;
};

// The parameter pairs one command with one run, so each pair is a test with a fresh harness and no
// command sees what another one left behind.
class MenuAccessTest : public MenuBarTest,
                       public ::testing::WithParamInterface<std::tuple<AccessCase, AccessRun>> {
protected:
    // Runs the command and tells whether it was refused; `ran` checks that
    // it did its work otherwise.
    void runCommand(const char* command, Outcome want) {
        // A successful reset shows a message, so its answer is queued before the command starts.
        // For a refusal the test body has already queued one, and a second would be left over.
        // QByteArray compares the text, where two char pointers would compare addresses.
        if (QByteArray(command) == "effacermotdepasse" && want == Outcome::kRuns) h.dialogs.answerMessage();
        // padaide is a pad and not a bar, so choose() would not find it.
        if (QByteArray(command) == "padaide") {
            pad("padaide")->trigger();
            runEvents();
            return;
        }
        choose(command);
    }
    // Searches all messages shown since the records were cleared. Text, stop icon and empty title
    // must all match, so another error message does not pass for a refusal.
    bool refused() const {
        const auto shown = h.dialogs.messages();
        return std::any_of(shown.begin(), shown.end(), [](const test::DialogRecord& m) {
            return m.text == shell::kRefusal && m.icon == forms::MessageIcon::kStop && m.title.isEmpty();
        });
    }
};

// Gives the module a command opens, or null for one that opens no form; the test then goes by the
// command's name. For example ouvrirprets gives pretvrn, and quitterappli gives null.
const char* openedBy(const char* command) {
    static const std::map<std::string, const char*> forms = {
        {"ouvrirsalles", "sallvrn"},         {"ouvrirmateriel", "materielvrn"},
        {"ouvrircomposants", "compvrn"},     {"ouvrirpannes", "panvrn"},
        {"ouvrirlogiciels", "logivrn"},      {"ouvrirprets", "pretvrn"},
        {"ouvrirfournisseurs", "fournvrn"},  {"ouvrircontrats", "contrvrn"},
        {"ouvrirutilisateurs", "utilivrn"},  {"ouvrirreseau", "reseau"},
        {"ouvririnfosysteme", "waitscan"},   {"ouvrirapplications", "espiolog"},
        {"importermachines", "parc"},        {"importerlogiciels", "logscan"},
        {"apropos", "apropos"}};
    auto it = forms.find(command);
    return it == forms.end() ? nullptr : it->second;
}

// Prepares what any command might need, runs it, checks whether it was refused, then checks the
// effect that belongs to that command. Both directions are tested: a refused command must also
// have left its work undone.
TEST_P(MenuAccessTest, RunsOrIsRefused) {
    const auto& [c, run] = GetParam();
    h.setRun(run);
    // A help page to open, and a password to clear.
    ASSERT_EQ(test::runCommand("touch " + test::shellQuote(h.programFile("PRÉSENTATION GARDALIS.HTM"))), "");
    // The salt and hash are filler. The test looks only at whether the file is still there.
    ASSERT_TRUE(shell::writeConf(h.ctx.fileSystem(), h.dataFile("conf.dbf"), std::string(32, 'a'), std::string(64, 'b')).isOk());
    // Drops earlier messages, so that refused() judges this command alone.
    h.dialogs.clearRecords();
    const Outcome want = run == AccessRun::kAdministrator ? c.administrator
                         : run == AccessRun::kConsultation ? c.consultation
                                                      : c.readOnly;
    // The answer is queued beforehand, because the message is shown while the command is still
    // running.
    if (want == Outcome::kRefused) h.dialogs.answerMessage();
    runCommand(c.command, want);
    EXPECT_EQ(refused(), want == Outcome::kRefused);
    const std::string name = c.command;
    const bool ran = want == Outcome::kRuns;
    if (const char* module = openedBy(c.command)) {
        // The form must be there when the command ran and absent when it was refused, so a refusal
        // that opened the form anyway fails here.
        EXPECT_EQ(h.ctx.forms().find(QString::fromLatin1(module)) != nullptr, ran) << module;
    } else if (name == "parametrerdocuments") {
        EXPECT_EQ(h.reports.calls.contains(QStringLiteral("design")), ran);
    } else if (name == "effacermotdepasse") {
        // The reset deletes the file, so it exists exactly when the command did not run.
        EXPECT_EQ(xbase::FileSystem::local().exists(h.dataFile("conf.dbf")), !ran);
    } else if (name == "padaide") {
        // Help, quitting and the preview are allowed in all three runs, so their branches do not
        // look at the outcome.
        EXPECT_EQ(h.opener.opened.size(), 1);
    } else if (name == "quitterappli") {
        EXPECT_TRUE(h.ctx.ended());
    } else if (name == "lancerindexation") {
        // Refused: nothing was closed; run: the home again.
        EXPECT_EQ(h.openModules(), (QStringList{QStringLiteral("fondacc"), QStringLiteral("menuacc")}));
        EXPECT_EQ(h.welcome() != nullptr, true);
    } else if (name == "editerdocument") {
        EXPECT_EQ(h.reports.calls, QStringList{QStringLiteral("editDocument")});
    }
}

// Short names for the table below, where the scoped form would hide the pattern of the outcomes.
constexpr Outcome kRuns = Outcome::kRuns;
constexpr Outcome kRefused = Outcome::kRefused;

// 21 commands in three runs make 63 tests. A new command needs a row here and, if it opens a form,
// an entry in openedBy(); with neither that nor a branch of its own, only its refusal is checked.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, MenuAccessTest,
    ::testing::Combine(
        ::testing::Values(AccessCase{"lancerindexation", kRuns, kRuns, kRefused},
                          AccessCase{"quitterappli", kRuns, kRuns, kRuns},
                          AccessCase{"parametrerdocuments", kRuns, kRefused, kRefused},
                          AccessCase{"editerdocument", kRuns, kRuns, kRuns},
                          AccessCase{"ouvrirsalles", kRuns, kRuns, kRuns},
                          AccessCase{"ouvrirmateriel", kRuns, kRuns, kRuns},
                          AccessCase{"ouvrircomposants", kRuns, kRuns, kRuns},
                          AccessCase{"ouvrirpannes", kRuns, kRuns, kRuns},
                          AccessCase{"ouvrirlogiciels", kRuns, kRuns, kRuns},
                          AccessCase{"ouvrirprets", kRuns, kRuns, kRuns},
                          AccessCase{"ouvrirfournisseurs", kRuns, kRuns, kRuns},
                          AccessCase{"ouvrircontrats", kRuns, kRuns, kRuns},
                          AccessCase{"ouvrirutilisateurs", kRuns, kRuns, kRuns},
                          AccessCase{"ouvrirreseau", kRuns, kRuns, kRuns},
                          AccessCase{"ouvririnfosysteme", kRuns, kRefused, kRefused},
                          AccessCase{"ouvrirapplications", kRuns, kRefused, kRefused},
                          AccessCase{"importermachines", kRuns, kRefused, kRefused},
                          AccessCase{"importerlogiciels", kRuns, kRefused, kRefused},
                          AccessCase{"effacermotdepasse", kRuns, kRefused, kRefused},
                          AccessCase{"apropos", kRuns, kRuns, kRuns},
                          AccessCase{"padaide", kRuns, kRuns, kRuns}),
        ::testing::Values(AccessRun::kAdministrator, AccessRun::kConsultation, AccessRun::kReadOnly)),
    [](const auto& info) {
        std::string run = test::runName(std::get<1>(info.param));
        // GoogleTest accepts only letters, digits and underscores in a parameter's name, so spaces
        // in the run's name are replaced.
        std::replace(run.begin(), run.end(), ' ', '_');
        return std::string(std::get<0>(info.param).command) + "_" + run;
    });

TEST_F(MenuBarTest, TheRecordFormBarsOpenOverTheActiveFormAndCloseNothing) {
    // A QPointer turns null when its object is destroyed, so the comparison at the end fails if
    // the screen was closed and built again.
    QPointer<shell::MenuaccForm> screen = h.welcome();
    choose("ouvrirpannes");
    EXPECT_EQ(h.openModules(), (test::texts({"fondacc", "menuacc", "panvrn"})));
    // The whole log is compared: a single opening, with no release of any other record form.
    EXPECT_EQ(h.log, QStringList{QStringLiteral("panvrn:open")});
    // Closing it makes the welcome screen beneath active again, not a new one.
    h.ctx.forms().release(h.ctx.forms().find(QStringLiteral("panvrn")));
    runEvents();
    EXPECT_EQ(h.welcome(), screen.data());
    EXPECT_EQ(h.ctx.forms().activeFormName(), QStringLiteral("Form1"));
}

}  // namespace
