// The shell's settings files: what each holds and how it reads back.
#include <gtest/gtest.h>

#include <fstream>

#include "shell/settings_files.h"
#include "tests/shell/shell_harness.h"

using namespace gardalis;
using xbase::MemVar;

namespace {

// Writes each settings file with the shell's own functions, then reads it back as the shell does
// or as bare memory variables, which pins the names and types on disk. Damaged files are made by
// putting bytes down directly, past the variable writer. The repertoire and acces files lie in the
// program folder, so their cases need no data folder; droits lies in the data folder and needs
// one.
void writeRaw(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(SettingsFilesTest, RepertoireHoldsChoixAndReadsItBack) {
    test::ShellHarness h(false);
    EXPECT_FALSE(shell::repertoireExists(h.ctx));
    // A missing file has a code of its own, which lets a first start be told from a damaged file.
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
    // Written past writeRepertoire, so that the path is sure to reach the file without its final
    // separator.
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
    // The file held true just before, so the false below can only come from the failed read:
    // damage takes rights away.
    writeRaw(h.programFile("acces.mem"), "\x01\x02");
    EXPECT_FALSE(shell::readAcces(h.ctx));
}

TEST(SettingsFilesTest, DroitsHoldsLectureseuleFalseAndIsRefusedInAReadOnlyFolder) {
    test::ShellHarness h;
    // writeDroits finds its folder through the context, so choix has to be set first.
    h.ctx.setChoix(h.choix());
    ASSERT_TRUE(shell::writeDroits(h.ctx).isOk());
    EXPECT_EQ(h.readVars(h.dataFile("droits.mem")),
              std::vector<MemVar>{MemVar::ofLogical("lectureseule", false)});
    h.fs.setReadOnly(true);
    EXPECT_EQ(shell::writeDroits(h.ctx).code(), xbase::Code::kAccessDenied);
}

}  // namespace
