// The system queries of this machine that the probe asks: registry-style
// values, memory, display, network addresses, and the drives with their
// sizes, volume details and kinds. Every query answers an empty text, 0 or
// nothing on any failure; none throws and none waits on a mount.
//
// Drive roots are a letter, a colon and a backslash ("c:\"), as the probe
// passes them; the system drive is always "c:\".
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace gardalis::system {

// Kinds of drive, numbered as the probe shows them.
enum class DriveKind : int {
    kUnknown = 0,
    kNoRoot = 1,
    kRemovable = 2,
    kFixed = 3,
    kRemote = 4,
    kCdRom = 5,
    kRamDisk = 6,
};

class SystemQueries {
public:
    virtual ~SystemQueries() = default;

    // A new probe begins: what the last one read (the drive table) is read
    // again, so that a drive plugged in since shows.
    virtual void beginProbe() {}

    // The text stored under `valueName` of `keyPath` in the root key
    // `rootKey` ("HKEY_LOCAL_MACHINE"); empty when the key or value is missing.
    virtual QString registryValue(const QString& rootKey, const QString& keyPath,
                                  const QString& valueName) = 0;
    // Total physical memory in bytes.
    virtual uint64_t totalMemory() = 0;
    // The display driver's description.
    virtual QString displayDriver() = 0;
    // The IPv4 addresses in the system's order, at most ten, each followed
    // by "^" (the last one too).
    virtual QString ipAddresses() = 0;
    // Total and free bytes of the drive.
    virtual uint64_t diskSize(const QString& root) = 0;
    virtual uint64_t diskFree(const QString& root) = 0;
    // The letters of every drive in order, one character each ("ACDE").
    virtual QString driveLetters() = 0;
    virtual int driveCount() = 0;
    // The volume serial number; nothing when it cannot be read.
    virtual std::optional<uint32_t> volumeSerial(const QString& root) = 0;
    virtual QString fileSystemName(const QString& root) = 0;
    virtual QString volumeName(const QString& root) = 0;
    virtual DriveKind driveKind(const QString& root) = 0;
    // True for a floppy drive (asked of removable drives only).
    virtual bool isFloppy(const QString& root) = 0;
    // The operating system's name and version as the platform gives them
    // ("Linux 6.1.0"), when the registry values have none.
    virtual QString platformSystem() = 0;
};

// The drive letter of a root ("c:\" -> 'C'); 0 when it names none.
inline char driveLetterOf(const QString& root) {
    if (root.size() < 2 || root[1] != QLatin1Char(':')) return 0;
    const char c = root[0].toUpper().toLatin1();
    return c >= 'A' && c <= 'Z' ? c : 0;
}

}  // namespace gardalis::system
