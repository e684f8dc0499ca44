// The Linux system queries over a fixture tree and scripted system calls,
// then once over this machine, where only sane answers are asked for.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <filesystem>

#include "platform/system/linux_system.h"
#include "tests/support/temp_dir.h"

namespace gardalis::test {
namespace {

using system::DriveKind;

// Stands for the calls that files cannot fake. Its public members let a test change the host,
// addresses or file-system id, and asked lists each mount point whose size was requested.
struct ScriptedOs : system::OsCalls {
    QString hostName() override { return host; }
    system::Uname uname() override {
        return {QStringLiteral("Linux"), QStringLiteral("6.1.0"), QStringLiteral("x86_64")};
    }
    std::optional<system::FileSystemStats> fileSystem(const QString& mountPoint) override {
        asked << mountPoint;
        // Only the root has figures. Any other mount answers nothing but is still logged, so a
        // needless measurement shows in asked.
        if (mountPoint != QLatin1String("/")) return std::nullopt;
        return system::FileSystemStats{1048576000ull, 524288000ull, fsid};
    }
    QStringList ipv4Addresses() override { return ips; }
    QString host = QStringLiteral("poste-12");
    QStringList ips = {QStringLiteral("192.168.1.5"), QStringLiteral("10.0.0.2")};
    // Both halves are non-zero, so folding to 32 bits shows: 0x12345678 and 0x00000001 combine to
    // 0x12345679.
    uint64_t fsid = 0x1234567800000001ull;
    QStringList asked;
};

// Twelve lines, of which five mounts get a drive letter: the floppy A, the root C, the CD-ROM D,
// the USB stick E and the NFS share F. The kernel's own file systems, the squashfs image and the
// second mount of 8:1 on /home get none. The doubled backslashes leave \303\251\040 in the text,
// the octal bytes of "é" and a space.
const char* kMountInfo =
    "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
    "23 22 0:5 / /proc rw - proc proc rw\n"
    "24 22 0:6 / /sys rw - sysfs sysfs rw\n"
    "25 22 0:7 / /run rw - tmpfs tmpfs rw\n"
    "26 22 2:0 / /media/floppy rw - vfat /dev/fd0 rw\n"
    "27 22 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
    "28 22 8:17 / /media/cl\\303\\251\\040usb rw - vfat /dev/sdb1 rw\n"
    "29 22 0:50 / /mnt/partage rw - nfs4 serveur:/export rw\n"
    "30 22 7:0 / /snap/outil ro - squashfs /dev/loop0 ro\n"
    "31 22 8:1 /home /home rw - ext4 /dev/sda1 rw\n"
    "32 24 0:8 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
    "garbage line\n";

// A blank line separates the two devices, as in the kernel's list. The names in quotes are what
// the Keyboard and Mouse class keys are expected to return.
const char* kInputDevices =
    "I: Bus=0011 Vendor=0001 Product=0001 Version=ab41\n"
    "N: Name=\"AT Translated Set 2 keyboard\"\n"
    "H: Handlers=sysrq kbd event0 leds\n"
    "B: EV=120013\n"
    "\n"
    "I: Bus=0003 Vendor=046d Product=c077 Version=0111\n"
    "N: Name=\"Logitech USB Optical Mouse\"\n"
    "H: Handlers=mouse0 event2\n"
    "B: EV=17\n";

// Builds under a temporary folder the parts of /proc, /sys, /etc and /dev that the queries read. A
// LinuxSystem given roots() sees this tree instead of the machine, and a test may rewrite or
// delete files in it between queries.
struct Tree {
    Tree() {
        write("proc/meminfo", "MemTotal:        2048000 kB\nMemFree:          100 kB\n");
        write("proc/cpuinfo",
              "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i5\n");
        write("proc/self/mountinfo", kMountInfo);
        write("proc/bus/input/devices", kInputDevices);
        write(
            "etc/os-release",
            "PRETTY_NAME=\"Debian GNU/Linux 12\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n");
        write("etc/cups/lpoptions", "Default Laser-Compta/recto\n");
        // The removable flag belongs to the disk, while the mount table names partitions: sdb1 is
        // expected to count as removable through sdb, and sda1 as fixed through sda.
        write("sys/block/sda/removable", "0\n");
        write("sys/block/sda/sda1/partition", "1\n");
        write("sys/block/sdb/removable", "1\n");
        write("sys/block/sdb/sdb1/partition", "1\n");
        write("sys/class/net/eth0/device/vendor", "0x8086\n");
        // The loopback has no device folder; the network class key is expected to name eth0.
        write("sys/class/net/lo/operstate", "unknown\n");
        write("sys/bus/drivers/e1000/bind", "");
        // Relative to the folder that holds the link, so four steps up lead to the tree's own sys
        // folder and not to the machine's.
        link("sys/class/net/eth0/device/driver", "../../../../bus/drivers/e1000");
        write("sys/class/drm/card0/device/vendor", "0x8086\n");
        write("sys/class/drm/card0/device/device", "0x5916\n");
        write("sys/bus/drivers/i915/bind", "");
        link("sys/class/drm/card0/device/driver", "../../../../../bus/drivers/i915");
        write("sys/class/drm/card0-HDMI-A-1/status", "connected\n");
        write("sys/class/drm/card0-HDMI-A-1/edid", edid("DELL U2412M"));
        // An empty plain file is enough as the target that both by-uuid and by-label links resolve
        // to.
        write("dev/sda1", "");
        link("dev/disk/by-uuid/1A2B-3C4D", "../../sda1");
        // The link name holds \x20 literally, the form udev gives a space in a label; volumeName()
        // is expected to return "Mon disque".
        link("dev/disk/by-label/Mon\\x20disque", "../../sda1");
    }
    // Makes a 128-byte EDID base block holding just a monitor name. Descriptors are 18 bytes long
    // and start at byte 54, so the second is at 72: the tag 0xFC, which marks a product name, goes
    // at 75 and the text at 77. The text field has 13 bytes, so a name longer than 12 characters
    // would run past it with its newline.
    static std::string edid(const std::string& name) {
        std::string e(128, '\0');
        const size_t at = 54 + 18;  // the second descriptor
        e[at + 3] = char(0xFC);
        const std::string text = name + "\n";
        e.replace(at + 5, text.size(), text);
        return e;
    }
    // Creates the missing parent folders and replaces an existing file, which lets a test change
    // the mount table midway. ASSERT_TRUE needs a function returning void, which a constructor is
    // not; on failure it leaves write() only, and the caller goes on.
    void write(const std::string& rel, const std::string& text) {
        const std::string path = dir.path() + "/" + rel;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), qint64(text.size()));
    }
    void link(const std::string& rel, const std::string& target) {
        const std::string path = dir.path() + "/" + rel;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::create_symlink(target, path);
    }
    system::LinuxRoots roots() const {
        const QString base = QString::fromStdString(dir.path());
        system::LinuxRoots r{base + QStringLiteral("/proc"), base + QStringLiteral("/sys"),
                             base + QStringLiteral("/etc"),  base + QStringLiteral("/dev"),
                             base + QStringLiteral("/home"), QString()};
        return r;
    }
    TempDir dir;
};

const QString kHklm = QStringLiteral("HKEY_LOCAL_MACHINE");
const QString kVersion = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion");
QString classKey(const char* name) {
    return QStringLiteral("System\\CurrentControlSet\\Services\\Class\\") +
           QString::fromLatin1(name);
}

// Checks that letters and kinds follow the mount table, that only C is measured, and that the
// table is kept until the next probe.
TEST(LinuxSystem, DrivesComeFromTheMountTableAlone) {
    Tree tree;
    ScriptedOs os;
    system::LinuxSystem sys(tree.roots(), os);
    EXPECT_EQ(sys.driveLetters(), QStringLiteral("ACDEF"));
    EXPECT_EQ(sys.driveCount(), 5);
    // G is the first letter past the five drives, so it has no root. A and E share a kind, which
    // is why isFloppy() is checked apart.
    const std::pair<const char*, DriveKind> kinds[] = {
        {"a:\\", DriveKind::kRemovable}, {"c:\\", DriveKind::kFixed},
        {"d:\\", DriveKind::kCdRom},     {"e:\\", DriveKind::kRemovable},
        {"f:\\", DriveKind::kRemote},    {"g:\\", DriveKind::kNoRoot}};
    for (const auto& [root, kind] : kinds)
        EXPECT_EQ(sys.driveKind(QString::fromLatin1(root)), kind) << root;
    EXPECT_TRUE(sys.isFloppy(QStringLiteral("a:\\")));
    EXPECT_FALSE(sys.isFloppy(QStringLiteral("e:\\")));  // a USB stick is removable, not a floppy
    // Only the system drive was measured: no other mount was touched.
    EXPECT_EQ(sys.diskSize(QStringLiteral("c:\\")), 1048576000ull);
    EXPECT_EQ(sys.diskFree(QStringLiteral("c:\\")), 524288000ull);
    // One entry for the size and one for the free space; listing the drives and asking their kinds
    // added none.
    EXPECT_EQ(os.asked, QStringList({QStringLiteral("/"), QStringLiteral("/")}));
    // A stick plugged in shows at the next probe.
    tree.write("proc/self/mountinfo",
               std::string(kMountInfo) + "40 22 8:33 / /media/b rw - vfat /dev/sdc1 rw\n");
    // The file has changed, but the table read earlier still answers; beginProbe() is what makes
    // the new mount appear, as G, the next letter after F.
    EXPECT_EQ(sys.driveLetters(), QStringLiteral("ACDEF"));
    sys.beginProbe();
    EXPECT_EQ(sys.driveLetters(), QStringLiteral("ACDEFG"));
}

TEST(LinuxSystem, VolumeOfTheSystemDrive) {
    Tree tree;
    ScriptedOs os;
    system::LinuxSystem sys(tree.roots(), os);
    // The link name 1A2B-3C4D without its hyphen, read as hexadecimal.
    EXPECT_EQ(sys.volumeSerial(QStringLiteral("c:\\")), std::optional<uint32_t>(0x1A2B3C4D));
    EXPECT_EQ(sys.fileSystemName(QStringLiteral("c:\\")), QStringLiteral("ext4"));
    EXPECT_EQ(sys.volumeName(QStringLiteral("c:\\")), QStringLiteral("Mon disque"));
    // Without a UUID link the file-system id stands in, folded to 32 bits.
    std::filesystem::remove(tree.dir.path() + "/dev/disk/by-uuid/1A2B-3C4D");
    system::LinuxSystem again(tree.roots(), os);
    EXPECT_EQ(again.volumeSerial(QStringLiteral("c:\\")), std::optional<uint32_t>(0x12345679));
    // An id of zero counts as no id, so with the link gone too there is no serial at all.
    os.fsid = 0;
    system::LinuxSystem none(tree.roots(), os);
    EXPECT_EQ(none.volumeSerial(QStringLiteral("c:\\")), std::nullopt);
}

TEST(LinuxSystem, RegistryValuesMapToTheSystemsSources) {
    Tree tree;
    ScriptedOs os;
    system::LinuxSystem sys(tree.roots(), os);
    const QString cpu = QStringLiteral("HARDWARE\\Description\\System\\CentralProcessor\\0");
    // Each row is a key, a value name and the text expected, an empty text meaning that the query
    // has nothing to give. The printer comes from "Default Laser-Compta/recto", where the part
    // after the slash is dropped; the monitor name comes from the EDID block.
    const std::tuple<QString, const char*, const char*> cases[] = {
        {QStringLiteral("System\\CurrentControlSet\\Control\\ComputerName\\ComputerName"),
         "ComputerName", "poste-12"},
        {kVersion, "RegisteredOrganization", ""},
        {kVersion, "ProductName", "Debian GNU/Linux"},
        {kVersion, "VersionNumber", "12"},
        {kVersion, "ProductId", ""},
        {classKey("Monitor\\0000"), "Driverdesc", "DELL U2412M"},
        {classKey("Mouse\\0000"), "Driverdesc", "Logitech USB Optical Mouse"},
        {classKey("Keyboard\\0000"), "Driverdesc", "AT Translated Set 2 keyboard"},
        {classKey("Modem\\0000"), "Driverdesc", ""},
        {classKey("Net\\0001"), "Driverdesc", "eth0 (e1000)"},
        {classKey("NetTrans\\0001"), "Driverdesc", "TCP/IP"},
        {QStringLiteral("Config\\0001\\System\\CurrentControlSet\\Control\\Print\\Printers"),
         "Default", "Laser-Compta"},
        {cpu, "Identifier", "Intel(R) Core(TM) i5"},
        {cpu, "VendorIdentifier", "GenuineIntel"},
        {QStringLiteral("SOFTWARE\\Ailleurs"), "ProductName", ""},
    };
    for (const auto& [key, value, expected] : cases)
        EXPECT_EQ(sys.registryValue(kHklm, key, QString::fromLatin1(value)),
                  QString::fromUtf8(expected))
            << value;
    // The same key and value give "Debian GNU/Linux" under HKEY_LOCAL_MACHINE, so the root key
    // takes part in the lookup.
    EXPECT_EQ(sys.registryValue(QStringLiteral("HKEY_CURRENT_USER"), kVersion,
                                QStringLiteral("ProductName")),
              QString());
    // meminfo counts in units of 1024 bytes: 2048000 kB is 2097152000 bytes.
    EXPECT_EQ(sys.totalMemory(), 2048000ull * 1024);
    EXPECT_EQ(sys.displayDriver(), QStringLiteral("i915 (8086:5916)"));
    // Each address is followed by ^, the last one included, so counting the marks counts the
    // addresses.
    EXPECT_EQ(sys.ipAddresses(), QStringLiteral("192.168.1.5^10.0.0.2^"));
    EXPECT_EQ(sys.platformSystem(), QStringLiteral("Linux 6.1.0"));
}

// The roots point into an empty folder, so every file read fails. Numbers come back as 0, texts as
// empty and the serial as nullopt.
TEST(LinuxSystem, MissingSourcesGiveEmptyAnswers) {
    TempDir empty;
    ScriptedOs os;
    os.ips = {};
    const QString base = QString::fromStdString(empty.path());
    system::LinuxSystem sys(
        {base + QStringLiteral("/proc"), base + QStringLiteral("/sys"),
         base + QStringLiteral("/etc"), base + QStringLiteral("/dev"), base, QString()},
        os);
    EXPECT_EQ(sys.totalMemory(), 0u);
    EXPECT_EQ(sys.driveLetters(), QString());
    // The scripted call would give a size for /, so the 0 comes from the missing mount table:
    // without it there is no drive C to measure.
    EXPECT_EQ(sys.diskSize(QStringLiteral("c:\\")), 0u);
    EXPECT_EQ(sys.volumeSerial(QStringLiteral("c:\\")), std::nullopt);
    EXPECT_EQ(sys.displayDriver(), QString());
    EXPECT_EQ(sys.ipAddresses(), QString());
    EXPECT_EQ(sys.registryValue(kHklm, classKey("NetTrans\\0001"), QStringLiteral("Driverdesc")),
              QString());
    EXPECT_EQ(sys.registryValue(kHklm, classKey("Mouse\\0000"), QStringLiteral("Driverdesc")),
              QString());
    // No processor name: the machine uname gives.
    EXPECT_EQ(sys.processor(), QStringLiteral("x86_64"));
}

TEST(LinuxSystem, ElevenAddressesGiveTen) {
    Tree tree;
    ScriptedOs os;
    os.ips.clear();
    for (int i = 1; i <= 11; ++i) os.ips << QStringLiteral("10.0.0.%1").arg(i);
    system::LinuxSystem sys(tree.roots(), os);
    // Eleven addresses go in and ten marks come out: the list is cut at ten.
    EXPECT_EQ(sys.ipAddresses().count(QLatin1Char('^')), 10);
}

// Eight digits with a hyphen are taken whole, sixteen digits give their last eight, and the long
// dashed form gives its first eight. Text in none of these forms gives no serial rather than 0.
TEST(UuidSerial, EachFormGivesItsNumber) {
    const std::pair<const char*, std::optional<uint32_t>> cases[] = {
        {"1A2B-3C4D", 0x1A2B3C4D},
        {"0123456789ABCDEF", 0x89ABCDEF},
        {"c7f1f0e2-1234-4d5e-8f00-0123456789ab", 0xC7F1F0E2},
        {"", std::nullopt},
        {"pas-un-uuid", std::nullopt},
    };
    for (const auto& [text, serial] : cases)
        EXPECT_EQ(system::serialOfUuid(QString::fromLatin1(text)), serial) << text;
}

// This machine: the answers only have to be sane.
TEST(LinuxSystemHere, AnswersSanely) {
    // Built without roots or scripted calls, it asks the machine running the test, so the checks
    // compare answers with each other or with loose bounds.
    system::LinuxSystem sys;
    EXPECT_GT(sys.totalMemory(), 0u);
    const QString letters = sys.driveLetters();
    EXPECT_EQ(sys.driveCount(), letters.size());
    EXPECT_TRUE(letters.contains(QLatin1Char('C'))) << letters.toStdString();
    EXPECT_GE(sys.diskSize(QStringLiteral("c:\\")), sys.diskFree(QStringLiteral("c:\\")));
    EXPECT_GT(sys.diskSize(QStringLiteral("c:\\")), 0u);
    // Skipping empty parts drops the one after the final ^. Three dots are the mark of a four-part
    // IPv4 address.
    for (const QString& a : sys.ipAddresses().split(QLatin1Char('^'), Qt::SkipEmptyParts))
        EXPECT_EQ(a.count(QLatin1Char('.')), 3) << a.toStdString();
    EXPECT_TRUE(sys.platformSystem().startsWith(QLatin1String("Linux")));
    EXPECT_FALSE(
        sys.registryValue(
               kHklm,
               QStringLiteral("System\\CurrentControlSet\\Control\\ComputerName\\ComputerName"),
               QStringLiteral("ComputerName"))
            .isEmpty());
}

}  // namespace
}  // namespace gardalis::test

namespace gardalis::test {
namespace {

TEST(MountTable, EscapesAndMalformedLinesOfTheTable) {
    const auto mounts = system::parseMountInfo(QString::fromLatin1(kMountInfo));
    // Parsing keeps every well-formed line, proc and sysfs included; choosing which mounts get a
    // letter comes later. Index 6 is thus the USB stick and 7 the NFS share.
    ASSERT_EQ(mounts.size(), 11u);  // the garbage line is skipped
    EXPECT_EQ(mounts[6].mountPoint, QStringLiteral("/media/clé usb"));
    EXPECT_EQ(mounts[6].fileSystem, QStringLiteral("vfat"));
    EXPECT_EQ(mounts[7].source, QStringLiteral("serveur:/export"));
    // An escape needs three octal digits: \04 followed by b stays as written, while \0401 is \040,
    // a space, then a plain 1.
    EXPECT_EQ(system::decodeMountEscapes(QStringLiteral("a\\04b\\0401")),
              QStringLiteral("a\\04b 1"));
}

}  // namespace
}  // namespace gardalis::test
