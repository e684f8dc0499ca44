// Paths of the known programs resolved against a drive C of the test's
// own (case ignored, short names matched), and the version of a generated
// executable read from there.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <filesystem>

#include "platform/system/path_resolver.h"
#include "platform/system/version_resource.h"
#include "tests/support/temp_dir.h"
#include "tests/system/pe_image.h"

namespace gardalis::test {
namespace {

// Each test lays out its own small drive in a temporary directory, maps the letter C to its root
// in a PathResolver, and compares what a DOS-style path resolves to with a real path under that
// root. DriveC fills the tree with images that carry no version strings, enough where only names
// matter. The version test first replaces one of them with an image that has a product name, then
// passes the resolved path on to the version reader, so both steps are tested as a chain.
struct DriveC {
    DriveC() {
        for (const char* file :
             {"Program Files/Microsoft Office/Office/WINWORD.EXE",
              "Program Files/Microsoft Works/Works.exe",
              "Program Files/Internet Explorer/iexplore.exe",
              "Program Files/Adobe/Acrobat 4.0/Reader/AcroRd32.exe", "Progiciels/lisezmoi.txt",
              "WINDOWS/Menu Démarrer/Programmes/Word.lnk"})
            put(file, buildPe({}));
    }
    // Creates missing parent directories and replaces a file already there, since opening
    // write-only truncates it. A failed ASSERT_TRUE leaves only this method; the caller goes on.
    void put(const std::string& rel, const std::string& bytes) {
        const std::filesystem::path path = std::filesystem::u8path(dir.path() + "/" + rel);
        std::filesystem::create_directories(path.parent_path());
        QFile f(QString::fromStdString(path.string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
    }
    QString root() const { return QDir(QString::fromStdString(dir.path())).absolutePath(); }
    TempDir dir;
};

TEST(PathResolver, ShortNamesAndCase) {
    DriveC c;
    system::PathResolver paths({{QLatin1Char('C'), c.root()}});
    // A short name is matched on the first six characters once spaces are dropped: "Menu Démarrer"
    // answers to "menudé~1". "Progiciels" does not compete for "progra~1", as it differs at the
    // fifth letter.
    const std::pair<const char*, const char*> cases[] = {
        {"c:\\progra~1\\micros~1\\office\\winword.exe",
         "/Program Files/Microsoft Office/Office/WINWORD.EXE"},
        // "Microsoft Office" and "Microsoft Works" in name order: ~2 is Works.
        {"c:\\progra~1\\micros~2\\works.exe", "/Program Files/Microsoft Works/Works.exe"},
        {"c:\\progra~1\\micros~3\\office\\winword.exe", ""},
        {"C:\\progra~1\\Intern~1\\IEXPLORE.EXE", "/Program Files/Internet Explorer/iexplore.exe"},
        {"C:\\Program Files\\Adobe\\Acrobat 4.0\\Reader\\AcroRd32.exe",
         "/Program Files/Adobe/Acrobat 4.0/Reader/AcroRd32.exe"},
        {"c:\\windows\\menudé~1\\progra~1\\", "/WINDOWS/Menu Démarrer/Programmes"},
        {"c:\\", ""},  // the root itself, given below
        {"d:\\progra~1\\", ""},
        {"c:\\GV3\\GV3.exe", ""},
        {"pas un chemin", ""},
    };
    for (const auto& [path, expected] : cases) {
        // An empty expectation stands for "not found"; without this branch it would turn into the
        // root path.
        const QString want = QString::fromUtf8(expected).isEmpty()
                                 ? QString()
                                 : c.root() + QString::fromUtf8(expected);
        if (std::string(path) == "c:\\") continue;
        EXPECT_EQ(paths.resolve(QString::fromUtf8(path)), want) << path;
    }
    EXPECT_EQ(paths.resolve(QStringLiteral("c:\\")), c.root());
    // A resolver with no drives finds nothing, even for a path that resolved above.
    EXPECT_EQ(system::PathResolver().resolve(QStringLiteral("c:\\progra~1\\")), QString());
}

TEST(PathResolver, TheVersionOfAFileFoundThere) {
    DriveC c;
    PeSpec spec;
    spec.tables = {{"040C04E4", {{"ProductName", "Microsoft Word for Windows"}}}};
    c.put("Program Files/Microsoft Office/Office/WINWORD.EXE", buildPe(spec));
    system::PathResolver paths({{QLatin1Char('C'), c.root()}});
    const QString found =
        paths.resolve(QStringLiteral("c:\\progra~1\\micros~1\\office\\winword.exe"));
    auto info = system::readVersionResourceOfFile(found.toStdString());
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)[system::VersionElement::kProductName], "Microsoft Word for Windows");
    // This file was written from an empty PeSpec: it has a version block but no string table, and
    // that counts as no information.
    EXPECT_FALSE(
        system::readVersionResourceOfFile(c.root().toStdString() + "/Progiciels/lisezmoi.txt"));
    EXPECT_FALSE(system::readVersionResourceOfFile(c.root().toStdString() + "/absent.exe"));
}

}  // namespace
}  // namespace gardalis::test
