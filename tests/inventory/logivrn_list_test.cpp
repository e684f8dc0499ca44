// The software form's list page: its captions with the type shown fourth,
// the grey rows of titles out on loan, the memo column's own message, the
// two quick filters and the probe button with its access gating.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

#include "tests/inventory/software_harness.h"

namespace gardalis::test {
namespace {

using inventory::LogivrnForm;

// Takes the first value of each shown row, the reference, and sorts the result, so that a
// comparison tests which titles are shown and not their order.
QStringList shownRefs(LogivrnForm& form) {
    QStringList out;
    for (int r = 0; r < form.rows().rowCount(); ++r)
        out << QString::fromStdString(xbase::toDisplayText(form.rows().read(r).values.at(0)));
    out.sort();
    return out;
}

TEST(LogivrnList, CaptionsWithTheTypeShownFourth) {
    SoftwareHarness h;
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->formWindow()->windowTitle().startsWith(QStringLiteral("Logiciels - Répertoire : ")));
    auto* model = form->grid().viewModel();
    // Column n shows value n - 1 of a row: the availability is column 20 here and values.at(19) in
    // the colour test.
    EXPECT_EQ(model->caption(1), QStringLiteral("Ref"));
    EXPECT_EQ(model->caption(13), QStringLiteral("Prix M.A.J. F"));
    EXPECT_EQ(model->caption(18), QStringLiteral("Type de logiciel"));
    EXPECT_EQ(model->caption(20), QStringLiteral("Disponible"));
    QHeaderView* header = form->grid().horizontalHeader();
    // Column numbers and places on screen differ: 18 is moved to place 4, which pushes column 4 to
    // place 5 and leaves column 3 where it was.
    EXPECT_EQ(header->visualIndex(18), 4);
    EXPECT_EQ(header->visualIndex(3), 3);
    EXPECT_EQ(header->visualIndex(4), 5);
    // The list is in type order.
    EXPECT_EQ(xbase::toDisplayText(form->rows().read(0).values.at(0)), "0004");
}

TEST(LogivrnList, TitlesOutOnLoanAreGreyInEveryColumn) {
    SoftwareHarness h;
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    auto* model = form->grid().viewModel();
    for (int r = 0; r < model->rowCount(); ++r) {
        // The expected colour is worked out from the row's own data, so the test does not depend
        // on where the lent title stands in the list.
        const bool lent = form->rows().read(r).values.at(19) == xbase::Value(false);
        for (int c : {1, 4, 20})
            EXPECT_EQ(model->data(model->index(r, c), Qt::BackgroundRole).value<QColor>(),
                      lent ? QColor(192, 192, 192) : QColor(255, 255, 255))
                << "row " << r << " column " << c;
    }
}

TEST(LogivrnList, TheDescriptionHeaderSaysItCannotSort) {
    SoftwareHarness h;
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    h.dialogs.answerMessage();
    // Column 15 is the memo; its header must answer with a message and leave the list in "type"
    // order.
    form->grid().headerClick(15);
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_EQ(h.dialogs.messages()[0].text, inventory::kNoMemoSortHere);
    EXPECT_EQ(h.dialogs.messages()[0].icon, forms::MessageIcon::kExclamation);
    EXPECT_EQ(h.dialogs.messages()[0].title, QString());
    EXPECT_EQ(form->mainView().orderName(), "type") << "not sorted";
}

TEST(LogivrnList, TheTypeQuickFilterKeepsTheTypesThatBeginWithTheCode) {
    SoftwareHarness h;
    // Adds a type whose code "tt" is the beginning of "ttx", before the form opens and fills its
    // list.
    SoftwareHarness::append(h.path("types"), {{{"type", std::string("tt")}, {"design", std::string("Outils")},
                                               {"categ", std::string("logi")}}});
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->listypes->toolTip(), QStringLiteral("Filtrer sur un type de logiciel"));
    ASSERT_EQ(form->listypes->count(), 4) << "software types alone";
    int tt = -1;
    // The blank after the code keeps "ttx" from matching.
    for (int i = 0; i < form->listypes->count(); ++i)
        if (form->listypes->itemText(i).startsWith(QStringLiteral("tt "))) tt = i;
    ASSERT_GE(tt, 0);
    // Sends the signal a user's choice would send; selecting an entry by code does not emit it.
    form->listypes->activated(tt);
    // No title is of type "tt" itself: these two are "ttx" and are kept because their code begins
    // with it.
    EXPECT_EQ(shownRefs(*form), (QStringList{QStringLiteral("0001"), QStringLiteral("0003")}));
    EXPECT_TRUE(form->listypes->isHidden());
    EXPECT_TRUE(form->combo1->isHidden());
    EXPECT_EQ(form->listPage().filterToggle->toolTip(), QStringLiteral("Cliquez pour supprimer le filtre"));
    // A header that changes the filter brings neither back.
    form->grid().headerClick(2);
    EXPECT_TRUE(form->listypes->isHidden());
    EXPECT_TRUE(form->combo1->isHidden());
    // Leaving the filter must undo all of it: both quick filters are back, and so are the four
    // titles.
    form->toggleFilterMode();
    EXPECT_FALSE(form->listypes->isHidden());
    EXPECT_FALSE(form->combo1->isHidden());
    EXPECT_EQ(form->listPage().filterToggle->toolTip(), QStringLiteral("Cliquez pour filtrer"));
    EXPECT_EQ(form->rows().rowCount(), 4);
}

TEST(LogivrnList, AvailableTitlesAlone) {
    SoftwareHarness h;
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->combo1->text(), QStringLiteral("Logiciels disponibles"));
    QTest::mouseClick(form->combo1, Qt::LeftButton);
    EXPECT_TRUE(form->filterMode());
    EXPECT_EQ(shownRefs(*form), (QStringList{QStringLiteral("0001"), QStringLiteral("0003"), QStringLiteral("0004")}));
    // The button also fills in the first condition line, so the filter in force can be read there:
    // equal to VRAI. Title 0002, out on loan, is left out, hence the count of 3.
    const recordform::ConditionControls& c = form->listPage().conditions[0];
    EXPECT_EQ(c.value->text(), QStringLiteral("VRAI"));
    EXPECT_TRUE(c.equal->isChecked());
    EXPECT_FALSE(c.greater->isChecked());
    EXPECT_FALSE(c.less->isChecked());
    EXPECT_EQ(form->listPage().text7->text(), QStringLiteral("3"));
    EXPECT_TRUE(form->listypes->isHidden());
    EXPECT_TRUE(form->combo1->isHidden());
}

TEST(LogivrnList, TheProbeButtonOpensNothingYetAndSaysWhich) {
    SoftwareHarness h;
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->command1->isEnabled());
    EXPECT_EQ(form->command1->toolTip(), inventory::kProbeTip);
    // The click brings up a message, so an answer has to be waiting.
    h.dialogs.answerMessage();
    QTest::mouseClick(form->command1, Qt::LeftButton);
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_TRUE(h.dialogs.messages()[0].text.contains(QStringLiteral("espiolog")));
}

TEST(LogivrnList, WithoutFullAccessTheProbeButtonIsDisabled) {
    SoftwareHarness h;
    // Taken away before the form opens, since the button's state is checked straight after.
    h.ctx.access().revokeAdministrator();
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->command1->isEnabled());
    // The method must check the access itself, because a direct call does not pass through the
    // disabled button. No answer is queued, as no message may appear.
    form->probeThisComputer();  // a click made by code opens nothing either
    EXPECT_TRUE(h.dialogs.messages().empty());
}

// Two rows and not four: the print must follow the filter in force.
TEST(LogivrnList, TheListPrintsItsRowsByTheSoftwarePrefix) {
    SoftwareHarness h;
    LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    form->quickFilter(QStringLiteral("type"), QStringLiteral("ttx"));
    QTest::mouseClick(form->listPage().cmdImpr, Qt::LeftButton);
    ASSERT_EQ(h.reports.calls.size(), 1u);
    EXPECT_EQ(h.reports.calls[0].prefix, QStringLiteral("LOGI"));
    EXPECT_EQ(h.reports.calls[0].rows, 2);
}

}  // namespace
}  // namespace gardalis::test
