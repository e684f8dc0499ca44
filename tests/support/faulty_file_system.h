// A file system that fails on purpose, around another one: tests of what
// the engine and the application do when writes are refused, the disk
// fills up or a rename fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/xbase/file.h"

namespace gardalis::test {

class FaultyFileSystem : public xbase::FileSystem {
public:
    explicit FaultyFileSystem(xbase::FileSystem& base) : m_base(base) {}

    // Every open for writing, every removal and rename fails with 1705.
    void setReadOnly(bool on) { m_readOnly = on; }
    // After this many more bytes are written (over all files), writes fail
    // with kIo; the write that crosses the limit writes its first part.
    // A negative value turns the fault off.
    void failWritesAfter(int64_t bytes) {
        m_writeBudget = bytes;
        m_oneShot = false;
    }
    // As failWritesAfter, but only the write that crosses the limit fails
    // (a passing fault): the writes after it succeed.
    void failOneWriteAfter(int64_t bytes) {
        m_writeBudget = bytes;
        m_oneShot = true;
    }
    // Renames fail with kIo once this many more have succeeded (negative: off).
    void failRenamesAfter(int count) { m_renameBudget = count; }
    // The next size a file gives is this many bytes short, once: the size
    // read just before another user appended.
    void shortenNextSize(uint64_t bytes) { m_sizeShortBy = bytes; }

    xbase::Result<std::unique_ptr<xbase::File>> open(const std::string& path, xbase::OpenMode mode) override;
    bool exists(const std::string& path) override { return m_base.exists(path); }
    xbase::Status remove(const std::string& path) override;
    xbase::Status rename(const std::string& from, const std::string& to) override;
    xbase::Result<std::vector<std::string>> list(const std::string& dir) override { return m_base.list(dir); }
    xbase::Status syncDir(const std::string& dir) override { return m_base.syncDir(dir); }

    // Used by the files it opens.
    xbase::Status chargeWrite(size_t size, size_t* allowed);
    uint64_t takeSizeShortening() { return std::exchange(m_sizeShortBy, 0); }

private:
    xbase::FileSystem& m_base;
    bool m_readOnly = false;
    int64_t m_writeBudget = -1;
    bool m_oneShot = false;
    int m_renameBudget = -1;
    uint64_t m_sizeShortBy = 0;
};

}  // namespace gardalis::test
