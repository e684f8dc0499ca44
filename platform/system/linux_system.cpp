/*
 * Answers the probe's system queries on Linux by reading small text files and links under the
 * configured roots, and by asking OsCalls for what no file gives. Queries about one drive go
 * through drive(), which looks the letter up in a table built from self/mountinfo on first use and
 * kept until beginProbe() drops it, so the letters stay the same throughout a probe.
 * Registry-style reads are routed by a lookup table from key and value names to the member
 * functions that know the Linux source. Failures show up as empty or zero answers, not as errors.
 */
#include "platform/system/linux_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <utility>

namespace gardalis::system {

namespace {

constexpr int kMaxAddresses = 10;
constexpr uint64_t kKibibyte = 1024;

QString lower(const QString& s) {
    return s.toLower();
}

}  // namespace

// The OsCalls object is held by reference and must outlive this one. The default, localOsCalls(),
// is a static object and does.
LinuxSystem::LinuxSystem(LinuxRoots roots, OsCalls& os) : m_roots(std::move(roots)), m_os(os) {}

// An unreadable file and an empty one give the same empty text, so callers cannot tell them apart.
// A file longer than 4 MiB is cut there.
QString LinuxSystem::read(const QString& root, const QString& relative) const {
    QFile f(root + QLatin1Char('/') + relative);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Procfs files report no size: read them to their end, with a cap.
    return QString::fromUtf8(f.read(4 * 1024 * 1024));
}

// -- registry values

QString LinuxSystem::registryValue(const QString& rootKey, const QString& keyPath,
                                   const QString& valueName) {
    // Key and value names are compared without regard to case, as registry names are.
    if (lower(rootKey) != QLatin1String("hkey_local_machine")) return {};
    using Source = std::function<QString()>;
    const QString version = QStringLiteral("software\\microsoft\\windows\\currentversion");
    const QString classes = QStringLiteral("system\\currentcontrolset\\services\\class\\");
    // Each row pairs a key path and value name with the function that answers them. The names must
    // be written in lower case here, because only the wanted pair is lowered before the
    // comparison.
    const std::pair<std::pair<QString, QString>, Source> kSources[] = {
        {{QStringLiteral("system\\currentcontrolset\\control\\computername\\computername"),
          QStringLiteral("computername")},
         [this] { return m_os.hostName(); }},
        {{version, QStringLiteral("productname")}, [this] { return systemName(); }},
        {{version, QStringLiteral("versionnumber")}, [this] { return systemVersion(); }},
        {{classes + QStringLiteral("monitor\\0000"), QStringLiteral("driverdesc")},
         [this] { return monitor(); }},
        {{classes + QStringLiteral("mouse\\0000"), QStringLiteral("driverdesc")},
         [this] { return mouse(); }},
        {{classes + QStringLiteral("keyboard\\0000"), QStringLiteral("driverdesc")},
         [this] { return keyboard(); }},
        {{classes + QStringLiteral("net\\0001"), QStringLiteral("driverdesc")},
         [this] { return networkCard(); }},
        {{classes + QStringLiteral("nettrans\\0001"), QStringLiteral("driverdesc")},
         [this] { return ipAddresses().isEmpty() ? QString() : QStringLiteral("TCP/IP"); }},
        {{QStringLiteral("config\\0001\\system\\currentcontrolset\\control\\print\\printers"),
          QStringLiteral("default")},
         [this] { return defaultPrinter(); }},
        {{QStringLiteral("hardware\\description\\system\\centralprocessor\\0"),
          QStringLiteral("identifier")},
         [this] { return processor(); }},
        {{QStringLiteral("hardware\\description\\system\\centralprocessor\\0"),
          QStringLiteral("vendoridentifier")},
         [this] { return processorVendor(); }},
    };
    // Anything else (the organisation, the product id, the modem) has no
    // source here and stays empty.
    const auto wanted = std::pair{lower(keyPath), lower(valueName)};
    // Only the matching row's function runs, so a query reads no source but its own.
    for (const auto& [key, source] : kSources)
        if (key == wanted) return source();
    return {};
}

// The number is the field's text up to its first blank: "16384000 kB" gives 16384000 * 1024 =
// 16777216000 bytes. A text that is no number converts to 0, and so does the result.
uint64_t LinuxSystem::totalMemory() {
    const QString kb = keyValueField(read(m_roots.proc, QStringLiteral("meminfo")),
                                     QStringLiteral("MemTotal"), QLatin1Char(':'));
    return kb.section(QLatin1Char(' '), 0, 0).toULongLong() * kKibibyte;
}

// The driver's name is the last part of the target of the "driver" link of card0. With vendor
// 0x8086 and device 0x3e92 the "0x" is cut from both and a link to ".../i915" gives "i915
// (8086:3e92)"; without a vendor the name stands alone.
QString LinuxSystem::displayDriver() {
    const QString device = m_roots.sys + QStringLiteral("/class/drm/card0/device");
    const QString driver = QFileInfo(device + QStringLiteral("/driver")).symLinkTarget();
    if (driver.isEmpty()) return {};
    auto id = [this](const QString& file) {
        QString v = read(m_roots.sys, QStringLiteral("class/drm/card0/device/") + file).trimmed();
        return v.startsWith(QLatin1String("0x")) ? v.mid(2) : v;
    };
    const QString vendor = id(QStringLiteral("vendor")), model = id(QStringLiteral("device"));
    const QString name = QFileInfo(driver).fileName();
    return vendor.isEmpty() ? name : QStringLiteral("%1 (%2:%3)").arg(name, vendor, model);
}

// The caret closes each address, so two give "a^b^" and none gives an empty text. The "nettrans"
// row of registryValue() relies on the latter to tell whether TCP/IP is in use.
QString LinuxSystem::ipAddresses() {
    QString out;
    const QStringList all = m_os.ipv4Addresses();
    for (qsizetype i = 0; i < all.size() && i < kMaxAddresses; ++i)
        out += all[i] + QLatin1Char('^');
    return out;
}

// -- drives

const std::vector<Drive>& LinuxSystem::drives() {
    // Letters are handed out in mount order, so reading the table again within a probe could move
    // them. The reference returned here, and the pointers drive() takes from it, hold only until
    // the next beginProbe().
    if (!m_drives) {
        const QString sys = m_roots.sys;
        // Sysfs keeps the removable flag on the whole disk. "sdb" has its own folder under block
        // and is read directly; "sdb1" is found as block/sdb/sdb1 and takes the flag of sdb.
        auto removable = [sys](const QString& device) {
            auto flag = [](const QString& path) {
                QFile f(path);
                return f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == "1";
            };
            if (QFileInfo::exists(sys + QStringLiteral("/block/") + device))
                return flag(sys + QStringLiteral("/block/") + device +
                            QStringLiteral("/removable"));
            // A partition lies in the folder of its disk.
            for (const QString& disk :
                 QDir(sys + QStringLiteral("/block")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                if (QFileInfo::exists(sys + QStringLiteral("/block/") + disk + QLatin1Char('/') +
                                      device))
                    return flag(sys + QStringLiteral("/block/") + disk +
                                QStringLiteral("/removable"));
            // A device sysfs does not list counts as not removable, which makes kindOf() call it
            // fixed.
            return false;
        };
        m_drives = driveTable(parseMountInfo(read(m_roots.proc, QStringLiteral("self/mountinfo"))),
                              removable);
    }
    return *m_drives;
}

// A malformed root gives the letter 0, which no drive carries, so it ends in nullptr like an
// unused letter.
const Drive* LinuxSystem::drive(const QString& root) {
    const char letter = driveLetterOf(root);
    for (const Drive& d : drives())
        if (d.letter == letter) return &d;
    return nullptr;
}

// An unknown drive and a failed call both give 0, so 0 does not mean a disk without space.
uint64_t LinuxSystem::diskSize(const QString& root) {
    const Drive* d = drive(root);
    auto stats = d ? m_os.fileSystem(d->mount.mountPoint) : std::nullopt;
    return stats ? stats->totalBytes : 0;
}

uint64_t LinuxSystem::diskFree(const QString& root) {
    const Drive* d = drive(root);
    auto stats = d ? m_os.fileSystem(d->mount.mountPoint) : std::nullopt;
    return stats ? stats->availableBytes : 0;
}

QString LinuxSystem::driveLetters() {
    QString out;
    for (const Drive& d : drives()) out += QLatin1Char(d.letter);
    return out;
}

int LinuxSystem::driveCount() {
    return int(drives().size());
}

// The name in `folder` (by-uuid, by-label) whose link leads to `device`.
QString LinuxSystem::linkedDevice(const QString& folder, const QString& device,
                                  bool decodeName) const {
    // Only the last path part is compared: "/dev/sda1" matches a link that leads to any path
    // ending in "/sda1".
    const QString name = device.section(QLatin1Char('/'), -1);
    const QDir dir(m_roots.dev + QStringLiteral("/disk/") + folder);
    // QDir::System is needed because these links lead to device nodes, which QDir::Files alone
    // leaves out.
    for (const QFileInfo& link :
         dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (!link.isSymLink() || QFileInfo(link.symLinkTarget()).fileName() != name) continue;
        QString entry = link.fileName();
        if (!decodeName) return entry;
        // udev writes blanks and other bytes as \xHH.
        QByteArray bytes = entry.toUtf8(), out;
        // Decoding works on bytes because one character may take several escapes: "\xc3\xa9" must
        // become two bytes before fromUtf8() can read them as "é". An escape that is cut short or
        // has no hex digits is kept as written.
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            bool ok = false;
            if (bytes[i] == '\\' && i + 3 < bytes.size() && bytes[i + 1] == 'x') {
                const int v = bytes.mid(i + 2, 2).toInt(&ok, 16);
                if (ok) {
                    out += char(v);
                    i += 3;
                    continue;
                }
            }
            out += bytes[i];
        }
        return QString::fromUtf8(out);
    }
    return {};
}

// The UUID of the file system is preferred, since it stays with the volume. Without a usable one,
// the 64-bit file-system id is folded by XOR of its halves: 0x0000000500000003 gives 5 ^ 3 = 6.
// Zero counts as no serial on both ways.
std::optional<uint32_t> LinuxSystem::volumeSerial(const QString& root) {
    const Drive* d = drive(root);
    if (!d) return std::nullopt;
    if (auto serial = serialOfUuid(linkedDevice(QStringLiteral("by-uuid"), d->mount.source, false));
        serial && *serial)
        return serial;
    auto stats = m_os.fileSystem(d->mount.mountPoint);
    if (!stats) return std::nullopt;
    const uint32_t folded = uint32_t(stats->id) ^ uint32_t(stats->id >> 32);
    if (folded == 0) return std::nullopt;
    return folded;
}

QString LinuxSystem::fileSystemName(const QString& root) {
    const Drive* d = drive(root);
    return d ? d->mount.fileSystem : QString();
}

QString LinuxSystem::volumeName(const QString& root) {
    const Drive* d = drive(root);
    return d ? linkedDevice(QStringLiteral("by-label"), d->mount.source, true) : QString();
}

// kNoRoot means that no drive has this letter, unlike kUnknown, which is a kind a drive can have.
DriveKind LinuxSystem::driveKind(const QString& root) {
    const Drive* d = drive(root);
    return d ? d->kind : DriveKind::kNoRoot;
}

bool LinuxSystem::isFloppy(const QString& root) {
    const Drive* d = drive(root);
    return d && d->floppy;
}

QString LinuxSystem::platformSystem() {
    // When uname fails both parts are empty, and trimming the joining blank leaves an empty text.
    const Uname u = m_os.uname();
    return (u.system + QLatin1Char(' ') + u.release).trimmed();
}

}  // namespace gardalis::system
