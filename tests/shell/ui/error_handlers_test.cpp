// The three error handlers and the error-handler slot: the French texts by
// error number, what each leaves in erreur and in the slot.
#include <gtest/gtest.h>

#include "shell/error_handlers.h"
#include "tests/shell/ui/shell_harness.h"

using namespace gardalis;
using forms::MessageIcon;
using shell::ErrorFacts;

namespace {

// Each test here scripts one dialog answer where a box is expected, delivers an error through
// raise or a direct handler call, then reads back the recorded box, erreur and the slot. The
// startup handlers and the save handler are driven by tables of cases, each case on a fresh
// ShellHarness so that no state passes between them. The other tests look at the slot when empty
// or filled twice, and at the numbers given to engine statuses. This text stands for the engine's
// own message, which a handler either shows or replaces.
const QString kText = QStringLiteral("Accès refusé : écriture de « /d/droits.mem »");

// One error number sent to one handler. The handler is picked by name in the test body, and
// message is the whole expected text, number included.
struct StartupCase {
    const char* handler;
    int number;
    MessageIcon icon;
    QString title;
    QString message;
};

// Number 1705 replaces the engine's text, differently in each handler; the other numbers keep it
// and add a line. There the number is right-aligned in ten columns after one space: 2007 gets six
// padding blanks, 5 gets nine.
std::vector<StartupCase> startupCases() {
    return {
        {"gesterr3", 1705, MessageIcon::kInformation, QStringLiteral("Gardalis"),
         QStringLiteral("Vos droits d'accès réseau sont limités pour cette application.\n\n"
                        "Accès au logiciel en lecture seule")},
        {"gesterr2", 1705, MessageIcon::kInformation, QStringLiteral("Gardalis"),
         QStringLiteral("Un autre ordinateur utilise actuellement l'application, l'indexation ne "
                        "peut donc pas s'effectuer. !")},
        {"gesterr3", 2007, MessageIcon::kStop, QStringLiteral("Erreur Gardalis"),
         kText + QStringLiteral("\nErreur N°       2007")},
        {"gesterr2", 1884, MessageIcon::kStop, QStringLiteral("Erreur Gardalis"),
         kText + QStringLiteral("\nErreur N°       1884")},
        {"gesterr2", 5, MessageIcon::kStop, QStringLiteral("Erreur Gardalis"),
         kText + QStringLiteral("\nErreur N°          5")},
    };
}

TEST(ErrorHandlersTest, StartupHandlersShowTheirTextSetErreurAndEmptyTheSlot) {
    for (const StartupCase& c : startupCases()) {
        SCOPED_TRACE(std::string(c.handler) + " " + std::to_string(c.number));
        test::ShellHarness h(false);
        // Queued before the raise, because the box takes its answer from the script while the
        // handler runs.
        h.dialogs.answerMessage();
        const bool three = std::string(c.handler) == "gesterr3";
        // The lambda refers to h and is stored inside h.ctx, so it cannot outlive what it
        // captures.
        h.ctx.errors().install([&h, three](const ErrorFacts& f) {
            three ? shell::gesterr3(h.ctx, f) : shell::gesterr2(h.ctx, f);
        });
        // Neither "executer" nor 12 appears in an expected text: the user sees the message and the
        // number at most.
        h.ctx.errors().raise(
            {c.number, kText, QStringLiteral("écriture"), QStringLiteral("executer"), 12});
        ASSERT_EQ(h.dialogs.messages().size(), 1u);
        const forms::DialogRecord shown = h.dialogs.messages()[0];
        EXPECT_EQ(shown.icon, c.icon);
        EXPECT_EQ(shown.title, c.title);
        EXPECT_EQ(shown.text, c.message);
        EXPECT_EQ(shown.buttons, forms::MessageButtons::kOk);
        EXPECT_EQ(h.ctx.vars().erreur, c.number);
        // After a startup handler has run, a further error would meet an empty slot and get the
        // general form.
        EXPECT_TRUE(h.ctx.errors().empty());
    }
}

struct SaveCase {
    int number;
    QString message;
};

// gesterr is called directly, not through the slot, and receives the undo step as a callback. Here
// 1884 has its own text, whereas gesterr2 shows it in the numbered form.
TEST(ErrorHandlersTest, SaveHandlerShowsItsTextAndRevertsTheRowWhateverTheNumber) {
    const std::vector<SaveCase> cases = {
        {1884, QStringLiteral("Erreur, référence en double !")},
        {1705, QStringLiteral("Erreur N° 1705 : ") + kText},
        {5, QStringLiteral("Erreur N° 5 : ") + kText},
        {2001, QStringLiteral("Erreur N° 2001 : ") + kText},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.number);
        test::ShellHarness h(false);
        h.dialogs.answerMessage();
        int reverts = 0;
        // A known start value, so that the last check proves gesterr leaves erreur alone, unlike
        // the startup handlers.
        h.ctx.vars().erreur = 0;
        shell::gesterr(h.ctx, {c.number, kText}, [&reverts] { ++reverts; });
        ASSERT_EQ(h.dialogs.messages().size(), 1u);
        EXPECT_EQ(h.dialogs.messages()[0].icon, MessageIcon::kStop);
        EXPECT_EQ(h.dialogs.messages()[0].title, QStringLiteral("Erreur Gardalis"));
        EXPECT_EQ(h.dialogs.messages()[0].text, c.message);
        EXPECT_EQ(reverts, 1);
        EXPECT_EQ(h.ctx.vars().erreur, 0);
    }
}

TEST(ErrorHandlersTest, AnErrorMeetingAnEmptySlotGetsTheGeneralNumberedForm) {
    test::ShellHarness h(false);
    h.dialogs.answerMessage();
    // Nothing is installed, so raise shows the box itself; the kDamaged status comes out as number
    // 2001.
    h.ctx.errors().raise(ErrorFacts::of({xbase::Code::kDamaged, "Table « x.dbf » endommagée"}));
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_EQ(h.dialogs.messages()[0].text,
              QStringLiteral("Table « x.dbf » endommagée\nErreur N°       2001"));
    EXPECT_EQ(h.dialogs.messages()[0].title, QStringLiteral("Erreur Gardalis"));
    EXPECT_EQ(h.ctx.vars().erreur, 0);
}

// The first three checks tie engine codes to the shell's constants, the last three tie those
// constants to fixed numbers, so a change on either side shows.
TEST(ErrorHandlersTest, EngineStatusesCarryTheNumbersTheHandlersRouteOn) {
    EXPECT_EQ(ErrorFacts::of({xbase::Code::kAccessDenied, "x"}).number, shell::kErrorAccessDenied);
    EXPECT_EQ(ErrorFacts::of({xbase::Code::kDuplicateKey, "x"}).number, shell::kErrorDuplicateKey);
    EXPECT_EQ(ErrorFacts::of({xbase::Code::kRecordOutOfRange, "x"}).number,
              shell::kErrorRecordOutOfRange);
    EXPECT_EQ(shell::kErrorAccessDenied, 1705);
    EXPECT_EQ(shell::kErrorDuplicateKey, 1884);
    EXPECT_EQ(shell::kErrorRecordOutOfRange, 5);
}

TEST(ErrorHandlersTest, InstallingAHandlerReplacesTheOneInTheSlot) {
    test::ShellHarness h(false);
    QStringList calls;
    h.ctx.errors().install([&](const ErrorFacts&) { calls << QStringLiteral("premier"); });
    h.ctx.errors().install([&](const ErrorFacts&) { calls << QStringLiteral("second"); });
    // No answer is scripted because both handlers merely note their call.
    h.ctx.errors().raise({1705, kText});
    EXPECT_EQ(calls, QStringList{QStringLiteral("second")});
    // raise does not empty the slot by itself; in the startup cases it is the handler that does
    // so.
    EXPECT_FALSE(h.ctx.errors().empty());
}

}  // namespace
