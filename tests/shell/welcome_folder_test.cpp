// The data folder of the welcome screen: its check at every opening, with
// one more choice offered and the run ended through quitter when that fails
// too, and "Changer de répertoire", after which the administrator grant is
// dropped and the run is read-only exactly when the new folder cannot be
// written.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "core/datafolder.h"
#include "tests/shell/welcome_harness.h"

using namespace gardalis;
using forms::MessageIcon;
using test::runEvents;

namespace {

// A folder whose entries cannot be created, removed or renamed, root
// included (chmod stops no root), for as long as the guard lives.
class ImmutableFolder {
public:
    // Tries to set the immutable flag and remembers whether the command succeeded. Error output is
    // dropped because failure is an expected outcome on some file systems; callers ask on() and
    // skip.
    explicit ImmutableFolder(const std::string& dir) : m_dir(dir) {
        int code = 0;
        test::runCommand("chattr +i " + test::shellQuote(dir) + " 2>/dev/null", &code);
        m_on = code == 0;
    }
    // The flag has to go before the temporary folder is deleted, since an immutable folder refuses
    // removal of its entries. Nothing is undone when setting it failed.
    ~ImmutableFolder() {
        if (m_on) test::runCommand("chattr -i " + test::shellQuote(m_dir));
    }
    bool on() const { return m_on; }

private:
    std::string m_dir;
    bool m_on = false;
};

// One expected message box. The texts are UTF-8 literals, converted when compared.
struct Shown {
    MessageIcon icon;
    const char* title;
    const char* text;
};

// Gives each test three folders: the harness's own data folder, already remembered as the one in
// use, a second valid one, and one without tables. A test scripts the dialogs, opens the home or
// clicks the change button, then checks boxes, open forms and the remembered folder.
class WelcomeFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.registerRecordForms();
        h.window.show();
        // Only other receives tables; empty is left bare on purpose, to be refused as a data
        // folder.
        xbase::Status st = core::createDataFolder(xbase::FileSystem::local(), other.path());
        ASSERT_TRUE(st.isOk()) << st.message();
    }
    // Adds the final slash, so the result can be compared with choix() and the stored folder.
    QString folder(const test::TempDir& dir) const { return QString::fromStdString(dir.path()) + QLatin1Char('/'); }
    // Reads the stored choice back from its file rather than from ctx. The fallback text cannot be
    // mistaken for a folder path when nothing is stored.
    QString remembered() {
        auto choix = shell::readRepertoire(h.ctx);
        return choix ? *choix : QStringLiteral("<aucun>");
    }
    // Compares the boxes shown since the harness was built, in order, so an extra or missing box
    // fails as well.
    void expectMessages(const std::vector<Shown>& want) {
        const auto got = h.dialogs.messages();
        // The sizes must agree before the loop indexes both lists; on a mismatch the texts
        // actually shown are printed. The assertion leaves this helper, not the calling test.
        ASSERT_EQ(got.size(), want.size()) << h.dialogs.messageTexts().join(QStringLiteral(" | ")).toStdString();
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].icon, want[i].icon) << i;
            EXPECT_EQ(got[i].title, QString::fromUtf8(want[i].title)) << i;
            EXPECT_EQ(got[i].text, QString::fromUtf8(want[i].text)) << i;
        }
    }
    // The run ended through quitter, once, with its reminder.
    void expectEnded() {
        EXPECT_TRUE(h.ctx.ended());
        // Exactly one wait message, so ending the run twice would be caught here.
        ASSERT_EQ(h.dialogs.waits().size(), 1u);
        EXPECT_EQ(h.dialogs.waits()[0].text,
                  QStringLiteral("Pensez à réaliser régulièrement une sauvegarde des fichiers"));
        EXPECT_TRUE(h.ctx.forms().openForms().empty());
    }
    // Looks for an exact base name in the log, upper and lower case being distinct. Tests clear
    // the log first, so that earlier opens do not count.
    bool opened(const char* file) const {
        return std::count(h.logged.opened.begin(), h.logged.opened.end(), std::string(file)) > 0;
    }

    // Declared first, so it is destroyed last, after the two folders below.
    test::WelcomeHarness h;
    test::TempDir other;  // a second data folder
    test::TempDir empty;  // a folder without the tables
};

// -- The check at the opening

TEST_F(WelcomeFolderTest, NoRememberedFolderAndTheDialogCancelledEndTheRun) {
    // The harness constructor has stored its data folder; removing it gives the state of a first
    // start.
    ASSERT_TRUE(shell::removeRepertoire(h.ctx).isOk());
    h.dialogs.answerMessage();
    // An empty string is how the script plays a cancelled folder dialog. The order of the three
    // answers follows the run: invitation, folder choice, closing message.
    h.dialogs.answerFolder(QString());
    h.dialogs.answerMessage();
    h.logged.opened.clear();
    h.openHome();
    expectMessages({{MessageIcon::kInformation, "Où sont les données ?", "Choisissez le répertoire de travail"},
                    {MessageIcon::kExclamation, "Erreur !", "Relancez le programme"}});
    expectEnded();
    // The run must end before a table is touched, not after a failed attempt.
    EXPECT_FALSE(opened("materiel.dbf"));
    EXPECT_FALSE(shell::repertoireExists(h.ctx));
}

TEST_F(WelcomeFolderTest, AStoredFolderWithoutTablesThenAGoodOneReplacesIt) {
    // Done while choix is still the harness's folder, because setRun grants administrator rights
    // for the folder in use at that moment.
    h.setRun(test::AccessRun::kAdministrator);
    // Overwrites the stored folder with the bare one; the coming check reads this value.
    h.rememberDataFolder(folder(empty));
    // Upper-case file names are found too.
    ASSERT_TRUE(xbase::FileSystem::local().rename(other.file("materiel.dbf"), other.file("MATERIEL.DBF")).isOk());
    // The marked row exists only in this folder, so seeing it later proves that the list was read
    // from the new place. It needs panne true to be listed as broken down.
    test::WelcomeHarness::addRowsTo(other.file("MATERIEL.DBF"),
                                    {{{{"refmat", "0001"}, {"designmat", "Poste de l'autre dossier"}, {"panne", "T"}}}});
    h.dialogs.answerMessage();
    h.dialogs.answerFolder(folder(other));
    h.openHome();
    expectMessages({{MessageIcon::kExclamation, "Mauvais répertoire !",
                     "Veuillez sélectionner un répertoire qui contient les données de GARDALIS"}});
    ASSERT_NE(h.welcomeWindow(), nullptr);
    // The stored value and the one in memory are checked apart: a change of only one would send
    // the next start to the old folder.
    EXPECT_EQ(remembered(), folder(other));
    EXPECT_EQ(h.ctx.choix(), folder(other));
    EXPECT_EQ(h.welcomeWindow()->folderBox->text(), QStringLiteral("Répertoire de travail : ") + folder(other));
    EXPECT_EQ(h.welcomeWindow()->machines->text(0, 0), QStringLiteral("Poste de l'autre dossier"));
    // The grant was for the first folder: none on this one, which was tested for writing.
    EXPECT_FALSE(h.ctx.fullAccess());
    EXPECT_FALSE(h.ctx.access().readOnlyRun());
    EXPECT_TRUE(xbase::FileSystem::local().exists(other.file("droits.mem")));
}

TEST_F(WelcomeFolderTest, AStoredFolderWithoutTablesThenAnotherEndsTheRunAndForgetsIt) {
    h.rememberDataFolder(folder(empty));
    test::TempDir another;
    h.dialogs.answerMessage();
    // Given without a final slash, and refused for its missing tables all the same.
    h.dialogs.answerFolder(QString::fromStdString(another.path()));
    h.dialogs.answerMessage();
    h.logged.opened.clear();
    h.openHome();
    expectMessages({{MessageIcon::kExclamation, "Mauvais répertoire !",
                     "Veuillez sélectionner un répertoire qui contient les données de GARDALIS"},
                    {MessageIcon::kExclamation, "Erreur !", "Mauvais répertoire ! Relancez le programme"}});
    expectEnded();
    // Choosing a second wrong folder clears the stored choice, while cancelling that dialog keeps
    // it, as the next test shows.
    EXPECT_FALSE(shell::repertoireExists(h.ctx));
    EXPECT_FALSE(opened("materiel.dbf"));
}

TEST_F(WelcomeFolderTest, AStoredFolderWithoutTablesAndTheSecondChoiceCancelledEndTheRun) {
    h.rememberDataFolder(folder(empty));
    h.dialogs.answerMessage();
    h.dialogs.answerFolder(QString());
    h.dialogs.answerMessage();
    h.openHome();
    expectMessages({{MessageIcon::kExclamation, "Mauvais répertoire !",
                     "Veuillez sélectionner un répertoire qui contient les données de GARDALIS"},
                    {MessageIcon::kExclamation, "Erreur !", "Relancez le programme"}});
    expectEnded();
    // The bad folder stays stored after a cancel, so the next start would meet the same refusal.
    EXPECT_EQ(remembered(), folder(empty));
}

TEST_F(WelcomeFolderTest, ATableThatCannotBeOpenedIsSaidOnceAndTheBackgroundStays) {
    // The folder still holds its other tables, so it passes the check; the trouble arises when
    // prets.dbf is needed.
    ASSERT_TRUE(xbase::FileSystem::local().remove(h.dataFile("prets.dbf")).isOk());
    // A single answer is scripted, so a second box would find none.
    h.dialogs.answerMessage();
    h.openHome();
    runEvents();
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_EQ(h.dialogs.messages()[0].title, QStringLiteral("Erreur Gardalis"));
    // The welcome screen is not left half open: the background alone remains, and the run goes on.
    EXPECT_EQ(h.openModules(), QStringList{QStringLiteral("fondacc")});
    EXPECT_FALSE(h.ctx.ended());
}

// -- Changer de répertoire

TEST_F(WelcomeFolderTest, ChangeCancelledChangesNothing) {
    h.setRun(test::AccessRun::kAdministrator);
    h.openHome();
    // A QPointer turns null when its form is deleted, so the later comparison shows that the same
    // form survived.
    QPointer<shell::MenuaccForm> screen = h.welcome();
    // The raw file is kept for comparison, which also catches a rewrite with other contents.
    const std::string before = test::runCommand("cat " + test::shellQuote(h.programFile("repertoire.mem")));
    h.dialogs.answerFolder(QString());
    QTest::mouseClick(h.welcomeWindow()->changeFolder, Qt::LeftButton);
    runEvents();
    EXPECT_EQ(h.welcome(), screen.data());
    EXPECT_EQ(h.ctx.choix(), h.choix());
    EXPECT_EQ(test::runCommand("cat " + test::shellQuote(h.programFile("repertoire.mem"))), before);
    EXPECT_EQ(h.welcomeWindow()->folderBox->text(), QStringLiteral("Répertoire de travail : ") + h.choix());
    EXPECT_TRUE(h.ctx.fullAccess());
    EXPECT_TRUE(h.dialogs.messages().empty());
}

TEST_F(WelcomeFolderTest, ChangeToADataFolderDropsTheGrantAndAsksItsPassword) {
    h.setRun(test::AccessRun::kAdministrator);
    test::WelcomeHarness::addRowsTo(other.file("materiel.dbf"),
                                    {{{{"refmat", "0001"}, {"designmat", "Poste de l'autre dossier"}, {"panne", "T"}}}});
    h.openHome();
    h.dialogs.answerFolder(QString::fromStdString(other.path()));  // no final separator
    QTest::mouseClick(h.welcomeWindow()->changeFolder, Qt::LeftButton);
    runEvents();
    EXPECT_EQ(h.ctx.choix(), folder(other));
    EXPECT_EQ(remembered(), folder(other));
    EXPECT_FALSE(h.ctx.fullAccess());
    EXPECT_FALSE(h.ctx.access().readOnlyRun());
    EXPECT_TRUE(xbase::FileSystem::local().exists(other.file("droits.mem")));
    // Changing folder closes the background and the welcome screen; they come back after the
    // password form has been answered.
    EXPECT_EQ(h.openModules(), QStringList{QStringLiteral("demarrage")});
    // "Annuler": consultation, then the background and a welcome screen on the new folder.
    forms::Form* password = h.ctx.forms().find(QStringLiteral("demarrage"));
    test::child<QPushButton>(password->window(), QStringLiteral("Optiongroup1/Option2"))->click();
    runEvents();
    EXPECT_EQ(h.openModules(), (QStringList{QStringLiteral("fondacc"), QStringLiteral("menuacc")}));
    EXPECT_EQ(h.welcomeWindow()->folderBox->text(), QStringLiteral("Répertoire de travail : ") + folder(other));
    EXPECT_EQ(h.welcomeWindow()->machines->text(0, 0), QStringLiteral("Poste de l'autre dossier"));
    EXPECT_TRUE(h.dialogs.messages().empty());
}

TEST_F(WelcomeFolderTest, ChangeToAFolderWithoutTablesEndsTheRunAfterThePasswordForm) {
    h.setRun(test::AccessRun::kAdministrator);
    h.openHome();
    // The choice is accepted at this point without a message; the refusal comes at the next
    // opening.
    h.dialogs.answerFolder(folder(empty));
    QTest::mouseClick(h.welcomeWindow()->changeFolder, Qt::LeftButton);
    runEvents();
    // Nothing is written into a folder that is not a data folder.
    EXPECT_FALSE(xbase::FileSystem::local().exists(empty.file("droits.mem")));
    EXPECT_FALSE(h.ctx.fullAccess());
    ASSERT_EQ(h.openModules(), QStringList{QStringLiteral("demarrage")});
    // These answers are queued only now, after the password form is up. A box shown any earlier
    // would have found no answer, which pins down when the folder is checked.
    h.dialogs.answerMessage();
    h.dialogs.answerFolder(QString());
    h.dialogs.answerMessage();
    forms::Form* password = h.ctx.forms().find(QStringLiteral("demarrage"));
    test::child<QPushButton>(password->window(), QStringLiteral("Optiongroup1/Option2"))->click();
    runEvents();
    expectMessages({{MessageIcon::kExclamation, "Mauvais répertoire !",
                     "Veuillez sélectionner un répertoire qui contient les données de GARDALIS"},
                    {MessageIcon::kExclamation, "Erreur !", "Relancez le programme"}});
    expectEnded();
}

TEST_F(WelcomeFolderTest, ChangeToAReadOnlyFolderMakesAReadOnlyRunWithoutPassword) {
    h.setRun(test::AccessRun::kAdministrator);
    // Locked after SetUp has created the tables in it. As a local, the guard is destroyed before
    // the fixture's folders, so the lock is lifted before the cleanup.
    ImmutableFolder guard(other.path());
    // Without the flag the folder would be writable and the test would prove nothing.
    if (!guard.on()) GTEST_SKIP() << "chattr +i is not possible on this file system";
    h.openHome();
    h.dialogs.answerFolder(folder(other));
    h.dialogs.answerMessage();
    QTest::mouseClick(h.welcomeWindow()->changeFolder, Qt::LeftButton);
    runEvents();
    expectMessages({{MessageIcon::kInformation, "Gardalis",
                     "Vos droits d'accès réseau sont limités pour cette application.\n\n"
                     "Accès au logiciel en lecture seule"}});
    EXPECT_TRUE(h.ctx.access().readOnlyRun());
    EXPECT_FALSE(h.ctx.fullAccess());
    // No "demarrage" here: a password could grant no writing in a folder that refuses it, so the
    // run goes straight to the home.
    EXPECT_EQ(h.openModules(), (QStringList{QStringLiteral("fondacc"), QStringLiteral("menuacc")}));
    EXPECT_EQ(h.ctx.choix(), folder(other));
}

TEST_F(WelcomeFolderTest, AReadOnlyRunChangedToAWritableFolderWritesAgain) {
    // Only the run's state is read-only; the harness's folder itself can be written.
    h.setRun(test::AccessRun::kReadOnly);
    h.openHome();
    h.dialogs.answerFolder(folder(other));
    QTest::mouseClick(h.welcomeWindow()->changeFolder, Qt::LeftButton);
    runEvents();
    // The state is worked out anew for the chosen folder, not carried over, and the password is
    // asked since rights can be granted again.
    EXPECT_FALSE(h.ctx.access().readOnlyRun());
    EXPECT_EQ(h.openModules(), QStringList{QStringLiteral("demarrage")});
}

}  // namespace
