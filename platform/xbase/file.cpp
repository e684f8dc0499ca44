/*
 * Gives the engine its files on Linux, with path helpers and whole-file operations built on the
 * FileSystem and File interfaces alone. LocalFileSystem::open hands out a PosixFile, which owns
 * its descriptor and at most one mapping; a failed open, read, write or rename comes back as a
 * Status made by errnoStatus. To swap several files, replaceFiles writes a journal through
 * replaceWholeFile, syncs the folder, then lets recoverReplacement do the renames, so normal work
 * and crash recovery share one path. The order carries the guarantee: the journal is on disk
 * before the first rename and goes away only after the renames are synced.
 */
#include "platform/xbase/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/xbase/format.h"
#include "platform/xbase/os_error.h"

namespace gardalis::xbase {
namespace {

// Sorts errno values into the codes callers can branch on. A read-only file system (EROFS) is
// reported like a missing permission, and whatever has no case here, such as a full disk or an
// existing file under O_EXCL, becomes kIo.
Status errnoStatus(int err, const std::string& what, const std::string& path) {
    std::string msg = what + " « " + path + " » : " + osErrorText(err);
    switch (err) {
        case EACCES:
        case EPERM:
        case EROFS:
            return {Code::kAccessDenied, "Accès refusé : " + msg};
        case ENOENT:
            return {Code::kNotFound, "Fichier introuvable : " + msg};
        default:
            return {Code::kIo, "Erreur d'entrée-sortie : " + msg};
    }
}

// File systems of this machine's own disks (or memory), where a mapping
// sees every write at once. Network shares are read through the cache rules
// of their protocol instead.
bool localFileSystem(int fd) {
    struct statfs st {};
    // A failed query counts as not local: map then returns null and the caller falls back on read.
    if (::fstatfs(fd, &st) != 0) return false;
    // Compared as unsigned because a constant such as 0xF2F52010 does not fit a signed 32-bit
    // number, which f_type is on some platforms.
    switch (static_cast<unsigned long>(st.f_type)) {
        case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 share it
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case OVERLAYFS_SUPER_MAGIC:
        case 0x2FC12FC1:  // zfs
        case 0xF2F52010:  // f2fs
            return true;
        default:
            return false;
    }
}

// One open descriptor with a mapping made on first demand. m_mapped and m_mapLength change
// together: null goes with 0. The locks belong to the open itself, so closing the descriptor
// releases them.
class PosixFile : public File {
public:
    PosixFile(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    ~PosixFile() override {
        // A mapping outlives the descriptor it was made from, so closing alone would leave the
        // address range in use.
        unmap();
        ::close(m_fd);
    }

    const char* map(uint64_t length) override {
        if (length == 0) return nullptr;
        // A request for 1,000,000 bytes maps 2,548,576 (length, half of it again, plus 1 MiB), so
        // a later one for 2,000,000 returns the same pointer. One for 3,000,000 maps anew, and
        // pointers from earlier calls are then dead.
        if (m_mapped && m_mapLength >= length) return m_mapped;
        // Asked once per open and remembered, since the file system under a descriptor does not
        // change.
        if (m_mappable < 0) m_mappable = localFileSystem(m_fd) ? 1 : 0;
        if (!m_mappable) return nullptr;
        unmap();
        // Room to grow, so that appends do not map the file again each time;
        // nothing past the end of the file is ever read through it.
        uint64_t room = length + length / 2 + (uint64_t(1) << 20);
        // MAP_SHARED makes the view follow later writes to the file. Touching a page wholly past
        // the end of the file raises SIGBUS, so callers must keep `length` within the file's size.
        void* p = ::mmap(nullptr, room, PROT_READ, MAP_SHARED, m_fd, 0);
        // The old view is already gone and the members are reset, so a failure here leaves a
        // consistent object and the next call tries again.
        if (p == MAP_FAILED) return nullptr;
        m_mapped = static_cast<const char*>(p);
        m_mapLength = room;
        return m_mapped;
    }

    void willRead(uint64_t offset, uint64_t length) override {
#ifdef MADV_POPULATE_READ
        // Maps the pages in one call instead of a fault per few pages; an
        // older kernel refuses it, and the faults then do the same.
        advise(offset, length, MADV_POPULATE_READ, false);
#else
        (void)offset;
        (void)length;
#endif
    }

    // Dropping pages of a shared file mapping loses no data: a later access faults them back in. A
    // hint given too early therefore costs time only.
    void doneReading(uint64_t offset, uint64_t length) override {
        advise(offset, length, MADV_DONTNEED, true);
    }

    const std::string& path() const override { return m_path; }

    // Loops because pread may return fewer bytes than asked. Reaching the end of the file is a
    // success with *got below `size`; on an error *got is left unset.
    Status read(uint64_t offset, void* buf, size_t size, size_t* got) override {
        size_t done = 0;
        auto* p = static_cast<char*>(buf);
        while (done < size) {
            ssize_t n = ::pread(m_fd, p + done, size - done, static_cast<off_t>(offset + done));
            if (n < 0) {
                // `done` has not moved, so the retry asks for the same bytes again.
                if (errno == EINTR) continue;
                return errnoStatus(errno, "lecture de", m_path);
            }
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        *got = done;
        return {};
    }

    // Not atomic: when a later pass of the loop fails, the bytes already written stay in the file.
    // writeWholeFile deals with that by discarding the file.
    Status write(uint64_t offset, const void* buf, size_t size) override {
        size_t done = 0;
        const auto* p = static_cast<const char*>(buf);
        while (done < size) {
            ssize_t n = ::pwrite(m_fd, p + done, size - done, static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return errnoStatus(errno, "écriture de", m_path);
            }
            done += static_cast<size_t>(n);
        }
        return {};
    }

    Result<uint64_t> size() override {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0) return errnoStatus(errno, "taille de", m_path);
        return static_cast<uint64_t>(st.st_size);
    }

    Status truncate(uint64_t size) override {
        // Done for growth as well, and before the call can fail, so a pointer obtained from map is
        // dead after any truncate.
        unmap();  // no view may reach past the end
        if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0)
            return errnoStatus(errno, "troncature de", m_path);
        return {};
    }

    Status sync() override {
        // fdatasync flushes the data and the metadata needed to read it back, such as a new size.
        // The file's name in its folder is made durable separately, by syncDir.
        if (::fdatasync(m_fd) != 0) return errnoStatus(errno, "synchronisation de", m_path);
        return {};
    }

    Status lock(uint64_t offset, uint64_t length, LockKind kind, bool wait) override {
        // The zero fill is required: the F_OFD commands refuse a struct whose l_pid is not 0.
        struct flock fl {};
        // The kernel wants a descriptor open for reading for a shared lock and for writing for an
        // exclusive one, so kExclusive on a file opened with kRead fails.
        fl.l_type = kind == LockKind::kShared ? F_RDLCK : F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(offset);
        // fcntl takes a length of 0 as "to the end of the file, however far it grows".
        fl.l_len = static_cast<off_t>(length);
        for (;;) {
            if (::fcntl(m_fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return {};
            if (errno == EINTR) continue;
            // Either value may report a conflict. The test must come before errnoStatus, which
            // would turn EACCES into kAccessDenied.
            if (errno == EAGAIN || errno == EACCES)
                return {Code::kLocked, "Verrou détenu par un autre utilisateur sur « " + m_path + " »"};
            return errnoStatus(errno, "verrouillage de", m_path);
        }
    }

    // Releasing the middle of a locked range leaves both ends locked, and releasing a range that
    // is not locked succeeds.
    Status unlock(uint64_t offset, uint64_t length) override {
        struct flock fl {};
        fl.l_type = F_UNLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(offset);
        fl.l_len = static_cast<off_t>(length);
        if (::fcntl(m_fd, F_OFD_SETLK, &fl) != 0)
            return errnoStatus(errno, "déverrouillage de", m_path);
        return {};
    }

private:
    // Pages wholly inside the range when `inside`, else every page it touches.
    void advise(uint64_t offset, uint64_t length, int advice, bool inside) {
        if (!m_mapped || offset >= m_mapLength) return;
        // The check above keeps offset below m_mapLength, so the subtraction cannot wrap, and the
        // sum offset + length stays within the mapping.
        length = std::min(length, m_mapLength - offset);
        static const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
        // With 4096-byte pages, offset 5000 and length 10000, `inside` gives 8192 to 12288, the
        // one page fully covered; otherwise it is 4096 to 16384. Discarding uses the narrow form
        // so that neighbouring bytes still being read keep their pages.
        uint64_t from = inside ? (offset + page - 1) / page * page : offset / page * page;
        uint64_t to = inside ? (offset + length) / page * page : std::min(m_mapLength, (offset + length + page - 1) / page * page);
        // A short range may hold no whole page: offset 5000 and length 100 give from 8192 and to
        // 4096, and the unsigned difference would wrap. The result is ignored because these are
        // only hints.
        if (to > from) ::madvise(const_cast<char*>(m_mapped) + from, to - from, advice);
    }

    // Resetting the members makes a second call harmless, which the destructor, map and truncate
    // rely on.
    void unmap() {
        if (m_mapped) ::munmap(const_cast<char*>(m_mapped), m_mapLength);
        m_mapped = nullptr;
        m_mapLength = 0;
    }

    int m_fd;
    std::string m_path;
    const char* m_mapped = nullptr;
    uint64_t m_mapLength = 0;
    // Then 0 for no and 1 for yes, as found by localFileSystem.
    int m_mappable = -1;  // unknown yet
};

class LocalFileSystem : public FileSystem {
public:
    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override {
        // Keeps the descriptor, and the locks tied to it, from being inherited by programs this
        // process starts.
        int flags = O_CLOEXEC;
        switch (mode) {
            case OpenMode::kRead: flags |= O_RDONLY; break;
            case OpenMode::kReadWrite: flags |= O_RDWR; break;
            case OpenMode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
            // O_EXCL makes the existence check and the creation one step, so two processes cannot
            // both succeed.
            case OpenMode::kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
        }
        int fd = ::open(path.c_str(), flags, 0666);
        if (fd < 0) return errnoStatus(errno, "ouverture de", path);
        return std::unique_ptr<File>(new PosixFile(fd, path));
    }

    // Any failure of stat reads as "does not exist", including a folder that may not be searched.
    // Folders count as existing, and a symbolic link is judged by its target.
    bool exists(const std::string& path) override {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }

    Status remove(const std::string& path) override {
        if (::unlink(path.c_str()) != 0) return errnoStatus(errno, "suppression de", path);
        return {};
    }

    Status rename(const std::string& from, const std::string& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0)
            return errnoStatus(errno, "renommage de", from);
        return {};
    }

    Result<std::vector<std::string>> list(const std::string& dir) override {
        // dirName gives an empty string for a bare file name, which here means the current folder.
        DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
        if (!d) return errnoStatus(errno, "lecture du dossier", dir);
        std::vector<std::string> names;
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(std::move(n));
        }
        ::closedir(d);
        return names;
    }

    // Only a failure to open the folder is reported.
    Status syncDir(const std::string& dir) override {
        int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return errnoStatus(errno, "ouverture du dossier", dir);
        ::fsync(fd);  // best effort: some file systems refuse fsync on folders
        ::close(fd);
        return {};
    }
};

}  // namespace

// Asking for 100 bytes at offset 50 of a 120-byte file gets 70, and the message then says 120
// bytes readable, 150 expected.
Status File::readExact(uint64_t offset, void* buf, size_t size) {
    size_t got = 0;
    GARDALIS_RETURN_IF_ERROR(read(offset, buf, size, &got));
    if (got != size)
        return {Code::kDamaged, "Fichier « " + path() + " » trop court (" +
                                    std::to_string(offset + got) + " octets lisibles, " +
                                    std::to_string(offset + size) + " attendus)"};
    return {};
}

FileSystem& FileSystem::local() {
    static LocalFileSystem fs;
    return fs;
}

std::string dirName(const std::string& path) {
    auto pos = path.rfind('/');
    if (pos == std::string::npos) return {};
    // Without this case "/b" would give an empty string, which the other helpers take as the
    // current folder.
    if (pos == 0) return "/";
    return path.substr(0, pos);
}

std::string baseName(const std::string& path) {
    auto pos = path.rfind('/');
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

// Undoes the split made by dirName and baseName: "b" gives "" and "b", and joins back to "b"
// rather than "/b".
std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::string withExtension(const std::string& path, const std::string& ext) {
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "data.v1/table" with ".fpt" becomes
    // "data.v1/table.fpt".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
    return path.substr(0, dot) + ext;
}

namespace {
// Folds A to Z only. Accented letters are several bytes in UTF-8 and must match exactly, so "É"
// and "é" differ.
bool equalsIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}
}  // namespace

// Only the last component is matched loosely; the folder must be spelled as it is on disk. When
// several names differ by case alone, the first one listed wins, and a folder that cannot be
// listed gives kNotFound too.
Result<std::string> findFileAnyCase(FileSystem& fs, const std::string& path) {
    if (fs.exists(path)) return path;
    std::string dir = dirName(path);
    std::string name = baseName(path);
    auto names = fs.list(dir);
    if (names) {
        for (const auto& n : *names)
            if (equalsIgnoringAsciiCase(n, name)) return joinPath(dir, n);
    }
    return Status{Code::kNotFound, "Fichier introuvable : « " + path + " »"};
}

Result<std::string> readWholeFile(FileSystem& fs, const std::string& path) {
    auto f = fs.open(path, OpenMode::kRead);
    if (!f) return f.status();
    auto size = (*f)->size();
    if (!size) return size.status();
    // The size is taken once: a file that shrinks before the read gives kDamaged, and bytes
    // appended meanwhile are left out.
    std::string data(static_cast<size_t>(*size), '\0');
    GARDALIS_RETURN_IF_ERROR((*f)->readExact(0, data.data(), data.size()));
    return data;
}

Status writeWholeFile(FileSystem& fs, const std::string& path, std::string_view bytes, OpenMode mode, bool sync) {
    // Declared outside the block below, whose end closes the file before it is discarded here or
    // renamed by the caller.
    Status st;
    {
        auto f = fs.open(path, mode);
        // Returns without discarding: under kCreateNew the open fails because someone else's file
        // is there, and that file must stay.
        if (!f) return f.status();
        st = (*f)->write(0, bytes);
        if (st && sync) st = (*f)->sync();
    }
    if (!st) fs.discard(path);
    return st;
}

Status replaceWholeFile(FileSystem& fs, const std::string& path, const std::string& temp, std::string_view bytes,
                        OpenMode mode, bool sync) {
    // With `sync` set the contents reach the disk before the rename, so a crash cannot leave the
    // final name on a half-written file. `temp` must be on the same file system as `path`, or the
    // rename fails.
    GARDALIS_RETURN_IF_ERROR(writeWholeFile(fs, temp, bytes, mode, sync));
    Status st = fs.rename(temp, path);
    if (!st) fs.discard(temp);
    return st;
}

// Journal: one line per rename, "temporary-name\tfinal-name", names relative
// to the journal's folder, then a last line "fin". Written to a temporary
// name and renamed into place, so it exists only when complete.
Status replaceFiles(FileSystem& fs, const std::string& journal,
                    const std::vector<std::pair<std::string, std::string>>& renames) {
    std::string dir = dirName(journal);
    std::string text;
    // Folders are dropped, so all the files must be in the journal's own folder. The pairs
    // ("d/a.tmp", "d/a.dbf") and ("", "d/b.fpt") give the lines "a.tmp<tab>a.dbf" and
    // "<tab>b.fpt".
    for (const auto& [from, to] : renames) text += baseName(from) + "\t" + baseName(to) + "\n";
    text += "fin\n";
    GARDALIS_RETURN_IF_ERROR(replaceWholeFile(fs, journal, journal + kReplacementSuffix, text));
    // The journal's name must be durable before any file is renamed, or a crash could keep some
    // renames and lose the list of the others.
    Status st = fs.syncDir(dir);
    if (st) st = recoverReplacement(fs, journal);
    if (!st) {
        // Nothing replaced yet: undo the commit, the old files stay.
        bool untouched = true;
        // A temporary still present, or a file to remove still there, shows that its step has not
        // run. If one step may have run, the journal stays, so that a later recoverReplacement can
        // finish the set.
        for (const auto& [from, to] : renames) untouched = untouched && fs.exists(from.empty() ? to : from);
        if (untouched && fs.remove(journal)) (void)fs.syncDir(dir);
    }
    return st;
}

// Can be run again after being interrupted at any step, since steps already done are recognised
// and skipped.
Status recoverReplacement(FileSystem& fs, const std::string& journal) {
    std::string dir = dirName(journal);
    // A journal still under its temporary name was never committed, so the set it describes must
    // not be applied.
    fs.discard(journal + kReplacementSuffix);
    if (!fs.exists(journal)) return {};
    auto text = readWholeFile(fs, journal);
    if (!text) return text.status();
    std::vector<std::pair<std::string, std::string>> renames;
    bool complete = false;
    size_t pos = 0;
    while (pos < text->size()) {
        size_t end = text->find('\n', pos);
        if (end == std::string::npos) break;
        std::string line = text->substr(pos, end - pos);
        pos = end + 1;
        if (line == "fin") {
            complete = true;
            break;
        }
        auto tab = line.find('\t');
        // A tab in first place is valid and marks a removal. An empty final name or a slash ends
        // the parsing without "fin", which keeps each step inside the journal's folder.
        if (tab == std::string::npos || tab + 1 == line.size() || line.find('/') != std::string::npos) break;
        renames.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    // The whole list is parsed before the first rename, so an unreadable journal changes no file.
    // It is left in place, and later calls report it again.
    if (!complete)
        return {Code::kCrashRecovery, "Journal de remplacement illisible : « " + journal + " »"};
    for (const auto& [from, to] : renames) {
        std::string dst = joinPath(dir, to);
        if (from.empty()) {
            if (fs.exists(dst)) GARDALIS_RETURN_IF_ERROR(fs.remove(dst));
            continue;
        }
        std::string src = joinPath(dir, from);
        // A missing source means an earlier run already renamed it.
        if (fs.exists(src)) GARDALIS_RETURN_IF_ERROR(fs.rename(src, dst));
    }
    // Must precede the journal's removal: otherwise a crash could keep the removal and lose a
    // rename, with nothing left to replay it.
    GARDALIS_RETURN_IF_ERROR(fs.syncDir(dir));
    return fs.remove(journal);
}

}  // namespace gardalis::xbase
