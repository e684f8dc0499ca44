// One commit for several views of a session: all or nothing, every row at
// fault named, a row lock held elsewhere refused with 1705.
#include <gtest/gtest.h>

#include "tests/xbase/session_fixture.h"

using namespace gardalis::xbase;
using namespace gardalis::xbase::test;

namespace {

class ViewCommitTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // Candidate keys on refmat and type, in index files.
        for (const auto& p : {path, types}) {
            auto t = Table::open(FileSystem::local(), p, {.access = Access::kExclusive});
            ASSERT_TRUE(t.isOk());
            ASSERT_TRUE((*t)->buildIndex(true).isOk());
        }
    }

    // What a fresh session reads: the table as committed.
    std::string stored(const std::string& table, uint32_t recno, const char* field) {
        Session fresh(FileSystem::local());
        View* v = *fresh.open(table, "check");
        EXPECT_TRUE(v->goTo(recno).isOk());
        return *v->text(field);
    }
    uint32_t storedCount(const std::string& table) {
        Session fresh(FileSystem::local());
        View* v = *fresh.open(table, "check");
        EXPECT_TRUE(v->setShowDeleted(true).isOk());
        return *v->count();
    }
};

}  // namespace

TEST_F(ViewCommitTest, ATitleAndItsRowsAreWrittenTogether) {
    Session s(FileSystem::local());
    View* types = *s.open(this->types, "types");
    View* mat = *s.open(path, "materiel");
    ASSERT_TRUE(types->insert({{"type", std::string("mac")}, {"design", std::string("Macintosh")}}).isOk());
    ASSERT_TRUE(mat->insert({{"refmat", std::string("0100")}, {"typemat", std::string("mac")}}).isOk());
    ASSERT_TRUE(mat->goTo(1).isOk());
    ASSERT_TRUE(mat->set("typemat", std::string("mac")).isOk());
    ASSERT_TRUE(s.commit({types, mat}).isOk());
    EXPECT_FALSE(types->hasChanges() || mat->hasChanges());
    EXPECT_TRUE(s.lastCommitFaults().empty());
    EXPECT_EQ(storedCount(this->types), 4u);
    EXPECT_EQ(storedCount(path), 8u);
    EXPECT_EQ(stored(path, 8, "refmat"), "0100");
    EXPECT_EQ(stored(path, 1, "typemat"), "mac");
    // The rows are free again: another session may change them.
    Session other(FileSystem::local());
    View* o = *other.open(path, "materiel");
    ASSERT_TRUE(o->goTo(1).isOk());
    EXPECT_TRUE(o->lockRow().isOk());
}

// A lock lent for another view's commit: that commit writes its own field
// over the holder's pending change, and the holder has the lock back.
TEST_F(ViewCommitTest, ALentLockLetsOneCommitThroughAndComesBack) {
    Session holding(FileSystem::local());
    View* holder = *holding.open(path, "materiel");
    ASSERT_TRUE(holder->goTo(3).isOk());
    ASSERT_TRUE(holder->lockRow().isOk());
    ASSERT_TRUE(holder->set("designmat", std::string("En cours")).isOk());

    Session s(FileSystem::local());
    View* flags = *s.open(path, "flags", {.locking = RowLocking::kAtCommit});
    ASSERT_TRUE(flags->goTo(3).isOk());
    ASSERT_TRUE(flags->set("panne", true).isOk());
    EXPECT_EQ(flags->commit().code(), Code::kAccessDenied);
    auto broken = [&] {
        Session fresh(FileSystem::local());
        View* v = *fresh.open(path, "check");
        EXPECT_TRUE(v->goTo(3).isOk());
        auto flag = v->logical("panne");
        return flag && *flag;
    };
    EXPECT_TRUE(holder->lendRowLock(3, [&] { return flags->commit(); }).isOk());
    EXPECT_TRUE(broken());
    EXPECT_TRUE(holder->holdsLock(3));
    Session other(FileSystem::local());
    View* probe = *other.open(path, "probe");
    ASSERT_TRUE(probe->goTo(3).isOk());
    EXPECT_EQ(probe->lockRow().code(), Code::kAccessDenied);
    // The holder's own commit writes its field and leaves the flag.
    ASSERT_TRUE(holder->commit().isOk());
    EXPECT_EQ(stored(path, 3, "designmat"), "En cours");
    EXPECT_TRUE(broken());
}

TEST_F(ViewCommitTest, ADuplicateInTheSecondViewWritesNothingAndEveryRowAtFaultIsNamed) {
    Session s(FileSystem::local());
    View* mat = *s.open(path, "materiel");
    View* types = *s.open(this->types, "types");
    ASSERT_TRUE(mat->goTo(1).isOk());
    ASSERT_TRUE(mat->set("designmat", std::string("Changé")).isOk());
    ASSERT_TRUE(mat->insert({{"refmat", std::string("0100")}}).isOk());
    ASSERT_TRUE(types->insert({{"type", std::string("mac")}}).isOk());
    const RowId first = types->rowId();
    ASSERT_TRUE(types->insert({{"type", std::string("mac")}}).isOk());
    const RowId second = types->rowId();
    Status st = s.commit({mat, types});
    EXPECT_EQ(st.code(), Code::kDuplicateKey);
    ASSERT_EQ(s.lastCommitFaults().size(), 2u);
    EXPECT_EQ(s.lastCommitFaults()[0].alias, "types");
    EXPECT_EQ(s.lastCommitFaults()[0].row, first);
    EXPECT_EQ(s.lastCommitFaults()[1].row, second);
    EXPECT_EQ(types->commitFaults().size(), 2u);
    EXPECT_TRUE(mat->commitFaults().empty());
    EXPECT_NE(st.message().find("nouvelle fiche 1"), std::string::npos) << st.message();
    EXPECT_NE(st.message().find("nouvelle fiche 2"), std::string::npos) << st.message();
    // Nothing written in either table; both buffers kept.
    EXPECT_EQ(stored(path, 1, "designmat"), "Poste Accueil");
    EXPECT_EQ(storedCount(path), 7u);
    EXPECT_EQ(storedCount(this->types), 3u);
    EXPECT_TRUE(mat->hasChanges() && types->hasChanges());

    // A key held by a stored row (a deleted one counts) and the duplicate:
    // all three named, in the order of the views.
    ASSERT_TRUE(mat->goTo(1).isOk());
    ASSERT_TRUE(mat->set("refmat", std::string("0005")).isOk());
    EXPECT_EQ(s.commit({mat, types}).code(), Code::kDuplicateKey);
    ASSERT_EQ(s.lastCommitFaults().size(), 3u);
    EXPECT_EQ(s.lastCommitFaults()[0].alias, "materiel");
    EXPECT_EQ(s.lastCommitFaults()[0].row, RowId::stored(1));

    ASSERT_TRUE(mat->set("refmat", std::string("0001")).isOk());
    ASSERT_TRUE(types->goTo(second).isOk());
    ASSERT_TRUE(types->set("type", std::string("ecr")).isOk());
    ASSERT_TRUE(s.commit({mat, types}).isOk());
    EXPECT_EQ(stored(path, 1, "designmat"), "Changé");
    EXPECT_EQ(storedCount(this->types), 5u);
}

TEST_F(ViewCommitTest, ARowLockedByAnotherSessionIsRefusedWith1705) {
    Session other(FileSystem::local());
    View* holder = *other.open(path, "materiel");
    ASSERT_TRUE(holder->goTo(3).isOk());
    ASSERT_TRUE(holder->lockRow().isOk());  // "Modifier" on another workstation

    Session s(FileSystem::local());
    // Locking at the first change: refused at once, at Modifier or at the change.
    View* eager = *s.open(path, "materiel");
    ASSERT_TRUE(eager->goTo(3).isOk());
    EXPECT_EQ(eager->lockRow().code(), Code::kAccessDenied);
    Status refused = eager->set("panne", true);
    EXPECT_EQ(refused.code(), Code::kAccessDenied);
    EXPECT_NE(refused.message().find("autre utilisateur"), std::string::npos) << refused.message();
    EXPECT_FALSE(eager->hasChanges());

    // Locking at commit: the commit refuses, naming the row, and writes
    // nothing of the other view either.
    View* late = *s.open(path, "late", {.locking = RowLocking::kAtCommit});
    View* types = *s.open(this->types, "types");
    ASSERT_TRUE(late->goTo(3).isOk());
    ASSERT_TRUE(late->set("designmat", std::string("Plus tard")).isOk());
    ASSERT_TRUE(late->goTo(4).isOk());
    ASSERT_TRUE(late->set("designmat", std::string("Libre")).isOk());
    ASSERT_TRUE(types->insert({{"type", std::string("mac")}}).isOk());
    Status st = s.commit({late, types});
    EXPECT_EQ(st.code(), Code::kAccessDenied);
    ASSERT_EQ(s.lastCommitFaults().size(), 1u);
    EXPECT_EQ(s.lastCommitFaults()[0].alias, "late");
    EXPECT_EQ(s.lastCommitFaults()[0].row, RowId::stored(3));
    EXPECT_EQ(storedCount(this->types), 3u);
    EXPECT_EQ(stored(path, 4, "designmat"), "Imprimante");
    // The row 4 lock taken for the attempt was let go.
    View* probe = *other.open(path, "probe");
    ASSERT_TRUE(probe->goTo(4).isOk());
    EXPECT_TRUE(probe->lockRow().isOk());
    ASSERT_TRUE(probe->revert().isOk());

    ASSERT_TRUE(holder->revert().isOk());  // the other workstation cancels
    ASSERT_TRUE(s.commit({late, types}).isOk());
    EXPECT_EQ(stored(path, 3, "designmat"), "Plus tard");
    EXPECT_EQ(storedCount(this->types), 4u);
}

TEST_F(ViewCommitTest, RefusesViewsItCannotCommitTogether) {
    Session s(FileSystem::local()), elsewhere(FileSystem::local());
    View* a = *s.open(path, "a");
    View* b = *s.open(path, "b");
    View* foreign = *elsewhere.open(types, "types");
    EXPECT_EQ(s.commit({a, foreign}).code(), Code::kInvalidArgument);
    ASSERT_TRUE(a->goTo(1).isOk());
    ASSERT_TRUE(a->set("panne", true).isOk());
    ASSERT_TRUE(b->goTo(2).isOk());
    ASSERT_TRUE(b->set("panne", true).isOk());
    EXPECT_EQ(s.commit({a, b}).code(), Code::kInvalidArgument);
    EXPECT_TRUE(a->hasChanges() && b->hasChanges());
    // Views without changes take no part; a view named twice counts once.
    ASSERT_TRUE(s.commit({a, a}).isOk());
    EXPECT_FALSE(a->hasChanges());
}
