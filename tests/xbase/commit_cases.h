// The commits the atomicity tests break off (new rows, changed rows, memo
// texts of several blocks, several rows at once), the table they run on,
// and what the tests compare: the rows as the engine reads them and the
// bytes of the table, memo and index files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/session.h"
#include "platform/xbase/table_index.h"
#include "tests/support/temp_dir.h"
#include "tests/xbase/index_check.h"

namespace gardalis::test {

inline const std::vector<xbase::FieldSpec>& commitFields() {
    static const std::vector<xbase::FieldSpec> fields = {{"refmat", 'C', 4},     {"designmat", 'C', 30},
                                                         {"pxmat", 'N', 10, 2}, {"dachat", 'D'},
                                                         {"panne", 'L'},        {"divers", 'M'}};
    return fields;
}

inline std::string refOf(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%04d", n);
    return b;
}

// A memo text of about `length` bytes (64-byte blocks: length / 56 blocks).
inline std::string memoOf(int n, size_t length) {
    std::string s = "Intervention n°" + std::to_string(n) + " : écran changé, ";
    while (s.size() < length) s += static_cast<char>('a' + (s.size() * 7 + static_cast<size_t>(n)) % 26);
    return s;
}

constexpr int kCommitRows = 40;

// 40 rows keyed on refmat, one tag per field, memos of one block, of
// several and none, two rows marked deleted.
inline void makeCommitTable(const std::string& path) {
    using namespace xbase;
    ASSERT_TRUE(Table::create(FileSystem::local(), path, commitFields()).isOk());
    auto t = Table::open(FileSystem::local(), path, {Access::kExclusive});
    ASSERT_TRUE(t.isOk()) << t.status().message();
    for (int i = 1; i <= kCommitRows; ++i) {
        Record r = (*t)->blankRecord();
        ASSERT_TRUE((*t)->setValue(r, 0, refOf(i)).isOk());
        ASSERT_TRUE((*t)->setValue(r, 1, "Poste " + std::to_string(i * 7 % 23)).isOk());
        ASSERT_TRUE((*t)->setValue(r, 2, Decimal::fromUnits(i * 1373 % 90000, 2)).isOk());
        ASSERT_TRUE((*t)->setValue(r, 3, *Date::fromYmd(2000 + i % 20, 1 + i % 12, 1 + i % 28)).isOk());
        ASSERT_TRUE((*t)->setValue(r, 4, i % 3 == 0).isOk());
        if (i % 4 != 0) {
            ASSERT_TRUE((*t)->setValue(r, 5, memoOf(i, static_cast<size_t>(i % 5) * 60 + 20)).isOk());
        }
        ASSERT_TRUE((*t)->appendRecord(r).isOk());
        if (i % 13 == 0) {
            ASSERT_TRUE((*t)->setDeleted(r.recno, true).isOk());
        }
    }
    ASSERT_TRUE((*t)->buildIndex(true).isOk());
}

struct CommitCase {
    const char* name;
    std::function<xbase::Status(xbase::View&)> run;  // the changes, then the commit
};

inline std::vector<CommitCase> commitCases() {
    using namespace xbase;
    return {
        {"append",
         [](View& v) {
             GARDALIS_RETURN_IF_ERROR(v.insert({{"refmat", std::string("0100")},
                                                {"designmat", std::string("Écran ajouté")},
                                                {"pxmat", Decimal::fromUnits(12345, 2)},
                                                {"divers", memoOf(100, 40)}}));
             return v.commit();
         }},
        {"change",
         [](View& v) {
             GARDALIS_RETURN_IF_ERROR(v.goTo(7));
             GARDALIS_RETURN_IF_ERROR(v.set("designmat", std::string("Zèbre déplacé")));
             GARDALIS_RETURN_IF_ERROR(v.set("pxmat", Decimal::fromUnits(-99999, 2)));
             GARDALIS_RETURN_IF_ERROR(v.set("panne", true));
             return v.commit();
         }},
        {"memo",
         [](View& v) {
             // Grows past its blocks (new blocks at the end) and another shrinks in place.
             GARDALIS_RETURN_IF_ERROR(v.goTo(9));
             GARDALIS_RETURN_IF_ERROR(v.set("divers", memoOf(9, 700)));
             GARDALIS_RETURN_IF_ERROR(v.goTo(14));
             GARDALIS_RETURN_IF_ERROR(v.set("divers", std::string("Court")));
             return v.commit();
         }},
        {"rows",
         [](View& v) {
             GARDALIS_RETURN_IF_ERROR(v.insert({{"refmat", std::string("0101")}, {"divers", memoOf(101, 300)}}));
             GARDALIS_RETURN_IF_ERROR(v.insert({{"refmat", std::string("0102")}, {"designmat", std::string("B")}}));
             GARDALIS_RETURN_IF_ERROR(v.goTo(2));
             GARDALIS_RETURN_IF_ERROR(v.set("refmat", std::string("0200")));
             GARDALIS_RETURN_IF_ERROR(v.goTo(5));
             GARDALIS_RETURN_IF_ERROR(v.setDeleted(true));
             return v.commit();
         }},
    };
}

// Runs a case through a view of the table opened on `fs`.
inline xbase::Status runCommitCase(xbase::FileSystem& fs, const std::string& path, const CommitCase& c) {
    xbase::Session s(fs);
    auto v = s.open(path, "materiel");
    if (!v) return v.status();
    return c.run(**v);
}

inline std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::string tableMemoPath(const std::string& path) { return xbase::withExtension(path, ".fpt"); }

// What a table holds: its records as the engine reads them (memo texts
// included), and the bytes of its files.
struct TableState {
    std::vector<std::string> rows;
    std::string table, memo, index;
};

// The files' bytes as they lie, before any process opens the table.
inline TableState rawState(const std::string& path) {
    return {{}, fileBytes(path), fileBytes(tableMemoPath(path)), fileBytes(xbase::indexPathOf(path))};
}

// Opens the table as any user would (undoing a commit cut short), reads
// every record, then the bytes of the files.
inline xbase::Status readState(const std::string& path, TableState& out,
                               xbase::FileSystem& fs = xbase::FileSystem::local()) {
    using namespace xbase;
    out = {};
    {
        auto t = Table::open(fs, path);
        if (!t) return t.status();
        std::vector<Value> values;
        Status failed;
        GARDALIS_RETURN_IF_ERROR((*t)->scan([&](const Record& r) {
            failed = (*t)->decodeRow(r, values);
            if (!failed) return false;
            std::string line = r.deleted() ? "*" : "-";
            for (const auto& v : values) line += "|" + toDisplayText(v);
            out.rows.push_back(std::move(line));
            return true;
        }));
        GARDALIS_RETURN_IF_ERROR(failed);
    }
    TableState raw = rawState(path);
    out.table = std::move(raw.table);
    out.memo = std::move(raw.memo);
    out.index = std::move(raw.index);
    return {};
}

// Whether `got` is `before` (the table and index files equal up to the
// length they had, the memo file whole) or `after`, row for row and byte
// for byte.
inline testing::AssertionResult beforeOrAfter(const TableState& got, const TableState& before,
                                              const TableState& after, bool* wasBefore = nullptr) {
    auto prefix = [](const std::string& a, const std::string& b) { return a.size() >= b.size() && a.compare(0, b.size(), b) == 0; };
    if (got.rows == before.rows) {
        if (wasBefore) *wasBefore = true;
        if (!prefix(got.table, before.table)) return testing::AssertionFailure() << "table file differs from before";
        if (got.memo != before.memo) return testing::AssertionFailure() << "memo file differs from before";
        if (!prefix(got.index, before.index)) return testing::AssertionFailure() << "index file differs from before";
        return testing::AssertionSuccess();
    }
    if (wasBefore) *wasBefore = false;
    if (got.rows != after.rows) {
        auto f = testing::AssertionFailure() << "rows neither before nor after:";
        for (size_t i = 0; i < got.rows.size(); ++i)
            if (i >= before.rows.size() || got.rows[i] != before.rows[i]) {
                f << " row " << i + 1 << " [" << got.rows[i] << "]";
                break;
            }
        return f;
    }
    if (got.table != after.table) return testing::AssertionFailure() << "table file differs from after";
    if (got.memo != after.memo) return testing::AssertionFailure() << "memo file differs from after";
    if (got.index != after.index) return testing::AssertionFailure() << "index file differs from after";
    return testing::AssertionSuccess();
}

// Tests on copies of one commit table, made once for the suite.
class CommitTableTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_pristine = new TempDir;
        makeCommitTable(s_pristine->file("materiel.dbf"));
    }
    static void TearDownTestSuite() {
        delete s_pristine;
        s_pristine = nullptr;
    }

    // A fresh copy of the table, in a folder of its own; its path.
    std::string freshCopy() {
        namespace fsys = std::filesystem;
        std::string dir = m_work.file("t" + std::to_string(m_copies++));
        fsys::create_directory(dir);
        for (const auto& e : fsys::directory_iterator(s_pristine->path()))
            fsys::copy_file(e.path(), dir + "/" + e.path().filename().string());
        return dir + "/materiel.dbf";
    }

    // A fresh copy of the table and a second one of it named `autre`, in one
    // folder of their own; their paths.
    std::pair<std::string, std::string> freshPair() {
        namespace fsys = std::filesystem;
        std::string a = freshCopy();
        std::string dir = fsys::path(a).parent_path().string();
        for (const char* ext : {".dbf", ".fpt", ".cdx"})
            fsys::copy_file(dir + "/materiel" + ext, dir + "/autre" + ext);
        return {a, dir + "/autre.dbf"};
    }

    TempDir m_work;
    int m_copies = 0;
    static inline TempDir* s_pristine = nullptr;
};

// The integrity check, every tag typed from the table's fields.
inline testing::AssertionResult wholeIndex(const std::string& path) {
    xbase::Status st = indexMatchesTable(path);
    if (!st) return testing::AssertionFailure() << st.message();
    return testing::AssertionSuccess();
}

}  // namespace gardalis::test
