// A file system that numbers every change it makes (a write, a truncation,
// a creation, a rename, a removal) and, in a child process, dies at the
// chosen one (before it, or halfway through a write), or stops there until
// the parent lets it go on: tests of what a kill at any point leaves, and of
// what other processes see meanwhile.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/file.h"

namespace gardalis::test {

class CountingFileSystem : public xbase::FileSystem {
public:
    explicit CountingFileSystem(xbase::FileSystem& base) : m_base(base) {}

    // Dies (SIGKILL) at change number `n` (0-based); torn: a write there
    // writes its first half first.
    void killAt(int n, bool torn) {
        m_killAt = n;
        m_torn = torn;
    }
    // At change `n`, before making it: writes one byte to `readyFd`, then
    // waits for one byte on `goFd`.
    void pauseAt(int n, int readyFd, int goFd) {
        m_pauseAt = n;
        m_readyFd = readyFd;
        m_goFd = goFd;
    }
    int changes() const { return m_changes; }
    const std::vector<size_t>& writeSizes() const { return m_writeSizes; }
    int renames() const { return m_renames; }
    // What was written and synced, in order: "write materiel.jnl",
    // "sync materiel.dbf", "syncdir".
    const std::vector<std::string>& events() const { return m_events; }
    void note(std::string event) { m_events.push_back(std::move(event)); }

    // Called before each change; `partial` writes the first part of a write.
    void change(size_t writeSize, bool isWrite, const std::function<void(size_t)>& partial);

    xbase::Result<std::unique_ptr<xbase::File>> open(const std::string& path, xbase::OpenMode mode) override;
    bool exists(const std::string& path) override { return m_base.exists(path); }
    xbase::Status remove(const std::string& path) override;
    xbase::Status rename(const std::string& from, const std::string& to) override;
    xbase::Result<std::vector<std::string>> list(const std::string& dir) override { return m_base.list(dir); }
    xbase::Status syncDir(const std::string& dir) override {
        note("syncdir");
        return m_base.syncDir(dir);
    }

private:
    xbase::FileSystem& m_base;
    int m_killAt = -1;
    bool m_torn = false;
    int m_pauseAt = -1;
    int m_readyFd = -1;
    int m_goFd = -1;
    int m_changes = 0;
    int m_renames = 0;
    std::vector<size_t> m_writeSizes;
    std::vector<std::string> m_events;
};

}  // namespace gardalis::test
