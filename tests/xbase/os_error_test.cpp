// The French texts of system errors, and the engine's messages that carry
// them.
#include "platform/xbase/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/xbase/file.h"
#include "tests/support/temp_dir.h"

namespace gardalis::xbase {
namespace {

// Each number must have a text that is neither strerror's nor the numbered fallback, which the
// search for the number's digits would find.
TEST(OsErrorTest, CommonSystemErrorsHaveAFrenchTextOfOurs) {
    for (int err : {ENOENT, EACCES,    EPERM,  EROFS,  EISDIR, ENOTDIR,      ENOSPC, EEXIST,
                    EIO,    EBUSY,     EAGAIN, EMFILE, ENFILE, ENAMETOOLONG, EDQUOT, EFBIG,
                    EXDEV,  ENOTEMPTY, ELOOP,  ESTALE, ENOLCK, EINVAL,       ENOMEM}) {
        SCOPED_TRACE(err);
        const std::string text = osErrorText(err);
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text, std::strerror(err));
        EXPECT_EQ(text.find(std::to_string(err)), std::string::npos) << text;
    }
    EXPECT_EQ(osErrorText(EISDIR), "c'est un dossier");
    EXPECT_EQ(osErrorText(ENOSPC), "plus de place sur le disque");
}

// EHOSTUNREACH is not in the list above, and -1 is no system error at all: both get the fallback,
// with the sign kept.
TEST(OsErrorTest, AnErrorWithoutATextIsNamedByItsNumber) {
    EXPECT_EQ(osErrorText(EHOSTUNREACH), "erreur du système n° " + std::to_string(EHOSTUNREACH));
    EXPECT_EQ(osErrorText(-1), "erreur du système n° -1");
}

// Provokes two real failures, renaming a missing file and reading a folder as a file, to check
// that the system's text reaches the status message.
TEST(OsErrorTest, TheEngineWordsAFailedCallInFrench) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("dossier"));
    FileSystem& fs = FileSystem::local();
    const Status renamed = fs.rename(dir.file("absent"), dir.file("autre"));
    EXPECT_EQ(renamed.code(), Code::kNotFound);
    EXPECT_NE(renamed.message().find("fichier ou dossier introuvable"), std::string::npos)
        << renamed.message();
    auto bytes = readWholeFile(fs, dir.file("dossier"));
    // Must stop here on success, since the next line reads the message of a failed status.
    ASSERT_FALSE(bytes.isOk());
    // Checks the whole wording: the path between French quotes, then the system's text after the
    // colon.
    EXPECT_NE(bytes.status().message().find("« " + dir.file("dossier") + " » : c'est un dossier"),
              std::string::npos)
        << bytes.status().message();
}

}  // namespace
}  // namespace gardalis::xbase
