// The row set of a view checked against a plain scan of the table read
// field by field, under orders, filters, deleted rows, relation scope,
// pending rows and rows another process appends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <random>
#include <set>

#include "tests/xbase/session_fixture.h"

using namespace gardalis::xbase;
using namespace gardalis::xbase::test;

namespace {

// A row as the plain scan reads it.
struct Plain {
    // Counts from 1, and plainScan keeps every record in file order, so the row with record number
    // r is rows[r - 1]; the checks below rely on that to look a row up.
    uint32_t recno;
    bool deleted;
    // Values as the table's value() gives them: the checks compare type with "pc" where rawType
    // holds "pc  ", blank-padded to the field's four characters.
    std::string ref, type, design;
    std::string rawType, rawDesign;  // stored bytes: what tags sort by
    Decimal price;
    Date bought;
    bool broken;
};

// Opens the table on its own, without its index, so that the reference list owes nothing to the
// tags or to the view under test. Deleted records are kept with their mark, since some cases show
// them; the keep function given to expected() leaves them out where needed.
std::vector<Plain> plainScan(const std::string& path) {
    std::vector<Plain> rows;
    auto t = Table::open(FileSystem::local(), path, {.readOnly = true, .openIndex = false});
    EXPECT_TRUE(t.isOk());
    Table& table = **t;
    for (uint32_t n = 1; n <= table.recordCount(); ++n) {
        Record rec;
        EXPECT_TRUE(table.readRecord(n, rec).isOk());
        // Fields go by number: 0 is refmat, 1 typemat, 2 designmat, 3 pxmat, 4 dachat, 5 panne.
        // std::get throws if a field holds another type than the one asked for.
        auto v = [&](int f) { return *table.value(rec, f); };
        rows.push_back({n, rec.deleted(), std::get<std::string>(v(0)), std::get<std::string>(v(1)),
                        std::get<std::string>(v(2)), std::string(table.rawField(rec, 1)),
                        std::string(table.rawField(rec, 2)), std::get<Decimal>(v(3)), std::get<Date>(v(4)),
                        std::get<bool>(v(5))});
    }
    return rows;
}

// The record numbers a list must show: in `tag` order (ties by record
// number; descending is the same list reversed), rows passing `keep`.
using Less = std::function<bool(const Plain&, const Plain&)>;
// Rows must come in record order, as plainScan gives them: the stable sort then leaves equal keys
// by record number. With keys B, A, A on records 1, 2, 3 the list is 2, 3, 1, and descending it is
// 1, 3, 2.
std::vector<uint32_t> expected(const std::vector<Plain>& rows, const Less& less, bool descending,
                               const std::function<bool(const Plain&)>& keep) {
    std::vector<Plain> kept;
    for (const auto& r : rows)
        if (keep(r)) kept.push_back(r);
    // Calling an empty std::function throws, so a null less is replaced by one that finds all rows
    // equal; the stable sort then leaves them in record order.
    std::stable_sort(kept.begin(), kept.end(), less ? less : Less([](const Plain&, const Plain&) { return false; }));
    std::vector<uint32_t> out;
    for (const auto& r : kept) out.push_back(r.recno);
    // Reversing after the sort also reverses the ties. Sorting with the opposite comparison would
    // leave equal keys in rising record number, which is not how a tag reads backwards.
    if (descending) std::reverse(out.begin(), out.end());
    return out;
}

// Reads by position, which leaves the current row where it is, unlike moves(). On a view opened to
// count on demand, rowCount() makes it count, so checks on the uncounted state come before this
// call.
std::vector<uint32_t> rowSet(const View& v) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < v.rowCount(); ++i) out.push_back(v.rowIdAt(i).recno());
    return out;
}

// The rows met moving from the top: the row set and the moves must agree.
std::vector<uint32_t> moves(View& v) {
    std::vector<uint32_t> out;
    Status st = v.top();
    // The loop ends at the end of the list or at a failed move; the check after it tells the two
    // apart, or a read error would pass for a short list.
    while (st && !v.eof()) {
        out.push_back(v.recno());
        st = v.next();
    }
    EXPECT_TRUE(st.isOk()) << st.message();
    return out;
}

// Adds to the session fixture's table enough varied rows for ties, prefixes and deleted rows to
// matter, then builds an index over them. Tests compare with a fresh scan instead of fixed lists,
// so they do not depend on which rows the generator draws.
class RowSetTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // Two hundred more rows: repeated keys, accents, blanks and deleted rows.
        auto t = Table::open(FileSystem::local(), path);
        ASSERT_TRUE(t.isOk());
        // A fixed seed, so a failure can be run again on the same rows.
        std::mt19937 rng(20260117);
        // "pc" and "PC" differ by case alone, and "pcx" begins with "pc": a filter that folds
        // case, or takes a prefix for the whole key, gives a visibly different list.
        const char* kTypes[] = {"pc", "PC", "imp", "serv", "pcx", "mac"};
        const char* kWords[] = {"Poste", "poste", "Écran", "Œuvre", "écran", "Zèbre", "Portable", "Station"};
        for (int i = 0; i < 200; ++i) {
            Record rec = (*t)->blankRecord();
            char ref[8];
            // References run from 0100 to 0299, with leading zeros so that their order as text is
            // also their order as numbers.
            std::snprintf(ref, sizeof ref, "%04d", 100 + i);
            ASSERT_TRUE((*t)->setValue(rec, 0, std::string(ref)).isOk());
            ASSERT_TRUE((*t)->setValue(rec, 1, std::string(kTypes[rng() % 6])).isOk());
            std::string design = std::string(kWords[rng() % 8]) + (rng() % 2 ? " " + std::to_string(rng() % 50) : "");
            ASSERT_TRUE((*t)->setValue(rec, 2, design).isOk());
            // Prices go from -500.00 to 1499.99, so the number order is tried across zero. The
            // cast comes before the subtraction because the generator's unsigned result would wrap
            // instead of going negative.
            ASSERT_TRUE((*t)->setValue(rec, 3, Decimal::fromUnits(int64_t(rng() % 200000) - 50000, 2)).isOk());
            // About one date in five is left empty, to check where a tag places empty keys.
            ASSERT_TRUE((*t)->setValue(rec, 4, rng() % 5 ? ymd(2000 + int(rng() % 25), 1 + int(rng() % 12), 1) : Date()).isOk());
            ASSERT_TRUE((*t)->setValue(rec, 5, rng() % 3 == 0).isOk());
            // The first byte of a dBASE record is its deletion mark. The record stays in the file
            // and in the record count; it is merely flagged.
            if (rng() % 10 == 0) rec.bytes[0] = '*';
            ASSERT_TRUE((*t)->appendRecord(rec).isOk());
        }
        // Releases this handle on the table before the exclusive open that follows.
        t->reset();
        // An index file, whose tags see what other processes write.
        auto ex = Table::open(FileSystem::local(), path, {.access = Access::kExclusive});
        ASSERT_TRUE(ex.isOk());
        ASSERT_TRUE((*ex)->buildIndex(true).isOk());
    }

    static Less byDesign() {
        // std::string compares bytes as unsigned values, so accented letters come after plain
        // ASCII ones, and in code page order among themselves.
        return [](const Plain& a, const Plain& b) { return a.rawDesign < b.rawDesign; };
    }
    static Less byType() {
        return [](const Plain& a, const Plain& b) { return a.rawType < b.rawType; };
    }
    static Less byPrice() {
        return [](const Plain& a, const Plain& b) { return a.price < b.price; };
    }
    static Less byDate() {
        // Compares day numbers, with the empty date expected to come before every real one.
        return [](const Plain& a, const Plain& b) { return a.bought.julianDay() < b.bought.julianDay(); };
    }
};

}  // namespace

// Runs each case through the row set, the moves, the count and the lookups both ways between
// position and row. All must agree with one scan of the file.
TEST_F(RowSetTest, MatchesAPlainScanUnderOrdersFiltersAndDeletedRows) {
    // Counted as taken, and counted only when asked for.
    for (uint32_t countAtOnce : {65536u, 0u}) {
        SCOPED_TRACE(countAtOnce ? "counted at once" : "counted when asked for");
        Session s(FileSystem::local());
        View* v = *s.open(path, "materiel", {.keyedFirstField = true, .countRowsAtOnceUpTo = countAtOnce});
        View* t = *s.open(types, "types");
        // The last case filters on a field of "types", which the view can reach through this
        // relation.
        ASSERT_TRUE(v->relate("typemat", *t, "type").isOk());
        // One scan serves all cases, as nothing below writes to the table.
        const auto rows = plainScan(path);
        auto shown = [](const Plain& r) { return !r.deleted; };
        struct Case {
            const char* name;
            const char* tag;
            bool descending;
            bool showDeleted;
            Filter filter;
            Less less;
            // The filter's condition written again by hand, as the reference. A text filter
            // matches a prefix: "pc" also lets "pcx" in, which is why that case uses starts_with,
            // while "pc  " with its blanks matches "pc" alone.
            std::function<bool(const Plain&)> keep;
        } cases[] = {
            {"record order", "", false, false, {}, nullptr, shown},
            {"record order, deleted rows shown", "", false, true, {}, nullptr, [](const Plain&) { return true; }},
            {"by text", "designmat", false, false, {}, byDesign(), shown},
            {"by number, descending", "pxmat", true, false, {}, byPrice(), shown},
            {"by date, empty dates first", "dachat", false, false, {}, byDate(), shown},
            {"the order's own key range",
             "typemat", false, false, {{"typemat", CompareOp::kEqual, std::string("pc")}}, byType(),
             [](const Plain& r) { return !r.deleted && r.type.starts_with("pc"); }},
            {"a key range of another tag, in this order",
             "designmat", true, false, {{"typemat", CompareOp::kEqual, std::string("pc  ")}}, byDesign(),
             [](const Plain& r) { return !r.deleted && r.type == "pc"; }},
            {"two conditions, record order",
             "", false, false, {{"pxmat", CompareOp::kGreater, dec("100")}, {"panne", CompareOp::kEqual, true}}, nullptr,
             [](const Plain& r) { return !r.deleted && dec("100") < r.price && r.broken; }},
            {"dates from, deleted rows shown",
             "dachat", false, true, {{"dachat", CompareOp::kGreaterOrEqual, ymd(2012, 1, 1)}}, byDate(),
             [](const Plain& r) { return !(r.bought < ymd(2012, 1, 1)); }},
            {"text from a prefix, in the code page's order: Œ (0x8C) before é (0xE9)",
             "designmat", false, false, {{"designmat", CompareOp::kLess, std::string("é")}}, byDesign(),
             [](const Plain& r) { return !r.deleted && r.rawDesign.substr(0, 1) < "\xE9"; }},
            {"a related view's field",
             "pxmat", false, false, {{"design", CompareOp::kEqual, std::string("Micro"), "types"}}, byPrice(),
             [](const Plain& r) { return !r.deleted && r.rawType == "pc  "; }},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // The cases share one view, so each one sets order, deleted rows and filter again,
            // even to their empty values; otherwise the settings of the case before would carry
            // over.
            ASSERT_TRUE(v->setOrder(c.tag, c.descending).isOk());
            ASSERT_TRUE(v->setShowDeleted(c.showDeleted).isOk());
            ASSERT_TRUE(v->setFilter(c.filter).isOk());
            // New settings do not change a list already taken; without this take the checks would
            // read the previous case's rows.
            ASSERT_TRUE(v->refreshRows().isOk());
            const auto want = expected(rows, c.less, c.descending, c.keep);
            // An empty list would match a view that shows nothing, and the middle row used below
            // would not exist.
            ASSERT_FALSE(want.empty());
            EXPECT_EQ(rowSet(*v), want);
            EXPECT_EQ(moves(*v), want);
            EXPECT_EQ(*v->count(), want.size());
            // Positions and rows by position, without moving the current row.
            ASSERT_TRUE(v->goTo(want[want.size() / 2]).isOk());
            for (size_t i = 0; i < want.size(); i += 7) {
                EXPECT_EQ(v->positionOf(RowId::stored(want[i])), i);
                auto row = v->rowAt(i);
                ASSERT_TRUE(row.isOk()) << row.status().message();
                // Record numbers start at 1 and the scan's vector at 0, hence the - 1.
                EXPECT_EQ(*(*row)->text("refmat"), rows[want[i] - 1].ref);
                EXPECT_EQ(*(*row)->decimal("pxmat"), rows[want[i] - 1].price);
            }
            // Still the row gone to before the loop: reading other rows with rowAt() must not have
            // moved the view.
            EXPECT_EQ(v->currentPosition(), want.size() / 2);
        }
        // Positions start at 0, so the row count is the first one past the end. rowAt() reports it
        // as an error, where rowIdAt() gives an empty id.
        EXPECT_EQ(v->rowAt(v->rowCount()).status().code(), Code::kRecordOutOfRange);
        EXPECT_EQ(v->positionOf(RowId::stored(5)), std::nullopt);  // deleted, hidden
    }
}

TEST_F(RowSetTest, ARelatedChildListsTheRowsOfItsParentsKey) {
    Session s(FileSystem::local());
    View* parent = *s.open(types, "types");
    View* child = *s.open(path, "materiel");
    ASSERT_TRUE(parent->relate("type", *child, "typemat").isOk());
    // The one explicit take of the child. The loop below moves the parent and nothing else, so a
    // child that failed to follow would keep showing the first list.
    ASSERT_TRUE(child->refreshRows().isOk());
    const auto rows = plainScan(path);
    for (Status st = parent->top(); st && !parent->eof(); st = parent->next()) {
        std::string type = *parent->text("type");
        SCOPED_TRACE(type);
        type.resize(4, ' ');  // a link matches the whole key: "pc" is not "pcx"
        // The child's row set followed the parent's move by itself.
        EXPECT_EQ(rowSet(*child), expected(rows, nullptr, false, [&](const Plain& r) {
                      return !r.deleted && r.rawType == type;
                  }));
    }
}

// Follows one edited row through successive takes. Between takes the list holds still while the
// row's content changes; at a take, order, filter and deletion are judged by the edited values,
// not by those in the file.
TEST_F(RowSetTest, AChangedRowShowsItsEditedImageAndIsPlacedByIt) {
    Session s(FileSystem::local());
    View* v = *s.open(path, "materiel");
    ASSERT_TRUE(v->setOrder("designmat").isOk());
    ASSERT_TRUE(v->setFilter({{"typemat", CompareOp::kEqual, std::string("imp")}}).isOk());
    // Setting an order and a filter takes no rows by itself.
    EXPECT_FALSE(v->rowsTaken());
    ASSERT_TRUE(v->refreshRows().isOk());
    const auto before = rowSet(*v);
    ASSERT_GE(before.size(), 3u);
    // A changed row keeps its place until the next take, showing what was typed.
    ASSERT_TRUE(v->goTo(before[1]).isOk());
    // Kept by id because the position is about to change: the same row is at 1 now and at 0 after
    // the next take.
    const RowId changed = v->rowId();
    ASSERT_TRUE(v->set("designmat", std::string("AAA premier")).isOk());
    // The new text would sort first, yet the row is still listed second.
    EXPECT_EQ(rowSet(*v), before);
    EXPECT_EQ(*(*v->rowAt(1))->text("designmat"), "AAA premier");
    EXPECT_EQ((*v->rowAt(1))->change(), RowChange::kChanged);
    ASSERT_TRUE(v->refreshRows().isOk());
    EXPECT_EQ(v->rowIdAt(0), changed);
    // Out of the filter once its type changes; a row that comes into it joins.
    ASSERT_TRUE(v->set("typemat", std::string("pc")).isOk());
    // Moving away leaves the first row's edits pending, so two changed rows are judged at the next
    // take: one leaves the filter, the other enters it.
    ASSERT_TRUE(v->goTo(2).isOk());  // "poste direction", type PC
    ASSERT_TRUE(v->set("typemat", std::string("imp")).isOk());
    ASSERT_TRUE(v->refreshRows().isOk());
    EXPECT_EQ(v->positionOf(changed), std::nullopt);
    ASSERT_TRUE(v->positionOf(RowId::stored(2)).has_value());
    // The moves meet the same rows as the row set.
    std::vector<RowId> met, listed;
    for (Status st = v->top(); st && !v->eof(); st = v->next()) met.push_back(v->rowId());
    for (size_t i = 0; i < v->rowCount(); ++i) listed.push_back(v->rowIdAt(i));
    // Ids are compared in order, so the moves must place edited rows exactly where the row set
    // does.
    EXPECT_EQ(met, listed);
    // A pending deletion hides the row at the next take.
    ASSERT_TRUE(v->goTo(RowId::stored(2)).isOk());
    ASSERT_TRUE(v->setDeleted(true).isOk());
    ASSERT_TRUE(v->refreshRows().isOk());
    EXPECT_EQ(v->positionOf(RowId::stored(2)), std::nullopt);
    // Another order or filter: the set stays as taken until the next take.
    ASSERT_TRUE(v->revertAll().isOk());
    const auto taken = rowSet(*v);
    ASSERT_TRUE(v->setOrder("refmat").isOk());
    EXPECT_TRUE(v->rowsStale());
    EXPECT_EQ(rowSet(*v), taken);
    ASSERT_TRUE(v->refreshRows().isOk());
    EXPECT_FALSE(v->rowsStale());
    // The filter on "imp" set at the start still holds; the order alone was changed.
    EXPECT_EQ(rowSet(*v), expected(plainScan(path), [](const Plain& a, const Plain& b) { return a.ref < b.ref; },
                                   false, [](const Plain& r) { return !r.deleted && r.type == "imp"; }));
}

TEST_F(RowSetTest, NewRowsAreListedAtTheEndUntilCommittedThere) {
    Session s(FileSystem::local());
    View* v = *s.open(path, "materiel");
    ASSERT_TRUE(v->setOrder("designmat").isOk());
    ASSERT_TRUE(v->setFilter({{"typemat", CompareOp::kEqual, std::string("imp")}}).isOk());
    ASSERT_TRUE(v->refreshRows().isOk());
    const auto before = rowSet(*v);
    // A new row goes to the end at once, whatever the filter, and stays there at a take.
    ASSERT_TRUE(v->appendBlank().isOk());
    const RowId fresh = v->rowId();
    EXPECT_TRUE(fresh.isNew());
    EXPECT_EQ(v->rowCount(), before.size() + 1);
    // With positions from 0, the old row count is the position of the row just added.
    EXPECT_EQ(v->currentPosition(), before.size());
    EXPECT_EQ((*v->rowAt(before.size()))->change(), RowChange::kNew);
    ASSERT_TRUE(v->refreshRows().isOk());
    EXPECT_EQ(v->rowIdAt(v->rowCount() - 1), fresh);
    ASSERT_TRUE(v->bottom().isOk());
    EXPECT_EQ(v->rowId(), fresh);
    // A revert drops it.
    ASSERT_TRUE(v->revert().isOk());
    EXPECT_EQ(v->positionOf(fresh), std::nullopt);
    EXPECT_EQ(rowSet(*v), before);
    // A commit keeps the committed row where it was listed.
    ASSERT_TRUE(v->insert({{"refmat", std::string("0999")}, {"designmat", std::string("A")}}).isOk());
    ASSERT_TRUE(v->commit().isOk());
    // The commit replaces the pending id with a stored one while the position stays the same.
    EXPECT_TRUE(v->rowId().isStored());
    EXPECT_EQ(v->currentPosition(), before.size());
    EXPECT_EQ(*(*v->rowAt(before.size()))->text("refmat"), "0999");
}

// Uses a real second process, so the new rows can reach this view through the files alone and not
// through memory shared with the session.
TEST_F(RowSetTest, RowsAnotherProcessAppendsShowAfterRefresh) {
    Session s(FileSystem::local());
    View* v = *s.open(path, "materiel");
    ASSERT_TRUE(v->setOrder("refmat", true).isOk());
    ASSERT_TRUE(v->refreshRows().isOk());
    const size_t before = v->rowCount();
    // The child opens a session of its own and leaves by _exit, which skips the destructors and
    // exit handlers copied from the parent. Its code tells which step failed: 1 the open, 2 an
    // insert, 3 the commit.
    pid_t pid = fork();
    if (pid == 0) {
        Session other(FileSystem::local());
        auto o = other.open(path, "materiel");
        if (!o) _exit(1);
        // In descending order these land at the top, at the bottom and in between, so new rows
        // placed simply at the end would be noticed.
        for (const char* ref : {"9000", "0000", "0500"})
            if (!(*o)->insert({{"refmat", std::string(ref)}})) _exit(2);
        if (!(*o)->commit()) _exit(3);
        _exit(0);
    }
    int status = 0;
    // Waits until the child has ended, so its commit is complete before the view is looked at
    // again.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(v->rowCount(), before);  // a taken row set stays as it was
    ASSERT_TRUE(v->refreshRows().isOk());
    ASSERT_EQ(v->rowCount(), before + 3);
    EXPECT_EQ(*(*v->rowAt(0))->text("refmat"), "9000");
    EXPECT_EQ(*(*v->rowAt(v->rowCount() - 1))->text("refmat"), "0000");
    const auto rows = plainScan(path);
    EXPECT_EQ(rowSet(*v), expected(rows, [](const Plain& a, const Plain& b) { return a.ref < b.ref; }, true,
                                   [](const Plain& r) { return !r.deleted; }));
}

namespace {

// Three thousand more rows, so that a list taken on demand is read in
// several windows; counted only when asked for.
class OnDemandRowSetTest : public RowSetTest {
protected:
    // The base class has already built the index and it is not built again here, so the tags have
    // to take these rows in as they are appended. The tests below order by them.
    void SetUp() override {
        RowSetTest::SetUp();
        auto t = Table::open(FileSystem::local(), path);
        ASSERT_TRUE(t.isOk());
        std::mt19937 rng(20260118);
        for (int i = 0; i < 3000; ++i) {
            Record rec = (*t)->blankRecord();
            char ref[8];
            // References 0400 to 3399, still four digits and clear of the 0100 to 0299 added by
            // the base class.
            std::snprintf(ref, sizeof ref, "%04d", 400 + i);
            ASSERT_TRUE((*t)->setValue(rec, 0, std::string(ref)).isOk());
            ASSERT_TRUE((*t)->setValue(rec, 1, std::string(i % 3 ? "pc" : "imp")).isOk());
            // At most 400 different texts for 3000 rows, so about seven or eight rows share each
            // key and ties fall across the edges of the windows. They sort as text: "Poste 10"
            // comes before "Poste 2".
            ASSERT_TRUE((*t)->setValue(rec, 2, "Poste " + std::to_string(rng() % 400)).isOk());
            ASSERT_TRUE((*t)->setValue(rec, 3, Decimal::fromUnits(int64_t(rng() % 90000), 2)).isOk());
            ASSERT_TRUE((*t)->setValue(rec, 4, ymd(2000 + int(rng() % 25), 1 + int(rng() % 12), 1)).isOk());
            if (rng() % 8 == 0) rec.bytes[0] = '*';
            ASSERT_TRUE((*t)->appendRecord(rec).isOk());
        }
    }
    // A limit of 0 puts off the count at each take. A failed open is noted with EXPECT and
    // returned as null, because ASSERT cannot be used in a function that returns a value.
    View* openOnDemand(Session& s, const char* alias = "materiel", Buffering buffering = Buffering::kTable) {
        auto v = s.open(path, alias, {.buffering = buffering, .countRowsAtOnceUpTo = 0});
        EXPECT_TRUE(v.isOk()) << v.status().message();
        return v ? *v : nullptr;
    }
};

}  // namespace

TEST_F(OnDemandRowSetTest, ListsMatchAPlainScanReadFromEitherEnd) {
    Session s(FileSystem::local());
    View* v = openOnDemand(s);
    const auto rows = plainScan(path);
    auto shown = [](const Plain& r) { return !r.deleted; };
    struct Case {
        const char* name;
        const char* tag;
        bool descending;
        bool showDeleted;
        Less less;
        std::function<bool(const Plain&)> keep;
    } cases[] = {
        {"record order", "", false, false, nullptr, shown},
        {"by text", "designmat", false, false, byDesign(), shown},
        {"by number, descending", "pxmat", true, false, byPrice(), shown},
        {"by date, deleted rows shown", "dachat", false, true, byDate(), [](const Plain&) { return true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(v->setOrder(c.tag, c.descending).isOk());
        ASSERT_TRUE(v->setShowDeleted(c.showDeleted).isOk());
        ASSERT_TRUE(v->refreshRows().isOk());
        // Nothing read yet: the count waits (every row is listed when deleted rows show).
        EXPECT_EQ(v->rowsCounted(), c.showDeleted);
        // The bound is the whole table, deleted records included, whatever the case shows.
        EXPECT_EQ(v->rowCountBound(), rows.size());
        const auto want = expected(rows, c.less, c.descending, c.keep);
        const size_t n = want.size();
        // The last row first, then around the edges of the windows.
        EXPECT_EQ(v->rowIdAt(n - 1), RowId::stored(want.back()));
        // Both sides of the multiples of 128 from the top, and of 128 rows from the end. The
        // subtractions are unsigned and need a list longer than 130 rows, which the three thousand
        // added rows give. The size_t casts give the braced list a single type.
        for (size_t i : {size_t(0), size_t(1), size_t(127), size_t(128), size_t(129), size_t(255), size_t(256),
                         size_t(257), n / 2, n - 130, n - 129, n - 128, n - 2}) {
            EXPECT_EQ(v->rowIdAt(i), RowId::stored(want[i])) << "position " << i;
            // Asks the way back as well, from row to position, while the list is still partly
            // read.
            EXPECT_EQ(v->positionOf(RowId::stored(want[i])), i) << "position " << i;
        }
        EXPECT_EQ(v->rowIdAt(n), RowId());
        ASSERT_TRUE(v->goTo(want[n / 3]).isOk());
        EXPECT_EQ(v->currentPosition(), n / 3);
        EXPECT_EQ(v->rowCount(), n);
        EXPECT_EQ(rowSet(*v), want);
        EXPECT_EQ(moves(*v), want);
        EXPECT_EQ(*v->count(), n);
    }
    // A row read before anything else: its position counts the rows before it.
    ASSERT_TRUE(v->setOrder("designmat").isOk());
    ASSERT_TRUE(v->setShowDeleted(false).isOk());
    ASSERT_TRUE(v->refreshRows().isOk());
    const auto want = expected(rows, byDesign(), false, shown);
    // Comes right after a take, with no position read before it, so the answer cannot come from
    // rows already listed.
    EXPECT_EQ(v->positionOf(RowId::stored(want[2345])), 2345u);
    EXPECT_EQ(v->positionOf(RowId::stored(5)), std::nullopt);  // deleted
}

// Another user appends, deletes and changes a key while the list is read:
// the rows read keep their places, every row taken is listed once, the
// new rows wait for the next take.
TEST_F(OnDemandRowSetTest, ChangesOfAnotherSessionDoNotShiftTheList) {
    Session s(FileSystem::local());
    View* v = openOnDemand(s);
    ASSERT_TRUE(v->setOrder("designmat").isOk());
    ASSERT_TRUE(v->refreshRows().isOk());
    // Scanned before the other session writes: this is the list as it stood at the take.
    const auto want = expected(plainScan(path), byDesign(), false, [](const Plain& r) { return !r.deleted; });
    std::vector<uint32_t> read;
    for (size_t i = 0; i < 50; ++i) read.push_back(v->rowIdAt(i).recno());

    Session other(FileSystem::local());
    // Unbuffered, so each change below reaches the table at once, without a commit, while the
    // first view has read just 50 rows.
    View* o = openOnDemand(other, "autre", Buffering::kNone);
    ASSERT_TRUE(o->insert({{"refmat", std::string("9998")}, {"designmat", std::string("AAAA nouveau")}}).isOk());
    // Row 10 is among the 50 already read: its deletion must not take it out of the list.
    ASSERT_TRUE(o->goTo(want[10]).isOk());
    ASSERT_TRUE(o->setDeleted(true).isOk());
    // Row 2000 has not been read, and its new key sorts above everything already read. A walk
    // going on downwards from there would not meet it, yet it must still be listed.
    ASSERT_TRUE(o->goTo(want[2000]).isOk());
    ASSERT_TRUE(o->set("designmat", std::string("AAAA déplacé")).isOk());

    EXPECT_EQ(v->rowCount(), want.size());
    std::vector<uint32_t> all = rowSet(*v);
    EXPECT_EQ(std::vector<uint32_t>(all.begin(), all.begin() + 50), read);
    // Compares which rows are listed, not their order, as the moved row's place is left open. The
    // list is as long as want, so equal sets also mean that no row appears twice.
    EXPECT_EQ(std::set<uint32_t>(all.begin(), all.end()), std::set<uint32_t>(want.begin(), want.end()));
    EXPECT_EQ(v->positionOf(RowId::stored(want[10])), 10u);
    ASSERT_TRUE(v->positionOf(RowId::stored(want[2000])).has_value());
    EXPECT_EQ(v->rowIdAt(*v->positionOf(RowId::stored(want[2000]))), RowId::stored(want[2000]));

    ASSERT_TRUE(v->refreshRows().isOk());
    EXPECT_EQ(rowSet(*v), expected(plainScan(path), byDesign(), false, [](const Plain& r) { return !r.deleted; }));
    // Ahead of the other session's "AAAA nouveau", since "d" sorts before "n".
    EXPECT_EQ(*(*v->rowAt(0))->text("designmat"), "AAAA déplacé");
    EXPECT_EQ(v->positionOf(RowId::stored(want[10])), std::nullopt);
}

TEST_F(OnDemandRowSetTest, NewAndChangedRowsOfTheViewItself) {
    Session s(FileSystem::local());
    View* v = openOnDemand(s);
    ASSERT_TRUE(v->setOrder("designmat").isOk());
    ASSERT_TRUE(v->refreshRows().isOk());
    // This is the bound, which still includes the deleted records; the comparison below uses it to
    // show that the count leaves them out.
    const size_t n = v->rowCountBound();  // not counted yet
    ASSERT_TRUE(v->appendBlank().isOk());
    const RowId fresh = v->rowId();
    EXPECT_EQ(v->currentPosition(), v->rowCount() - 1);
    EXPECT_LT(v->rowCount(), n + 1);  // counted: the deleted rows left out
    EXPECT_EQ((*v->rowAt(v->rowCount() - 1))->change(), RowChange::kNew);
    ASSERT_TRUE(v->set("designmat", std::string("AAA neuf")).isOk());
    ASSERT_TRUE(v->commit().isOk());
    EXPECT_EQ(v->currentPosition(), v->rowCount() - 1);  // committed where it was listed
    EXPECT_TRUE(v->rowId().isStored());
    EXPECT_NE(v->rowId(), fresh);
    // A changed row is placed by its edited key at the next take.
    const RowId last = v->rowIdAt(v->rowCount() - 2);
    ASSERT_TRUE(v->goTo(last).isOk());
    // Sorts before "AAA neuf", committed above, so the edited row must come first at the take.
    ASSERT_TRUE(v->set("designmat", std::string("AAA modifié")).isOk());
    ASSERT_TRUE(v->refreshRows().isOk());
    EXPECT_EQ(v->rowIdAt(0), last);
    ASSERT_TRUE(v->revertAll().isOk());
    // Rows an unbuffered view appends go to the end at once.
    View* now = openOnDemand(s, "direct", Buffering::kNone);
    ASSERT_TRUE(now->refreshRows().isOk());
    // Makes the view count first, so the insert is added to a known total.
    const size_t before = now->rowCount();
    ASSERT_TRUE(now->insert({{"refmat", std::string("9999")}}).isOk());
    EXPECT_EQ(now->rowCount(), before + 1);
    EXPECT_EQ(now->currentPosition(), before);
}

TEST_F(OnDemandRowSetTest, ATableCutShortIsReportedNotListed) {
    Session s(FileSystem::local());
    View* v = openOnDemand(s);
    ASSERT_TRUE(v->setOrder("pxmat").isOk());
    ASSERT_TRUE(v->refreshRows().isOk());
    const RowId first = v->rowIdAt(0);
    ASSERT_FALSE(first.isNone());
    // Cuts off the later records while the index file still lists them.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    // Counting has to read the deletion marks of all records, so it runs into the missing part,
    // though the first row was read without trouble.
    const Status st = v->countRows();
    EXPECT_EQ(st.code(), Code::kDamaged);
    EXPECT_NE(st.message().find("materiel.dbf"), std::string::npos) << st.message();
    // A count that failed halfway must not be kept as if it were the total.
    EXPECT_FALSE(v->rowsCounted());
    EXPECT_EQ(v->rowIdAt(0), first);  // what was read stays
}
