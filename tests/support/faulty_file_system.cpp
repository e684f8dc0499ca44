/*
 * Puts simulated failures between the caller and a real file system. Each opened file keeps its
 * own write permission, but the byte budget and the pending size shortening live in the file
 * system and are shared by all its files. A write first asks how many bytes it may place, passes
 * those to the base, then reports the simulated result.
 */
#include "tests/support/faulty_file_system.h"

namespace gardalis::test {

using namespace xbase;

namespace {

class FaultyFile : public File {
public:
    FaultyFile(std::unique_ptr<File> base, FaultyFileSystem& fs, bool writable)
        : m_base(std::move(base)), m_fs(fs), m_writable(writable) {}

    const std::string& path() const override { return m_base->path(); }
    Status read(uint64_t offset, void* buf, size_t size, size_t* got) override {
        return m_base->read(offset, buf, size, got);
    }
    Status write(uint64_t offset, const void* buf, size_t size) override {
        if (!m_writable)
            return {Code::kAccessDenied, "Accès refusé : écriture de « " + path() + " »"};
        size_t allowed = size;
        Status st = m_fs.chargeWrite(size, &allowed);
        // The allowed part reaches the base even when `st` is an error, leaving a partial write
        // behind. A real error from the base is returned in place of `st`.
        if (allowed > 0) GARDALIS_RETURN_IF_ERROR(m_base->write(offset, buf, allowed));
        return st;
    }
    Result<uint64_t> size() override {
        auto size = m_base->size();
        if (!size) return size;
        // Taken only after the base gave a size, so a failed call does not use up the shortening.
        const uint64_t shortBy = m_fs.takeSizeShortening();
        // Stops at zero because the unsigned subtraction would wrap: 100 short by 30 gives 70, 20
        // short by 30 gives 0.
        return *size > shortBy ? *size - shortBy : 0;
    }
    Status truncate(uint64_t size) override {
        if (!m_writable)
            return {Code::kAccessDenied, "Accès refusé : écriture de « " + path() + " »"};
        return m_base->truncate(size);
    }
    Status sync() override { return m_base->sync(); }
    Status lock(uint64_t offset, uint64_t length, LockKind kind, bool wait) override {
        return m_base->lock(offset, length, kind, wait);
    }
    Status unlock(uint64_t offset, uint64_t length) override {
        return m_base->unlock(offset, length);
    }
    const char* map(uint64_t length) override { return m_base->map(length); }

private:
    std::unique_ptr<File> m_base;
    FaultyFileSystem& m_fs;
    bool m_writable;
};

}  // namespace

Result<std::unique_ptr<File>> FaultyFileSystem::open(const std::string& path, OpenMode mode) {
    bool writable = mode != OpenMode::kRead;
    // Checked at opening only: a file already open for writing stays writable after
    // `setReadOnly(true)`.
    if (writable && m_readOnly)
        return Status{Code::kAccessDenied, "Accès refusé : ouverture en écriture de « " + path + " »"};
    auto f = m_base.open(path, mode);
    if (!f) return f.status();
    return std::unique_ptr<File>(new FaultyFile(std::move(*f), *this, writable));
}

Status FaultyFileSystem::remove(const std::string& path) {
    if (m_readOnly) return {Code::kAccessDenied, "Accès refusé : suppression de « " + path + " »"};
    return m_base.remove(path);
}

Status FaultyFileSystem::rename(const std::string& from, const std::string& to) {
    if (m_readOnly) return {Code::kAccessDenied, "Accès refusé : renommage de « " + from + " »"};
    // Zero is never decremented, so renames keep failing until the budget is set again; a negative
    // budget skips both tests.
    if (m_renameBudget == 0) return {Code::kIo, "Erreur d'entrée-sortie (simulée) : renommage de « " + from + " »"};
    if (m_renameBudget > 0) --m_renameBudget;
    return m_base.rename(from, to);
}

Status FaultyFileSystem::chargeWrite(size_t size, size_t* allowed) {
    *allowed = size;
    if (m_writeBudget < 0) return {};
    // An exact fit succeeds. With a budget of 100, a write of 60 leaves 40; a second of 60 is
    // allowed 40 and fails.
    if (static_cast<int64_t>(size) <= m_writeBudget) {
        m_writeBudget -= static_cast<int64_t>(size);
        return {};
    }
    *allowed = static_cast<size_t>(m_writeBudget);
    // -1 turns the fault off after this failure, while 0 makes every later non-empty write fail
    // with nothing written.
    m_writeBudget = m_oneShot ? -1 : 0;
    return {Code::kIo, "Erreur d'entrée-sortie (simulée) : disque plein"};
}

}  // namespace gardalis::test
