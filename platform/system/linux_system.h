// The system queries answered on Linux: the registry-style values mapped
// to the system's own sources, files read under roots that tests point at
// fixture trees, and the few system calls through OsCalls.
//
// Sources, under the roots: proc (meminfo, cpuinfo, bus/input/devices,
// self/mountinfo), sys (block/*/removable, class/net, class/drm), etc
// (os-release, cups/lpoptions), dev (disk/by-uuid, disk/by-label), home
// (.cups/lpoptions). The host's own identity (machine-id) is never read:
// it would be copied into a shared data folder.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "platform/system/mount_table.h"
#include "platform/system/os_calls.h"
#include "platform/system/system_queries.h"

namespace gardalis::system {

struct LinuxRoots {
    QString proc = QStringLiteral("/proc");
    QString sys = QStringLiteral("/sys");
    QString etc = QStringLiteral("/etc");
    QString dev = QStringLiteral("/dev");
    QString home;  // the user's home folder; empty: QDir::homePath()
    // The printer the environment names (PRINTER, LPDEST); tests set it.
    std::optional<QString> printerFromEnvironment;
};

class LinuxSystem final : public SystemQueries {
public:
    explicit LinuxSystem(LinuxRoots roots = {}, OsCalls& os = localOsCalls());

    void beginProbe() override { m_drives.reset(); }
    QString registryValue(const QString& rootKey, const QString& keyPath,
                          const QString& valueName) override;
    uint64_t totalMemory() override;
    QString displayDriver() override;
    QString ipAddresses() override;
    uint64_t diskSize(const QString& root) override;
    uint64_t diskFree(const QString& root) override;
    QString driveLetters() override;
    int driveCount() override;
    std::optional<uint32_t> volumeSerial(const QString& root) override;
    QString fileSystemName(const QString& root) override;
    QString volumeName(const QString& root) override;
    DriveKind driveKind(const QString& root) override;
    bool isFloppy(const QString& root) override;
    QString platformSystem() override;

    // The sources behind the registry values, one each.
    QString systemName();     // NAME of os-release
    QString systemVersion();  // VERSION_ID, else VERSION
    QString processor();      // "model name", else the machine of uname
    QString processorVendor();
    QString mouse();        // first input device with a mouse handler
    QString keyboard();     // first with a kbd handler and key repeat
    QString networkCard();  // "eth0 (e1000)"
    QString monitor();      // the name in the EDID of a connected screen
    QString defaultPrinter();

private:
    const std::vector<Drive>& drives();
    const Drive* drive(const QString& root);
    QString read(const QString& root, const QString& relative) const;
    QString linkedDevice(const QString& folder, const QString& device, bool decodeName) const;

    LinuxRoots m_roots;
    OsCalls& m_os;
    std::optional<std::vector<Drive>> m_drives;
};

// Parsers of the sources, on their texts.
QString keyValueField(const QString& text, const QString& key,
                      QChar separator);                           // "model name : X"
QString osReleaseField(const QString& text, const QString& key);  // NAME="Debian"
// The first device of an input device list whose handlers hold `handler`
// (and whose event mask has key repeat when `needsRepeat`).
QString inputDeviceName(const QString& devicesText, const QString& handler, bool needsRepeat);
// The monitor name of an EDID block (descriptor 0xFC); empty without one.
QString edidMonitorName(const QByteArray& edid);
// The serial of a file-system UUID ("1A2B-3C4D", "0123456789ABCDEF", a
// long UUID); nothing when it does not parse.
std::optional<uint32_t> serialOfUuid(const QString& uuid);

}  // namespace gardalis::system
