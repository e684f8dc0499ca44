// A File held in memory: reading a file image without touching the disk
// (fuzzing, tests of hand-laid bytes).
#pragma once

#include <string>

#include "platform/xbase/file.h"

namespace gardalis::xbase {

class MemoryFile : public File {
public:
    MemoryFile(std::string path, std::string bytes)
        : m_path(std::move(path)), m_bytes(std::move(bytes)) {}

    const std::string& path() const override { return m_path; }
    Status read(uint64_t offset, void* buf, size_t size, size_t* got) override;
    Status write(uint64_t offset, const void* buf, size_t size) override;
    Result<uint64_t> size() override { return static_cast<uint64_t>(m_bytes.size()); }
    Status truncate(uint64_t size) override;
    Status sync() override { return {}; }
    // Nothing else shares the bytes: every lock is granted.
    Status lock(uint64_t, uint64_t, LockKind, bool) override { return {}; }
    Status unlock(uint64_t, uint64_t) override { return {}; }

    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_path;
    std::string m_bytes;
};

}  // namespace gardalis::xbase
