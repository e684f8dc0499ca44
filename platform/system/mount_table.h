// The drives of this machine as drive letters, from the mount table alone
// (procfs self/mountinfo): nothing here touches a mount, so a hung network
// mount cannot stop the probe.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "platform/system/system_queries.h"

namespace gardalis::system {

struct MountEntry {
    QString majorMinor;  // "8:1"
    QString mountPoint;  // escapes decoded ("/media/clé usb")
    QString fileSystem;  // "ext4"
    QString source;      // "/dev/sda1", "server:/export"
};

// The lines of a mountinfo text that parse; the others are skipped.
std::vector<MountEntry> parseMountInfo(const QString& text);
// Octal escapes of the mount table ("\040" for a blank) decoded.
QString decodeMountEscapes(const QString& text);

struct Drive {
    char letter = 0;
    MountEntry mount;
    DriveKind kind = DriveKind::kUnknown;
    bool floppy = false;
};

// What the drive table asks of sysfs: whether the disk holding a block
// device (by its name, "sdb1") is removable.
using RemovableTest = std::function<bool(const QString& deviceName)>;

// C for the root file system; A (then B) for floppies; then D, E... for
// each further real storage device, optical or network file system, in
// mount order. Pseudo file systems, loop devices, a device already listed
// (bind mounts) and mounts under the kernel's folders are left out; at
// most 26 letters.
std::vector<Drive> driveTable(const std::vector<MountEntry>& mounts,
                              const RemovableTest& removable);

}  // namespace gardalis::system
