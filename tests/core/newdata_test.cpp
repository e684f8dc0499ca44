/*
 * Makes new data folders and checks every file that results. Most tests run the built tool as a
 * separate process, then read the folder with the program's own table code or with an independent
 * Python reader, and compare it with the compiled definitions. Where files must stay as they were,
 * snapshots of the folder's bytes are compared. The failure test calls createDataFolder directly,
 * because a file system that refuses writes can only be passed in within the same process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "core/datafolder.h"
#include "core/definitions.h"
#include "platform/xbase/memvars.h"
#include "platform/xbase/order.h"
#include "platform/xbase/table.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

namespace gardalis::core {
namespace {

using test::runCommand;
using test::shellQuote;
using test::TempDir;
using xbase::FileSystem;

// The tool as the build leaves it, so it must be built before these tests run.
const char* const kTool = GARDALIS_BINARY_DIR "/app/gardalis-newdata";

// Runs the tool; returns what it printed (both streams).
std::string runTool(const std::string& args, int* rc) {
    // args goes to the shell as it stands: callers quote each path themselves, which lets a test
    // also pass no argument or two.
    return runCommand(shellQuote(kTool) + " " + args + " 2>&1", rc);
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> files;
    // A folder that cannot be listed gives an empty map, the same as a folder with no files.
    auto names = FileSystem::local().list(dir);
    if (!names) return files;
    for (const auto& n : *names)
        files[n] = *xbase::readWholeFile(FileSystem::local(), dir + "/" + n);
    return files;
}

class NewDataTest : public ::testing::Test {
protected:
    // A missing tool is a failure and not a skip: these tests would otherwise pass without having
    // tested anything.
    void SetUp() override { ASSERT_TRUE(test::haveProgram(kTool)) << kTool << " is not built"; }
    TempDir m_tmp;
};

TEST_F(NewDataTest, MakesTheFifteenEmptyTablesWithTheirLayout) {
    const std::string dir = m_tmp.file("parc/donnees");  // two missing levels
    // Starts at -1 so that a command that did not set it cannot pass for a success.
    int rc = -1;
    std::string out = runTool(shellQuote(dir), &rc);
    ASSERT_EQ(rc, 0) << out;

    for (const TableDef& def : allTables()) {
        SCOPED_TRACE(def.name);
        const std::string path = dir + "/" + def.fileName();
        auto table = xbase::Table::open(FileSystem::local(), path);
        ASSERT_TRUE(table.isOk()) << table.status().message();
        const auto& t = **table;
        EXPECT_EQ(t.typeByte(), xbase::kTypeFox);
        // Its index file: one tag per non-memo field, a candidate tag on the key.
        ASSERT_NE(t.index(), nullptr) << t.indexStatus().message();
        EXPECT_TRUE(t.index()->persistent());
        // Memo fields cannot be indexed, so they are left out of the number of tags expected.
        size_t plain = static_cast<size_t>(std::count_if(
            def.fields.begin(), def.fields.end(), [](const auto& f) { return f.type != 'M'; }));
        // Each tag must be a candidate exactly when the table is keyed and the tag is on its first
        // field. An ordinary tag there would let a key be entered twice.
        ASSERT_EQ(t.index()->orders().size(), plain);
        for (xbase::Order* o : t.index()->orders())
            EXPECT_EQ(o->candidate(), def.keyed && o->field() == 0) << o->name();
        EXPECT_EQ(t.codePage(), xbase::CodePage::k1252);
        ASSERT_EQ(static_cast<size_t>(t.fieldCount()), def.fields.size());
        for (int i = 0; i < t.fieldCount(); ++i) {
            const auto& want = def.fields[static_cast<size_t>(i)];
            EXPECT_EQ(t.field(i).name, want.name);
            EXPECT_EQ(t.field(i).type, want.type);
            EXPECT_EQ(t.field(i).width, want.width) << want.name;
            EXPECT_EQ(t.field(i).decimals, want.decimals) << want.name;
        }
        EXPECT_EQ(!t.memoPath().empty(), def.hasMemo);
        // The memo file must be there for tables with a memo field and absent for the others: a
        // stray one would also upset the file count at the end.
        EXPECT_EQ(FileSystem::local().exists(xbase::withExtension(path, ".fpt")), def.hasMemo);
        auto head = xbase::readWholeFile(FileSystem::local(), path);
        ASSERT_TRUE(head.isOk());
        EXPECT_EQ(static_cast<uint8_t>((*head)[29]), 0x03);  // Windows-1252 mark
        // categori is the one table that does not start empty.
        EXPECT_EQ(t.recordCount(), def.name == "categori" ? 4u : 0u);
    }

    auto categori = xbase::Table::open(FileSystem::local(), dir + "/categori.dbf");
    ASSERT_TRUE(categori.isOk());
    std::vector<std::pair<std::string, std::string>> rows;
    // Record numbers start at 1, so the last one equals the record count.
    for (uint32_t r = 1; r <= (*categori)->recordCount(); ++r) {
        xbase::Record rec;
        ASSERT_TRUE((*categori)->readRecord(r, rec).isOk());
        EXPECT_FALSE(rec.deleted());
        rows.emplace_back(std::get<std::string>(*(*categori)->value(rec, 0)),
                          std::get<std::string>(*(*categori)->value(rec, 1)));
    }
    ASSERT_EQ(rows.size(), 4u);
    const char* codes[] = {"micr", "mach", "comp", "logi"};
    for (size_t i = 0; i < 4; ++i) {
        // Only the first four characters are compared, as a stored text may be filled with blanks
        // to the width of its field.
        EXPECT_EQ(rows[i].first.substr(0, 4), codes[i]);
        EXPECT_NE(rows[i].second.find_first_not_of(' '), std::string::npos);
    }

    // compteurs.mem: exactly the seven counters, blank text of their field's width.
    auto vars = xbase::readMemVars(FileSystem::local(), dir + "/compteurs.mem");
    ASSERT_TRUE(vars.isOk()) << vars.status().message();
    ASSERT_EQ(vars->size(), 7u);
    for (const CounterDef& c : counters()) {
        // Asks for a text variable, so a counter stored as a number is not found and fails here.
        const auto* v = xbase::findMemVar(*vars, c.name, xbase::MemType::kText);
        ASSERT_NE(v, nullptr) << c.name;
        // A new counter is blank, not "0000"; the first advance of a blank counter gives 0001.
        EXPECT_EQ(v->text, std::string(static_cast<size_t>(c.width), ' ')) << c.name;
    }

    // Nothing else: the tables, their index files, their memo files and the counters.
    EXPECT_EQ(snapshot(dir).size(), 15u + 15u + 4u + 1u);
}

TEST_F(NewDataTest, AnIndependentReaderAgrees) {
    int rc = 0;
    // Tries the import first, so that a missing module skips the test while a real reading error
    // still fails it.
    runCommand(std::string(test::kSystemPython) + " -c 'import dbfread' 2>/dev/null", &rc);
    if (rc != 0)
        GTEST_SKIP() << "python3-dbfread is not installed (apt-get install python3-dbfread)";
    const std::string dir = m_tmp.file("d");
    // The comma runs the tool, drops its output and then gives rc, so the code compared is the one
    // this run has set.
    ASSERT_EQ((runTool(shellQuote(dir), &rc), rc), 0);

    // Field layout of every table, then the rows of categori.
    const char* script = R"(
import sys, dbfread
for name in sys.argv[2:]:
    t = dbfread.DBF(sys.argv[1] + '/' + name + '.dbf', load=True)
    for f in t.fields: print(name, f.name.lower(), f.type, f.length, f.decimal_count, len(t.records))
for r in dbfread.DBF(sys.argv[1] + '/categori.dbf'): print('row', r['CATEG'], '|' + r['DESIGN'] + '|')
)";
    std::string names;
    // The script prints the tables in the order of its arguments, so they are passed in the order
    // in which the expected text is built below.
    for (const TableDef& t : allTables()) names += " " + t.name;
    std::string out = runCommand(std::string(test::kSystemPython) + " -c " + shellQuote(script) +
                                     " " + shellQuote(dir) + names + " 2>&1",
                                 &rc);
    ASSERT_EQ(rc, 0) << out;

    // The whole output is compared as one text, so an extra, missing or misplaced field shows as
    // well as a wrong one. The bars around the designation make stray blanks visible.
    std::ostringstream expected;
    for (const TableDef& t : allTables())
        for (const auto& f : t.fields)
            expected << t.name << " " << f.name << " " << f.type << " " << f.width << " "
                     << f.decimals << " " << (t.name == "categori" ? 4 : 0) << "\n";
    for (const Category& c : initialCategories())
        expected << "row " << c.code << " |" << c.designation << "|\n";
    EXPECT_EQ(out, expected.str());
}

TEST_F(NewDataTest, AFolderHoldingATableIsRefusedAndLeftAsItWas) {
    const std::string dir = m_tmp.path();
    int rc = -1;
    ASSERT_EQ((runTool(shellQuote(dir), &rc), rc), 0);
    const auto before = snapshot(dir);

    // The second run meets the tables of the first. It must name the folder in its refusal and
    // leave each byte as it was.
    std::string out = runTool(shellQuote(dir), &rc);
    EXPECT_NE(rc, 0);
    EXPECT_NE(out.find("contient déjà"), std::string::npos) << out;
    EXPECT_NE(out.find(dir), std::string::npos) << out;
    EXPECT_EQ(snapshot(dir), before);

    // One table is enough, whatever the case of its name.
    TempDir other;
    {
        // The content is no table at all: the refusal rests on the name alone, before anything is
        // opened as a table. The inner block closes the file before the tool looks at the folder.
        auto f = FileSystem::local().open(other.file("MATERIEL.DBF"), xbase::OpenMode::kCreate);
        ASSERT_TRUE(f.isOk());
        ASSERT_TRUE((*f)->write(0, std::string_view("not a table")).isOk());
    }
    out = runTool(shellQuote(other.path()), &rc);
    EXPECT_NE(rc, 0);
    EXPECT_NE(out.find("MATERIEL.DBF"), std::string::npos) << out;
    // Still one file, so the refusal came before any table was made.
    EXPECT_EQ(snapshot(other.path()).size(), 1u);
}

TEST_F(NewDataTest, WrongUsageIsRefused) {
    int rc = 0;
    // No folder at all, then two: the tool takes exactly one.
    std::string out = runTool("", &rc);
    EXPECT_NE(rc, 0);
    EXPECT_NE(out.find("Usage"), std::string::npos) << out;
    runTool("a b", &rc);
    EXPECT_NE(rc, 0);
}

// A write that fails anywhere leaves no half-made data folder behind.
TEST(CreateDataFolderTest, FailuresTakeBackWhatWasMade) {
    // Budgets from nothing up to the first that lets the whole folder be made.
    constexpr uint64_t kStride = 2003;  // about 170 failure points over the whole folder
    // An upper limit of 1,048,576 bytes, so that the loop ends even if no budget ever succeeds.
    constexpr uint64_t kGiveUp = 1u << 20;
    uint64_t budget = 0;
    for (; budget < kGiveUp; budget += kStride) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        // A new folder for each budget, so that files left by one failure cannot hide or cause
        // another.
        TempDir dir;
        test::FaultyFileSystem faulty(FileSystem::local());
        faulty.failWritesAfter(static_cast<int64_t>(budget));
        xbase::Status st = createDataFolder(faulty, dir.path());
        if (st.isOk()) {
            // 15 tables, 15 index files, 4 memo files and the counters file make 35. The first
            // budget that succeeds ends the loop.
            EXPECT_EQ(snapshot(dir.path()).size(), 35u);
            break;
        }
        EXPECT_NE(st.message().find(dir.path()), std::string::npos) << st.message();
        // Fatal, so that one leftover file does not repeat the failure for each remaining budget.
        ASSERT_TRUE(snapshot(dir.path()).empty());
    }
    // At least ten budgets must have failed before one was enough; a run that succeeded at once
    // would have tested no failure.
    EXPECT_GT(budget, 10 * kStride);
    EXPECT_LT(budget, kGiveUp);

    TempDir dir;
    test::FaultyFileSystem readOnly(FileSystem::local());
    readOnly.setReadOnly(true);
    xbase::Status st = createDataFolder(readOnly, dir.path());
    // With nothing writable from the start, the failure must carry the number of a refused access.
    EXPECT_EQ(st.number(), 1705) << st.message();
    EXPECT_TRUE(snapshot(dir.path()).empty());
}

}  // namespace
}  // namespace gardalis::core
