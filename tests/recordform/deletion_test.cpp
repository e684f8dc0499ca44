// List deletion: deletion mode, ticking rows, the commit and its counts,
// and deleting every row shown under a filter, whose question is answered
// with the filter still in force.
#include <gtest/gtest.h>

#include <QTest>

#include "tests/recordform/form_harness.h"

namespace gardalis::recordform {
namespace {

using test::FormHarness;

// Drives the list page of a form through deletion mode and compares what the grid shows, what the
// form counts and what the table holds. The table starts with rows 0001 to 0010 and an already
// deleted 0011. Entering the mode brings out the mark column and the deleted row; ticks then wait
// in a buffer until commitList() or cmdValid writes them and ends the mode. Deleting all rows
// shown takes another path: it asks first, and either answer ends the mode.
constexpr int kPrix = 4;

QStringList strings(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* s : list) out << QString::fromUtf8(s);
    return out;
}

QStringList stored(const FormHarness& h) {
    QStringList out;
    // Read from the table's file and not from the form, so ticks that are still buffered do not
    // show here. The deleted 0011 is left out, which gives 10 at the start.
    for (const std::string& ref : test::storedTexts(h.essaiPath(), "ref")) out << QString::fromStdString(ref);
    return out;
}

void tick(test::EssaiForm& form, const QString& ref, bool on) {
    // The row is looked up by its reference in column 1 because its position depends on the
    // filter; column 0 holds the mark.
    const QStringList refs = test::listColumn(form, 1);
    const int row = int(refs.indexOf(ref));
    ASSERT_GE(row, 0) << ref.toStdString();
    QAbstractItemModel* m = form.grid().model();
    ASSERT_TRUE(m->setData(m->index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
}

// Filter mode on and a filter on the price: rows at 1500 and above.
void filterFrom1500(test::EssaiForm& form) {
    form.toggleFilterMode();
    // The header click picks the price column for the first condition, so it must come before the
    // typing; Return then applies the filter. Rows 0002, 0003, 0006 and 0007 remain.
    form.grid().headerClick(kPrix);
    QTest::keyClicks(form.listPage().conditions[0].value, QStringLiteral("1500"));
    QTest::keyClick(form.listPage().conditions[0].value, Qt::Key_Return);
}

TEST(ListDeletion, DeletionModeShowsMarksAndDeletedRowsAndLocksTheRest) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    form->listPage().cmdSuppr->click();
    ASSERT_TRUE(form->deletionMode());
    EXPECT_FALSE(form->grid().isColumnHidden(0));
    EXPECT_EQ(form->grid().model()->rowCount(), 11);  // the deleted row shows, ticked
    QAbstractItemModel* m = form->grid().model();
    EXPECT_EQ(m->data(m->index(10, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    // isHidden() tells whether the widget itself was hidden, whatever its parents do, so the check
    // does not depend on the list page being on screen. The casts give the braced list a single
    // element type.
    for (QWidget* w : {static_cast<QWidget*>(form->listPage().cmdValid),
                       static_cast<QWidget*>(form->listPage().cmdSuptout),
                       static_cast<QWidget*>(form->listPage().command4)})
        EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_TRUE(form->listPage().cmdSuppr->isHidden());
    EXPECT_FALSE(form->listPage().cmdImpr->isEnabled());
    EXPECT_FALSE(form->formWindow()->closeButton()->isEnabled());
    // Closing is refused in code as well as through the disabled button, until the commit below
    // ends the mode.
    EXPECT_FALSE(form->close());
    form->grid().openRecord();  // the record page is disabled: nothing happens
    EXPECT_EQ(form->formWindow()->pageframe()->currentWidget(), &form->listPage());
    // Committing with nothing ticked deletes nothing.
    const ListCommitOutcome outcome = form->commitList();
    EXPECT_TRUE(outcome.committed);
    EXPECT_FALSE(form->deletionMode());
    EXPECT_TRUE(form->grid().isColumnHidden(0));
    EXPECT_EQ(form->grid().model()->rowCount(), 10);
    EXPECT_EQ(form->counts(), (Counts{10, 10}));
    EXPECT_EQ(stored(h).size(), 10);
    EXPECT_TRUE(form->close());
}

TEST(ListDeletion, TickedRowsGoAtTheCommitAndTheCountsAreTakenAgain) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    form->enterDeletionMode();
    tick(*form, QStringLiteral("0002"), true);
    tick(*form, QStringLiteral("0005"), true);
    EXPECT_EQ(stored(h).size(), 10);  // held in the buffer until the commit
    form->listPage().cmdValid->click();
    EXPECT_EQ(form->listPage().text7->text(), QStringLiteral("8"));
    EXPECT_EQ(form->listPage().text8->text(), QStringLiteral("8"));
    EXPECT_EQ(stored(h), strings({"0001", "0003", "0004", "0006", "0007", "0008", "0009", "0010"}));
}

TEST(ListDeletion, UnderAFilterTheTotalIsCountedAfresh) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    filterFrom1500(*form);
    // The first count is the rows shown, the second the whole table. Deleting two of the four rows
    // must lower both, to 2 and 8, with the filter still in force afterwards.
    ASSERT_EQ(form->counts(), (Counts{4, 10}));
    form->enterDeletionMode();
    tick(*form, QStringLiteral("0002"), true);
    tick(*form, QStringLiteral("0007"), true);
    form->commitList();
    EXPECT_EQ(form->counts(), (Counts{2, 8}));
    EXPECT_EQ(test::listColumn(*form, 1), strings({"0003", "0006"}));
}

TEST(ListDeletion, ClearingTheMarkOfARowDeletedEarlierRestoresIt) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    form->enterDeletionMode();
    // Clearing a mark is buffered like setting one: 0011 comes back only at the commit, and both
    // counts go from 10 to 11.
    tick(*form, QStringLiteral("0011"), false);
    form->commitList();
    EXPECT_EQ(form->counts(), (Counts{11, 11}));
    EXPECT_TRUE(stored(h).contains(QStringLiteral("0011")));
}

TEST(ListDeletion, DeletedCurrentRowGivesWayToTheNextOne) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    form->goNext();
    form->goNext();  // 0003
    form->enterDeletionMode();
    tick(*form, QStringLiteral("0003"), true);
    // 0004 goes too, so the form cannot simply step to the next row: it must pass over 0004 and
    // land on 0005.
    tick(*form, QStringLiteral("0004"), true);
    form->commitList();
    EXPECT_EQ(form->recordPage().txtref->text(), QStringLiteral("0005"));
    // The last row is 0010, since 0011 is deleted.
    form->goLast();
    form->enterDeletionMode();
    tick(*form, QStringLiteral("0010"), true);
    form->commitList();
    EXPECT_EQ(form->recordPage().txtref->text(), QStringLiteral("0009"));  // none after it: the one before
}

// Deleting every row shown under the filter: the question is asked with
// the filter in force; No deletes nothing, Yes exactly the rows shown.
void deleteAllUnderFilter(FormHarness& h, test::EssaiForm& form) {
    form.enterDeletionMode();
    // Starts at a value no row count can have, so a question that never came up would fail the
    // check for 5.
    int rowsDuringQuestion = -1;
    // The count is taken while the question is open, because the answer ends the mode and changes
    // the rows. The observer holds a reference to a local variable, so it has to be removed before
    // this function returns.
    h.dialogs.setObserver([&](const test::DialogRecord& shown) {
        if (shown.kind == test::DialogKind::kMessage) rowsDuringQuestion = form.grid().model()->rowCount();
    });
    h.dialogs.answerMessage(forms::Answer::kNo);
    form.listPage().cmdSuptout->click();
    EXPECT_EQ(rowsDuringQuestion, 5);  // the four rows and the deleted one, shown in deletion mode
    EXPECT_FALSE(form.deletionMode());
    EXPECT_EQ(stored(h).size(), 10);
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    const test::DialogRecord question = h.dialogs.messages()[0];
    EXPECT_EQ(question.title, QStringLiteral("Attention"));
    EXPECT_EQ(question.icon, forms::MessageIcon::kExclamation);
    EXPECT_EQ(question.buttons, forms::MessageButtons::kYesNo);
    EXPECT_TRUE(question.text.startsWith(QStringLiteral(
        "Etes vous certain de vouloir\nsupprimer l'ensemble des enregistrements\ncorrespondant au filtre,\n"
        "c'est à dire tout ce qui apparait actuellement dans ce tableau ?")));
    // Four, though five rows are on show: the row deleted earlier is not counted again.
    EXPECT_TRUE(question.text.endsWith(QStringLiteral("4 enregistrements seront supprimés.")));

    form.enterDeletionMode();
    h.dialogs.answerMessage(forms::Answer::kYes);
    form.deleteAllShown();
    EXPECT_EQ(rowsDuringQuestion, 5);  // the four rows and the deleted one, shown in deletion mode
    EXPECT_FALSE(form.deletionMode());
    EXPECT_EQ(stored(h), strings({"0001", "0004", "0005", "0008", "0009", "0010"}));
    // The filter outlives the deletion: nothing matches it any more, while the six rows outside it
    // remain.
    EXPECT_EQ(form.counts(), (Counts{0, 6}));
    h.dialogs.setObserver({});
}

TEST(ListDeletion, DeleteAllShownRemovesOnlyTheFilteredRows) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    filterFrom1500(*form);
    deleteAllUnderFilter(h, *form);
}

TEST(ListDeletion, DeleteAllShownAfterAnotherFormWasActiveKeepsTheFilter) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    filterFrom1500(*form);
    test::EssaiForm* other = h.open();
    ASSERT_NE(other, nullptr);
    // The second form must really have taken over as the active one, or its release would not test
    // the way back to the first form and its filter.
    ASSERT_EQ(h.ctx.forms().activeForm(), other);
    other->release();
    test::runEvents();
    ASSERT_EQ(h.ctx.forms().activeForm(), form);
    deleteAllUnderFilter(h, *form);
}

TEST(ListDeletion, RowLockedElsewhereStopsTheDeleteAllWithNothingDeleted) {
    FormHarness h;
    test::EssaiForm* form = h.open();
    test::EssaiForm* other = h.open();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(other, nullptr);
    other->goNext();
    // The lock is on a single row out of ten. It must stop the whole deletion: the rows that are
    // free stay as well, and the counts do not move.
    ASSERT_TRUE(other->modify());  // 0002 locked by the other form
    form->enterDeletionMode();
    // Two answers are needed: Yes to the question, then one for the message that follows when the
    // lock is met.
    h.dialogs.answerMessage(forms::Answer::kYes);
    h.dialogs.answerMessage();  // why nothing went
    form->deleteAllShown();
    EXPECT_EQ(stored(h).size(), 10);
    EXPECT_EQ(form->counts(), (Counts{10, 10}));
    other->cancel();
}

}  // namespace
}  // namespace gardalis::recordform
