// The administrator password form, driven through its controls: its look,
// what each outcome of the password rules shows and does (definition and
// confirmation, blank and wrong entries and the end of the run, an
// unusable conf.dbf, a failed definition, consultation). The rules
// themselves are tested without widgets in password_rules_test.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "shell/conf_file.h"
#include "shell/demarrage_form.h"
#include "shell/password.h"
#include "shell/quitter.h"
#include "shell/shell_forms.h"
#include "tests/shell/shell_harness.h"

using namespace gardalis;
using forms::MessageIcon;
using shell::DemarrageForm;
using test::child;
using xbase::MemVar;

namespace {

using test::readBytes;

const QString kConfirm = QStringLiteral("Re-saisissez votre mot de passe pour confirmer");
const QString kWrong = QStringLiteral("Mauvais mot de passe");

// Opens the password form over a data folder without conf.dbf, the state in which the first entry
// defines the password. Tests that need another state write their files before typing, since the
// form is already open by then.
class DemarrageFormTest : public ::testing::Test {
protected:
    // The folder and the form registrations come before the opening, which looks the form up by
    // name. The cast is unchecked and relies on "demarrage" being registered as a DemarrageForm. A
    // fatal failure here makes googletest skip the test body.
    void SetUp() override {
        h.ctx.setChoix(h.choix());
        shell::registerShellForms(h.ctx);
        form = static_cast<DemarrageForm*>(h.ctx.forms().open(QStringLiteral("demarrage")));
        ASSERT_NE(form, nullptr);
        window = form->window();
        test::runEvents();
    }

    QLineEdit* entry() { return child<QLineEdit>(window, QStringLiteral("Text1")); }
    QPushButton* ok() { return child<QPushButton>(window, QStringLiteral("Command2")); }
    // The button sits inside an option group, so it is reached by a path of two object names.
    QPushButton* cancel() {
        return child<QPushButton>(window, QStringLiteral("Optiongroup1/Option2"));
    }
    // Focus is given first so that a later Tab really leaves the box, which is one of the ways to
    // run the check.
    void type(const QString& text) {
        entry()->setFocus();
        QTest::keyClicks(entry(), text);
    }
    void typeAndOk(const QString& text) {
        type(text);
        QTest::mouseClick(ok(), Qt::LeftButton);
    }
    // Asks the list of open forms about the pointer instead of calling the form, which may already
    // be gone when a test wants to know.
    bool open() { return h.ctx.forms().contains(form); }
    bool backgroundOpen() { return h.ctx.forms().find(QStringLiteral("fondacc")) != nullptr; }
    // Writes conf.dbf directly, without the define and confirm steps. Give the password in upper
    // case and without outer spaces: that is how an entry is hashed, so "secret" typed in the box
    // matches "SECRET" here.
    void storePassword(const char* password) {
        const std::string sel = *shell::newSalt();
        ASSERT_TRUE(
            xbase::writeMemVars(h.fs, h.dataFile("conf.dbf"),
                                {MemVar::ofText("sel", sel),
                                 MemVar::ofText("empreinte", shell::hashEntry(password, sel))})
                .isOk());
    }

    test::ShellHarness h;
    // Neither pointer is owned by the fixture. Once open() is false, neither may be used, nor the
    // helpers that look up controls through the window.
    DemarrageForm* form = nullptr;
    QWidget* window = nullptr;
};

TEST_F(DemarrageFormTest, CarriesItsNamesCaptionsAndNoCloseBox) {
    EXPECT_EQ(window->objectName(), QStringLiteral("demarrage"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Saisie du mot de passe administrateur"));
    // No title bar of the window manager's, whose buttons some managers
    // keep whatever the form asks: the form's own shows the caption.
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinMaxButtonsHint);
    auto* caption = child<QLabel>(window, QStringLiteral("TitleBar"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("Saisie du mot de passe administrateur"));
    EXPECT_TRUE(caption->isVisible());
    // The caption lies within a one-pixel edge: at most 1 from the top, and 2 narrower than the
    // window, one for each side.
    EXPECT_LE(caption->y(), 1);
    EXPECT_EQ(caption->width(), window->width() - 2);
    EXPECT_LT(caption->geometry().bottom(), entry()->y());
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(child<QLabel>(window, QStringLiteral("Label3"))->text(),
              QStringLiteral("Mot de passe :"));
    EXPECT_EQ(ok()->text(), QStringLiteral("Ok"));
    EXPECT_EQ(cancel()->text(), QStringLiteral("Annuler"));
    EXPECT_EQ(cancel()->toolTip(),
              QStringLiteral("Cliquez ici pour lancer le logiciel en mode consultation"));
    EXPECT_EQ(entry()->toolTip(), QStringLiteral("Saisissez un mot de passe pour pouvoir créer, "
                                                 "modifier ou supprimer des fiches"));
    // Tab from the entry box therefore does not land on the button that starts consultation.
    EXPECT_FALSE(cancel()->focusPolicy() & Qt::TabFocus);
    type(QStringLiteral("abc"));
    // The text itself is turned to upper case, not just its display, which shows one star for each
    // character.
    EXPECT_EQ(entry()->text(), QStringLiteral("ABC"));
    EXPECT_EQ(entry()->displayText(), QStringLiteral("***"));
    // Centred on the screen.
    EXPECT_NEAR(window->geometry().center().x(), 1024 / 2, 1);
    EXPECT_NEAR(window->geometry().center().y(), 768 / 2, 1);
}

TEST_F(DemarrageFormTest, BlankEntriesDoNothing) {
    QTest::mouseClick(ok(), Qt::LeftButton);
    // Spaces alone count as blank. With no conf.dbf yet, taking them as an entry would define a
    // password made of nothing.
    typeAndOk(QStringLiteral("   "));
    // Leaving the box runs the check too, so it has to ignore a blank entry just as Ok does.
    QTest::keyClick(entry(), Qt::Key_Tab);
    test::runEvents();
    EXPECT_TRUE(h.dialogs.records().empty());
    EXPECT_FALSE(h.fs.exists(h.dataFile("conf.dbf")));
    EXPECT_EQ(form->tentatives(), 0);
    EXPECT_TRUE(open());
}

TEST_F(DemarrageFormTest, TheFirstEntryDefinesThePasswordAndTheNextOneConfirmsIt) {
    // Answers are queued before the action that shows the message, because the form waits for its
    // answer inside the click.
    h.dialogs.answerMessage();
    typeAndOk(QStringLiteral("  secret "));
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_EQ(h.dialogs.messages()[0].text, kConfirm);
    EXPECT_EQ(h.dialogs.messages()[0].icon, MessageIcon::kExclamation);
    EXPECT_TRUE(h.dialogs.messages()[0].title.isEmpty());
    const shell::StoredPassword stored = shell::readConf(h.fs, h.choix().toStdString());
    ASSERT_EQ(stored.kind, shell::StoredPassword::Kind::kHashed);
    // The salt is not known in advance, so the expected hash is computed again with the one read
    // from the file. "  secret " must give the hash of "SECRET": outer spaces dropped, letters in
    // upper case.
    EXPECT_EQ(stored.empreinte, shell::hashEntry("SECRET", stored.sel));
    EXPECT_TRUE(entry()->text().isEmpty());
    // Defining the password is not an attempt, so the confirmation starts with the count still at
    // 0.
    EXPECT_EQ(form->tentatives(), 0);
    ASSERT_TRUE(open());

    // Confirmed without the spaces and with Return instead of Ok: both spellings must reach the
    // same hash, and both keys and mouse the same check.
    type(QStringLiteral("secret"));
    QTest::keyClick(entry(), Qt::Key_Return);
    EXPECT_FALSE(open());
    EXPECT_TRUE(backgroundOpen());
    // Success shows in three places: the right held in memory for this folder, the access of the
    // running program, and the value written to acces.mem.
    EXPECT_TRUE(h.ctx.access().administratorFor(h.choix()));
    EXPECT_TRUE(h.ctx.fullAccess());
    EXPECT_EQ(h.readVars(h.programFile("acces.mem")),
              std::vector<MemVar>{MemVar::ofLogical("accestotal", true)});
}

TEST_F(DemarrageFormTest, ThreeWrongEntriesEndTheRunThroughTheReminder) {
    storePassword("SECRET");
    // An earlier run left full access in the file. The last check of this test uses it to prove
    // that a rejection does not write there.
    ASSERT_TRUE(xbase::writeMemVars(h.fs, h.programFile("acces.mem"),
                                    {MemVar::ofLogical("accestotal", true)})
                    .isOk());
    // Four answers for five records: three wrong entries and the rejection are messages, while the
    // closing reminder is a timed wait that needs none.
    for (int i = 0; i < 4; ++i) h.dialogs.answerMessage();
    typeAndOk(QStringLiteral("un"));
    // One click on Ok counts once, even though the box may lose the focus on the way.
    EXPECT_EQ(form->tentatives(), 1);
    EXPECT_TRUE(open());
    // Leaving the box by Tab runs the check as well.
    type(QStringLiteral("deux"));
    QTest::keyClick(entry(), Qt::Key_Tab);
    test::runEvents();
    EXPECT_EQ(form->tentatives(), 2);
    EXPECT_FALSE(h.ctx.ended());
    typeAndOk(QStringLiteral("trois"));

    const std::vector<test::DialogRecord> shown = h.dialogs.records();
    // The order is part of the check: records 0 to 2 are the wrong entries, 3 is the rejection and
    // 4 the reminder.
    ASSERT_EQ(shown.size(), 5u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shown[i].text, kWrong);
        EXPECT_EQ(shown[i].icon, MessageIcon::kStop);
        EXPECT_TRUE(shown[i].title.isEmpty());
    }
    EXPECT_EQ(shown[3].text, QStringLiteral("Rejet"));
    EXPECT_EQ(shown[3].title, QStringLiteral("Gardalis"));
    EXPECT_EQ(shown[4].kind, test::DialogKind::kWait);
    EXPECT_EQ(shown[4].text, shell::kBackupReminder);
    EXPECT_EQ(shown[4].duration, std::chrono::milliseconds(3000));
    EXPECT_TRUE(h.ctx.ended());
    // The password form is closed with the rest, so from here on only the context and the files
    // may be looked at.
    EXPECT_TRUE(h.ctx.forms().openForms().empty());
    EXPECT_FALSE(h.ctx.access().administratorFor(h.choix()));
    EXPECT_TRUE(shell::readAcces(h.ctx));  // not written
}

TEST_F(DemarrageFormTest, AnUnusableConfAcceptsNoEntryAndSaysSo) {
    // Bytes that cannot be read as variables. The file exists, so the entry must not be taken as a
    // first definition.
    const std::string damaged(48, '\x7f');
    std::ofstream(h.dataFile("conf.dbf"), std::ios::binary) << damaged;
    h.dialogs.answerMessage();
    typeAndOk(QStringLiteral("secret"));
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    const test::DialogRecord said = h.dialogs.messages()[0];
    EXPECT_EQ(said.icon, MessageIcon::kStop);
    EXPECT_EQ(said.title, QStringLiteral("Erreur Gardalis"));
    // The text begins with the problem found in the file, which names it, and ends with the fixed
    // advice checked next.
    EXPECT_TRUE(said.text.contains(QStringLiteral("conf.dbf"))) << said.text.toStdString();
    EXPECT_TRUE(said.text.endsWith(QStringLiteral(
        "\nAucun mot de passe ne peut être accepté tant que ce fichier n'est pas réparé ou "
        "supprimé.\nChoisissez « Annuler » pour consulter les fiches.")));
    EXPECT_TRUE(entry()->text().isEmpty());
    // Compared byte for byte: refusing the entry must not overwrite or repair the file.
    EXPECT_EQ(readBytes(h.dataFile("conf.dbf")), damaged);
    EXPECT_TRUE(open());
    // Consultation stays possible while the file is damaged, and it is the way out that the
    // message offers.
    QTest::mouseClick(cancel(), Qt::LeftButton);
    EXPECT_FALSE(open());
    EXPECT_FALSE(h.ctx.access().administratorFor(h.choix()));
    EXPECT_FALSE(shell::readAcces(h.ctx));
}
TEST_F(DemarrageFormTest, AnnulerStartsConsultationWhateverAccesHeld) {
    ASSERT_TRUE(xbase::writeMemVars(h.fs, h.programFile("acces.mem"),
                                    {MemVar::ofLogical("accestotal", true)})
                    .isOk());
    // Full access is set up both in acces.mem and in memory, so that Annuler has to withdraw each
    // of them. Clearing only one would fail a check below.
    h.ctx.access().grantAdministrator(h.choix());
    QTest::mouseClick(cancel(), Qt::LeftButton);
    EXPECT_FALSE(open());
    EXPECT_TRUE(backgroundOpen());
    EXPECT_FALSE(shell::readAcces(h.ctx));
    EXPECT_FALSE(h.ctx.fullAccess());
    // Cancelling defines no password.
    EXPECT_FALSE(h.fs.exists(h.dataFile("conf.dbf")));
}

TEST_F(DemarrageFormTest, AFailedDefinitionIsShownAndDefinesNothing) {
    // The failure is provoked in the file system, so the entry passes the form's own checks and
    // fails only on writing.
    h.fs.setReadOnly(true);
    h.dialogs.answerMessage();
    typeAndOk(QStringLiteral("secret"));
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_EQ(h.dialogs.messages()[0].title, QStringLiteral("Erreur Gardalis"));
    // The run of spaces before the number belongs to the message's layout and is compared exactly.
    EXPECT_TRUE(h.dialogs.messages()[0].text.endsWith(QStringLiteral("Erreur N°       1705")));
    EXPECT_FALSE(h.fs.exists(h.dataFile("conf.dbf")));
    // The form stays open after the failure, so the user can try again or choose consultation.
    EXPECT_TRUE(open());
}

}  // namespace
