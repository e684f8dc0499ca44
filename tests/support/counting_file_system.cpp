/*
 * Wraps another file system so that each change, whichever open file or directory operation makes
 * it, passes through one shared counter before it is carried out. Opened files are wrapped too and
 * report back to the file system that opened them, which must therefore outlive them. Reads, sizes
 * and locks go straight to the base and take no number.
 */
#include "tests/support/counting_file_system.h"

#include <signal.h>
#include <unistd.h>

namespace gardalis::test {

using namespace xbase;

namespace {

class CountingFile : public File {
public:
    CountingFile(std::unique_ptr<File> base, CountingFileSystem& fs) : m_base(std::move(base)), m_fs(fs) {}
    const std::string& path() const override { return m_base->path(); }
    Status read(uint64_t offset, void* buf, size_t size, size_t* got) override {
        return m_base->read(offset, buf, size, got);
    }
    Status write(uint64_t offset, const void* buf, size_t size) override {
        m_fs.note("write " + baseName(path()));
        m_fs.change(size, true, [&](size_t part) { static_cast<void>(m_base->write(offset, buf, part)); });
        // Reached whenever `change` returns, so the whole buffer is written here; the lambda above
        // runs only for a torn kill.
        return m_base->write(offset, buf, size);
    }
    Result<uint64_t> size() override { return m_base->size(); }
    Status truncate(uint64_t size) override {
        m_fs.change(0, false, {});
        return m_base->truncate(size);
    }
    Status sync() override {
        m_fs.note("sync " + baseName(path()));
        return m_base->sync();
    }
    Status lock(uint64_t offset, uint64_t length, LockKind kind, bool wait) override {
        return m_base->lock(offset, length, kind, wait);
    }
    Status unlock(uint64_t offset, uint64_t length) override { return m_base->unlock(offset, length); }

private:
    std::unique_ptr<File> m_base;
    CountingFileSystem& m_fs;
};

}  // namespace

void CountingFileSystem::change(size_t writeSize, bool isWrite, const std::function<void(size_t)>& partial) {
    if (isWrite) m_writeSizes.push_back(writeSize);
    // The number is taken before the comparisons, so numbering starts at 0 and the default -1
    // matches no change.
    const int n = m_changes++;
    if (n == m_pauseAt) {
        char c = 'p';
        // A closed or failing pipe ends the process at once with 95, rather than letting the
        // change go ahead unsupervised.
        if (::write(m_readyFd, &c, 1) != 1 || ::read(m_goFd, &c, 1) != 1) ::_exit(95);
    }
    if (n == m_killAt) {
        // A 5-byte write leaves 2 bytes; a 1-byte write has no first half and leaves nothing.
        if (isWrite && m_torn && writeSize > 1) partial(writeSize / 2);
        ::raise(SIGKILL);
    }
}

Result<std::unique_ptr<File>> CountingFileSystem::open(const std::string& path, OpenMode mode) {
    if (mode == OpenMode::kCreate || mode == OpenMode::kCreateNew) change(0, false, {});
    auto f = m_base.open(path, mode);
    if (!f) return f.status();
    return std::unique_ptr<File>(new CountingFile(std::move(*f), *this));
}

Status CountingFileSystem::remove(const std::string& path) {
    change(0, false, {});
    return m_base.remove(path);
}

Status CountingFileSystem::rename(const std::string& from, const std::string& to) {
    change(0, false, {});
    ++m_renames;
    return m_base.rename(from, to);
}

}  // namespace gardalis::test
