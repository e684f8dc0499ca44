// The few system calls the Linux queries make, behind one small interface
// so that tests answer them: the host name, uname, statvfs and the
// interfaces' addresses. Everything else is read from files under roots.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace gardalis::system {

struct Uname {
    QString system;   // "Linux"
    QString release;  // "6.1.0-18-amd64"
    QString machine;  // "x86_64"
};

struct FileSystemStats {
    uint64_t totalBytes = 0;
    uint64_t availableBytes = 0;  // to an unprivileged user
    uint64_t id = 0;              // the file-system id
};

class OsCalls {
public:
    virtual ~OsCalls() = default;
    virtual QString hostName() = 0;
    virtual Uname uname() = 0;
    // Asked only of the mount point of the system drive.
    virtual std::optional<FileSystemStats> fileSystem(const QString& mountPoint) = 0;
    // IPv4 addresses of the interfaces that are up and not loopback, in
    // the system's order.
    virtual QStringList ipv4Addresses() = 0;
};

// The calls of this machine.
OsCalls& localOsCalls();

}  // namespace gardalis::system
