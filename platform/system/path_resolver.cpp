/*
 * Finds the real file or folder behind a DOS-style path where the names on disk may differ in case
 * or be longer. resolve() turns the drive letter into a folder and walks the path one component at
 * a time, and matchComponent() picks the entry for each from a listing of the folder reached so
 * far. The first component without a match ends the walk with an empty text.
 */
#include "platform/system/path_resolver.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace gardalis::system {

namespace {

// "Microsoft Office" becomes "MICROSOFTOFFICE", so that the prefix "MICROS" of a short name can be
// compared with its start.
QString squeezed(const QString& name) {
    QString out = name.toUpper();
    out.remove(QLatin1Char(' '));
    out.remove(QLatin1Char('.'));
    return out;
}

}  // namespace

PathResolver PathResolver::fromEnvironment() {
    const QString c =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("GARDALIS_LECTEUR_C"));
    QMap<QChar, QString> drives;
    // A setting that names no existing folder counts as unset, and resolve() then finds nothing on
    // C.
    if (!c.isEmpty() && QFileInfo(c).isDir()) drives.insert(QLatin1Char('C'), c);
    return PathResolver(drives);
}

QString matchComponent(const QString& folder, const QString& component) {
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                 QDir::NoDotAndDotDot);
    // The number of a short name counts entries in this order, so it must not depend on how the
    // folder happens to be stored.
    std::sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // Full names are tried first, so a file really called "data~1" wins over the short-name
    // reading.
    for (const QString& e : entries)
        if (e.compare(component, Qt::CaseInsensitive) == 0) return e;
    const qsizetype tilde = component.lastIndexOf(QLatin1Char('~'));
    // This covers both a missing tilde (-1) and one in first place, whose empty prefix would match
    // every entry.
    if (tilde <= 0) return {};
    // A short name: prefix, '~', a number, and what comes after the number (".exe").
    const QString prefix = component.left(tilde).toUpper();
    // "winwor~2.exe" splits into the prefix "WINWOR", the number 2 and the suffix ".exe".
    QString digits = component.mid(tilde + 1);
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    const QString suffix = dot >= 0 ? digits.mid(dot) : QString();
    if (dot >= 0) digits.truncate(dot);
    bool ok = false;
    int wanted = digits.toInt(&ok);
    if (!ok || wanted < 1) return {};
    for (const QString& e : entries) {
        if (!squeezed(e).startsWith(prefix)) continue;
        if (!suffix.isEmpty() && !e.endsWith(suffix, Qt::CaseInsensitive)) continue;
        // The number counts down over the matches: for "progra~2", "Program Files" takes it to 1
        // and "Program Files (x86)" to 0, which is the one returned.
        if (--wanted == 0) return e;
    }
    return {};
}

QString PathResolver::resolve(const QString& path) const {
    const QString p = path.trimmed();
    // Only paths that start with a drive letter and a colon are resolved; relative and network
    // paths give an empty text.
    if (p.size() < 2 || p[1] != QLatin1Char(':')) return {};
    const auto drive = m_drives.constFind(p[0].toUpper());
    if (drive == m_drives.constEnd()) return {};
    QString current = QDir(*drive).absolutePath();
    const QStringList parts =
        p.mid(2).split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    // "." and ".." match no entry, because the listing leaves them out, so a path that holds them
    // is not found. "c:" alone has no parts and gives the drive's folder.
    for (const QString& part : parts) {
        const QString entry = matchComponent(current, part);
        if (entry.isEmpty()) return {};
        current += QLatin1Char('/') + entry;
    }
    // A listing can include a link whose target is gone; this last test turns it into an empty
    // text.
    return QFileInfo::exists(current) ? current : QString();
}

}  // namespace gardalis::system
