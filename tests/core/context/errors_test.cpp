// The error-handler slot, the general numbered form and the handler of a
// record save: the French texts by error number.
#include <gtest/gtest.h>

#include "core/context/errors.h"
#include "tests/core/context/context_harness.h"

using namespace gardalis;
using core::ErrorFacts;
using forms::MessageIcon;

namespace {

// Every case below passes this same text, so a difference between two messages can come only from
// the number.
const QString kText = QStringLiteral("Accès refusé : écriture de « /d/droits.mem »");

struct SaveCase {
    int number;
    QString message;
};

TEST(ErrorHandlersTest, SaveHandlerShowsItsTextAndRevertsTheRowWhateverTheNumber) {
    const std::vector<SaveCase> cases = {
        {1884, QStringLiteral("Erreur, référence en double !")},
        {1705, QStringLiteral("Erreur N° 1705 : ") + kText},
        {5, QStringLiteral("Erreur N° 5 : ") + kText},
        {2001, QStringLiteral("Erreur N° 2001 : ") + kText},
    };
    // 1884 gets a text of its own, and kText is dropped; the other numbers share the form "Erreur
    // N° n : text". Number 2001 is in the list to show that a number outside the three pinned ones
    // takes that form too.
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.number);
        test::ContextHarness h;
        // One answer is queued for the one box expected. The harness is made anew for each case,
        // and its destructor fails the test if the answer was not used up.
        h.dialogs.answerMessage();
        int reverts = 0;
        core::gesterr(h.ctx, {c.number, kText}, [&reverts] { ++reverts; });
        ASSERT_EQ(h.dialogs.messages().size(), 1u);
        EXPECT_EQ(h.dialogs.messages()[0].icon, MessageIcon::kStop);
        EXPECT_EQ(h.dialogs.messages()[0].title, QStringLiteral("Erreur Gardalis"));
        EXPECT_EQ(h.dialogs.messages()[0].text, c.message);
        // Exactly one revert: the row must be put back even for a repeated key, and not twice.
        EXPECT_EQ(reverts, 1);
    }
}

TEST(ErrorHandlersTest, AnErrorMeetingAnEmptySlotGetsTheGeneralNumberedForm) {
    test::ContextHarness h;
    h.dialogs.answerMessage();
    // Nothing is installed before this, so the slot is empty. The code kDamaged comes out as
    // number 2001 on a second line, after the message.
    h.ctx.errors().raise(ErrorFacts::of({xbase::Code::kDamaged, "Table « x.dbf » endommagée"}));
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_EQ(h.dialogs.messages()[0].text,
              QStringLiteral("Table « x.dbf » endommagée\nErreur N°       2001"));
    EXPECT_EQ(h.dialogs.messages()[0].title, QStringLiteral("Erreur Gardalis"));
}

// The handlers route on these numbers, as the xBase family numbers the errors.
TEST(ErrorHandlersTest, TheNumbersTheHandlersRouteOnArePinned) {
    EXPECT_EQ(core::kErrorAccessDenied, 1705);
    EXPECT_EQ(core::kErrorDuplicateKey, 1884);
    EXPECT_EQ(core::kErrorRecordOutOfRange, 5);
}

TEST(ErrorHandlersTest, InstallingAHandlerReplacesTheOneInTheSlot) {
    test::ContextHarness h;
    QStringList calls;
    h.ctx.errors().install([&](const ErrorFacts&) { calls << QStringLiteral("premier"); });
    h.ctx.errors().install([&](const ErrorFacts&) { calls << QStringLiteral("second"); });
    h.ctx.errors().raise({1705, kText});
    // Only the second call is recorded: handlers do not chain.
    EXPECT_EQ(calls, QStringList{QStringLiteral("second")});
    EXPECT_FALSE(h.ctx.errors().empty());
}

}  // namespace
