// The three alert lists of the welcome screen over a small data folder:
// which rows, in which order, with which related values, and that they are
// read through the tags rather than by reading every row.
#include "core/alerts.h"

#include <gtest/gtest.h>

#include <map>

#include "core/datafolder.h"
#include "tests/support/table_rows.h"
#include "tests/support/temp_dir.h"

namespace gardalis::core {
namespace {

using test::FixtureRow;
using xbase::Date;
using xbase::FileSystem;

// Fixed rather than read from the clock, so that the contract dates below stay on the same side of
// it whenever the tests run.
const Date kToday = *Date::fromYmd(2024, 5, 17);

// Counts the bytes read from each file, through read() (no mapping).
class CountingFileSystem : public FileSystem {
public:
    // The base is kept by reference and must outlive this object.
    explicit CountingFileSystem(FileSystem& base) : m_base(base) {}
    std::map<std::string, uint64_t> bytesRead;  // by base name

    xbase::Result<std::unique_ptr<xbase::File>> open(const std::string& path,
                                                     xbase::OpenMode mode) override {
        auto f = m_base.open(path, mode);
        if (!f) return f.status();
        // Indexing the map creates the count at zero on the first open of a name, and a second
        // open of the same name adds to the same count. The reference handed to Counted stays
        // valid while other names are inserted, because std::map does not move its elements.
        return std::unique_ptr<xbase::File>(new Counted(std::move(*f), bytesRead[xbase::baseName(path)]));
    }
    bool exists(const std::string& path) override { return m_base.exists(path); }
    xbase::Status remove(const std::string& path) override { return m_base.remove(path); }
    xbase::Status rename(const std::string& from, const std::string& to) override {
        return m_base.rename(from, to);
    }
    xbase::Result<std::vector<std::string>> list(const std::string& dir) override {
        return m_base.list(dir);
    }
    xbase::Status syncDir(const std::string& dir) override { return m_base.syncDir(dir); }

private:
    // Passes each call on to the file it owns and adds up what read() delivers. It writes into the
    // map of the enclosing file system, so it must not be used after that object is gone.
    class Counted : public xbase::File {
    public:
        Counted(std::unique_ptr<xbase::File> f, uint64_t& count) : m_f(std::move(f)), m_count(count) {}
        const std::string& path() const override { return m_f->path(); }
        xbase::Status read(uint64_t offset, void* buf, size_t size, size_t* got) override {
            xbase::Status st = m_f->read(offset, buf, size, got);
            // Adds the bytes delivered, not the size asked for, so a short read at the end of a
            // file counts for what it gave. The pointer got must not be null.
            m_count += *got;
            return st;
        }
        xbase::Status write(uint64_t offset, const void* buf, size_t size) override {
            return m_f->write(offset, buf, size);
        }
        xbase::Result<uint64_t> size() override { return m_f->size(); }
        xbase::Status truncate(uint64_t size) override { return m_f->truncate(size); }
        xbase::Status sync() override { return m_f->sync(); }
        xbase::Status lock(uint64_t offset, uint64_t length, xbase::LockKind kind, bool wait) override {
            return m_f->lock(offset, length, kind, wait);
        }
        xbase::Status unlock(uint64_t offset, uint64_t length) override {
            return m_f->unlock(offset, length);
        }

    private:
        std::unique_ptr<xbase::File> m_f;
        uint64_t& m_count;
    };
    FileSystem& m_base;
};

// GoogleTest builds a new fixture for each test, so every test starts from its own newly created
// data folder. Rows go in through add() before open() gives the tables under test.
class AlertsTest : public ::testing::Test {
protected:
    void SetUp() override {
        xbase::Status st = createDataFolder(FileSystem::local(), dir.path());
        // A fatal failure in SetUp keeps the test body from running on a half-made folder.
        ASSERT_TRUE(st.isOk()) << st.message();
    }
    void add(const char* table, const std::vector<FixtureRow>& rows) {
        xbase::Status st =
            test::appendFixtureRows(FileSystem::local(), dir.file(std::string(table) + ".dbf"), rows);
        // This leaves only the helper: the calling test goes on after a failed append, already
        // marked as failed.
        ASSERT_TRUE(st.isOk()) << st.message();
    }
    std::unique_ptr<AlertTables> open(FileSystem& fs = FileSystem::local()) {
        auto t = AlertTables::open(fs, dir.path() + "/");
        // The ASSERT macros need a function returning void, so a failure is recorded here and a
        // null pointer returned, which the tests check before using the tables.
        EXPECT_TRUE(t.isOk()) << t.status().message();
        return t ? std::move(*t) : nullptr;
    }
    test::TempDir dir;
};

TEST_F(AlertsTest, BrokenMachinesWithTheirRoomAndTypeInRecordOrder) {
    // The flag after the fields marks a row as deleted: the type "ecr" is in the file but must not
    // be found.
    add("types", {{{{"type", "ecr"}, {"design", "Écran"}}, true},
                  {{{"type", "pc"}, {"design", "Micro-ordinateur"}}}});
    add("materiel", {{{{"refmat", "0001"}, {"designmat", "PC compta"}, {"numsalle", "S1"},
                       {"typemat", "pc"}, {"panne", "T"}}},
                     {{{"refmat", "0002"}, {"designmat", "Imprimante"}, {"panne", "F"}}},
                     {{{"refmat", "0003"}, {"designmat", "Serveur"}, {"typemat", "zz"},
                       {"panne", "T"}}},
                     {{{"refmat", "0004"}, {"designmat", "Portable"}, {"panne", "T"}}, true},
                     {{{"refmat", "0005"}, {"designmat", "Écran 19"}, {"numsalle", "B12"},
                       {"typemat", "ecr"}, {"panne", "T"}}},
                     {{{"refmat", "0006"}, {"designmat", "Sans type"}, {"panne", "T"}}}});
    auto t = open();
    ASSERT_TRUE(t);
    auto rows = t->brokenMachines();
    ASSERT_TRUE(rows.isOk()) << rows.status().message();
    struct Want {
        uint32_t recno;
        const char *refmat, *designmat, *numsalle, *type;
    };
    // Record numbers keep their gaps: 2 is not broken and 4 is deleted. A machine stays listed
    // with an empty type when its code is unknown (3, "zz"), leads to a deleted type (5, "ecr") or
    // is blank (6).
    const std::vector<Want> want = {{1, "0001", "PC compta", "S1", "Micro-ordinateur"},
                                    {3, "0003", "Serveur", "", ""},
                                    {5, "0005", "Écran 19", "B12", ""},
                                    {6, "0006", "Sans type", "", ""}};
    // Fatal, because the loop below indexes the rows by the size of want.
    ASSERT_EQ(rows->size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        const BrokenMachine& r = (*rows)[i];
        EXPECT_EQ(r.recno, want[i].recno);
        EXPECT_EQ(r.refmat, want[i].refmat);
        EXPECT_EQ(r.designmat, want[i].designmat);
        EXPECT_EQ(r.numsalle, want[i].numsalle);
        EXPECT_EQ(r.typeDesign, want[i].type) << "row " << i;
    }
}

TEST_F(AlertsTest, LentSoftwareShowsTheFirstLiveLoanOfItsTag) {
    add("logiciel", {{{{"reflog", "0001"}, {"titre", "Traitement de texte"}, {"dispo", "F"}}},
                     {{{"reflog", "0002"}, {"titre", "Tableur"}, {"dispo", "T"}}},
                     {{{"reflog", "0003"}, {"titre", "Base de données"}, {"dispo", "F"}}},
                     {{{"reflog", "0004"}, {"titre", "Effacé"}, {"dispo", "F"}}, true}});
    // For 0001 the loan of 10 January is deleted, and the one of 1 March is recorded before the
    // one of 1 February. Expecting 1 March shows that record order decides among the live loans,
    // not the earliest date. The loan of 0002 must not bring it into the list, since its dispo is
    // true.
    add("prets", {{{{"reflog", "0001"}, {"retour", "20240110"}}, true},
                  {{{"reflog", "0002"}, {"retour", "20240401"}}},
                  {{{"reflog", "0001"}, {"retour", "20240301"}}},
                  {{{"reflog", "0001"}, {"retour", "20240201"}}}});
    auto t = open();
    ASSERT_TRUE(t);
    auto rows = t->lentSoftware();
    ASSERT_TRUE(rows.isOk()) << rows.status().message();
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].reflog, "0001");
    EXPECT_EQ((*rows)[0].titre, "Traitement de texte");
    EXPECT_EQ((*rows)[0].retour, *Date::fromYmd(2024, 3, 1));
    EXPECT_EQ((*rows)[1].reflog, "0003");
    // 0003 is marked as out but has no loan: it is still listed, with an empty date.
    EXPECT_TRUE((*rows)[1].retour.isEmpty());
}

TEST_F(AlertsTest, ExpiredContractsUpToTodayNeverBlankInRecordOrder) {
    // Around 17 May 2024, the contract ending on the 16th and the one ending that very day are
    // expected, the one ending on the 18th is not. C3 has no end date and D4 is deleted, so
    // neither appears. E5 ended first but is recorded last, which tells record order from date
    // order.
    add("ctrmaint", {{{{"numcontrt", "A10"}, {"detail", "Copieurs"}, {"finmaint", "20240516"}}},
                     {{{"numcontrt", "A1"}, {"detail", "Réseau"}, {"finmaint", "20240517"}}},
                     {{{"numcontrt", "B2"}, {"detail", "Demain"}, {"finmaint", "20240518"}}},
                     {{{"numcontrt", "C3"}, {"detail", "Sans fin"}}},
                     {{{"numcontrt", "D4"}, {"detail", "Effacé"}, {"finmaint", "20200101"}}, true},
                     {{{"numcontrt", "E5"}, {"detail", "Ancien"}, {"finmaint", "20230101"}}}});
    auto t = open();
    ASSERT_TRUE(t);
    auto rows = t->expiredContracts(kToday);
    ASSERT_TRUE(rows.isOk()) << rows.status().message();
    std::vector<std::string> numbers;
    for (const auto& r : *rows) numbers.push_back(r.numcontrt);
    // Kept at the full width of the field, so that a drill-down on A1 does
    // not find A10.
    EXPECT_EQ(numbers, (std::vector<std::string>{"A10                 ", "A1                  ",
                                                 "E5                  "}));
    EXPECT_EQ((*rows)[1].detail, "Réseau");
    EXPECT_EQ((*rows)[1].finmaint, kToday);
}

TEST_F(AlertsTest, ListsReadOnlyTheirRowsNotTheWholeTable) {
    std::vector<FixtureRow> machines;
    for (int i = 1; i <= 2000; ++i) {
        char ref[8];
        std::snprintf(ref, sizeof ref, "%04d", i);
        // Only machines 500, 1000, 1500 and 2000 are broken, which gives the four rows expected
        // below.
        machines.push_back({{{"refmat", ref}, {"designmat", "Poste"}, {"panne", i % 500 == 0 ? "T" : "F"}}});
    }
    add("materiel", machines);
    // The rows were added through the local file system, so only the reads of the tables under
    // test are counted, those of opening included. It is declared before the tables and therefore
    // destroyed after them, as files they still hold refer to its counts.
    CountingFileSystem counting(FileSystem::local());
    auto t = open(counting);
    ASSERT_TRUE(t);
    auto rows = t->brokenMachines();
    ASSERT_TRUE(rows.isOk()) << rows.status().message();
    EXPECT_EQ(rows->size(), 4u);
    // The header and the four rows, far from the 2000 rows of the file.
    const uint64_t recordLength = 1 + 4 + 4 + 50 + 4 + 20 + 4 + 8 + 10 + 10 + 2 + 8 + 20 + 6 + 4 +
                                  1 + 6 + 20 + 2 + 50 + 4;
    // The lengths add up to 238 bytes, so the limit is 40 * 238 = 9520 bytes, against 476000 for
    // the 2000 rows. Reads of an index file are counted under its own name and do not weigh here.
    EXPECT_LT(counting.bytesRead["materiel.dbf"], 40 * recordLength);
}

TEST_F(AlertsTest, MissingIndexFileStillLists) {
    add("materiel", {{{{"refmat", "0001"}, {"designmat", "PC"}, {"panne", "T"}}}});
    // Removed after the row is added and before the tables are opened, so the list has to find the
    // row without this index.
    ASSERT_TRUE(FileSystem::local().remove(dir.file("materiel.cdx")).isOk());
    auto t = open();
    ASSERT_TRUE(t);
    auto rows = t->brokenMachines();
    ASSERT_TRUE(rows.isOk()) << rows.status().message();
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].designmat, "PC");
}

TEST_F(AlertsTest, MissingTableIsReportedNamingIt) {
    ASSERT_TRUE(FileSystem::local().remove(dir.file("ctrmaint.dbf")).isOk());
    // Opened directly, because the open() of the fixture would record the expected failure as a
    // failed test.
    auto t = AlertTables::open(FileSystem::local(), dir.path() + "/");
    ASSERT_FALSE(t.isOk());
    EXPECT_NE(t.status().message().find("ctrmaint"), std::string::npos) << t.status().message();
}

}  // namespace
}  // namespace gardalis::core
