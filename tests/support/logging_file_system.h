// A file system that logs the files opened through it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/file.h"

namespace gardalis::test {

// Passes each call on to the base unchanged; only open() leaves a trace, so removals, renames and
// listings are not in the log.
class LoggingFileSystem : public xbase::FileSystem {
public:
    // The base is held by reference and must outlive this object.
    explicit LoggingFileSystem(xbase::FileSystem& base) : m_base(base) {}
    std::vector<std::string> opened;  // base names, in order

    xbase::Result<std::unique_ptr<xbase::File>> open(const std::string& path,
                                                     xbase::OpenMode mode) override {
        // Logged before the base is asked, so a failed open is listed too, and a file opened twice
        // appears twice. Folders are dropped: files of the same name in two folders look alike.
        opened.push_back(xbase::baseName(path));
        return m_base.open(path, mode);
    }
    bool exists(const std::string& path) override { return m_base.exists(path); }
    xbase::Status remove(const std::string& path) override { return m_base.remove(path); }
    xbase::Status rename(const std::string& from, const std::string& to) override {
        return m_base.rename(from, to);
    }
    xbase::Result<std::vector<std::string>> list(const std::string& dir) override {
        return m_base.list(dir);
    }
    xbase::Status syncDir(const std::string& dir) override { return m_base.syncDir(dir); }

private:
    xbase::FileSystem& m_base;
};

}  // namespace gardalis::test
