// The handlers of the start-up tests: the French texts by error number.
#include <gtest/gtest.h>

#include "shell/startup.h"
#include "tests/qtsupport/qt_test_support.h"
#include "tests/support/forms/scripted_dialogs.h"

using namespace gardalis;
using core::ErrorFacts;
using forms::MessageIcon;

namespace {

// Runs the two start-up error handlers against scripted dialogs and compares the one message each
// shows. In the table, error 1705 gets a sentence of the handler's own with an information icon,
// while the other numbers get a stop icon and the error's text followed by its number. Each case
// has its own dialogs, so the count of messages belongs to that case alone.
const QString kText = QStringLiteral("Accès refusé : écriture de « /d/droits.mem »");

struct StartupCase {
    const char* handler;
    int number;
    MessageIcon icon;
    QString title;
    QString message;
};

// The number is right-aligned over eleven columns after the sign: seven spaces before 2007, ten
// before 5.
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

TEST(StartupHandlersTest, EachShowsItsTextForTheErrorNumber) {
    for (const StartupCase& c : startupCases()) {
        SCOPED_TRACE(std::string(c.handler) + " " + std::to_string(c.number));
        test::ScriptedDialogs dialogs(test::failTest());
        // Queued before the handler runs, because the handler asks for its answer while it shows
        // the message.
        dialogs.answerMessage();
        // The expected texts are built from the number and kText alone, so a handler that added
        // the other facts would fail the comparison.
        const ErrorFacts facts{c.number, kText, QStringLiteral("écriture"),
                               QStringLiteral("executer"), 12};
        // Made a std::string because == on two char pointers would compare addresses.
        if (std::string(c.handler) == "gesterr3")
            shell::gesterr3(dialogs, facts);
        else
            shell::gesterr2(dialogs, facts);
        ASSERT_EQ(dialogs.messages().size(), 1u);
        const test::DialogRecord shown = dialogs.messages()[0];
        EXPECT_EQ(shown.icon, c.icon);
        EXPECT_EQ(shown.title, c.title);
        EXPECT_EQ(shown.text, c.message);
        EXPECT_EQ(shown.buttons, forms::MessageButtons::kOk);
    }
}

}  // namespace
