// The probe and import forms to test with: the inventory's data folder
// and fleet (machines up to 0046, software 0201 and 0202), a scripted
// system of this machine, a scripted version reader, a drive C of the
// test's own, and every form registered by name.
#pragma once

#include <QFile>
#include <map>

#include "core/context/named_forms.h"
#include "probe/probe_forms.h"
#include "tests/inventory/inventory_harness.h"

namespace gardalis::test {

// A memo (or any) field of the stored row whose key field holds `key`,
// memo texts read, deleted rows left out; "<absent>" without that row.
inline std::string storedMemo(const std::string& path, const char* keyField, const std::string& key,
                              const char* field) {
    xbase::Session session(xbase::FileSystem::local());
    auto view = session.open(path, "lecture");
    if (!view) return "?" + view.status().message();
    std::string found = "<absent>";
    xbase::Status st = (*view)->forEachRow(
        [&](const xbase::Row& row) -> xbase::Result<xbase::Visit> {
            auto k = row.text(keyField);
            if (!k || *k != key) return xbase::Visit::kContinue;
            auto v = row.text(field);
            found = v ? *v : "?" + v.status().message();
            return xbase::Visit::kStop;
        },
        xbase::MemoTexts::kRead);
    return st ? found : "?" + st.message();
}

// A machine as the scripted system answers: drives A (floppy), C, D (CD)
// and F (network), 128 MB of memory, a 1000 MB system drive.
struct ScriptedSystem : system::SystemQueries {
    QString registryValue(const QString& root, const QString& key, const QString& value) override {
        if (root != QLatin1String("HKEY_LOCAL_MACHINE")) return {};
        auto it = registry.find((key + QLatin1Char('|') + value).toLower());
        return it == registry.end() ? QString() : it->second;
    }
    uint64_t totalMemory() override { return memory; }
    QString displayDriver() override { return display; }
    QString ipAddresses() override { return ips; }
    uint64_t diskSize(const QString& root) override {
        return root == QLatin1String("c:\\") ? size : 0;
    }
    uint64_t diskFree(const QString& root) override {
        return root == QLatin1String("c:\\") ? free : 0;
    }
    QString driveLetters() override { return letters; }
    int driveCount() override { return int(letters.size()); }
    std::optional<uint32_t> volumeSerial(const QString&) override { return serial; }
    QString fileSystemName(const QString&) override { return QStringLiteral("ext4"); }
    QString volumeName(const QString&) override { return QStringLiteral("SYSTEME"); }
    system::DriveKind driveKind(const QString& root) override {
        auto it = kinds.find(system::driveLetterOf(root));
        return it == kinds.end() ? system::DriveKind::kNoRoot : it->second;
    }
    bool isFloppy(const QString& root) override { return system::driveLetterOf(root) == 'A'; }
    QString platformSystem() override { return QStringLiteral("Linux 6.1.0"); }

    void set(const char* key, const char* value, const char* text) {
        registry[(QString::fromLatin1(key) + QLatin1Char('|') + QString::fromLatin1(value))
                     .toLower()] = QString::fromUtf8(text);
    }
    ScriptedSystem() {
        set("System\\CurrentControlSet\\Control\\ComputerName\\ComputerName", "ComputerName",
            "POSTE12");
        set("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "RegisteredOrganization", "Mairie");
        set("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProductName", "Debian GNU/Linux");
        set("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "VersionNumber", "12");
        set("HARDWARE\\Description\\System\\CentralProcessor\\0", "Identifier", "Intel Core i5");
        set("HARDWARE\\Description\\System\\CentralProcessor\\0", "VendorIdentifier",
            "GenuineIntel");
        set("System\\CurrentControlSet\\Services\\Class\\Net\\0001", "Driverdesc", "eth0 (e1000)");
        set("System\\CurrentControlSet\\Services\\Class\\NetTrans\\0001", "Driverdesc", "TCP/IP");
    }

    std::map<QString, QString> registry;
    uint64_t memory = 134217728;  // 128 MB
    QString display = QStringLiteral("i915 (8086:5916)");
    QString ips = QStringLiteral("192.168.1.5^10.0.0.2^");
    uint64_t size = 1048576000;  // 1000 MB
    uint64_t free = 1048565514;  // 999.99 MB
    QString letters = QStringLiteral("ACDF");
    std::map<char, system::DriveKind> kinds = {{'A', system::DriveKind::kRemovable},
                                               {'C', system::DriveKind::kFixed},
                                               {'D', system::DriveKind::kCdRom},
                                               {'F', system::DriveKind::kRemote}};
    std::optional<uint32_t> serial = 305419896;
};

struct ProbeHarness : InventoryHarness {
    ProbeHarness() {
        services.system = &machine;
        services.paths =
            system::PathResolver({{QLatin1Char('C'), QString::fromStdString(driveC.path())}});
        services.readVersion = [this](const QString& path) -> std::optional<system::VersionInfo> {
            ++versionReads;
            auto it = versions.find(path);
            if (it == versions.end()) return std::nullopt;
            return it->second;
        };
        probe::registerProbeForms(ctx, services);
    }

    // A file of drive C (folders made), with some bytes.
    QString putOnC(const std::string& relative, const std::string& bytes = "MZ") {
        const std::string path = driveC.path() + "/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
        return QString::fromStdString(path);
    }

    // The messages shown, as their texts.
    QStringList texts() const { return dialogs.messageTexts(); }

    ScriptedSystem machine;
    TempDir driveC;
    probe::ProbeServices services;
    std::map<QString, system::VersionInfo> versions;
    int versionReads = 0;
};

}  // namespace gardalis::test
