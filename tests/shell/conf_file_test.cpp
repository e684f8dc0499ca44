// conf.dbf: how it is classified (no password, stored form, old clear
// password, unusable) and written.
#include "shell/conf_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/shell/shell_harness.h"

using namespace gardalis;
using shell::StoredPassword;
using xbase::MemVar;

namespace {

// A pair of the right shape: 32 lower-case hexadecimal digits and 64 of them. No password has to
// match it, since the classification looks at the shape alone.
const std::string kSel = "00112233445566778899aabbccddeeff";
const std::string kEmpreinte = std::string(64, 'a');

// Binary mode keeps the bytes as given. The temporary stream is closed at the end of the
// statement, so the file is complete before anyone reads it.
void writeRaw(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct ConfCase {
    const char* name;
    std::vector<MemVar> vars;
    StoredPassword::Kind kind;
};

TEST(SettingsFilesTest, ConfIsClassifiedByWhatItHolds) {
    // The stored form needs both variables, well formed, and then wins over a clear password. The
    // clear password counts only as text. A readable file with neither is unusable, not absent.
    const std::vector<ConfCase> cases = {
        {"stored form",
         {MemVar::ofText("sel", kSel), MemVar::ofText("empreinte", kEmpreinte)},
         StoredPassword::Kind::kHashed},
        {"old clear password", {MemVar::ofText("passe", "SECRET")}, StoredPassword::Kind::kClear},
        {"both: the stored form counts",
         {MemVar::ofText("passe", "SECRET"), MemVar::ofText("sel", kSel),
          MemVar::ofText("empreinte", kEmpreinte)},
         StoredPassword::Kind::kHashed},
        {"empreinte without sel",
         {MemVar::ofText("empreinte", kEmpreinte)},
         StoredPassword::Kind::kUnusable},
        {"upper-case digits",
         {MemVar::ofText("sel", "00112233445566778899AABBCCDDEEFF"),
          MemVar::ofText("empreinte", kEmpreinte)},
         StoredPassword::Kind::kUnusable},
        {"short empreinte",
         {MemVar::ofText("sel", kSel), MemVar::ofText("empreinte", "abcd")},
         StoredPassword::Kind::kUnusable},
        {"neither", {MemVar::ofText("autre", "x")}, StoredPassword::Kind::kUnusable},
        {"passe of another type",
         {MemVar::ofNumber("passe", 1234)},
         StoredPassword::Kind::kUnusable},
    };
    for (const ConfCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each case gives a new data folder, so the conf.dbf of the previous
        // case cannot influence this one.
        test::ShellHarness h(false);
        ASSERT_TRUE(xbase::writeMemVars(h.fs, h.dataFile("conf.dbf"), c.vars).isOk());
        const StoredPassword stored = shell::readConf(h.fs, h.choix().toStdString());
        EXPECT_EQ(stored.kind, c.kind);
        EXPECT_EQ(stored.path, h.dataFile("conf.dbf"));
        // The message must name the file, because it is what the user gets to read about the
        // problem.
        if (c.kind == StoredPassword::Kind::kUnusable) {
            EXPECT_NE(stored.problem.message().find("conf.dbf"), std::string::npos)
                << stored.problem.message();
        }
    }
}

TEST(SettingsFilesTest, ConfAbsentDamagedOrNamedInUpperCase) {
    test::ShellHarness h(false);
    EXPECT_EQ(shell::readConf(h.fs, h.choix().toStdString()).kind, StoredPassword::Kind::kAbsent);
    // The path is filled in even when there is no file, so a caller knows where to create it.
    EXPECT_EQ(shell::readConf(h.fs, h.choix().toStdString()).path, h.dataFile("conf.dbf"));

    // Forty 0xff bytes do not form a readable variable file. The upper-case name must be found
    // too, and the path must keep that spelling.
    writeRaw(h.dataFile("CONF.DBF"), std::string(40, '\xff'));
    StoredPassword damaged = shell::readConf(h.fs, h.choix().toStdString());
    EXPECT_EQ(damaged.kind, StoredPassword::Kind::kUnusable);
    EXPECT_EQ(damaged.path, h.dataFile("CONF.DBF"));
    EXPECT_NE(damaged.problem.message().find("CONF.DBF"), std::string::npos);

    // Writing goes to the path that was read. On a case-sensitive file system, a fixed "conf.dbf"
    // would leave the damaged file beside a new one.
    ASSERT_TRUE(shell::writeConf(h.fs, damaged.path, kSel, kEmpreinte).isOk());
    const StoredPassword stored = shell::readConf(h.fs, h.choix().toStdString());
    EXPECT_EQ(stored.kind, StoredPassword::Kind::kHashed);
    EXPECT_EQ(stored.sel, kSel);
    EXPECT_EQ(stored.empreinte, kEmpreinte);
    // Comparing whole vectors also fixes the order of the two variables and excludes a third.
    EXPECT_EQ(h.readVars(h.dataFile("CONF.DBF")),
              (std::vector<MemVar>{MemVar::ofText("sel", kSel),
                                   MemVar::ofText("empreinte", kEmpreinte)}));
}

}  // namespace
