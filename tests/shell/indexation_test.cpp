// The shell's index rebuild: the data folder read again, the rebuild's
// messages and file requests answered by the dialogs, and every failure
// shown in the numbered form.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "core/definitions.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_index.h"
#include "shell/indexation.h"
#include "tests/shell/shell_harness.h"

using namespace gardalis;
using forms::MessageIcon;

namespace {

// The data folder is remembered before each test because the rebuild reads it again instead of
// trusting the current choice.
class IndexationTest : public ::testing::Test {
protected:
    void SetUp() override { h.rememberDataFolder(); }
    test::ShellHarness h;
};

TEST_F(IndexationTest, RereadsTheDataFolderAndRebuildsWithoutAWord) {
    // A wrong folder is set on purpose. Getting the harness's folder back proves that it was read
    // again, and the silence that the rebuild ran on real tables.
    h.ctx.setChoix(QStringLiteral("/ailleurs/"));
    EXPECT_TRUE(shell::indexation(h.ctx));
    EXPECT_EQ(h.ctx.choix(), h.choix());
    EXPECT_TRUE(h.dialogs.records().empty());
}

TEST_F(IndexationTest, TheRebuildsMessagesAreShownWithTheirIconAndTitle) {
    // A breakdowns table of the old layout, without its two price fields.
    const core::TableDef* panne = core::findTable("panne");
    const std::string path = h.dataFile("panne.dbf");
    std::filesystem::remove(path);
    // The index and the memo file go with the table, so nothing of the new layout lies beside the
    // old one. Removing a file that does not exist is not an error here.
    std::filesystem::remove(xbase::indexPathOf(path));
    std::filesystem::remove(xbase::withExtension(path, ".fpt"));
    // The end of the range is excluded, so exactly the first kPanneFieldsBeforePrices fields are
    // kept.
    std::vector<xbase::FieldSpec> old(panne->fields.begin(),
                                      panne->fields.begin() + core::kPanneFieldsBeforePrices);
    const xbase::Status made = xbase::Table::create(xbase::FileSystem::local(), path, old);
    ASSERT_TRUE(made.isOk()) << made.message();
    h.dialogs.answerMessage();
    EXPECT_TRUE(shell::indexation(h.ctx));
    // Two fields are missing, yet a single message is expected, naming pxrep.
    ASSERT_EQ(h.dialogs.records().size(), 1u);
    EXPECT_EQ(h.dialogs.records()[0].icon, MessageIcon::kExclamation);
    EXPECT_TRUE(h.dialogs.records()[0].title.isEmpty());
    EXPECT_EQ(h.dialogs.records()[0].text, QStringLiteral("Ajout du champ pxrep"));
}

TEST_F(IndexationTest, AMissingTableIsAskedForInTheLocatingDialog) {
    test::TempDir elsewhere;
    const std::string moved = elsewhere.file("salles.dbf");
    // A rename works only within one file system, so both temporary folders have to be on the same
    // one. The index follows its table.
    std::filesystem::rename(h.dataFile("salles.dbf"), moved);
    std::filesystem::rename(xbase::indexPathOf(h.dataFile("salles.dbf")),
                            xbase::indexPathOf(moved));
    // The dialog's answer is a full path, whereas the request recorded below carries the bare file
    // name.
    h.dialogs.answerLocate(QString::fromStdString(moved));
    EXPECT_TRUE(shell::indexation(h.ctx));
    ASSERT_EQ(h.dialogs.records().size(), 1u);
    EXPECT_EQ(h.dialogs.records()[0].kind, test::DialogKind::kLocate);
    EXPECT_EQ(h.dialogs.records()[0].text, QStringLiteral("salles.dbf"));
    EXPECT_EQ(h.dialogs.records()[0].nameFilter, forms::tableFilter());
}

TEST_F(IndexationTest, ARebuildThatCouldNotFinishIsNeverSilent) {
    // Another workstation holds one of the eleven tables outside the
    // start-up's test.
    int ready[2];
    // The pipe lets the child say when it holds the table. Without it, the rebuild could start
    // first and succeed.
    ASSERT_EQ(::pipe(ready), 0);
    // A separate process plays the other workstation, so the table is held by someone else and not
    // by the test itself.
    const pid_t child = ::fork();
    if (child == 0) {
        auto t = xbase::Table::open(xbase::FileSystem::local(), h.dataFile("types.dbf"),
                                    {xbase::Access::kExclusive});
        const char c = t ? 'y' : 'n';
        // The child leaves through _exit so that it never runs the destructors and exit handlers
        // of the copied test process. It then pauses with the table still open, which keeps it
        // held.
        if (::write(ready[1], &c, 1) != 1) ::_exit(2);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has answered; 'n' would mean that it could not take the table and the
    // test would prove nothing.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    h.dialogs.answerMessage();
    // The result is kept and the child ended before any check, because a fatal check would return
    // from the test and leave the child waiting.
    const bool finished = shell::indexation(h.ctx);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    EXPECT_FALSE(finished);
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    const test::DialogRecord said = h.dialogs.messages()[0];
    EXPECT_EQ(said.icon, MessageIcon::kStop);
    EXPECT_EQ(said.title, QStringLiteral("Erreur Gardalis"));
    // The message has to name the table that was held, and end with the error number in its fixed
    // layout.
    EXPECT_TRUE(said.text.contains(QStringLiteral("types"))) << said.text.toStdString();
    EXPECT_TRUE(said.text.endsWith(QStringLiteral("Erreur N°       1705")))
        << said.text.toStdString();
}

}  // namespace
