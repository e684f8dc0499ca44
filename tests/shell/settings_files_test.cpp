// The shell's settings files: what each holds, how it reads back, and how
// conf.dbf is classified (no password, stored form, old clear password,
// unusable).
#include <gtest/gtest.h>

#include <fstream>

#include "shell/settings_files.h"
#include "tests/shell/shell_harness.h"

using namespace gardalis;
using shell::StoredPassword;
using xbase::MemVar;

namespace {

const std::string kSel = "00112233445566778899aabbccddeeff";
const std::string kEmpreinte = std::string(64, 'a');

void writeRaw(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(SettingsFilesTest, RepertoireHoldsChoixAndReadsItBack) {
    test::ShellHarness h(false);
    EXPECT_FALSE(shell::repertoireExists(h.ctx));
    EXPECT_EQ(shell::readRepertoire(h.ctx).status().code(), xbase::Code::kNotFound);
    ASSERT_TRUE(shell::writeRepertoire(h.ctx, QStringLiteral("/srv/données/")).isOk());
    EXPECT_TRUE(shell::repertoireExists(h.ctx));
    const auto vars = h.readVars(h.programFile("repertoire.mem"));
    ASSERT_EQ(vars.size(), 1u);
    EXPECT_EQ(vars[0], MemVar::ofText("choix", "/srv/données/"));
    EXPECT_EQ(*shell::readRepertoire(h.ctx), QStringLiteral("/srv/données/"));
    ASSERT_TRUE(shell::removeRepertoire(h.ctx).isOk());
    EXPECT_FALSE(shell::repertoireExists(h.ctx));
}

TEST(SettingsFilesTest, ARememberedFolderWithoutItsFinalSeparatorGetsOne) {
    test::ShellHarness h(false);
    ASSERT_TRUE(xbase::writeMemVars(h.fs, h.programFile("repertoire.mem"),
                                    {MemVar::ofText("choix", "/srv/gardalis")})
                    .isOk());
    EXPECT_EQ(*shell::readRepertoire(h.ctx), QStringLiteral("/srv/gardalis/"));
}

TEST(SettingsFilesTest, ADamagedRepertoireIsAnErrorNamingTheFile) {
    test::ShellHarness h(false);
    writeRaw(h.programFile("repertoire.mem"), "pas un fichier de variables");
    auto read = shell::readRepertoire(h.ctx);
    ASSERT_FALSE(read.isOk());
    EXPECT_NE(read.status().code(), xbase::Code::kNotFound);
    EXPECT_NE(read.status().message().find("repertoire.mem"), std::string::npos);
}

TEST(SettingsFilesTest, AccesIsWrittenWholeAndReadsFalseWhenMissingOrDamaged) {
    test::ShellHarness h(false);
    EXPECT_FALSE(shell::readAcces(h.ctx));
    ASSERT_TRUE(shell::writeAcces(h.ctx, true).isOk());
    EXPECT_TRUE(shell::readAcces(h.ctx));
    EXPECT_EQ(h.readVars(h.programFile("acces.mem")),
              std::vector<MemVar>{MemVar::ofLogical("accestotal", true)});
    writeRaw(h.programFile("acces.mem"), "\x01\x02");
    EXPECT_FALSE(shell::readAcces(h.ctx));
}

TEST(SettingsFilesTest, DroitsHoldsLectureseuleFalseAndIsRefusedInAReadOnlyFolder) {
    test::ShellHarness h;
    h.ctx.setChoix(h.choix());
    ASSERT_TRUE(shell::writeDroits(h.ctx).isOk());
    EXPECT_EQ(h.readVars(h.dataFile("droits.mem")),
              std::vector<MemVar>{MemVar::ofLogical("lectureseule", false)});
    h.fs.setReadOnly(true);
    EXPECT_EQ(shell::writeDroits(h.ctx).code(), xbase::Code::kAccessDenied);
}

struct ConfCase {
    const char* name;
    std::vector<MemVar> vars;
    StoredPassword::Kind kind;
};

TEST(SettingsFilesTest, ConfIsClassifiedByWhatItHolds) {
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
        test::ShellHarness h(false);
        h.ctx.setChoix(h.choix());
        ASSERT_TRUE(xbase::writeMemVars(h.fs, h.dataFile("conf.dbf"), c.vars).isOk());
        const StoredPassword stored = shell::readConf(h.ctx);
        EXPECT_EQ(stored.kind, c.kind);
        EXPECT_EQ(stored.path, h.dataFile("conf.dbf"));
        if (c.kind == StoredPassword::Kind::kUnusable) {
            EXPECT_NE(stored.problem.message().find("conf.dbf"), std::string::npos)
                << stored.problem.message();
        }
    }
}

TEST(SettingsFilesTest, ConfAbsentDamagedOrNamedInUpperCase) {
    test::ShellHarness h(false);
    h.ctx.setChoix(h.choix());
    EXPECT_EQ(shell::readConf(h.ctx).kind, StoredPassword::Kind::kAbsent);
    EXPECT_EQ(shell::readConf(h.ctx).path, h.dataFile("conf.dbf"));

    writeRaw(h.dataFile("CONF.DBF"), std::string(40, '\xff'));
    StoredPassword damaged = shell::readConf(h.ctx);
    EXPECT_EQ(damaged.kind, StoredPassword::Kind::kUnusable);
    EXPECT_EQ(damaged.path, h.dataFile("CONF.DBF"));
    EXPECT_NE(damaged.problem.message().find("CONF.DBF"), std::string::npos);

    ASSERT_TRUE(shell::writeConf(h.ctx, damaged.path, kSel, kEmpreinte).isOk());
    const StoredPassword stored = shell::readConf(h.ctx);
    EXPECT_EQ(stored.kind, StoredPassword::Kind::kHashed);
    EXPECT_EQ(stored.sel, kSel);
    EXPECT_EQ(stored.empreinte, kEmpreinte);
    EXPECT_EQ(h.readVars(h.dataFile("CONF.DBF")),
              (std::vector<MemVar>{MemVar::ofText("sel", kSel),
                                   MemVar::ofText("empreinte", kEmpreinte)}));
}

}  // namespace
