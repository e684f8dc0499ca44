// The handlers of the start-up tests: the French texts by error number,
// what each leaves in erreur and in the slot.
#include <gtest/gtest.h>

#include "shell/startup.h"
#include "tests/shell/shell_harness.h"

using namespace gardalis;
using core::ErrorFacts;
using forms::MessageIcon;

namespace {

const QString kText = QStringLiteral("Accès refusé : écriture de « /d/droits.mem »");

struct StartupCase {
    const char* handler;
    int number;
    MessageIcon icon;
    QString title;
    QString message;
};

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

TEST(StartupHandlersTest, StartupHandlersShowTheirTextSetErreurAndEmptyTheSlot) {
    for (const StartupCase& c : startupCases()) {
        SCOPED_TRACE(std::string(c.handler) + " " + std::to_string(c.number));
        test::ShellHarness h(false);
        h.dialogs.answerMessage();
        const bool three = std::string(c.handler) == "gesterr3";
        h.ctx.errors().install([&h, three](const ErrorFacts& f) {
            three ? shell::gesterr3(h.ctx, f) : shell::gesterr2(h.ctx, f);
        });
        h.ctx.errors().raise(
            {c.number, kText, QStringLiteral("écriture"), QStringLiteral("executer"), 12});
        ASSERT_EQ(h.dialogs.messages().size(), 1u);
        const test::DialogRecord shown = h.dialogs.messages()[0];
        EXPECT_EQ(shown.icon, c.icon);
        EXPECT_EQ(shown.title, c.title);
        EXPECT_EQ(shown.text, c.message);
        EXPECT_EQ(shown.buttons, forms::MessageButtons::kOk);
        EXPECT_EQ(h.ctx.vars().erreur, c.number);
        EXPECT_TRUE(h.ctx.errors().empty());
    }
}

}  // namespace
