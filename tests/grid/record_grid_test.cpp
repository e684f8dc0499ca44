// The list grid on its own, over a small table, with a stand-in for the
// record form that holds it.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "grid/record_grid.h"
#include "tests/support/forms/scripted_dialogs.h"
#include "tests/grid/table_fixture.h"
#include "tests/qtsupport/qt_test_support.h"
#include "tests/support/temp_dir.h"

namespace gardalis::grid {
namespace {

using test::dec;
using test::ymd;

// Records what the grid asks of its host. The two refresh counters, the shown-page counter and the
// lists grow with each call, while selectedField keeps the last value alone. filterMode and
// recordPageOn go the other way: a test sets them to steer what the grid does next. No call here
// touches the view, so a new order or current record after a click is the grid's own work.
class FakeHost : public GridHost {
public:
    // Answers are queued here before the action that opens the box. A test then reads the boxes
    // that were shown from messages().
    test::ScriptedDialogs dialogs_{test::failTest()};
    QString selectedField;
    int formRefreshes = 0;
    int setRefreshes = 0;
    bool filterMode = false;
    QStringList chosen;  // "field:caption"
    bool recordPageOn = true;
    int recordPageShown = 0;
    // A reported error does not fail a test by itself: a test that must have none has to check
    // that this list is empty.
    QStringList errors;

    forms::Dialogs& dialogs() override { return dialogs_; }
    void setSelectedField(const QString& field) override { selectedField = field; }
    void refreshForm() override { ++formRefreshes; }
    void refreshFormSet() override { ++setRefreshes; }
    bool filterModeOn() const override { return filterMode; }
    void chooseFilterCondition(const QString& field, const QString& caption) override {
        chosen << field + QLatin1Char(':') + caption;
    }
    bool recordPageEnabled() const override { return recordPageOn; }
    void openRecordPage() override { ++recordPageShown; }
    void reportError(const xbase::Status& st) override { errors << QString::fromStdString(st.message()); }
};

// A grid over a view of a table made in a temporary folder.
class GridFixture : public ::testing::Test {
protected:
    // Builds the chain from the bottom up: the session opens the view, the row source reads the
    // view, and the grid is bound to the source. It returns void because the fatal assertions need
    // that. When one fails inside SetUp, the test framework skips the test body, so the tests can
    // use view, source and grid without checking them.
    void bindGrid(const char* alias, const QStringList& captions, const xbase::ViewOptions& options = {}) {
        auto v = session.open(path, alias, options);
        ASSERT_TRUE(v.isOk()) << v.status().message();
        view = *v;
        // On a second call this destroys the earlier source while the earlier grid still exists,
        // so a test that binds again resets the grid first.
        source = std::make_unique<RowSource>(*view);
        grid = std::make_unique<RecordGrid>(host);
        ASSERT_TRUE(grid->bind(*source, captions).isOk());
    }
    // An answer left over means that a box the test expected never appeared. The check sits in the
    // destructor, where host is still alive, and so covers the derived fixtures too.
    ~GridFixture() override { EXPECT_EQ(host.dialogs_.pendingAnswers(), 0u); }

    // The order of these members matters, as they are destroyed from the last to the first: the
    // grid goes before its source and host, the source before the session, and the folder after
    // the session that has files open in it.
    test::TempDir dir;
    std::string path;
    xbase::Session session{xbase::FileSystem::local()};
    xbase::View* view = nullptr;
    FakeHost host;
    std::unique_ptr<RowSource> source;
    std::unique_ptr<RecordGrid> grid;
};

class RecordGridTest : public GridFixture {
protected:
    // The three records are stored out of order on purpose: by design they come as records 2, 3,
    // 1, and by descending prix as 2, 3, 1 again, so neither sort can be mistaken for record
    // order. Only the first record has a date, a true dispo and a memo; the others show how blank
    // values look.
    void SetUp() override {
        path = dir.file("essai.dbf");
        test::makeTable(path,
                        {{"ref", 'C', 4}, {"design", 'C', 30}, {"prix", 'N', 10, 2}, {"dachat", 'D'},
                         {"dispo", 'L'}, {"notes", 'M'}},
                        {{{"ref", std::string("0002")}, {"design", std::string("Dell")}, {"prix", dec("10")},
                          {"dachat", ymd(2001, 2, 1)}, {"dispo", true}, {"notes", std::string("un\ndeux")}},
                         {{"ref", std::string("0001")}, {"design", std::string("Acer")}, {"prix", dec("30")}},
                         {{"ref", std::string("0003")}, {"design", std::string("Compaq")}, {"prix", dec("20")}}});
        // One caption per field, in field order. The model puts the deletion marks in column 0, so
        // the caption at position i of this list heads column i + 1.
        bindGrid("essai", {QStringLiteral("Réf"), QStringLiteral("Désignation"), QStringLiteral("Prix"),
                           QStringLiteral("Achat"), QStringLiteral("Disponible"), QStringLiteral("Notes")});
    }

    // Columns are counted as the model counts them: 0 is the deletion mark, 1 the first field. The
    // text is what the display role gives, already formatted for the user.
    QString cell(int row, int column) {
        return grid->model()->data(grid->model()->index(row, column)).toString();
    }
    // Reads the rows in the order the list has at the moment of the call, so calling it after a
    // header click shows the effect of the sort.
    QStringList column(int c) {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r) out << cell(r, c);
        return out;
    }
};

TEST_F(RecordGridTest, ColumnsFollowTheFieldsWithTheirWidths) {
    EXPECT_EQ(grid->objectName(), QStringLiteral("Tableau1"));
    // Six fields and the column of deletion marks.
    EXPECT_EQ(grid->model()->columnCount(), 7);
    EXPECT_TRUE(grid->isColumnHidden(0));  // deletion marks outside deletion mode
    EXPECT_EQ(grid->columnWidth(2), 300);  // 30 characters
    EXPECT_GE(grid->columnWidth(5), 90);   // "Disponible" is wider than its field
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), kRowHeight);
    EXPECT_EQ(grid->toolTip(), kSortTip);
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Désignation"));
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, 1), Qt::ToolTipRole).toString(), kOpenRecordTip);
    // Record order; values as the French user reads them.
    EXPECT_EQ(column(1), (QStringList{QStringLiteral("0002"), QStringLiteral("0001"), QStringLiteral("0003")}));
    EXPECT_EQ(cell(0, 3), QStringLiteral("10,00"));
    EXPECT_EQ(cell(0, 4), QStringLiteral("01/02/2001"));
    // This record was given no date: the cell stays empty instead of showing a zero date.
    EXPECT_EQ(cell(1, 4), QString());
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, 5), Qt::CheckStateRole).toInt(), Qt::Checked);
    // The memo holds "un" and "deux" on two lines; the list shows the first line alone.
    EXPECT_EQ(cell(0, 6), QStringLiteral("un"));
}

TEST_F(RecordGridTest, HeaderClickSortsAscendingAndRightClickDescending) {
    grid->headerClick(2);
    EXPECT_EQ(host.selectedField, QStringLiteral("design"));
    // One left click refreshes the form twice. A change in how the grid orders its steps can alter
    // this number even if the list looks the same.
    EXPECT_EQ(host.formRefreshes, 2);
    EXPECT_EQ(view->orderName(), "design");
    EXPECT_EQ(column(2), (QStringList{QStringLiteral("Acer"), QStringLiteral("Compaq"), QStringLiteral("Dell")}));
    EXPECT_EQ(grid->gridHeader()->sectionColour(2), kHeaderGreen);
    EXPECT_EQ(grid->gridHeader()->sectionColour(1), kHeaderGrey);
    // The memo column cannot be sorted, yet its header has the same grey as the other columns that
    // are not selected.
    EXPECT_EQ(grid->gridHeader()->sectionColour(6), kHeaderGrey);
    // After the sort the current cell is at the top of the list, in the column that was clicked,
    // wherever the old current record has gone.
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(grid->currentIndex().column(), 2);
    EXPECT_TRUE(host.chosen.isEmpty());  // filter mode off

    grid->headerRightClick(3);
    EXPECT_EQ(host.selectedField, QStringLiteral("prix"));
    // The counter runs from the start of the test, so the two clicks together refreshed the form
    // set once.
    EXPECT_EQ(host.setRefreshes, 1);
    EXPECT_TRUE(view->descending());
    EXPECT_EQ(column(3), (QStringList{QStringLiteral("30,00"), QStringLiteral("20,00"), QStringLiteral("10,00")}));
    EXPECT_EQ(grid->gridHeader()->sectionColour(3), kHeaderGreen);
    // The green follows the last click: the header sorted before goes back to grey.
    EXPECT_EQ(grid->gridHeader()->sectionColour(2), kHeaderGrey);
    // The highest prix, 30,00, belongs to the record that was stored second.
    EXPECT_EQ(view->recno(), 2u);  // the first row of the new order
}

TEST_F(RecordGridTest, MemoColumnIsRefusedButStillHandedToTheFilter) {
    // Gives the view an order first, so that the refused click has something to leave in place.
    grid->headerClick(2);
    host.filterMode = true;
    // Must come before the click, because the message box takes its answer from the queue while
    // headerClick is still running.
    host.dialogs_.answerMessage();
    grid->headerClick(6);
    ASSERT_EQ(host.dialogs_.messages().size(), 1u);
    const auto shown = host.dialogs_.messages()[0];
    EXPECT_EQ(shown.text, QStringLiteral("Pas de tri possible sur un champ mémo"));
    EXPECT_EQ(shown.title, QStringLiteral("Tri"));
    EXPECT_EQ(shown.icon, forms::MessageIcon::kExclamation);
    EXPECT_EQ(view->orderName(), "design");  // order kept
    EXPECT_EQ(host.selectedField, QStringLiteral("notes"));
    // The header turns green although the order is still the one of design: green marks the
    // selected field, which is not necessarily the sorted one.
    EXPECT_EQ(grid->gridHeader()->sectionColour(6), kHeaderGreen);
    // Refusing the sort does not end the handler. A memo can still be filtered on, so its field
    // and caption reach the host.
    EXPECT_EQ(host.chosen, QStringList{QStringLiteral("notes:Notes")});
}

TEST_F(RecordGridTest, RightClickNeverChoosesACondition) {
    host.filterMode = true;
    grid->headerRightClick(2);
    EXPECT_TRUE(host.chosen.isEmpty());
    // The same column with the left button does choose a condition, which shows that filter mode
    // was on during the right click as well.
    grid->headerClick(2);
    EXPECT_EQ(host.chosen, QStringList{QStringLiteral("design:Désignation")});
}

TEST_F(RecordGridTest, MouseOnTheHeaderRunsTheSameHandlers) {
    grid->resize(600, 300);
    grid->show();
    QHeaderView* header = grid->horizontalHeader();
    // A point five pixels into the section and halfway down. It is taken in the coordinates of the
    // header's viewport, which is the widget that receives the mouse events.
    const QPoint at(header->sectionViewportPosition(2) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(view->orderName(), "design");
    // The right button acts on the press, without waiting for a release.
    QTest::mousePress(header->viewport(), Qt::RightButton, {}, at);
    EXPECT_TRUE(view->descending());
}

TEST_F(RecordGridTest, DoubleClickAndEnterShowTheRecordPageOnlyWhenItIsEnabled) {
    grid->resize(600, 300);
    grid->show();
    const QRect cellRect = grid->visualRect(grid->model()->index(1, 2));
    // Row 1 is record 2 as long as the list is in record order. The single click is tested first
    // because it must move the view without opening the record page.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellRect.center());
    EXPECT_EQ(view->recno(), 2u);  // the view follows the list
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellRect.center());
    EXPECT_EQ(host.recordPageShown, 1);
    QTest::keyClick(grid.get(), Qt::Key_Return);
    QTest::keyClick(grid.get(), Qt::Key_Enter, Qt::ShiftModifier);
    // One from the double click, one from Return and one from Enter with Shift held down.
    EXPECT_EQ(host.recordPageShown, 3);
    host.recordPageOn = false;  // deletion mode
    QTest::keyClick(grid.get(), Qt::Key_Return);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellRect.center());
    // Still three: neither the key nor the double click got through while the page was disabled.
    EXPECT_EQ(host.recordPageShown, 3);
}

// Stands outside the fixture because the index file has to be removed after the table is made and
// before it is opened, whereas SetUp does both in one go.
TEST(RecordGridIndex, TableWithoutItsIndexFileStillSortsEveryColumn) {
    test::TempDir dir;
    const std::string path = dir.file("essai.dbf");
    test::makeTable(path, {{"ref", 'C', 4}, {"design", 'C', 30}},
                    {{{"ref", std::string("0002")}, {"design", std::string("B")}},
                     {{"ref", std::string("0001")}, {"design", std::string("A")}}});
    // Success here also proves that makeTable had built an index under this name; otherwise the
    // test would not be about a missing one.
    ASSERT_TRUE(xbase::FileSystem::local().remove(dir.file("essai.cdx")).isOk());
    xbase::Session session(xbase::FileSystem::local());
    auto view = session.open(path, "essai");
    ASSERT_TRUE(view.isOk()) << view.status().message();
    RowSource source(**view);
    FakeHost host;
    RecordGrid grid(host);
    ASSERT_TRUE(grid.bind(source, {QStringLiteral("Réf"), QStringLiteral("Désignation")}).isOk());
    grid.headerClick(2);
    EXPECT_TRUE(host.errors.isEmpty());
    // Design "A" is in the second record, so finding it in the first row proves that the sort took
    // place.
    EXPECT_EQ(grid.model()->data(grid.model()->index(0, 2)).toString(), QStringLiteral("A"));
}

TEST_F(RecordGridTest, OverriddenHeaderRunsOnlyItsOwnHandler) {
    int ran = 0;
    grid->setHeaderClickOverride(3, [&] { ++ran; });
    grid->headerClick(3);
    EXPECT_EQ(ran, 1);
    // The override replaces the usual handler entirely: no refresh reaches the host, and the view
    // keeps the empty order name it opened with.
    EXPECT_EQ(host.formRefreshes, 0);
    EXPECT_EQ(view->orderName(), "");
}

TEST_F(RecordGridTest, RowColourRuleColoursWholeRows) {
    grid->setRowColour([](const RowData& row) {
        // The values are counted from 0 by field, without the column of marks: dispo is values[4]
        // here but column 5 in the model. get_if gives null when the value is not a bool, so such
        // a row falls through to white.
        const auto* b = std::get_if<bool>(&row.values[4]);
        return (b && *b) ? QColor(255, 0, 0) : QColor(255, 255, 255);
    });
    // Column 0 is included: the colour goes to the hidden mark cell as well as to the six fields.
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(grid->model()->data(grid->model()->index(0, c), Qt::BackgroundRole).value<QColor>(),
                  QColor(255, 0, 0));
    EXPECT_EQ(grid->model()->data(grid->model()->index(1, 3), Qt::BackgroundRole).value<QColor>(),
              QColor(255, 255, 255));
}

TEST_F(RecordGridTest, DeletionMarksMarkRowsInTheBuffer) {
    grid->setDeletionMarksShown(true);
    EXPECT_FALSE(grid->isColumnHidden(0));
    // Row 2 is marked while row 0 is the current one, so that the check on recno below can tell
    // marking from moving.
    ASSERT_TRUE(grid->model()->setData(grid->model()->index(2, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(grid->model()->data(grid->model()->index(2, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(view->hasChanges());
    EXPECT_EQ(view->recno(), 1u);  // marking does not move the current row
    // storedTexts opens the table in another session and leaves deleted records out. A mark that
    // had already been written would bring this down to two.
    EXPECT_EQ(test::storedTexts(path, "ref").size(), 3u);  // nothing written yet
    grid->setDeletionMarksShown(false);
    // Once the marks are hidden the model refuses to set one. Row 1 has not been marked, so the
    // refusal comes from the mode and not from the row's state.
    EXPECT_FALSE(grid->model()->setData(grid->model()->index(1, 0), Qt::Checked, Qt::CheckStateRole));
}

TEST_F(RecordGridTest, FewerColumnsShowOnlyTheFirstOnes) {
    // The number counts fields, not model columns: with 2, columns 1 and 2 stay visible and column
    // 3 is the first one hidden.
    grid->setColumnCount(2);
    EXPECT_FALSE(grid->isColumnHidden(2));
    EXPECT_TRUE(grid->isColumnHidden(3));
    ASSERT_TRUE(grid->reload().isOk());
    // The limit outlives a reload: the last column does not come back.
    EXPECT_TRUE(grid->isColumnHidden(6));
}

// 5000 rows, every seventh deleted: the list counts them without reading
// them, and takes their record numbers only as far as it is asked.
class LargeListTest : public GridFixture {
protected:
    void SetUp() override {
        path = dir.file("grand.dbf");
        std::vector<test::Row> rows;
        for (int i = 1; i <= kRows; ++i) {
            char ref[8];
            // Four digits with leading zeros fill the field, so record 7 has "0007". The remainder
            // keeps the text within the field's width should kRows ever pass 9999.
            std::snprintf(ref, sizeof ref, "%04d", i % 10000);
            rows.push_back({{"ref", std::string(ref)}, {"design", "Poste " + std::to_string(i)}});
            // The "*" entry makes makeTable store the record as deleted: 7, 14 and so on up to
            // 4998.
            if (i % 7 == 0) rows.back().push_back({"*", true});
        }
        test::makeTable(path, {{"ref", 'C', 4}, {"design", 'C', 30}}, rows, false);
        bindGrid("grand", {QStringLiteral("Réf"), QStringLiteral("Désignation")});
    }
    static constexpr int kRows = 5000;
    // 5000 / 7 is 714 in whole numbers, which leaves 4286 listed rows. 5000 is not a multiple of
    // 7, so the last listed row is record 5000.
    static constexpr int kListed = kRows - kRows / 7;
};

TEST_F(LargeListTest, ReadsOnlyTheRowsItShows) {
    grid->resize(500, 400);
    grid->show();
    test::runEvents();
    // repaint paints before it returns, so the rows of the first screen have been read by the time
    // the counter is checked.
    grid->viewport()->repaint();
    EXPECT_EQ(grid->model()->rowCount(), kListed);
    EXPECT_LT(source->rowsRead(), 100u);
    grid->scrollToBottom();
    grid->viewport()->repaint();
    // The counter is cumulative: this bound covers the first screen and the last one together.
    // Reading the rows in between would pass it by thousands.
    EXPECT_LT(source->rowsRead(), 200u);
    EXPECT_EQ(grid->model()->data(grid->model()->index(kListed - 1, 2)).toString(), QStringLiteral("Poste 5000"));
}

// A table counted after the list's first screen: until then the list has
// a row per record (its scroll bar sized by them); the count is posted by
// the first paint, and the list takes it.
TEST_F(LargeListTest, ALargeTableIsCountedAfterTheFirstScreen) {
    // The grid has to go first, because bindGrid replaces the source it is bound to.
    grid.reset();
    // With a limit of 0 a table of 5000 records is too large to be counted on opening. The view
    // from SetUp is still open in the session, so this one has an alias of its own.
    bindGrid("plus_tard", {QStringLiteral("Réf"), QStringLiteral("Désignation")}, {.countRowsAtOnceUpTo = 0});
    EXPECT_FALSE(source->counted());
    // 5000 and not 4286: the deleted records are still included in this figure.
    EXPECT_EQ(grid->model()->rowCount(), kRows);
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, 2)).toString(), QStringLiteral("Poste 1"));
    // Both spies are created after the bind, so they see just what the paint and the count set
    // off.
    QSignalSpy counted(grid.get(), &RecordGrid::rowsCounted);
    QSignalSpy reset(grid->model(), &QAbstractItemModel::modelReset);
    grid->resize(500, 400);
    grid->show();
    grid->viewport()->repaint();
    EXPECT_FALSE(source->counted());  // the count comes after the paint
    EXPECT_LT(source->rowsRead(), 100u);
    test::runEvents();
    EXPECT_EQ(counted.count(), 1);
    EXPECT_TRUE(source->counted());
    EXPECT_EQ(grid->model()->rowCount(), kListed);
    // The model goes from 5000 rows to 4286 in a single reset.
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(grid->currentIndex().row(), source->currentRow());
    // Counted once per take.
    grid->viewport()->repaint();
    test::runEvents();
    EXPECT_EQ(counted.count(), 1);
}

TEST_F(LargeListTest, RowsTakenLaterAreTheRowsAScanFinds) {
    std::vector<uint32_t> expected;
    for (uint32_t r = 1; r <= kRows; ++r)
        if (r % 7 != 0) expected.push_back(r);
    // Asking for the last row first forces the numbers to be taken to the end, across the 714
    // deleted records.
    EXPECT_EQ(source->recnoAt(kListed - 1), expected.back());
    // 3999 records come before record 4000 and 571 of them are deleted, so its row is 3428.
    EXPECT_EQ(source->rowOf(4000), int(std::find(expected.begin(), expected.end(), 4000) - expected.begin()));
    EXPECT_EQ(source->rowOf(7), -1);  // deleted: not listed
    EXPECT_EQ(source->recnos(), expected);
    ASSERT_TRUE(source->moveToRow(kListed - 1).isOk());
    EXPECT_EQ(view->recno(), expected.back());
    EXPECT_EQ(*source->countAll(), uint32_t(kListed));
}

TEST_F(LargeListTest, SortKeepsTheCountAndStartsFromTheTop) {
    grid->headerRightClick(2);
    EXPECT_EQ(grid->model()->rowCount(), kListed);
    // As text, "Poste 999" comes after "Poste 5000", so it leads the descending order. 999 is not
    // a multiple of 7 and is therefore listed.
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, 2)).toString(), QStringLiteral("Poste 999"));
    EXPECT_EQ(source->currentRow(), 0);
}

TEST_F(LargeListTest, FilterServedByATagListsInRecordOrder) {
    ASSERT_TRUE(source->setFilter({{"design", xbase::CompareOp::kEqual, std::string("Poste 12"), {}}}).isOk());
    // The filter was set on the source directly; the grid has to be told to take the new rows.
    ASSERT_TRUE(grid->reload().isOk());
    std::vector<uint32_t> expected;
    for (uint32_t r = 1; r <= kRows; ++r) {
        const std::string d = "Poste " + std::to_string(r);
        // Equality on text matches the beginning here: "Poste 12" also takes 120 to 129 and 1200
        // to 1299. That makes 111 records, of which 15 are deleted, leaving 96.
        if (r % 7 != 0 && d.rfind("Poste 12", 0) == 0) expected.push_back(r);
    }
    EXPECT_EQ(source->recnos(), expected);
    EXPECT_EQ(grid->model()->rowCount(), int(expected.size()));
    EXPECT_EQ(view->orderName(), "");  // the list's own order stays
    // countAll leaves the filter aside: it still gives the 4286 records that are not deleted.
    EXPECT_EQ(*source->countAll(), uint32_t(kListed));
}

}  // namespace
}  // namespace gardalis::grid
