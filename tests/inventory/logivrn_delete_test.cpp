// Removing titles from the software form and what becomes of their
// installation rows: the card's deletion (both questions asked before
// anything goes, the rows removed with the title in one commit), the
// delete-all of the titles a filter shows, the question per deleted title
// after the list's "Valider". instalog is read back from disk after each.
#include <gtest/gtest.h>

#include "tests/inventory/software_harness.h"

namespace gardalis::test {
namespace {

using forms::Answer;
using inventory::LogivrnForm;

// Compared as a whole, line breaks included, so a change of wording in the form has to be made
// here as well.
const QString kRemoveQuestion =
    QStringLiteral("Voulez-vous enlever ce logiciel\nde toutes les machines\ndans lesquelles il est affecté ?");
const QString kConfirm = QStringLiteral("Etes vous certain de vouloir supprimer cette fiche ?");


// The answers stand in the order the questions are asked. The title depends on the second alone;
// its rows go when both are yes.
struct CardCase {
    const char* name;
    Answer removeRows;
    Answer confirm;
    bool titleKept;
    bool rowsKept;
};

class CardDeletion : public ::testing::TestWithParam<CardCase> {};

// Deletes title 0001, which has two of the four installation rows, and reads both tables back from
// disk.
TEST_P(CardDeletion, AsksBothQuestionsBeforeAnythingGoes) {
    const CardCase c = GetParam();
    SoftwareHarness h;
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    goToKey(*form, "0001");
    ASSERT_TRUE(form->modify());
    // Answers are used up in the order they are queued: the rows first, the confirmation second.
    h.dialogs.answerMessage(c.removeRows);
    h.dialogs.answerMessage(c.confirm);
    // Nothing is removed while the questions are open.
    h.dialogs.setObserver([&](const DialogRecord&) { EXPECT_EQ(h.installations().size(), 4u); });
    form->deleteRecord();
    // The observer expects four rows each time it is called, which no longer holds once a deletion
    // has gone through, so it is taken off.
    h.dialogs.setObserver({});
    const QStringList asked = h.dialogs.messageTexts();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], kRemoveQuestion);
    EXPECT_EQ(asked[1], kConfirm);
    EXPECT_EQ(h.dialogs.messages()[0].icon, forms::MessageIcon::kQuestion);
    EXPECT_EQ(h.dialogs.messages()[0].title, QString());
    const auto titles = h.titles();
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "0001"), c.titleKept ? 1 : 0);
    const auto rows = h.installations();
    // The first half of a pair is the title's reference, so this counts the rows of 0001.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const Pair& p) { return p.first == "0001"; }),
              c.rowsKept ? 2 : 0);
    EXPECT_EQ(rows.size(), c.rowsKept ? 4u : 2u) << "other titles' rows stay";
}

// YesNo is the telling case: the yes to removing the rows must have no effect once the deletion
// itself is declined.
INSTANTIATE_TEST_SUITE_P(Answers, CardDeletion,
                         ::testing::Values(CardCase{"YesYes", Answer::kYes, Answer::kYes, false, false},
                                           CardCase{"YesNo", Answer::kYes, Answer::kNo, true, true},
                                           CardCase{"NoYes", Answer::kNo, Answer::kYes, false, true},
                                           CardCase{"NoNo", Answer::kNo, Answer::kNo, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The title and its rows go in one commit: a row another workstation holds
// keeps both.
TEST(CardDeletionRefused, ARowHeldElsewhereKeepsTheTitleAndAllItsRows) {
    // The held row is one of the two that belong to 0001. Its lock must stop the other row and the
    // title from going as well.
    SoftwareHarness h;
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    goToKey(*form, "0001");
    ASSERT_TRUE(form->modify());
    // A second session stands for the other workstation. It and its view stay alive to the end of
    // the test, so the lock is still held during the deletion.
    xbase::Session other(xbase::FileSystem::local());
    auto held = other.open(h.path("instalog"), "autre");
    ASSERT_TRUE(held.isOk());
    ASSERT_TRUE((*held)->goTo(2u).isOk());  // 0001 on 0043
    ASSERT_TRUE((*held)->lockRow().isOk());
    h.dialogs.answerMessage(Answer::kYes);
    h.dialogs.answerMessage(Answer::kYes);
    h.dialogs.answerMessage();  // the refusal
    form->deleteRecord();
    // Two questions and then the refusal: the lock is met after both answers are given.
    ASSERT_EQ(h.dialogs.messages().size(), 3u);
    EXPECT_EQ(h.titles().size(), 4u);
    EXPECT_EQ(h.installations().size(), 4u);
    EXPECT_EQ(form->mode(), recordform::Mode::kEdit) << "the card stays as it was";
    form->cancel();
}

// ------------------------------------------------------------ delete-all and the list's Valider

const QString kDeleteAllQuestion = QStringLiteral(
    "Etes vous certain de vouloir\nsupprimer l'ensemble des logiciels\nvisibles dans ce tableau,\n"
    "ainsi que leur affectation dans les machines ?");

// The title's name goes in place of %1; the rest must match the form's text exactly.
QString perTitleQuestion(const char* titre) {
    return QStringLiteral("Voulez-vous enlever %1 des machines\ndans lequel il était affecté ?")
        .arg(QString::fromUtf8(titre));
}

// The "ttx" filter shows 0001 and 0003. Deleting them takes three of the four installation rows
// and leaves the pair of 0002, which the filter hid.
TEST(LogivrnDeleteAll, YesRemovesTheFilteredTitlesAndTheirRowsAlone) {
    SoftwareHarness h;
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    form->quickFilter(QStringLiteral("type"), QStringLiteral("ttx"));
    ASSERT_EQ(form->rows().rowCount(), 2);
    form->enterDeletionMode();
    h.dialogs.answerMessage(Answer::kYes);
    form->deleteAllShown();
    EXPECT_EQ(h.dialogs.messageTexts(), QStringList{kDeleteAllQuestion}) << "no title is left with rows to ask about";
    EXPECT_EQ(h.dialogs.messages()[0].title, QStringLiteral("Attention"));
    EXPECT_EQ(h.titles(), (std::vector<std::string>{"0002", "0004"}));
    EXPECT_EQ(h.installations(), pairs({{"0002", "0042"}}));
    EXPECT_FALSE(form->deletionMode());
    EXPECT_TRUE(form->filterMode()) << "the filter stays in force";
}

// A mark made earlier is independent of the delete-all: declining the latter still removes 0001,
// and the question about its machines follows.
TEST(LogivrnDeleteAll, NoDeletesNothingAndStillAsksAboutTitlesMarkedEarlier) {
    SoftwareHarness h;
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    form->enterDeletionMode();
    // 0001 is marked by its box, then the delete-all is answered No.
    const int row = form->rows().rowOf(xbase::RowId::stored(1));
    // rowOf turns a record number into the row now shown; a negative value would mean the record
    // is not in the list.
    ASSERT_GE(row, 0);
    ASSERT_TRUE(form->rows().setDeleted(row, true).isOk());
    // The first No declines the delete-all, the second keeps the machine rows of 0001.
    h.dialogs.answerMessage(Answer::kNo);
    h.dialogs.answerMessage(Answer::kNo);
    form->deleteAllShown();
    EXPECT_EQ(h.dialogs.messageTexts(), (QStringList{kDeleteAllQuestion, perTitleQuestion("Traitement de texte")}));
    EXPECT_EQ(h.titles(), (std::vector<std::string>{"0002", "0003", "0004"}));
    EXPECT_EQ(h.installations().size(), 4u) << "No leaves the machines their rows";
    EXPECT_FALSE(form->deletionMode());
}

// rowsLeft counts all installation rows: 4 - 2 = 2 after a yes, 4 after a no.
struct ValiderCase {
    const char* name;
    Answer answer;
    size_t rowsLeft;
};

class ListValider : public ::testing::TestWithParam<ValiderCase> {};

// Marks two titles, one with machines and one without, and commits the list.
TEST_P(ListValider, AsksPerDeletedTitle) {
    const ValiderCase c = GetParam();
    SoftwareHarness h;
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    form->enterDeletionMode();
    for (uint32_t recno : {1u, 4u}) {  // Traitement de texte (two machines), Antivirus (none)
        const int row = form->rows().rowOf(xbase::RowId::stored(recno));
        ASSERT_GE(row, 0);
        ASSERT_TRUE(form->rows().setDeleted(row, true).isOk());
    }
    // One answer for two deleted titles: Antivirus is on no machine, so there is nothing to ask
    // about it.
    h.dialogs.answerMessage(c.answer);
    ASSERT_TRUE(form->commitList().committed);
    EXPECT_EQ(h.dialogs.messageTexts(), QStringList{perTitleQuestion("Traitement de texte")});
    EXPECT_EQ(h.dialogs.messages()[0].icon, forms::MessageIcon::kQuestion);
    EXPECT_EQ(h.titles(), (std::vector<std::string>{"0002", "0003"}));
    EXPECT_EQ(h.installations().size(), c.rowsLeft);
}

INSTANTIATE_TEST_SUITE_P(Answers, ListValider,
                         ::testing::Values(ValiderCase{"Yes", Answer::kYes, 2}, ValiderCase{"No", Answer::kNo, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// No filter is set, so all four titles are to go. The lock on the third record must keep the other
// three too, and the installation rows with them.
TEST(LogivrnDeleteAll, ARefusedWriteRemovesNeitherTitlesNorRows) {
    SoftwareHarness h;
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    form->enterDeletionMode();
    // Another workstation holds a row of the titles.
    xbase::Session other(xbase::FileSystem::local());
    auto held = other.open(h.path("logiciel"), "autre");
    ASSERT_TRUE(held.isOk());
    ASSERT_TRUE((*held)->goTo(3u).isOk());
    ASSERT_TRUE((*held)->lockRow().isOk());
    h.dialogs.answerMessage(Answer::kYes);
    h.dialogs.answerMessage();  // the refusal
    form->deleteAllShown();
    EXPECT_EQ(h.titles().size(), 4u);
    EXPECT_EQ(h.installations().size(), 4u);
}

}  // namespace
}  // namespace gardalis::test
