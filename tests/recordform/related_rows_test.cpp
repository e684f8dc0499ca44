// Rows of another table that go with the records a form deletes (a
// machine's installation rows): staged by the form's hooks once the
// deletion is confirmed, written in the records' own commit, for the
// card's deletion, the list's "Valider" and the delete-all. A row of the
// other table held elsewhere keeps both tables as they were, whether it
// is refused when staged or at the commit.
#include <gtest/gtest.h>

#include <QTest>

#include "tests/recordform/form_harness.h"

namespace gardalis::recordform {
namespace {

using test::FormHarness;

// EssaiForm with `lien`, rows naming a record of `essai` by its reference.
class EssaiLienForm : public test::EssaiForm {
public:
    explicit EssaiLienForm(core::AppContext& ctx) : EssaiForm(ctx) {}

    // Read once, when the tables are opened, so it has to be set between building the form and
    // opening it.
    xbase::RowLocking lienLocking = xbase::RowLocking::kOnFirstChange;

protected:
    // The other table is opened in the session the form works in, which lets its changes join the
    // records' commit. The result is still the base form's view, as that remains the main one; an
    // error from either open is passed on.
    xbase::Result<xbase::View*> openDataEnvironment(xbase::Session& session) override {
        auto main = EssaiForm::openDataEnvironment(session);
        if (!main) return main;
        xbase::ViewOptions options;
        options.locking = lienLocking;
        auto lien = session.open(context().dataFile("lien.dbf"), "lien", options);
        if (!lien) return lien.status();
        m_lien = *lien;
        return main;
    }
    // Adding the view to the list is what brings it into the commit. It is added before staging,
    // so it is listed even when staging stops halfway.
    xbase::Status stageWithDeletion(std::vector<xbase::View*>& views) override {
        views.push_back(m_lien);
        return stageRemoval(textOf(mainView()));
    }
    // The records to delete are already marked in the main view but not yet written, so they are
    // found by walking it and keeping the marked rows. Their references are collected first and
    // their related rows staged after the walk.
    xbase::Status stageWithListDeletion(std::vector<xbase::View*>& views) override {
        views.push_back(m_lien);
        std::vector<std::string> deleted;
        GARDALIS_RETURN_IF_ERROR(mainView().forEachRow([&](const xbase::Row& row) -> xbase::Result<xbase::Visit> {
            if (row.deleted()) deleted.push_back(textOf(row));
            return xbase::Visit::kContinue;
        }));
        for (const std::string& ref : deleted) GARDALIS_RETURN_IF_ERROR(stageRemoval(ref));
        return {};
    }

private:
    // A template because the reference is read from two unrelated types, a view on its current row
    // and a row met during a walk; both offer text().
    template <class Source>
    static std::string textOf(Source& source) {
        auto text = source.text("ref");
        return text ? *text : std::string();
    }
    // Works in two passes, because goTo moves the view and so is kept out of the walk over it. For
    // "0001" the first pass finds rows 1 and 3, and the second marks both. It stops at the first
    // refusal, which can leave earlier rows marked but unwritten.
    xbase::Status stageRemoval(const std::string& ref) {
        std::vector<xbase::RowId> found;
        GARDALIS_RETURN_IF_ERROR(m_lien->forEachRow([&](const xbase::Row& row) -> xbase::Result<xbase::Visit> {
            if (textOf(row) == ref) found.push_back(row.id());
            return xbase::Visit::kContinue;
        }));
        for (xbase::RowId id : found) {
            GARDALIS_RETURN_IF_ERROR(m_lien->goTo(id));
            GARDALIS_RETURN_IF_ERROR(m_lien->setDeleted(true));
        }
        return {};
    }

    // Null until openDataEnvironment has succeeded; the form uses this view but does not delete
    // it.
    xbase::View* m_lien = nullptr;
};

struct LienHarness : FormHarness {
    LienHarness() {
        test::makeTable(dataDir.file("lien.dbf"), {{"ref", 'C', 4}, {"note", 'C', 10}},
                        {{{"ref", std::string("0001")}, {"note", std::string("a")}},
                         {{"ref", std::string("0002")}, {"note", std::string("b")}},
                         {{"ref", std::string("0001")}, {"note", std::string("c")}},
                         {{"ref", std::string("0005")}, {"note", std::string("d")}}},
                        false);
        // The locking mode is copied when a form is built, not when the harness is, so a test may
        // still change it before openLien().
        ctx.forms().registerForm(QStringLiteral("essailien"), [this] {
            auto form = std::make_unique<EssaiLienForm>(ctx);
            form->lienLocking = locking;
            return form;
        });
    }
    // Gives null when the open failed or produced another kind of form, which the tests check
    // before going on.
    EssaiLienForm* openLien() {
        auto* form = dynamic_cast<EssaiLienForm*>(ctx.forms().open(QStringLiteral("essailien")));
        test::runEvents();
        return form;
    }
    // Both lists are read back from the files, so a deletion that is staged but not committed does
    // not show in them.
    std::vector<std::string> essai() const { return test::storedTexts(essaiPath(), "ref"); }
    std::vector<std::string> lien() const { return test::storedTexts(dataDir.file("lien.dbf"), "ref"); }
    // Another workstation takes the lock of a row of lien.
    void holdLienRow(uint32_t recno) {
        auto view = other.open(dataDir.file("lien.dbf"), "autre");
        ASSERT_TRUE(view.isOk()) << view.status().message();
        // Kept so that a test can later call revert() on it, which frees the row for a second try.
        held = *view;
        ASSERT_TRUE(held->goTo(recno).isOk());
        ASSERT_TRUE(held->lockRow().isOk());
    }

    xbase::RowLocking locking = xbase::RowLocking::kOnFirstChange;
    xbase::Session other{xbase::FileSystem::local()};
    xbase::View* held = nullptr;
};

// Ticks a row as the user would: finds it by the reference in column 1, then sets the check box in
// column 0 through the model. An unknown reference gives -1 and stops the helper.
void tick(EssaiLienForm& form, const QString& ref) {
    const int row = int(test::listColumn(form, 1).indexOf(ref));
    ASSERT_GE(row, 0) << ref.toStdString();
    QAbstractItemModel* m = form.grid().model();
    ASSERT_TRUE(m->setData(m->index(row, 0), Qt::Checked, Qt::CheckStateRole));
}

using Strings = std::vector<std::string>;
const Strings kAllEssai = {"0001", "0002", "0003", "0004", "0005", "0006", "0007", "0008", "0009", "0010"};
// Reference 0001 appears twice, in rows 1 and 3, so that deleting one record has to take several
// related rows.
const Strings kAllLien = {"0001", "0002", "0001", "0005"};

TEST(RelatedRows, CardDeletionTakesTheRecordsRowsInItsCommit) {
    LienHarness h;
    EssaiLienForm* form = h.openLien();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->modify());  // 0001
    h.dialogs.answerMessage(forms::Answer::kNo);
    form->deleteRecord();
    EXPECT_EQ(h.lien(), kAllLien) << "nothing staged before the confirmation";
    h.dialogs.answerMessage(forms::Answer::kYes);
    form->deleteRecord();
    EXPECT_EQ(h.essai().size(), 9u);
    // Rows 1 and 3 went with record 0001; those of 0002 and 0005 belong to records that stay.
    EXPECT_EQ(h.lien(), (Strings{"0002", "0005"}));
    EXPECT_EQ(form->mode(), Mode::kView);
}

TEST(RelatedRows, ListValiderAndDeleteAllTakeTheRowsOfTheRecordsDeleted) {
    LienHarness h;
    EssaiLienForm* form = h.openLien();
    ASSERT_NE(form, nullptr);
    form->enterDeletionMode();
    tick(*form, QStringLiteral("0001"));
    ASSERT_TRUE(form->commitList().committed);
    EXPECT_EQ(h.lien(), (Strings{"0002", "0005"}));
    EXPECT_EQ(h.essai().size(), 9u);
    // The delete-all of a filter: 0002 and the others from 1500 up.
    form->toggleFilterMode();
    form->grid().headerClick(4);
    QTest::keyClicks(form->listPage().conditions[0].value, QStringLiteral("1500"));
    QTest::keyClick(form->listPage().conditions[0].value, Qt::Key_Return);
    form->enterDeletionMode();
    h.dialogs.answerMessage(forms::Answer::kYes);
    form->deleteAllShown();
    // The filter shows 0002, 0003, 0006 and 0007, 0001 being gone already. Those four go and the
    // five cheaper ones stay, so of the related rows the one for 0002 leaves and the one for 0005
    // remains.
    EXPECT_EQ(h.essai(), (Strings{"0004", "0005", "0008", "0009", "0010"}));
    EXPECT_EQ(h.lien(), (Strings{"0005"}));
}

struct HeldCase {
    const char* name;
    xbase::RowLocking locking;  // refused when staged, or at the commit
};

class RelatedRowHeld : public ::testing::TestWithParam<HeldCase> {
protected:
    // The mode has to be set before the form is opened, since the factory hands it over at that
    // moment.
    void SetUp() override {
        h.locking = GetParam().locking;
        form = h.openLien();
        ASSERT_NE(form, nullptr);
    }

    LienHarness h;
    EssaiLienForm* form = nullptr;
};

TEST_P(RelatedRowHeld, CardDeletionKeepsBothTables) {
    // Row 3 is the second one for 0001, so row 1 is already staged when the refusal comes and has
    // to be undone.
    h.holdLienRow(3);
    ASSERT_TRUE(form->modify());  // 0001
    // Answers are used in the order queued: first the confirmation, then the message about the
    // failure.
    h.dialogs.answerMessage(forms::Answer::kYes);
    h.dialogs.answerMessage();  // why nothing went
    form->deleteRecord();
    EXPECT_EQ(h.essai(), kAllEssai);
    EXPECT_EQ(h.lien(), kAllLien);
    EXPECT_EQ(form->mode(), Mode::kEdit) << "the card stays as it was";
    ASSERT_TRUE(h.held->revert().isOk());
    h.dialogs.answerMessage(forms::Answer::kYes);
    form->deleteRecord();
    EXPECT_EQ(h.lien(), (Strings{"0002", "0005"})) << "nothing of the refused try was left pending";
}

TEST_P(RelatedRowHeld, ListValiderKeepsBothTablesAndTheMarks) {
    // Row 2 belongs to 0002 alone. Record 0001 could be deleted by itself, but the two ticked
    // records must go together or not at all.
    h.holdLienRow(2);
    form->enterDeletionMode();
    tick(*form, QStringLiteral("0001"));
    tick(*form, QStringLiteral("0002"));
    h.dialogs.answerMessage();  // why nothing went
    EXPECT_FALSE(form->commitList().committed);
    EXPECT_EQ(h.essai(), kAllEssai);
    EXPECT_EQ(h.lien(), kAllLien);
    EXPECT_TRUE(form->deletionMode());
    ASSERT_TRUE(h.held->revert().isOk());
    // Nothing is ticked again: the marks kept from the refused try are enough to delete both
    // records.
    ASSERT_TRUE(form->commitList().committed);
    EXPECT_EQ(h.essai().size(), 8u);
    EXPECT_EQ(h.lien(), (Strings{"0005"}));
}

TEST_P(RelatedRowHeld, DeleteAllKeepsBothTables) {
    // Row 4 goes with 0005, one of the ten records shown, so a single held row is enough to stop
    // the whole deletion.
    h.holdLienRow(4);
    form->enterDeletionMode();
    h.dialogs.answerMessage(forms::Answer::kYes);
    h.dialogs.answerMessage();  // why nothing went
    form->deleteAllShown();
    EXPECT_EQ(h.essai(), kAllEssai);
    EXPECT_EQ(h.lien(), kAllLien);
}

// Under the first mode marking the row already fails; under the second the marking passes and the
// commit fails. The outcome must be the same for the user. The last argument turns each case's
// name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(Locking, RelatedRowHeld,
                         ::testing::Values(HeldCase{"WhenStaged", xbase::RowLocking::kOnFirstChange},
                                           HeldCase{"AtCommit", xbase::RowLocking::kAtCommit}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gardalis::recordform
