// The start-up program, one case per outcome: first start with the folder
// dialog cancelled, a folder without the software table, a data folder
// that cannot be written, a main table held by another process, and all
// tests passed; then the end of the run through quitter.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/xbase/table.h"
#include "shell/quitter.h"
#include "shell/shell_forms.h"
#include "shell/startup.h"
#include "tests/shell/shell_harness.h"

using namespace gardalis;
using forms::MessageIcon;
using shell::StartOutcome;
using test::DialogKind;
using xbase::MemVar;

namespace {

// Drives the start-up against real tables in temporary folders, with the answers to its dialogs
// queued beforehand. A case arranges the files, queues the answers in the order the dialogs will
// come, calls executer, then examines the outcome, the dialog records, the tables and the access
// state. The number of rows in materiel tells whether the rebuild ran, since packing drops the row
// that addMachines marked as deleted. Another workstation is played by a child process, and a
// read-only folder by a switch on the harness's file system.
const QString kDataTitle = QStringLiteral("Où sont les données ?");

// Appends rows with these references to materiel; the ones marked '*' are
// deleted at once.
void addMachines(const std::string& path, const std::vector<std::string>& refs) {
    auto table = xbase::Table::open(xbase::FileSystem::local(), path);
    ASSERT_TRUE(table.isOk()) << table.status().message();
    for (const std::string& ref : refs) {
        xbase::Record rec = (*table)->blankRecord();
        // The comparison serves as the offset, 0 or 1: "*0043" is stored as "0043" and "0042"
        // stays whole.
        ASSERT_TRUE((*table)->setValue(rec, 0, ref.substr(ref[0] == '*')).isOk());
        ASSERT_TRUE((*table)->appendRecord(rec).isOk());
        if (ref[0] == '*') {
            // The mark is set by record number, so the row has to be appended first.
            ASSERT_TRUE((*table)->setDeleted(rec.recno, true).isOk());
        }
    }
}

// Counts deleted rows too, so {"0042", "*0043"} gives 2 until a pack and 1 after it. A table that
// cannot be opened gives 0, which matches neither.
uint32_t machineRows(const std::string& path) {
    auto table = xbase::Table::open(xbase::FileSystem::local(), path);
    return table ? (*table)->recordCount() : 0;
}

std::string counter(test::ShellHarness& h, const char* name) {
    for (const MemVar& v : h.readVars(h.dataFile("compteurs.mem")))
        if (v.name == name) return v.text;
    // Differs from a blank counter, which reads as four spaces.
    return "?";
}

// Another workstation: a child process that holds a table open for
// exclusive use until it is killed.
class Holder {
public:
    explicit Holder(const std::string& path) {
        int ready[2];
        if (::pipe(ready) != 0) std::abort();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            // The table stays in scope while the child pauses below, and that keeps the exclusive
            // use in force.
            auto table =
                xbase::Table::open(xbase::FileSystem::local(), path, {xbase::Access::kExclusive});
            const char c = table ? 'y' : 'n';
            // The byte is sent whether or not the table opened, so the parent learns of a failure
            // too. _exit leaves out the exit handlers and buffered output that the child inherited
            // from the test program.
            if (::write(ready[1], &c, 1) != 1) ::_exit(2);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char c = 0;
        // Blocks until the child has tried to open the table, so the caller never runs ahead of
        // it. The parent's write end is closed first; otherwise a child that died without writing
        // would leave this read waiting for ever.
        m_holding = ::read(ready[0], &c, 1) == 1 && c == 'y';
        ::close(ready[0]);
    }
    // waitpid returns once the child is gone, and its hold on the table with it, so the table can
    // be opened right after the Holder's block.
    ~Holder() {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    bool holding() const { return m_holding; }

private:
    pid_t m_pid = -1;
    bool m_holding = false;
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        shell::registerShellForms(h.ctx);
        // Registered after the real forms, to stand in for the password form. The release goes
        // through a zero timer because opened() is still running at this point; it happens once
        // the event loop turns, and that ends the wait for the form.
        test::registerStub(
            h.ctx, QStringLiteral("demarrage"), passwordForms,
            [](test::StubForm& f) { QTimer::singleShot(0, &f, [&f] { f.release(); }); });
        h.ctx.setEndAction([this] { ++ends; });
    }
    bool background() { return h.ctx.forms().find(QStringLiteral("fondacc")) != nullptr; }
    // Keeps the order of opening and any repeats. Tables opened by the helpers above go through
    // the local file system and do not appear here.
    std::vector<std::string> tablesTried() {
        std::vector<std::string> out;
        for (const std::string& name : h.logged.opened)
            if (std::find(shell::kExclusiveTables.begin(), shell::kExclusiveTables.end(), name) !=
                shell::kExclusiveTables.end())
                out.push_back(name);
        return out;
    }
    // The reminder has to be the last dialog, so a message shown after it would fail here. The
    // ASSERT leaves only this helper, not the calling test.
    void expectEndedThroughTheReminder() {
        EXPECT_TRUE(h.ctx.ended());
        EXPECT_EQ(ends, 1);
        ASSERT_FALSE(h.dialogs.records().empty());
        EXPECT_EQ(h.dialogs.records().back().kind, DialogKind::kWait);
        EXPECT_EQ(h.dialogs.records().back().text, shell::kBackupReminder);
        EXPECT_EQ(passwordForms, 0);
        EXPECT_TRUE(h.ctx.forms().openForms().empty());
    }

    test::ShellHarness h;
    int passwordForms = 0;
    int ends = 0;
};

TEST_F(StartupTest, FirstStartWithTheFolderDialogCancelledEndsTheRun) {
    h.dialogs.answerMessage();
    // A null string is the cancelled dialog.
    h.dialogs.answerFolder(QString());
    EXPECT_EQ(shell::executer(h.ctx), StartOutcome::kEnded);
    const auto shown = h.dialogs.records();
    // The message, the folder dialog and the closing reminder; the last takes no queued answer.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].icon, MessageIcon::kInformation);
    EXPECT_EQ(shown[0].title, kDataTitle);
    EXPECT_EQ(shown[0].text, QStringLiteral("Choisissez le répertoire de travail"));
    EXPECT_EQ(shown[1].kind, DialogKind::kFolder);
    expectEndedThroughTheReminder();
    EXPECT_TRUE(h.ctx.choix().isEmpty());
    EXPECT_FALSE(h.fs.exists(h.programFile("repertoire.mem")));
}

TEST_F(StartupTest, AFolderWithoutTheSoftwareTableIsRefusedAndForgotten) {
    test::TempDir empty;
    const QString refused = QString::fromStdString(empty.path()) + QLatin1Char('/');
    for (bool remembered : {true, false}) {
        SCOPED_TRACE(remembered ? "remembered" : "chosen");
        // Each pass needs a harness of its own, since a run that has ended leaves its context
        // ended and its dialogs recorded.
        test::ShellHarness run;
        int ends = 0;
        run.ctx.setEndAction([&ends] { ++ends; });
        if (remembered) {
            run.rememberDataFolder(refused);
        } else {
            run.dialogs.answerMessage();
            run.dialogs.answerFolder(refused);
        }
        // Answers the refusal. On the chosen route it is the second message, after the request to
        // choose a folder.
        run.dialogs.answerMessage();
        EXPECT_EQ(shell::executer(run.ctx), StartOutcome::kEnded);
        const auto messages = run.dialogs.messages();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().icon, MessageIcon::kStop);
        EXPECT_EQ(messages.back().title, kDataTitle);
        EXPECT_EQ(messages.back().text, QStringLiteral("Mauvais répertoire."));
        EXPECT_EQ(run.dialogs.records().back().text, shell::kBackupReminder);
        EXPECT_TRUE(run.ctx.ended());
        EXPECT_EQ(ends, 1);
        // The context still holds the refused folder; only the remembered file is removed, so the
        // next start asks again.
        EXPECT_EQ(run.ctx.choix(), refused);
        EXPECT_FALSE(run.fs.exists(run.programFile("repertoire.mem")));
    }
}

TEST_F(StartupTest, AReadOnlyDataFolderGivesAReadOnlyRunWithoutPasswordOrRebuild) {
    h.rememberDataFolder();
    addMachines(h.dataFile("materiel.dbf"), {"0042", "*0043"});
    // Switched on last, because the remembered folder has to be written before writes are refused.
    h.fs.setReadOnly(true);
    h.dialogs.answerMessage();
    EXPECT_EQ(shell::executer(h.ctx), StartOutcome::kReadOnly);
    ASSERT_EQ(h.dialogs.records().size(), 1u);
    const test::DialogRecord notice = h.dialogs.records()[0];
    EXPECT_EQ(notice.icon, MessageIcon::kInformation);
    EXPECT_EQ(notice.title, QStringLiteral("Gardalis"));
    EXPECT_EQ(notice.text, QStringLiteral("Vos droits d'accès réseau sont limités pour cette "
                                          "application.\n\nAccès au logiciel en lecture seule"));
    EXPECT_TRUE(h.ctx.access().readOnlyRun());
    EXPECT_FALSE(h.ctx.fullAccess());
    EXPECT_EQ(passwordForms, 0);
    EXPECT_TRUE(background());
    EXPECT_TRUE(h.ctx.errors().empty());
    // The refused write settles the outcome, so the exclusive-use test is not even begun.
    EXPECT_TRUE(tablesTried().empty());
    EXPECT_EQ(machineRows(h.dataFile("materiel.dbf")), 2u);  // not packed
    EXPECT_FALSE(h.fs.exists(h.dataFile("droits.mem")));
    EXPECT_FALSE(h.ctx.ended());
}

TEST_F(StartupTest, AMainTableHeldElsewhereSkipsTheRebuildButAsksThePassword) {
    h.rememberDataFolder();
    addMachines(h.dataFile("materiel.dbf"), {"0042", "*0043"});
    {
        // The block covers executer only: the table must be free again before machineRows opens
        // it, or the count would be 0.
        Holder other(h.dataFile("materiel.dbf"));
        ASSERT_TRUE(other.holding());
        h.dialogs.answerMessage();
        EXPECT_EQ(shell::executer(h.ctx), StartOutcome::kStarted);
    }
    ASSERT_EQ(h.dialogs.records().size(), 1u);
    const test::DialogRecord said = h.dialogs.records()[0];
    EXPECT_EQ(said.icon, MessageIcon::kInformation);
    EXPECT_EQ(said.title, QStringLiteral("Gardalis"));
    EXPECT_EQ(said.text, QStringLiteral("Un autre ordinateur utilise actuellement l'application, "
                                        "l'indexation ne peut donc pas s'effectuer. !"));
    // The test stops at the first table it cannot have: logiciel opens, materiel is held, and
    // utilisat and fourniss are not tried.
    EXPECT_EQ(tablesTried(), (std::vector<std::string>{"logiciel.dbf", "materiel.dbf"}));
    EXPECT_EQ(machineRows(h.dataFile("materiel.dbf")), 2u);
    // Still blank, where a rebuild would have written "0042".
    EXPECT_EQ(counter(h, "nbmat"), "    ");
    EXPECT_EQ(passwordForms, 1);
    EXPECT_FALSE(h.ctx.access().readOnlyRun());
    EXPECT_TRUE(h.ctx.errors().empty());
    // The write test comes first and passed, so its file is there although the exclusive-use test
    // failed.
    EXPECT_EQ(h.readVars(h.dataFile("droits.mem")),
              std::vector<MemVar>{MemVar::ofLogical("lectureseule", false)});
}

TEST_F(StartupTest, AllTestsPassedRebuildsThenAsksThePassword) {
    h.rememberDataFolder();
    addMachines(h.dataFile("materiel.dbf"), {"0042", "*0043"});
    EXPECT_EQ(shell::executer(h.ctx), StartOutcome::kStarted);
    EXPECT_TRUE(h.dialogs.records().empty());
    const std::vector<std::string> tried = tablesTried();
    // Guards the begin() + 4 below. Only the first four openings are compared, as others may
    // follow them.
    ASSERT_GE(tried.size(), 4u);
    EXPECT_EQ(
        std::vector<std::string>(tried.begin(), tried.begin() + 4),
        (std::vector<std::string>{"logiciel.dbf", "materiel.dbf", "utilisat.dbf", "fourniss.dbf"}));
    EXPECT_EQ(machineRows(h.dataFile("materiel.dbf")), 1u);  // packed
    // Taken from the row that is left; the deleted 0043 no longer counts.
    EXPECT_EQ(counter(h, "nbmat"), "0042");
    EXPECT_EQ(passwordForms, 1);
    EXPECT_FALSE(h.ctx.access().readOnlyRun());
    EXPECT_FALSE(h.ctx.ended());
    EXPECT_EQ(h.ctx.choix(), h.choix());
}

TEST_F(StartupTest, AMissingMainTableNotLocatedCountsAsAFailedTest) {
    h.rememberDataFolder();
    addMachines(h.dataFile("materiel.dbf"), {"0042", "*0043"});
    std::filesystem::remove(h.dataFile("utilisat.dbf"));
    h.dialogs.answerLocate(QString());
    h.dialogs.answerMessage();
    // The run still starts: a failed exclusive-use test costs the rebuild, not the session.
    EXPECT_EQ(shell::executer(h.ctx), StartOutcome::kStarted);
    const auto shown = h.dialogs.records();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, DialogKind::kLocate);
    EXPECT_EQ(shown[0].text, QStringLiteral("utilisat.dbf"));
    EXPECT_EQ(shown[0].nameFilter, forms::tableFilter());
    EXPECT_EQ(shown[1].title, QStringLiteral("Erreur Gardalis"));
    EXPECT_TRUE(shown[1].text.contains(QStringLiteral("utilisat.dbf")));
    EXPECT_EQ(machineRows(h.dataFile("materiel.dbf")), 2u);  // no rebuild
    EXPECT_EQ(passwordForms, 1);
}

TEST_F(StartupTest, ADamagedRepertoireIsShownThenTheFolderIsAskedFor) {
    std::ofstream(h.programFile("repertoire.mem"), std::ios::binary) << "abîmé";
    // Two messages are answered, one for the damaged file and one asking for a folder, before the
    // folder dialog comes.
    h.dialogs.answerMessage();
    h.dialogs.answerMessage();
    h.dialogs.answerFolder(h.choix());
    EXPECT_EQ(shell::executer(h.ctx), StartOutcome::kStarted);
    const auto messages = h.dialogs.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("repertoire.mem")));
    EXPECT_EQ(messages[0].title, QStringLiteral("Erreur Gardalis"));
    // The chosen folder has replaced the damaged content, so the file reads normally again.
    EXPECT_EQ(*shell::readRepertoire(h.ctx), h.choix());
    EXPECT_EQ(passwordForms, 1);
}

// Each test returns the number of the error that failed it, 0 when it
// passed.
TEST_F(StartupTest, EachTestReturnsTheNumberOfTheErrorThatFailedIt) {
    // The tests are called without executer here, so the data folder has to be set by hand.
    h.ctx.setChoix(h.choix());
    EXPECT_EQ(shell::writeTest(h.ctx).error, 0);
    EXPECT_EQ(shell::exclusiveUseTest(h.ctx).error, 0);
    {
        // The last of the four main tables, so the three before it open and the failure still has
        // to be reported.
        Holder other(h.dataFile("fourniss.dbf"));
        ASSERT_TRUE(other.holding());
        h.dialogs.answerMessage();
        EXPECT_EQ(shell::exclusiveUseTest(h.ctx).error, 1705);
    }
    std::filesystem::remove(h.dataFile("logiciel.dbf"));
    h.dialogs.answerLocate(QString());
    h.dialogs.answerMessage();
    // A missing table gives its own code as the number, while a table in use and a refused write
    // both give 1705.
    EXPECT_EQ(shell::exclusiveUseTest(h.ctx).error, static_cast<int>(xbase::Code::kNotFound));
    h.fs.setReadOnly(true);
    h.dialogs.answerMessage();
    const shell::TestOutcome refused = shell::writeTest(h.ctx);
    EXPECT_EQ(refused.error, 1705);
    EXPECT_FALSE(refused.passed());
    EXPECT_TRUE(h.ctx.errors().empty());
}

TEST_F(StartupTest, QuitterRemindsOnceThenEndsEverything) {
    h.ctx.setChoix(h.choix());
    forms::Form* fond = h.ctx.forms().open(QStringLiteral("fondacc"));
    // Runs inside the event loop of the wait below, so quitter is called while a form is still
    // being waited for.
    QTimer::singleShot(0, [this] { shell::quitter(h.ctx); });
    // False tells the waiting caller that the run ended, so it must not go on as after an ordinary
    // release.
    EXPECT_FALSE(h.ctx.forms().waitUntilReleased(fond));
    // The second call must do nothing: one reminder and one end are counted below.
    shell::quitter(h.ctx);
    ASSERT_EQ(h.dialogs.records().size(), 1u);
    EXPECT_EQ(h.dialogs.records()[0].text, shell::kBackupReminder);
    EXPECT_EQ(h.dialogs.records()[0].duration, std::chrono::milliseconds(3000));
    EXPECT_EQ(h.dialogs.records()[0].waitStyle, forms::WaitStyle::kUntilDone);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(h.ctx.ended());
    EXPECT_TRUE(h.ctx.forms().openForms().empty());
    // After the end the registry opens nothing and returns null, even for a registered name.
    EXPECT_EQ(h.ctx.forms().open(QStringLiteral("fondacc")), nullptr);
}

// A new user: the folder is chosen, the tables are rebuilt, the password
// is defined and confirmed in the real form, and the background opens.
TEST(StartupFirstRunTest, FromTheFolderDialogToTheBackgroundScreen) {
    test::ShellHarness h;
    shell::registerShellForms(h.ctx);
    h.dialogs.answerMessage();
    h.dialogs.answerFolder(h.choix());
    h.dialogs.answerMessage();  // "Re-saisissez..."
    // executer does not return until the password form is done, so the typing has to come from the
    // event loop. The function is named and captured by reference so that it can schedule itself
    // again; it lives until executer has returned.
    std::function<void()> drive = [&] {
        forms::Form* form = h.ctx.forms().find(QStringLiteral("demarrage"));
        if (!form) {
            // The form is not open yet, so look again in 10 ms.
            QTimer::singleShot(10, drive);
            return;
        }
        auto* entry = test::child<QLineEdit>(form->window(), QStringLiteral("Text1"));
        auto* ok = test::child<QPushButton>(form->window(), QStringLiteral("Command2"));
        // The first round defines the password and the second confirms it. The form is looked up
        // before each round because entry and ok die with it.
        for (int i = 0; i < 2 && h.ctx.forms().contains(form); ++i) {
            QTest::keyClicks(entry, QStringLiteral("motdepasse"));
            QTest::mouseClick(ok, Qt::LeftButton);
        }
    };
    QTimer::singleShot(0, drive);
    EXPECT_EQ(shell::executer(h.ctx), StartOutcome::kStarted);
    EXPECT_EQ(h.dialogs.messageTexts(),
              (QStringList{QStringLiteral("Choisissez le répertoire de travail"),
                           QStringLiteral("Re-saisissez votre mot de passe pour confirmer")}));
    EXPECT_EQ(*shell::readRepertoire(h.ctx), h.choix());
    // Defining the password also grants full access, with no further entry asked.
    EXPECT_TRUE(h.ctx.fullAccess());
    EXPECT_EQ(h.ctx.forms().activeFormName(), QStringLiteral("fondacc"));
    EXPECT_FALSE(h.ctx.ended());
}

}  // namespace
