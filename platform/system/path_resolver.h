// Paths written the way the known programs' folders are named on their
// platform ("c:\progra~1\micros~1\office\winword.exe"), resolved against
// this machine's folders: the drive root maps to a folder, each component
// matches an entry whatever its case, and a short name "PREFIX~N" matches
// the N-th entry (in name order, case ignored) whose name, without blanks
// and dots, begins with PREFIX. Nothing changes the current folder.
#pragma once

#include <QMap>
#include <QString>

namespace gardalis::system {

class PathResolver {
public:
    // Drive letters (upper case) and the folders they stand for.
    explicit PathResolver(QMap<QChar, QString> drives = {}) : m_drives(std::move(drives)) {}
    // Drive C as the environment setting GARDALIS_LECTEUR_C names it (none
    // when unset: no known program is then found).
    static PathResolver fromEnvironment();

    // The existing file or folder the path names, or an empty text.
    QString resolve(const QString& path) const;
    bool hasDrive(QChar letter) const { return m_drives.contains(letter.toUpper()); }

private:
    QMap<QChar, QString> m_drives;
};

// The entry of `folder` that `component` names, or an empty text.
QString matchComponent(const QString& folder, const QString& component);

}  // namespace gardalis::system
