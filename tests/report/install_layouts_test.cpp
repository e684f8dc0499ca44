// The run command puts the shipped layouts into the program folder, and
// never over a layout the user changed.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include "tests/support/temp_dir.h"

namespace gardalis::test {
namespace {

// Runs the real script against a temporary folder and compares the installed files byte for byte
// with those of the source tree. The first run fills the folder; the test then edits two layouts
// and the script's record of hashes, and two more runs show which file is replaced and which is
// kept.
QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Replaces the old content. The file is closed on return, so the script sees the bytes.
void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
int installInto(const TempDir& dir) {
    // Not zero, so a code that is never set cannot pass for success.
    int rc = -1;
    runCommand("bash " + shellQuote(GARDALIS_SOURCE_DIR "/gardalis.sh") + " layouts " + shellQuote(dir.path()), &rc);
    return rc;
}

TEST(InstallLayouts, ShipsEveryLayoutAndKeepsTheUsersChanges) {
    TempDir program;
    const QString folder = QString::fromStdString(program.path());
    const QString shipped = QStringLiteral(GARDALIS_SOURCE_DIR "/layouts/");
    ASSERT_EQ(installInto(program), 0);
    const QStringList names = QDir(shipped).entryList({QStringLiteral("*.rep")});
    // Also keeps the loop below from passing on an empty list.
    ASSERT_EQ(names.size(), 20);
    for (const QString& n : names) EXPECT_EQ(read(folder + QLatin1Char('/') + n), read(shipped + n)) << n.toStdString();

    // The user changed one layout; another is as an older version shipped it.
    const QByteArray mine = "report-layout 1\n# à moi\n";
    write(folder + QStringLiteral("/MAT_liste.rep"), mine);
    const QByteArray older = "report-layout 1\n# ancienne version livrée\n";
    write(folder + QStringLiteral("/MAT_fiche.rep"), older);
    // Swapping the recorded hash makes the older text count as delivered and untouched, so the
    // script may update it. MAT_liste no longer matches its recorded hash and must stay.
    QByteArray stamp = read(folder + QStringLiteral("/.modeles-livres"));
    const QByteArray oldHash = QCryptographicHash::hash(older, QCryptographicHash::Sha256).toHex();
    const QByteArray newHash = QCryptographicHash::hash(read(shipped + QStringLiteral("MAT_fiche.rep")),
                                                        QCryptographicHash::Sha256).toHex();
    stamp.replace(newHash, oldHash);
    write(folder + QStringLiteral("/.modeles-livres"), stamp);

    ASSERT_EQ(installInto(program), 0);
    EXPECT_EQ(read(folder + QStringLiteral("/MAT_liste.rep")), mine);
    EXPECT_EQ(read(folder + QStringLiteral("/MAT_fiche.rep")), read(shipped + QStringLiteral("MAT_fiche.rep")));
    // Twice over: still the user's.
    ASSERT_EQ(installInto(program), 0);
    EXPECT_EQ(read(folder + QStringLiteral("/MAT_liste.rep")), mine);
    // Hidden files are included, since temporary names may start with a dot.
    EXPECT_FALSE(QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden).size());
}

}  // namespace
}  // namespace gardalis::test
