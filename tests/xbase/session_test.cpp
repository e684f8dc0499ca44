/*
 * Drives views opened through sessions over the fixture's two tables and checks which rows they
 * list, in what order, and what reaches the disk. A view moves through its rows, and a related
 * view follows it to the matching row. Edits wait in the view's buffer until commit, unless
 * buffering is turned off, while the edited row is locked from the first change. Second sessions,
 * and in the last test a second process, show what others see before and after a commit and when
 * their own edits are refused.
 */
#include "platform/xbase/session.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "tests/xbase/session_fixture.h"

using namespace gardalis::xbase;
using namespace gardalis::xbase::test;

// Each filter is listed twice, in record order and through a tag, because the two ways of finding
// rows must agree. A condition holds a field, an operator and a value, then optionally the alias
// of a related view and a group number. Conditions without a group must all hold; of those sharing
// a group, one is enough. For the first group case, "pc" gives 1, 3 and 7, and broken rows give 2
// and 4, hence "12347".
TEST_F(SessionTest, FiltersMatchAPlainScan) {
    Session s(FileSystem::local());
    View* v = *s.open(path, "materiel", {.keyedFirstField = true});
    View* t = *s.open(types, "types");
    ASSERT_TRUE(v->relate("typemat", *t, "type").isOk());
    struct Case {
        const char* name;
        Filter filter;
        const char* expected;  // last digits of refmat, record order
    } cases[] = {
        {"text prefix, case counts", {{"typemat", CompareOp::kEqual, std::string("pc")}}, "137"},
        {"exact with full width", {{"typemat", CompareOp::kEqual, std::string("pc  ")}}, "13"},
        {"upper case", {{"typemat", CompareOp::kEqual, std::string("PC")}}, "2"},
        {"accented prefix", {{"designmat", CompareOp::kEqual, std::string("Portable É")}}, "3"},
        {"text not equal", {{"typemat", CompareOp::kNotEqual, std::string("pc")}}, "246"},
        {"2.01 > 2", {{"pxmat", CompareOp::kGreater, dec("2")}}, "134"},
        {"exact decimal equality", {{"pxmat", CompareOp::kEqual, dec("2.00")}}, "2"},
        {"negative numbers", {{"pxmat", CompareOp::kLess, dec("0")}}, "7"},
        {"empty date", {{"dachat", CompareOp::kEqual, Date()}}, "36"},
        {"dates compare", {{"dachat", CompareOp::kGreaterOrEqual, ymd(2020, 1, 15)}}, "127"},
        {"logical", {{"panne", CompareOp::kEqual, true}}, "24"},
        {"two conditions",
         {{"typemat", CompareOp::kEqual, std::string("pc")}, {"dachat", CompareOp::kEqual, ymd(2020, 1, 15)}},
         "17"},
        {"related view's field",
         {{"design", CompareOp::kEqual, std::string("Micro"), "types"}},
         "13"},
        // Listed through the tag of typemat, the group's condition gives no key range.
        {"one of a group",
         {{"typemat", CompareOp::kEqual, std::string("pc"), {}, 1}, {"panne", CompareOp::kEqual, true, {}, 1}},
         "12347"},
        {"one of a group, a related view's field among them",
         {{"panne", CompareOp::kEqual, true, {}, 1}, {"design", CompareOp::kEqual, std::string("Micro"), "types", 1}},
         "1234"},
    };
    for (const auto& c : cases) {
        // Setting a filter replaces the one before, so the cases need no clearing between them.
        ASSERT_TRUE(v->setFilter(c.filter).isOk()) << c.name;
        EXPECT_EQ(listed(v), c.expected) << c.name;
        // The expected text has one digit per row, so its length is the row count.
        EXPECT_EQ(*v->count(), std::string(c.expected).size()) << c.name;
        // The same rows in an order: through the tag of the first condition's field.
        ASSERT_TRUE(v->setOrder(c.filter[0].alias.empty() ? c.filter[0].field : "refmat").isOk());
        // Tag order differs from record order: pxmat > 2 lists "143" (2.01, 350.50, 1999.99).
        // Sorting the digits leaves just the set of rows to compare with "134".
        std::string ordered = listed(v);
        std::sort(ordered.begin(), ordered.end());
        EXPECT_EQ(ordered, c.expected) << c.name << " (in tag order)";
        // Back to record order, which the unsorted comparison of the next case relies on.
        ASSERT_TRUE(v->setOrder("").isOk());
    }
    ASSERT_TRUE(v->clearFilter().isOk());
    EXPECT_EQ(listed(v), "123467");
    ASSERT_TRUE(v->setShowDeleted(true).isOk());
    EXPECT_EQ(listed(v), "1234567");
    // The two sums differ by the 10.00 of deleted record 5: a sum covers the rows the view shows,
    // not the whole table.
    EXPECT_EQ(v->sum("pxmat")->toString(), "2359.25");
    ASSERT_TRUE(v->setShowDeleted(false).isOk());
    EXPECT_EQ(v->sum("pxmat")->toString(), "2349.25");
}

TEST_F(SessionTest, OrdersSeekAndRelations) {
    Session s(FileSystem::local());
    View* v = *s.open(path, "materiel");
    View* t = *s.open(types, "types");
    ASSERT_TRUE(v->setOrder("typemat").isOk());
    EXPECT_EQ(listed(v), "241376");  // "PC" < "imp" < "pc" < "pcx" < "serv", ties by record
    ASSERT_TRUE(v->setOrder("pxmat", true).isOk());
    // Descending by value, not by text: 1999.99, 350.50, 2.01, 2, 0, -5.25.
    EXPECT_EQ(listed(v), "341267");
    ASSERT_TRUE(v->setOrder("designmat").isOk());
    // A seek takes a prefix and stops at its first row in the order. The list runs Imprimante,
    // Portable Écran, Poste Accueil, Poste X, Serveur, poste direction, so "Poste" lands on record
    // 1 and the next row is record 7.
    ASSERT_TRUE(v->seek(std::string("Poste")).isOk());
    EXPECT_EQ(text(v, "refmat"), "0001");
    ASSERT_TRUE(v->next().isOk());
    EXPECT_EQ(text(v, "refmat"), "0007");
    ASSERT_TRUE(v->refreshRows().isOk());
    EXPECT_EQ(v->currentPosition(), 3u);  // 0-based: the fourth row of the list
    ASSERT_TRUE(v->seek(std::string("Zèbre")).isOk());
    // A seek that finds nothing leaves the view at the end, not on a nearby row.
    EXPECT_TRUE(v->eof());
    // From here each move of v also moves t, so the checks on t follow directly after a move of v.
    ASSERT_TRUE(v->relate("typemat", *t, "type").isOk());
    ASSERT_TRUE(v->setOrder("").isOk());
    ASSERT_TRUE(v->goTo(4).isOk());
    EXPECT_EQ(text(t, "design"), "Imprimante");
    ASSERT_TRUE(v->goTo(2).isOk());  // "PC": no such type, the lookup shows blank
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(text(t, "design"), "");
    ASSERT_TRUE(v->goTo(7).isOk());  // "pcx" must not find "pc"
    EXPECT_TRUE(t->eof());
    ASSERT_TRUE(v->previous().isOk());
    EXPECT_EQ(text(v, "refmat"), "0006");
    EXPECT_EQ(text(t, "design"), "Serveur");
}

// Both views load row 3 before either edits it. B's later commit must therefore write its own
// field without putting back the old designmat it had read.
TEST_F(SessionTest, TwoSessionsChangeDifferentFieldsOfOneRow) {
    Session a(FileSystem::local()), b(FileSystem::local());
    View* va = *a.open(path, "materiel");
    View* vb = *b.open(path, "materiel");
    ASSERT_TRUE(va->goTo(3).isOk());
    ASSERT_TRUE(vb->goTo(3).isOk());
    ASSERT_TRUE(va->set("designmat", std::string("Changé par A")).isOk());
    // The row is locked from A's first change: B's edit is refused at once.
    EXPECT_EQ(vb->set("panne", true).code(), Code::kAccessDenied);
    ASSERT_TRUE(va->commit().isOk());
    ASSERT_TRUE(vb->set("panne", true).isOk());
    ASSERT_TRUE(vb->commit().isOk());
    ASSERT_TRUE(va->refresh().isOk());
    EXPECT_EQ(text(va, "designmat"), "Changé par A");
    EXPECT_TRUE(std::get<bool>(*va->get("panne")));
}

TEST_F(SessionTest, ChangesOfAnotherViewAreSeenAtTheNextMove) {
    Session a(FileSystem::local()), b(FileSystem::local());
    // Without buffering, set and insert reach the table at once, so no commit follows them.
    View* va = *a.open(path, "materiel", {.buffering = Buffering::kNone});
    View* vb = *b.open(path, "materiel");
    ASSERT_TRUE(vb->goTo(1).isOk());
    ASSERT_TRUE(va->goTo(1).isOk());
    ASSERT_TRUE(va->set("designmat", std::string("Tout de suite")).isOk());
    ASSERT_TRUE(vb->refresh().isOk());
    EXPECT_EQ(text(vb, "designmat"), "Tout de suite");
    ASSERT_TRUE(va->insert({{"refmat", std::string("0100")}, {"typemat", std::string("mac")}}).isOk());
    // Six rows that are not deleted plus the inserted one. vb counts it without being reopened.
    EXPECT_EQ(*vb->count(), 7u);
    ASSERT_TRUE(vb->bottom().isOk());
    EXPECT_EQ(text(vb, "refmat"), "0100");
}

TEST_F(SessionTest, FailedCommitChangesNothingAndKeepsTheBuffer) {
    Session s(FileSystem::local());
    // With keyedFirstField, refmat must be unique, and a commit that would repeat a value is
    // refused.
    View* v = *s.open(path, "materiel", {.keyedFirstField = true});
    ASSERT_TRUE(v->goTo(1).isOk());
    ASSERT_TRUE(v->set("designmat", std::string("Nouveau nom")).isOk());
    ASSERT_TRUE(v->appendBlank().isOk());
    ASSERT_TRUE(v->set("refmat", std::string("0005")).isOk());  // held by a deleted, unpacked row
    // The edit of row 1 is valid by itself, but it shares the commit with the refused row, so
    // neither may be written.
    EXPECT_EQ(v->commit().code(), Code::kDuplicateKey);
    EXPECT_TRUE(v->hasChanges());
    {
        // A separately opened table reads what is stored, not the view's buffer. Its recordCount
        // includes the deleted row, hence 7.
        auto t = Table::open(FileSystem::local(), path);
        EXPECT_EQ((*t)->recordCount(), 7u);
        EXPECT_EQ(std::get<std::string>(*gardalis::test::fieldOf(**t, 1, "designmat")), "Poste Accueil");
    }
    ASSERT_TRUE(v->set("refmat", std::string("0008")).isOk());
    ASSERT_TRUE(v->appendBlank().isOk());
    ASSERT_TRUE(v->set("refmat", std::string("0008")).isOk());  // two new rows, one key
    EXPECT_EQ(v->commit().code(), Code::kDuplicateKey);
    // Revert acts on the current row alone. The first new row and the edit of row 1 stay buffered,
    // and the commit that follows stores both.
    ASSERT_TRUE(v->revert().isOk());  // the second new row disappears
    EXPECT_TRUE(v->eof());
    ASSERT_TRUE(v->commit().isOk());
    EXPECT_FALSE(v->hasChanges());
    EXPECT_EQ(*v->count(), 7u);
    ASSERT_TRUE(v->goTo(1).isOk());
    EXPECT_EQ(text(v, "designmat"), "Nouveau nom");
    // Revert restores the stored row and frees its lock.
    ASSERT_TRUE(v->set("designmat", std::string("Abandonné")).isOk());
    ASSERT_TRUE(v->revert().isOk());
    EXPECT_EQ(text(v, "designmat"), "Nouveau nom");
    Session other(FileSystem::local());
    View* o = *other.open(path, "materiel");
    // This edit would be refused with kAccessDenied if the revert had left row 1 locked.
    ASSERT_TRUE(o->goTo(1).isOk());
    EXPECT_TRUE(o->set("panne", true).isOk());
}

TEST_F(SessionTest, BufferedDeletionAndScatterGather) {
    Session s(FileSystem::local());
    View* v = *s.open(path, "materiel");
    ASSERT_TRUE(v->goTo(2).isOk());
    // The values are taken before the deletion, since they serve to insert a copy of the row
    // afterwards.
    auto values = v->scatter({"refmat", "designmat"});
    ASSERT_TRUE(values.isOk());
    ASSERT_EQ(values->size(), 2u);
    ASSERT_TRUE(v->setDeleted(true).isOk());
    EXPECT_EQ(listed(v), "13467");  // hidden already in this view
    Session other(FileSystem::local());
    EXPECT_EQ(*(*other.open(path, "materiel"))->count(), 6u);  // not yet in the table
    ASSERT_TRUE(v->commit().isOk());
    // The same table is opened again under another alias, next to the view this session already
    // has.
    EXPECT_EQ(*(*other.open(path, "materiel2"))->count(), 5u);
    // The copy repeats refmat 0002, which passes because this view was opened without
    // keyedFirstField. It becomes record 8, as the deleted original keeps its place.
    ASSERT_TRUE(v->insert(*values).isOk());
    ASSERT_TRUE(v->commit().isOk());
    EXPECT_EQ(text(v, "designmat"), "poste direction");
    EXPECT_EQ(v->recno(), 8u);
}

// Another process: its edit locks the row until it commits, and it changes
// a field we leave alone.
TEST_F(SessionTest, AnotherProcessLocksTheRowUntilItCommits) {
    // The pipes fix the order of events: the child reports "l" once it holds the lock, waits for
    // "g", commits, then reports "c". No step depends on timing.
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    // The fork comes before the parent opens its session, so the two processes share no open
    // table.
    pid_t pid = fork();
    if (pid == 0) {
        Session s(FileSystem::local());
        auto v = s.open(path, "materiel");
        char c = 'x';
        // The child leaves through _exit at every step, so it never runs the fixture's teardown on
        // the parent's directory. The exit code tells which step failed.
        if (!v || !(*v)->goTo(4) || !(*v)->set("designmat", std::string("Par l'autre poste"))) _exit(1);
        if (write(toParent[1], "l", 1) != 1 || read(toChild[0], &c, 1) != 1) _exit(2);
        if (!(*v)->commit()) _exit(3);
        if (write(toParent[1], "c", 1) != 1) _exit(4);
        _exit(0);
    }
    char c = 0;
    // Blocks until the child holds the lock; trying the edit sooner could succeed and prove
    // nothing.
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    Session s(FileSystem::local());
    View* v = *s.open(path, "materiel");
    ASSERT_TRUE(v->goTo(4).isOk());
    Status refused = v->set("panne", false);
    EXPECT_EQ(refused.code(), Code::kAccessDenied);
    EXPECT_NE(refused.message().find("autre utilisateur"), std::string::npos) << refused.message();
    ASSERT_EQ(write(toChild[1], "g", 1), 1);
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(v->set("panne", false).isOk());
    ASSERT_TRUE(v->commit().isOk());
    ASSERT_TRUE(v->refresh().isOk());
    EXPECT_EQ(text(v, "designmat"), "Par l'autre poste");
    // Row 4 starts with panne true, so false shows that this edit was stored beside the child's
    // text.
    EXPECT_FALSE(std::get<bool>(*v->get("panne")));
}
