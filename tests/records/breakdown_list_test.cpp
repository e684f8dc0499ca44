// The breakdowns form's list page: the repair totals and the statistics
// of the rows listed, the quick filters on the repair date, the memo
// columns, and the flags of breakdowns deleted from the list.
#include "records/urgency_stats.h"
#include "tests/records/breakdowns_harness.h"

namespace gardalis::test {
namespace {

// These tests drive the breakdowns form through its list and compare what it shows, stores or
// prints with the three breakdowns of the harness. Filters change the rows listed, and the totals,
// the statistics and the open statistics window must follow. Deletion takes two steps, marking
// rows and then committing the list, after which the tables themselves are read. The fixture opens
// a fresh form for each test and keeps a plain pointer to it, which it never deletes; the print
// test builds its own harness instead.
class BreakdownListTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = h.breakdowns();
        ASSERT_NE(form, nullptr);
    }
    QString totals() { return form->list().text10->text() + QStringLiteral(" | ") + form->list().text11->text(); }

    BreakdownsHarness h;
    records::PanvrnForm* form = nullptr;
};

TEST_F(BreakdownListTest, TotalsAndStatisticsFollowTheQuickFilters) {
    EXPECT_EQ(form->rows().rowCount(), 3);
    // The francs are 100.00 + 50.40, as 0009 has no price. The euros are not the sum of the stored
    // amounts, since 15.24 + 7.68 would be 22.92: they match the franc total converted at 6.55957,
    // 150.40 / 6.55957 = 22.93.
    EXPECT_EQ(totals(), QStringLiteral("150.40 F | 22.93 €"));
    EXPECT_EQ(form->listPage().label2->text(), QStringLiteral("/"));
    EXPECT_EQ(form->stats().counted, 3);

    form->showOpenBreakdowns();
    // Only 0003 has no repair date, so it is the one row left.
    EXPECT_EQ(form->rows().rowCount(), 1);
    EXPECT_TRUE(form->filterMode());
    EXPECT_TRUE(form->list().command1->isHidden());
    EXPECT_TRUE(form->list().command2->isHidden());
    EXPECT_EQ(totals(), QStringLiteral("100.00 F | 15.24 €"));
    // The levels array counts from 0, so index 4 is urgency 5, while bar(), countLabel() and
    // costLabel() below take the urgency itself. With a single row listed, its bar has the full
    // height of 200.
    EXPECT_EQ(form->stats().levels[4].count, 1);
    EXPECT_DOUBLE_EQ(form->stats().levels[4].barHeight, 200);

    form->showStatistics();
    records::StatisticsWindow* window = form->statistics();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Statistiques des pannes par niveau d'urgence :"));
    EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->designRect(window->bar(5)), QRect(308, 32, 40, 200));
    EXPECT_EQ(static_cast<QLabel*>(window->countLabel(5))->text(), QStringLiteral("1 panne(s)"));
    EXPECT_EQ(static_cast<QLabel*>(window->costLabel(5))->text(), QStringLiteral("100 F"));
    EXPECT_EQ(static_cast<QLabel*>(window->countLabel(1))->text(), QStringLiteral("0 panne(s)"));
    // A resize scales every control from its design place.
    window->resize(records::kStatisticsDesign * 2);
    // Twice the design size doubles each part of (308, 32, 40, 200). The sizes are worked out from
    // the design place, not from the last geometry, so repeated resizes do not add up.
    EXPECT_EQ(window->bar(5)->geometry(), QRect(616, 64, 80, 400));

    // This is a toggle, so it leaves filter mode only because showOpenBreakdowns() has turned it
    // on; the full list and both buttons come back.
    form->toggleFilterMode();
    EXPECT_EQ(form->rows().rowCount(), 3);
    EXPECT_FALSE(form->list().command1->isHidden());
    EXPECT_FALSE(form->list().command2->isHidden());
    form->showRepairedBreakdowns();
    EXPECT_EQ(form->rows().rowCount(), 2);
    EXPECT_EQ(totals(), QStringLiteral("50.40 F | 7.68 €"));
    // The window pointer dates from the earlier filter. The open window must follow the new rows:
    // 0003, the only breakdown of urgency 5, is no longer listed.
    EXPECT_EQ(static_cast<QLabel*>(window->countLabel(5))->text(), QStringLiteral("0 panne(s)"));
}

TEST_F(BreakdownListTest, MemoHeadersSortNothingAndTakeNoCondition) {
    form->toggleFilterMode();
    for (int column : {5, 7}) {
        // The answer is set up before the click, since the message comes up while the click is
        // handled.
        h.dialogs.answerMessage();
        form->grid().headerClick(column);
        EXPECT_EQ(h.dialogs.messages().back().text, QStringLiteral("Pas de tri possible sur un champ memo"));
        EXPECT_EQ(h.dialogs.messages().back().title, QString());
        // No field holds the first place of the filter panel, so the refused click left no
        // condition behind.
        EXPECT_EQ(form->filterPanel().holder(0), recordform::kNoField);
    }
}

TEST_F(BreakdownListTest, ListDeletionClearsTheFlagsOfItsMachines) {
    // A breakdown without machine, and a component in no machine broken down.
    ASSERT_TRUE(appendFixtureRows(h.fs, h.table("panne"), {{{{"numpanne", "0011"}, {"niveaudurg", "1"}}}}).isOk());
    // Component 0111 is flagged but given no machine, as 0011 is given none. If the deletion
    // matched blank with blank, it would clear this flag by mistake.
    ASSERT_TRUE(appendFixtureRows(h.fs, h.table("composan"), {{{{"refmat", "0111"}, {"panne", "T"}}}}).isOk());
    // The rows were added straight to the tables, so the form must read them again before 0011 can
    // be found in the list.
    form->refresh();
    form->enterDeletionMode();
    for (int r = 0; r < form->rows().rowCount(); ++r) {
        // Rows are found by the number shown in column 1, trimmed of padding, so the test does not
        // rely on the order of the list.
        const QString key = form->grid().viewModel()->data(form->grid().viewModel()->index(r, 1), Qt::DisplayRole)
                                .toString().trimmed();
        if (key == QStringLiteral("0003") || key == QStringLiteral("0011")) {
            ASSERT_TRUE(form->rows().setDeleted(r, true).isOk());
        }
    }
    // Up to here the rows are only marked; the commit removes them and clears the flags of their
    // machine and its components.
    EXPECT_TRUE(form->commitList().committed);
    EXPECT_EQ(stored(h.table("panne"), "numpanne"), (std::vector<std::string>{"0007", "0009"}));
    EXPECT_EQ(h.flag("materiel", "0043"), "F");
    EXPECT_EQ(h.flag("composan", "0110"), "F");
    EXPECT_EQ(h.flag("composan", "0111"), "T");  // a blank machine names no component
}

}  // namespace
}  // namespace gardalis::test

namespace gardalis::test {
namespace {

TEST(BreakdownPrintTest, ListAndCardPrintThroughTheBreakdownLayouts) {
    BreakdownsHarness h;
    records::PanvrnForm* form = h.breakdowns();
    ASSERT_NE(form, nullptr);
    form->showOpenBreakdowns();
    form->listPage().cmdImpr->click();
    form->showRecordPage();
    form->recordPage().cmdImpr->click();
    // The count is asserted first because the checks below index both calls, the list's print and
    // then the card's.
    ASSERT_EQ(h.reports.calls.size(), 2u);
    EXPECT_EQ(h.reports.calls[0].prefix, QStringLiteral("PAN"));
    EXPECT_EQ(h.reports.calls[0].rows, 1);  // the breakdowns listed
    EXPECT_EQ(h.reports.calls[1].keyField, QStringLiteral("numpanne"));
    // The record page prints the breakdown that the filter left in the list; the key is trimmed
    // because it may carry padding.
    EXPECT_EQ(h.reports.calls[1].key.trimmed(), QStringLiteral("0003"));
}

}  // namespace
}  // namespace gardalis::test
