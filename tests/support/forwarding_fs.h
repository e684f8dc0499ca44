// Test doubles over real files: a file and a file system that pass every
// call on to others, for tests to override only the calls they watch or
// hook (counting reads, declining a mapping, landing another user's write
// at an exact moment).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/file.h"

namespace gardalis::test {

class ForwardingFile : public xbase::File {
public:
    explicit ForwardingFile(std::unique_ptr<xbase::File> base) : m_base(std::move(base)) {}
    const std::string& path() const override { return m_base->path(); }
    xbase::Status read(uint64_t offset, void* buf, size_t size, size_t* got) override {
        return m_base->read(offset, buf, size, got);
    }
    xbase::Status write(uint64_t offset, const void* buf, size_t size) override {
        return m_base->write(offset, buf, size);
    }
    xbase::Result<uint64_t> size() override { return m_base->size(); }
    xbase::Status truncate(uint64_t size) override { return m_base->truncate(size); }
    xbase::Status sync() override { return m_base->sync(); }
    xbase::Status lock(uint64_t offset, uint64_t length, xbase::LockKind kind, bool wait) override {
        return m_base->lock(offset, length, kind, wait);
    }
    xbase::Status unlock(uint64_t offset, uint64_t length) override { return m_base->unlock(offset, length); }
    const char* map(uint64_t length) override { return m_base->map(length); }
    void willRead(uint64_t offset, uint64_t length) override { m_base->willRead(offset, length); }
    void doneReading(uint64_t offset, uint64_t length) override { m_base->doneReading(offset, length); }

private:
    std::unique_ptr<xbase::File> m_base;
};

// Opens through `base` (the machine's own files by default); wrap() gives
// each file opened its double.
class ForwardingFileSystem : public xbase::FileSystem {
public:
    explicit ForwardingFileSystem(xbase::FileSystem& base = xbase::FileSystem::local()) : m_base(base) {}
    xbase::Result<std::unique_ptr<xbase::File>> open(const std::string& path, xbase::OpenMode mode) override {
        auto f = m_base.open(path, mode);
        if (!f) return f.status();
        return wrap(path, std::move(*f));
    }
    bool exists(const std::string& path) override { return m_base.exists(path); }
    xbase::Status remove(const std::string& path) override { return m_base.remove(path); }
    xbase::Status rename(const std::string& from, const std::string& to) override { return m_base.rename(from, to); }
    xbase::Result<std::vector<std::string>> list(const std::string& dir) override { return m_base.list(dir); }
    xbase::Status syncDir(const std::string& dir) override { return m_base.syncDir(dir); }

protected:
    virtual std::unique_ptr<xbase::File> wrap(const std::string& path, std::unique_ptr<xbase::File> file) {
        (void)path;
        return file;
    }

private:
    xbase::FileSystem& m_base;
};

}  // namespace gardalis::test
