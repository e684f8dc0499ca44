/*
 * Turns the text of self/mountinfo into lettered drives. parseMountInfo() splits the lines into
 * entries; driveTable() then walks them in order, uses listed() to drop what is no drive and
 * storageOf() to drop repeats, and asks kindOf() for the kind while it hands out letters. All of
 * this works on text alone, except that the removable test passed in by the caller may look at the
 * system. Letters depend on the order of the mounts, so the entries must keep the order of the
 * table.
 */
#include "platform/system/mount_table.h"

#include <QSet>
#include <QStringList>

namespace gardalis::system {

namespace {

const QStringList kNetwork = {QStringLiteral("nfs"),        QStringLiteral("nfs4"),
                              QStringLiteral("cifs"),       QStringLiteral("smb3"),
                              QStringLiteral("smbfs"),      QStringLiteral("sshfs"),
                              QStringLiteral("fuse.sshfs"), QStringLiteral("9p")};
const QStringList kOptical = {QStringLiteral("iso9660"), QStringLiteral("udf")};
const QStringList kKernelFolders = {QStringLiteral("/proc"), QStringLiteral("/sys"),
                                    QStringLiteral("/dev")};

// A source without a slash, such as "tmpfs", comes back whole.
QString deviceName(const QString& source) {
    return source.section(QLatin1Char('/'), -1);
}

bool underKernelFolder(const QString& mountPoint) {
    // The slash is added before the prefix test so that "/devices" does not count as lying under
    // "/dev".
    for (const QString& k : kKernelFolders)
        if (mountPoint == k || mountPoint.startsWith(k + QLatin1Char('/'))) return true;
    return false;
}

// Loop devices fail this test, so a mounted image file is listed only when its file system type,
// such as iso9660, brings it in.
bool isBlockDevice(const MountEntry& m) {
    return m.source.startsWith(QLatin1String("/dev/")) &&
           !deviceName(m.source).startsWith(QLatin1String("loop"));
}

bool isFloppyDevice(const MountEntry& m) {
    return isBlockDevice(m) && deviceName(m.source).startsWith(QLatin1String("fd"));
}

bool listed(const MountEntry& m) {
    if (underKernelFolder(m.mountPoint)) return false;
    return kNetwork.contains(m.fileSystem) || kOptical.contains(m.fileSystem) || isBlockDevice(m);
}

// The order of the tests matters. "/dev/sr0" and "/dev/zram0" are block devices too, so they must
// be recognised before the general block device test, which would call them fixed or removable. An
// empty removable test counts as "not removable".
DriveKind kindOf(const MountEntry& m, bool systemDrive, const RemovableTest& removable) {
    if (kNetwork.contains(m.fileSystem)) return DriveKind::kRemote;
    const QString name = deviceName(m.source);
    if (kOptical.contains(m.fileSystem) ||
        (isBlockDevice(m) && name.startsWith(QLatin1String("sr"))))
        return DriveKind::kCdRom;
    if (m.fileSystem == QLatin1String("tmpfs") || m.fileSystem == QLatin1String("ramfs") ||
        name.startsWith(QLatin1String("zram")))
        return DriveKind::kRamDisk;
    if (isFloppyDevice(m)) return DriveKind::kRemovable;
    if (isBlockDevice(m))
        return removable && removable(name) ? DriveKind::kRemovable : DriveKind::kFixed;
    // A system drive on an overlay or a virtual file system is still its disk.
    return systemDrive ? DriveKind::kFixed : DriveKind::kUnknown;
}

// The identity of a mount's storage, so that a device mounted twice is one drive.
QString storageOf(const MountEntry& m) {
    // Block devices go by device number because one device can appear under several source names.
    // The prefixes keep numbers and source texts from ever being equal.
    return isBlockDevice(m) ? QStringLiteral("dev:") + m.majorMinor
                            : QStringLiteral("src:") + m.source;
}

}  // namespace

QString decodeMountEscapes(const QString& text) {
    // The table's bytes are UTF-8, with octal escapes for blanks and the like.
    const QByteArray in = text.toUtf8();
    QByteArray out;
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && octal(in[i + 1]) && octal(in[i + 2]) &&
            octal(in[i + 3])) {
            // Three octal digits make one byte: "\040" gives 4 << 3 = 32, a blank. A backslash
            // without three octal digits after it is copied as it stands.
            out += char(((in[i + 1] - '0') << 6) | ((in[i + 2] - '0') << 3) | (in[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += in[i];
    }
    return QString::fromUtf8(out);
}

std::vector<MountEntry> parseMountInfo(const QString& text) {
    std::vector<MountEntry> out;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Splitting on blanks works because blanks inside names are escaped. In "36 25 8:1 / /mnt
        // rw shared:1 - ext4 /dev/sda1 rw" field 2 is the device number and field 4 the mount
        // point.
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The number of optional fields before the lone "-" varies, so type and source are found
        // from the dash: here it is field 7, and they are fields 8 and 9. Six fields must come
        // before it and two after it, or the line is skipped.
        const qsizetype dash = f.indexOf(QStringLiteral("-"));
        if (f.size() < 5 || dash < 6 || dash + 2 >= f.size()) continue;
        out.push_back(
            {f[2], decodeMountEscapes(f[4]), f[dash + 1], decodeMountEscapes(f[dash + 2])});
    }
    return out;
}

std::vector<Drive> driveTable(const std::vector<MountEntry>& mounts,
                              const RemovableTest& removable) {
    std::vector<Drive> floppies, others;
    const MountEntry* root = nullptr;
    for (const MountEntry& m : mounts)
        if (m.mountPoint == QLatin1String("/")) root = &m;  // the last mount on / is the one seen
    QSet<QString> seen;
    // The root gets C without passing listed(), so an overlay root still has a drive. Its storage
    // is noted before the loop, so other mounts of the same device get no second letter. Without a
    // root entry there is no C, and the others still start at D.
    if (root) {
        seen.insert(storageOf(*root));
        others.push_back({'C', *root, kindOf(*root, true, removable), false});
    }
    char nextLetter = 'D', nextFloppy = 'A';
    for (const MountEntry& m : mounts) {
        // The root is recognised by its address within `mounts`, not by its contents.
        if (&m == root || !listed(m) || seen.contains(storageOf(m))) continue;
        seen.insert(storageOf(m));
        if (isFloppyDevice(m)) {
            // A third floppy gets no letter and does not move on to the letters of the other
            // drives.
            if (nextFloppy <= 'B')
                floppies.push_back({nextFloppy++, m, DriveKind::kRemovable, true});
            continue;
        }
        // The loop goes on after Z because a floppy further down may still take A or B.
        if (nextLetter > 'Z') continue;
        others.push_back({nextLetter++, m, kindOf(m, false, removable), false});
    }
    // Floppies go in front so that the letters come out in ascending order.
    floppies.insert(floppies.end(), others.begin(), others.end());
    return floppies;
}

}  // namespace gardalis::system
