/*
 * Queries the system for identity, devices and drives, stores the answers as display texts in one
 * MachineFindings, and later turns those texts into a report. probeMachine runs three steps that
 * each fill their own boxes of the same object. machineReport works from the boxes alone, without
 * asking the system again, so it parses the figures back out of their texts through boxNumber.
 */
#include "probe/machine_findings.h"

#include <cmath>

namespace gardalis::probe {

namespace {

using system::DriveKind;

const QString kHklm = QStringLiteral("HKEY_LOCAL_MACHINE");
const QString kVersionKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion");
const QString kCpuKey = QStringLiteral("HARDWARE\\Description\\System\\CentralProcessor\\0");
const QString kSystemDrive = QStringLiteral("c:\\");
constexpr double kRamDivisor = 1024000.0;  // not 1 048 576: the screen's own rule
constexpr double kMegabyte = 1024.0 * 1024.0;

// The device argument is the class name and its four-digit instance, such as Mouse\0000, appended
// to the class key.
QString driverDesc(system::SystemQueries& sys, const char* device) {
    return sys.registryValue(kHklm,
                             QStringLiteral("System\\CurrentControlSet\\Services\\Class\\") +
                                 QString::fromLatin1(device),
                             QStringLiteral("Driverdesc"));
}

QString version(system::SystemQueries& sys, const char* value) {
    return sys.registryValue(kHklm, kVersionKey, QString::fromLatin1(value));
}

void probeIdentity(system::SystemQueries& sys, MachineFindings& f) {
    const QString name = sys.registryValue(
        kHklm, QStringLiteral("System\\CurrentControlSet\\Control\\ComputerName\\ComputerName"),
        QStringLiteral("ComputerName"));
    // Trimming removes outer blanks only, so the dash stays when a part is missing: a name without
    // an organization gives "PC1 -".
    f.txtMachine =
        (name + QStringLiteral(" - ") + version(sys, "RegisteredOrganization")).trimmed();
    QString system =
        version(sys, "ProductName") + QStringLiteral("  ") + version(sys, "VersionNumber");
    // The two separating blanks are present even when both values are empty, so the test has to
    // trim before it can see that nothing was found.
    if (system.trimmed().isEmpty()) system = sys.platformSystem();
    f.txtSystem = system.trimmed();
    f.txtRam = ramFigure(sys.totalMemory());
}

void probeDevices(system::SystemQueries& sys, MachineFindings& f) {
    f.txtEcran = driverDesc(sys, "Monitor\\0000");
    f.text2 = sys.displayDriver();
    f.txtSouris = driverDesc(sys, "Mouse\\0000");
    f.txtImprim = sys.registryValue(
        kHklm, QStringLiteral("Config\\0001\\System\\CurrentControlSet\\Control\\Print\\Printers"),
        QStringLiteral("Default"));
    // The caret separators become blanks so that trimming can drop a leading or trailing one; the
    // blanks left inside then become slashes. "a^b^" ends as "a/b".
    f.txtip = sys.ipAddresses()
                  .replace(QLatin1Char('^'), QLatin1Char(' '))
                  .trimmed()
                  .replace(QLatin1Char(' '), QLatin1Char('/'));
    f.txtId = version(sys, "ProductId");
    f.txtType = driverDesc(sys, "Net\\0001");
    f.text3 = driverDesc(sys, "NetTrans\\0001");
    // Not trimmed: a part missing leaves its separator.
    f.txtCpu = sys.registryValue(kHklm, kCpuKey, QStringLiteral("Identifier")) +
               QStringLiteral(" - ") +
               sys.registryValue(kHklm, kCpuKey, QStringLiteral("VendorIdentifier"));
    f.txtClavier = driverDesc(sys, "Keyboard\\0000");
    f.text1 = driverDesc(sys, "Modem\\0000");
}

void probeDrives(system::SystemQueries& sys, MachineFindings& f) {
    // The unit is chosen separately for size and free space, so a drive may show its size in Go
    // and its free space in Mo.
    const SizeFigure size = sizeFigure(sys.diskSize(kSystemDrive));
    f.text7 = size.figure;
    f.label9 = size.unit;
    const SizeFigure free = sizeFigure(sys.diskFree(kSystemDrive));
    f.text8 = free.figure;
    f.label12 = free.unit;
    f.text5 = sys.driveLetters();
    const int count = sys.driveCount();
    f.text10 = QString::number(count);
    const auto serial = sys.volumeSerial(kSystemDrive);
    // Padding only adds blanks on the left: 12345 gets five of them. A missing serial gives an
    // empty box, not ten blanks.
    f.text22 = serial ? QString::number(*serial).rightJustified(10, QLatin1Char(' ')) : QString();
    f.text25 = sys.fileSystemName(kSystemDrive);
    f.text4 = sys.volumeName(kSystemDrive);
    // Bounded by the count and by the letters found, so a count larger than the list of letters
    // cannot read past its end.
    for (int i = 0; i < count && i < f.text5.size(); ++i) {
        const QString root = f.text5.mid(i, 1) + QStringLiteral(":\\");
        const DriveKind kind = sys.driveKind(root);
        // The floppy question is put only for a removable drive; for the other kinds the answer
        // would not change the text.
        const bool floppy = kind == DriveKind::kRemovable && sys.isFloppy(root);
        f.drives.push_back({root, driveTypeText(kind, floppy)});
    }
    f.label11 = QStringLiteral("Liste des %1 lecteurs déclarés :").arg(sys.driveCount());
}

}  // namespace

// beginProbe comes before the first query. The findings start fresh on each call, which matters
// because probeDrives appends to the drive list.
MachineFindings probeMachine(system::SystemQueries& sys) {
    MachineFindings f;
    sys.beginProbe();
    probeIdentity(sys, f);
    probeDevices(sys, f);
    probeDrives(sys, f);
    return f;
}

// 512 MB is 536870912 bytes, or 524.288 after the division; a quarter of that is 131.07, cut to
// 131, and the box shows 524.
QString ramFigure(uint64_t bytes) {
    const double figure = double(bytes) / kRamDivisor;
    return QString::number(4.0 * std::floor(figure / 4.0), 'f', 0);
}

SizeFigure sizeFigure(uint64_t bytes) {
    // The switch comes at 1000 but the divisor is 1024, so exactly 1000 megabytes reads "0.98 Go"
    // while 999 reads "999.00 Mo".
    double figure = double(bytes) / kMegabyte;
    if (figure >= 1000.0) return {QString::number(figure / 1024.0, 'f', 2), QStringLiteral("Go")};
    return {QString::number(figure, 'f', 2), QStringLiteral("Mo")};
}

QString driveTypeText(DriveKind kind, bool floppy) {
    switch (kind) {
        case DriveKind::kUnknown:
            return QStringLiteral("Inconnu");
        case DriveKind::kNoRoot:
            return QStringLiteral("no root");
        case DriveKind::kRemovable:
            return floppy ? QStringLiteral("Lecteur de disquettes")
                          : QStringLiteral("Lecteur de disque amovible");
        case DriveKind::kFixed:
            return QStringLiteral("Disque dur");
        case DriveKind::kRemote:
            return QStringLiteral("connection réseau");
        case DriveKind::kCdRom:
            return QStringLiteral("CD Rom");
        case DriveKind::kRamDisk:
            return QStringLiteral("Ram disk");
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets a compiler
    // warn when a new kind has no text.
    return {};
}

double boxNumber(const QString& text) {
    bool ok = false;
    const double v =
        QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

QString machineReport(const MachineFindings& b) {
    const QChar cr(13);
    QString r = QStringLiteral("Informations récupérées par Kavrel :") + cr + cr;
    // The order here is the order of the report. Memory and the two sizes pass through boxNumber
    // and are formatted anew, so an emptied size box is reported as "0.00" with its unit, and
    // "12,5" becomes "12.50".
    const std::pair<const char*, QString> lines[] = {
        {"Nom & Organisation", b.txtMachine},
        {"Système d'exploitation", b.txtSystem},
        {"N° d'identification", b.txtId},
        {"Ram", QString::number(std::round(boxNumber(b.txtRam)), 'f', 0)},
        {"Processeur", b.txtCpu},
        {"Carte graphique", b.text2},
        {"Moniteur", b.txtEcran},
        {"Imprimante", b.txtImprim},
        {"Modem", b.text1},
        {"Clavier", b.txtClavier},
        {"Souris", b.txtSouris},
        {"Carte réseau", b.txtType},
        {"Protocole", b.text3},
        {"Adresse IP", b.txtip},
        {"Disque dur", b.text4},
        {"Système de fichiers", b.text25},
        {"N° de série", b.text22},
        {"Capacité", QString::number(boxNumber(b.text7), 'f', 2) + QLatin1Char(' ') + b.label9},
        {"Place disponible",
         QString::number(boxNumber(b.text8), 'f', 2) + QLatin1Char(' ') + b.label12},
    };
    // The labels are narrow literals with accented letters, so they must be decoded as UTF-8.
    for (const auto& [label, value] : lines)
        r += QString::fromUtf8(label) + QStringLiteral(" : ") + value + cr;
    r += b.label11 + cr;
    // Two characters of the root leave out the backslash: "c:\" is written as "c:".
    for (const DriveRow& d : b.drives) r += d.root.left(2) + QLatin1Char(' ') + d.typeText + cr;
    return r;
}

}  // namespace gardalis::probe
