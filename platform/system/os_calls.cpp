/*
 * Carries out the calls of OsCalls on the running machine and turns a failed call into an empty
 * value or nullopt. Texts from the system are decoded from the local 8-bit encoding, and mount
 * points are encoded the same way on their way in. The object holds no state, so all callers of
 * localOsCalls() share one instance.
 */
#include "platform/system/os_calls.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace gardalis::system {

namespace {

class LocalOsCalls final : public OsCalls {
public:
    QString hostName() override {
        // One zeroed byte is held back from gethostname(), which need not end a name that it cuts,
        // so the text always has its NUL.
        char name[256] = {};
        if (gethostname(name, sizeof name - 1) != 0) return {};
        return QString::fromLocal8Bit(name);
    }

    Uname uname() override {
        struct utsname u {};
        // The "::" picks the library function; a plain uname() would name this method.
        if (::uname(&u) != 0) return {};
        return {QString::fromLocal8Bit(u.sysname), QString::fromLocal8Bit(u.release),
                QString::fromLocal8Bit(u.machine)};
    }

    std::optional<FileSystemStats> fileSystem(const QString& mountPoint) override {
        struct statvfs s {};
        if (statvfs(mountPoint.toLocal8Bit().constData(), &s) != 0) return std::nullopt;
        // Block counts are in units of f_frsize. The count is widened before the multiplication so
        // that the product is formed in 64 bits: 262144 blocks of 4096 bytes give 1 GiB.
        return FileSystemStats{uint64_t(s.f_blocks) * s.f_frsize, uint64_t(s.f_bavail) * s.f_frsize,
                               uint64_t(s.f_fsid)};
    }

    QStringList ipv4Addresses() override {
        QStringList out;
        struct ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0) return out;
        for (struct ifaddrs* a = list; a; a = a->ifa_next) {
            // An interface can come without an address, so the pointer is tested before its family
            // is read.
            if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
            if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const struct sockaddr_in*>(a->ifa_addr);
            if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
                out << QString::fromLatin1(text);
        }
        // The list belongs to the caller of getifaddrs(); the addresses have been copied into
        // texts by now.
        freeifaddrs(list);
        return out;
    }
};

}  // namespace

OsCalls& localOsCalls() {
    static LocalOsCalls calls;
    return calls;
}

}  // namespace gardalis::system
