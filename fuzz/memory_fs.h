// A file system of a few files held in memory, for the fuzz targets: no
// disk traffic per input. Writes go to the open file's own copy only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/xbase/file.h"
#include "platform/xbase/memory_file.h"

namespace gardalis::xbase {

// A file of MemoryFileSystem that can be mapped: nothing writes to it, so
// a view of its bytes stays valid as long as the file is open.
class MappableMemoryFile : public MemoryFile {
public:
    using MemoryFile::MemoryFile;
    const char* map(uint64_t length) override {
        return length != 0 && length <= bytes().size() ? bytes().data() : nullptr;
    }
};

class MemoryFileSystem : public FileSystem {
public:
    void put(const std::string& path, std::string bytes) { m_files[path] = std::move(bytes); }
    // Whether the files opened next can be mapped (readers then take their
    // mapped path) or are read only through read().
    void setMappable(bool mappable) { m_mappable = mappable; }
    void clear() { m_files.clear(); }

    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override {
        if (mode != OpenMode::kRead)
            return Status{Code::kAccessDenied, "Accès refusé : « " + path + " » en lecture seule"};
        auto it = m_files.find(path);
        if (it == m_files.end()) return Status{Code::kNotFound, "Fichier introuvable : « " + path + " »"};
        if (m_mappable) return std::unique_ptr<File>(new MappableMemoryFile(path, it->second));
        return std::unique_ptr<File>(new MemoryFile(path, it->second));
    }
    bool exists(const std::string& path) override { return m_files.count(path) != 0; }
    Status remove(const std::string& path) override {
        return {Code::kAccessDenied, "Accès refusé : suppression de « " + path + " »"};
    }
    Status rename(const std::string& from, const std::string&) override {
        return {Code::kAccessDenied, "Accès refusé : renommage de « " + from + " »"};
    }
    Result<std::vector<std::string>> list(const std::string& dir) override {
        std::vector<std::string> names;
        for (const auto& [path, bytes] : m_files)
            if (dirName(path) == dir) names.push_back(baseName(path));
        return names;
    }
    Status syncDir(const std::string&) override { return {}; }

private:
    std::map<std::string, std::string> m_files;
    bool m_mappable = false;
};

}  // namespace gardalis::xbase
