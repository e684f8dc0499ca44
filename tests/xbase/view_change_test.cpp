// What a record page reads of a view: typed values, the change state of
// rows and fields with their original values, and unbuffered writes.
#include <gtest/gtest.h>

#include "tests/xbase/session_fixture.h"

using namespace gardalis::xbase;
using namespace gardalis::xbase::test;

namespace {

class ViewChangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("essai.dbf");
        ASSERT_TRUE(Table::create(FileSystem::local(), path,
                                  {{"ref", 'C', 4}, {"prix", 'N', 8, 2}, {"achat", 'D'}, {"panne", 'L'}, {"notes", 'M'}})
                        .isOk());
        Session s(FileSystem::local());
        View* v = *s.open(path, "essai");
        ASSERT_TRUE(v->insert({{"ref", std::string("A1")},
                               {"prix", dec("12.50")},
                               {"achat", ymd(2024, 2, 29)},
                               {"panne", true},
                               {"notes", std::string("Écran fêlé")}})
                        .isOk());
        ASSERT_TRUE(v->insert({{"ref", std::string("A2")}}).isOk());
        ASSERT_TRUE(v->commit().isOk());
    }

    TempDir dir;
    std::string path;
};

}  // namespace

TEST_F(ViewChangeTest, TypedGettersSayWhenTheTypeDoesNotMatch) {
    Session s(FileSystem::local());
    View* v = *s.open(path, "essai");
    EXPECT_EQ(*v->text("ref"), "A1");
    EXPECT_EQ(*v->decimal("prix"), dec("12.5"));
    EXPECT_EQ(*v->date(2), ymd(2024, 2, 29));
    EXPECT_TRUE(*v->logical("PANNE"));  // names whatever the case
    EXPECT_EQ(*v->text("notes"), "Écran fêlé");  // the current row reads its memo texts
    struct Mismatch {
        const char* field;
        Status status;
    } cases[] = {
        {"ref", v->decimal("ref").status()},   {"prix", v->text("prix").status()},
        {"achat", v->logical("achat").status()}, {"panne", v->date("panne").status()},
        {"notes", v->decimal("notes").status()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.status.code(), Code::kInvalidArgument) << c.field;
        EXPECT_NE(c.status.message().find(std::string("« ") + c.field + " »"), std::string::npos) << c.status.message();
    }
    EXPECT_EQ(v->text("absent").status().code(), Code::kNotFound);
    EXPECT_EQ(v->text(9).status().code(), Code::kNotFound);
    // A listed row does not read memo texts: it says so rather than give "".
    ASSERT_TRUE(v->refreshRows().isOk());
    auto row = v->rowAt(0);
    ASSERT_TRUE(row.isOk());
    EXPECT_EQ((*row)->text("notes").status().code(), Code::kInvalidArgument);
    EXPECT_EQ((*row)->cells().kind(4), FlatRow::Kind::kMemoRef);
    // At eof the values are blank, of their field's type.
    ASSERT_TRUE(v->bottom().isOk());
    ASSERT_TRUE(v->next().isOk());
    ASSERT_TRUE(v->eof());
    EXPECT_EQ(*v->text("ref"), "");
    EXPECT_TRUE(v->date("achat")->isEmpty());
}

TEST_F(ViewChangeTest, ChangeStateNamesTheRowsAndFieldsTouched) {
    Session s(FileSystem::local());
    View* v = *s.open(path, "essai", {.locking = RowLocking::kAtCommit});
    EXPECT_EQ(v->change(), RowChange::kNone);
    EXPECT_EQ(*v->original("prix"), Value(dec("12.50")));
    ASSERT_TRUE(v->set("prix", dec("99")).isOk());
    ASSERT_TRUE(v->set("notes", std::string("Réparé")).isOk());
    EXPECT_EQ(v->change(), RowChange::kChanged);
    EXPECT_TRUE(v->fieldChanged("prix"));
    EXPECT_TRUE(v->fieldChanged(4));
    EXPECT_FALSE(v->fieldChanged("ref"));
    EXPECT_FALSE(v->deletionChanged(v->rowId()));
    EXPECT_EQ(*v->decimal("prix"), dec("99"));
    EXPECT_EQ(*v->original("prix"), Value(dec("12.50")));
    EXPECT_EQ(*v->original("notes"), Value(std::string("Écran fêlé")));
    EXPECT_EQ(*v->text("notes"), "Réparé");
    const RowId changed = v->rowId();
    ASSERT_TRUE(v->appendBlank().isOk());
    const RowId fresh = v->rowId();
    EXPECT_TRUE(fresh.isNew());
    EXPECT_EQ(fresh.recno(), 0u);
    EXPECT_EQ(v->recno(), 0u);
    EXPECT_FALSE(v->eof());
    EXPECT_EQ(v->change(), RowChange::kNew);
    EXPECT_EQ(*v->original("ref"), Value(std::string()));
    EXPECT_EQ(v->changedRows(), (std::vector<RowId>{changed, fresh}));
    EXPECT_EQ(v->changeOf(RowId::stored(2)), RowChange::kNone);
    // Another user changes a field we did not touch (our row is locked
    // only at commit): the commit keeps it.
    {
        Session other(FileSystem::local());
        View* o = *other.open(path, "essai", {.buffering = Buffering::kNone});
        ASSERT_TRUE(o->set("ref", std::string("B1")).isOk());
    }
    ASSERT_TRUE(v->revert().isOk());  // the new row goes
    EXPECT_TRUE(v->eof());
    ASSERT_TRUE(v->commit().isOk());
    ASSERT_TRUE(v->goTo(changed).isOk());
    EXPECT_EQ(v->change(), RowChange::kNone);
    EXPECT_EQ(*v->text("ref"), "B1");
    EXPECT_EQ(*v->decimal("prix"), dec("99"));
    EXPECT_EQ(*v->text("notes"), "Réparé");
    EXPECT_EQ(v->goTo(fresh).code(), Code::kRecordOutOfRange);  // no longer pending
}

TEST_F(ViewChangeTest, UnbufferedWritesTakeTheRowLock) {
    Session s(FileSystem::local()), other(FileSystem::local());
    View* pick = *s.open(path, "pick", {.buffering = Buffering::kNone});
    View* page = *other.open(path, "essai");
    ASSERT_TRUE(page->lockRow().isOk());  // row 1 in edit mode elsewhere
    EXPECT_TRUE(page->rowLocked());
    EXPECT_EQ(pick->set("panne", false).code(), Code::kAccessDenied);
    EXPECT_EQ(pick->setDeleted(true).code(), Code::kAccessDenied);
    ASSERT_TRUE(page->revert().isOk());  // cancelled: the lock goes with it
    EXPECT_FALSE(page->rowLocked());
    ASSERT_TRUE(pick->set("panne", false).isOk());
    EXPECT_FALSE(pick->hasChanges());
    ASSERT_TRUE(page->refresh().isOk());
    EXPECT_FALSE(*page->logical("panne"));
    // The unbuffered write let the row go again.
    EXPECT_TRUE(page->lockRow().isOk());
}
