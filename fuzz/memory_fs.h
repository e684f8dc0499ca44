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

class MemoryFileSystem : public FileSystem {
public:
    void put(const std::string& path, std::string bytes) { m_files[path] = std::move(bytes); }
    void clear() { m_files.clear(); }

    Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) override {
        if (mode != OpenMode::kRead)
            return Status{Code::kAccessDenied, "Accès refusé : « " + path + " » en lecture seule"};
        auto it = m_files.find(path);
        if (it == m_files.end()) return Status{Code::kNotFound, "Fichier introuvable : « " + path + " »"};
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
};

}  // namespace gardalis::xbase
