// The scripted dialogs of the tests: what they record, what they answer,
// and how they report a dialog nobody expected.
#include <gtest/gtest.h>

#include "tests/qtsupport/qt_test_support.h"
#include "tests/support/forms/scripted_dialogs.h"

using namespace gardalis::forms;
using namespace gardalis::test;
using namespace std::chrono_literals;

namespace {

// The handler captures this, so a Harness must stay where it was built: a copy's dialogs would
// still write to the first one's failures. The list is declared first so that it exists before,
// and outlives, the dialogs that write to it.
struct Harness {
    QStringList failures;
    ScriptedDialogs dialogs{[this](const QString& what) { failures << what; }};
};

TEST(ScriptedDialogsTest, RecordsEveryDialogInOrderAndAnswersFromTheQueue) {
    Harness h;
    h.dialogs.answerMessage(Answer::kOk);
    h.dialogs.answerMessage(Answer::kNo);
    h.dialogs.answerFolder(QStringLiteral("/donnees/"));
    h.dialogs.answerLocate(QStringLiteral("/ailleurs/materiel.dbf"));

    h.dialogs.inform(MessageIcon::kStop, QStringLiteral("Erreur"), QStringLiteral("Texte"));
    // The second queued answer, kNo, is what turns into false here; the first went to the box
    // above.
    EXPECT_FALSE(h.dialogs.askYesNo(MessageIcon::kQuestion, QStringLiteral("Attention"),
                                    QStringLiteral("Supprimer ?")));
    h.dialogs.wait(QStringLiteral("Patientez"), 3000ms, WaitStyle::kUntilDone);
    EXPECT_EQ(h.dialogs.chooseFolder(), QStringLiteral("/donnees/"));
    EXPECT_EQ(h.dialogs.locateFile(QStringLiteral("materiel.dbf"), tableFilter()),
              QStringLiteral("/ailleurs/materiel.dbf"));

    // Five records for four queued answers: the wait window is recorded but takes nothing from the
    // queue, so the folder answer is still at the front for chooseFolder().
    ASSERT_EQ(h.dialogs.records().size(), 5u);
    const auto& first = h.dialogs.records()[0];
    EXPECT_EQ(first.kind, DialogKind::kMessage);
    EXPECT_EQ(first.icon, MessageIcon::kStop);
    EXPECT_EQ(first.title, QStringLiteral("Erreur"));
    EXPECT_EQ(first.text, QStringLiteral("Texte"));
    EXPECT_EQ(h.dialogs.records()[1].buttons, MessageButtons::kYesNo);
    EXPECT_EQ(h.dialogs.records()[2].kind, DialogKind::kWait);
    EXPECT_EQ(h.dialogs.records()[2].duration, 3000ms);
    // A locate dialog keeps the file name asked for in text, not in title.
    EXPECT_EQ(h.dialogs.records()[4].text, QStringLiteral("materiel.dbf"));
    EXPECT_EQ(h.dialogs.records()[4].nameFilter, tableFilter());
    EXPECT_EQ(h.dialogs.messageTexts(),
              (QStringList{QStringLiteral("Texte"), QStringLiteral("Supprimer ?")}));
    EXPECT_EQ(h.dialogs.pendingAnswers(), 0u);
    EXPECT_TRUE(h.failures.isEmpty());
}

TEST(ScriptedDialogsTest, WaitWindowsNeedNoAnswer) {
    Harness h;
    h.dialogs.wait(QStringLiteral("Lancement du filtre"), 5000ms, WaitStyle::kNoWait);
    EXPECT_TRUE(h.failures.isEmpty());
    EXPECT_EQ(h.dialogs.waits().size(), 1u);
    EXPECT_EQ(h.dialogs.waits()[0].waitStyle, WaitStyle::kNoWait);
}

TEST(ScriptedDialogsTest, ADialogWithoutAnswerIsReportedAndGetsTheSafeAnswer) {
    Harness h;
    EXPECT_FALSE(h.dialogs.askYesNo(MessageIcon::kQuestion, QStringLiteral("Attention"),
                                    QStringLiteral("Tout supprimer ?")));
    EXPECT_TRUE(h.dialogs.chooseFolder().isEmpty());
    // Both dialogs found an empty queue, so each adds one failure; the handler and unexpected()
    // must hold the same texts in the same order.
    ASSERT_EQ(h.failures.size(), 2);
    EXPECT_TRUE(h.failures[0].contains(QStringLiteral("Tout supprimer ?")));
    EXPECT_EQ(h.dialogs.unexpected(), h.failures);
}

TEST(ScriptedDialogsTest, AnAnswerOfAnotherKindIsNotTaken) {
    Harness h;
    h.dialogs.answerFolder(QStringLiteral("/donnees/"));
    h.dialogs.inform(MessageIcon::kInformation, QString(), QStringLiteral("Bonjour"));
    // The message box meets a folder step at the front. The report names that waiting kind, and
    // the step stays queued, so the later chooseFolder() still gets its path.
    ASSERT_EQ(h.failures.size(), 1);
    EXPECT_TRUE(h.failures[0].contains(QStringLiteral("choix de dossier")));
    EXPECT_EQ(h.dialogs.pendingAnswers(), 1u);
    EXPECT_EQ(h.dialogs.chooseFolder(), QStringLiteral("/donnees/"));
}

TEST(ScriptedDialogsTest, TheObserverSeesEachDialogBeforeItIsAnswered) {
    Harness h;
    h.dialogs.answerMessage();
    // A value the queue of one answer cannot produce, so an observer that never ran would show.
    // Seeing 1 proves it ran before the step was popped; 0 would mean after.
    size_t seenBefore = 99;
    h.dialogs.setObserver([&](const DialogRecord&) { seenBefore = h.dialogs.pendingAnswers(); });
    h.dialogs.inform(MessageIcon::kNone, QString(), QStringLiteral("x"));
    EXPECT_EQ(seenBefore, 1u);
}

}  // namespace
