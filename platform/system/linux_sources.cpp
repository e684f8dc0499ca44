// The sources behind the registry values on Linux, and their parsers.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include "platform/system/linux_system.h"

namespace gardalis::system {

namespace {

// The EDID block: four 18-byte descriptors from byte 54; a display
// descriptor starts with three zero bytes, its tag at byte 3, text from 5.
constexpr int kEdidDescriptors = 54;
constexpr int kEdidDescriptorSize = 18;
// The last descriptor ends at byte 54 + 4 * 18 = 126, inside the 128-byte base block.
constexpr int kEdidDescriptorCount = 4;
constexpr uint8_t kEdidMonitorName = 0xFC;
constexpr int kEdidTextStart = 5;
// EV_REP: bit 20 of an input device's event mask.
constexpr quint64 kEventRepeat = quint64(1) << 20;

QString unquoted(QString v) {
    v = v.trimmed();
    // Removes one pair of quotes, and only when both ends carry the same one; the size test keeps
    // a lone quote from counting as both ends.
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
        v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

}  // namespace

// Value of the first line whose key matches exactly, letter case included, or an empty string. In
// cpuinfo, which repeats its keys for each processor, the first processor answers.
QString keyValueField(const QString& text, const QString& key, QChar separator) {
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(separator);
        // Cuts at the first separator, so later ones stay in the value: "model name : A: B" gives
        // "A: B". A line that starts with the separator has no key and is passed over.
        if (at > 0 && line.left(at).trimmed() == key) return line.mid(at + 1).trimmed();
    }
    return {};
}

QString osReleaseField(const QString& text, const QString& key) {
    return unquoted(keyValueField(text, key, QLatin1Char('=')));
}

// Name of the first device with a handler that starts with `handler`, so "mouse" finds "mouse0".
// needsRepeat asks for key repeat as well: power buttons and the like also have the kbd handler,
// but do not repeat.
QString inputDeviceName(const QString& devicesText, const QString& handler, bool needsRepeat) {
    // Blocks separated by blank lines: N: Name="..."; H: Handlers=...; B: EV=...
    for (const QString& block :
         devicesText.split(QRegularExpression(QStringLiteral("\\n\\s*\\n")))) {
        QString name, handlers;
        quint64 events = 0;
        for (const QString& line : block.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("N: Name="))) name = unquoted(line.mid(8));
            if (line.startsWith(QLatin1String("H: Handlers="))) handlers = line.mid(12);
            // The mask is hexadecimal: 120013 has bit 20 set and passes for a keyboard, while 3
            // does not.
            if (line.startsWith(QLatin1String("B: EV=")))
                events = line.mid(6).trimmed().toULongLong(nullptr, 16);
        }
        const QStringList list = handlers.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const bool has = std::any_of(list.begin(), list.end(),
                                     [&](const QString& h) { return h.startsWith(handler); });
        if (has && !name.isEmpty() && (!needsRepeat || (events & kEventRepeat))) return name;
    }
    return {};
}

QString edidMonitorName(const QByteArray& edid) {
    for (int i = 0; i < kEdidDescriptorCount; ++i) {
        // The descriptors start at bytes 54, 72, 90 and 108; a block too short for the next one
        // ends the search.
        const int at = kEdidDescriptors + i * kEdidDescriptorSize;
        if (edid.size() < at + kEdidDescriptorSize) break;
        // The cast is needed where char is signed: 0xFC would read as -4 and never equal the tag.
        if (edid[at] || edid[at + 1] || edid[at + 2] || uint8_t(edid[at + 3]) != kEdidMonitorName)
            continue;
        QByteArray text = edid.mid(at + kEdidTextStart, kEdidDescriptorSize - kEdidTextStart);
        // The text has room for 13 bytes. A shorter name ends with a line feed and padding; one
        // that fills the room has no line feed and is taken whole.
        if (const qsizetype end = text.indexOf('\n'); end >= 0) text.truncate(end);
        return QString::fromLatin1(text).trimmed();
    }
    return {};
}

// A 32-bit serial number from a volume's identifier, in one of three forms that exclude each
// other. "1A2B-3C4D" gives 0x1A2B3C4D, 16 digits give their last 8, and a full UUID gives its
// first 8. At most 8 hex digits are converted, so the number cannot overflow.
std::optional<uint32_t> serialOfUuid(const QString& uuid) {
    bool ok = false;
    static const QRegularExpression fat(QStringLiteral("^[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}$"));
    static const QRegularExpression ntfs(QStringLiteral("^[0-9A-Fa-f]{16}$"));
    static const QRegularExpression full(QStringLiteral("^[0-9A-Fa-f]{8}-"));
    uint32_t v = 0;
    if (fat.match(uuid).hasMatch())
        v = uint32_t(QString(uuid).remove(QLatin1Char('-')).toUInt(&ok, 16));
    else if (ntfs.match(uuid).hasMatch())
        v = uint32_t(uuid.right(8).toUInt(&ok, 16));
    else if (full.match(uuid).hasMatch())
        v = uint32_t(uuid.left(8).toUInt(&ok, 16));
    // Still false when no form matched, so an unknown identifier gives nothing instead of 0.
    if (!ok) return std::nullopt;
    return v;
}

QString LinuxSystem::systemName() {
    return osReleaseField(read(m_roots.etc, QStringLiteral("os-release")), QStringLiteral("NAME"));
}

QString LinuxSystem::systemVersion() {
    const QString text = read(m_roots.etc, QStringLiteral("os-release"));
    const QString id = osReleaseField(text, QStringLiteral("VERSION_ID"));
    // The bare number is preferred; VERSION, which may carry a release name as well, serves when
    // there is none.
    return id.isEmpty() ? osReleaseField(text, QStringLiteral("VERSION")) : id;
}

QString LinuxSystem::processor() {
    const QString model = keyValueField(read(m_roots.proc, QStringLiteral("cpuinfo")),
                                        QStringLiteral("model name"), QLatin1Char(':'));
    // Some architectures list no model name in cpuinfo; the machine type from uname stands in.
    return model.isEmpty() ? m_os.uname().machine : model;
}

QString LinuxSystem::processorVendor() {
    return keyValueField(read(m_roots.proc, QStringLiteral("cpuinfo")), QStringLiteral("vendor_id"),
                         QLatin1Char(':'));
}

QString LinuxSystem::mouse() {
    return inputDeviceName(read(m_roots.proc, QStringLiteral("bus/input/devices")),
                           QStringLiteral("mouse"), false);
}

QString LinuxSystem::keyboard() {
    return inputDeviceName(read(m_roots.proc, QStringLiteral("bus/input/devices")),
                           QStringLiteral("kbd"), true);
}

QString LinuxSystem::networkCard() {
    const QDir net(m_roots.sys + QStringLiteral("/class/net"));
    // Sorted by name, so the same card is reported each time when several are present.
    for (const QString& name :
         net.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (name == QLatin1String("lo")) continue;
        const QString device = net.filePath(name) + QStringLiteral("/device");
        if (!QFileInfo(device).exists()) continue;  // virtual interfaces have no device
        // The driver entry is a link whose target ends in the driver's name, which gives for
        // example "eth0 (e1000e)". Without a link the name is empty and the interface stands
        // alone.
        const QString driver =
            QFileInfo(QFileInfo(device + QStringLiteral("/driver")).symLinkTarget()).fileName();
        return driver.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, driver);
    }
    return {};
}

QString LinuxSystem::monitor() {
    const QDir drm(m_roots.sys + QStringLiteral("/class/drm"));
    for (const QString& connector :
         drm.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!connector.contains(QLatin1Char('-'))) continue;  // card0-HDMI-A-1, not card0
        // Connectors with nothing plugged in are listed too, so the status decides.
        if (read(drm.path(), connector + QStringLiteral("/status")).trimmed() !=
            QLatin1String("connected"))
            continue;
        QFile edid(drm.filePath(connector) + QStringLiteral("/edid"));
        // An unreadable or nameless EDID does not end the search; the next connected screen is
        // tried.
        if (!edid.open(QIODevice::ReadOnly)) continue;
        const QString name = edidMonitorName(edid.read(512));
        if (!name.isEmpty()) return name;
    }
    return {};
}

// Looks in the environment first, then in the user's CUPS options, then in the system's; the first
// name found wins.
QString LinuxSystem::defaultPrinter() {
    QString named = m_roots.printerFromEnvironment.value_or(QString());
    // A value set in m_roots, even an empty one, keeps the real environment out.
    if (!m_roots.printerFromEnvironment) {
        const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LPDEST counts only when PRINTER is not set.
        named = env.value(QStringLiteral("PRINTER"), env.value(QStringLiteral("LPDEST")));
    }
    if (!named.isEmpty()) return named;
    const QString home = m_roots.home.isEmpty() ? QDir::homePath() : m_roots.home;
    for (const QString& file : {home + QStringLiteral("/.cups/lpoptions"),
                                m_roots.etc + QStringLiteral("/cups/lpoptions")}) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("Default ")))
                return line.mid(8).section(QLatin1Char(' '), 0, 0).section(QLatin1Char('/'), 0, 0);
    }
    return {};
}

}  // namespace gardalis::system
