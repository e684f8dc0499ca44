// The one small file interface every engine file access goes through, so
// that tests can inject faults (a write that fails after N bytes, a folder
// that refuses writes: root ignores file modes, so chmod proves nothing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/status.h"

namespace gardalis::xbase {

enum class OpenMode {
    kRead,       // existing file, read only
    kReadWrite,  // existing file, read and write
    kCreate,     // create or truncate, read and write
    kCreateNew,  // create, failing when the file exists
};

enum class LockKind { kShared, kExclusive };

class File {
public:
    virtual ~File() = default;
    virtual const std::string& path() const = 0;
    // Reads up to `size` bytes; *got receives how many were read (fewer at the end of the file).
    virtual Status read(uint64_t offset, void* buf, size_t size, size_t* got) = 0;
    virtual Status write(uint64_t offset, const void* buf, size_t size) = 0;
    virtual Result<uint64_t> size() = 0;
    virtual Status truncate(uint64_t size) = 0;
    virtual Status sync() = 0;
    // Byte-range locks that conflict between any two opens, in one process or
    // several (open-file-description locks). A conflict gives Code::kLocked
    // at once unless `wait` is set.
    virtual Status lock(uint64_t offset, uint64_t length, LockKind kind, bool wait = false) = 0;
    virtual Status unlock(uint64_t offset, uint64_t length) = 0;
    // A read-only view of the first `length` bytes that follows the writes
    // made through any open of the file, valid until the next call or the
    // close. Null where mapping is not possible or not safe (a network file
    // system, whose other clients' writes a mapping may not see): read then.
    virtual const char* map(uint64_t length) {
        (void)length;
        return nullptr;
    }
    // Hints on a range of the mapping: about to be read in order, or read
    // and not needed for now (its pages leave this process's memory, not
    // the file's cache). A long scan keeps its memory bounded with them.
    virtual void willRead(uint64_t offset, uint64_t length) {
        (void)offset;
        (void)length;
    }
    virtual void doneReading(uint64_t offset, uint64_t length) {
        (void)offset;
        (void)length;
    }

    // Reads exactly `size` bytes or fails with kDamaged ("file too short").
    Status readExact(uint64_t offset, void* buf, size_t size);
    Status write(uint64_t offset, std::string_view bytes) {
        return write(offset, bytes.data(), bytes.size());
    }
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual Result<std::unique_ptr<File>> open(const std::string& path, OpenMode mode) = 0;
    virtual bool exists(const std::string& path) = 0;
    virtual Status remove(const std::string& path) = 0;
    virtual Status rename(const std::string& from, const std::string& to) = 0;
    // Names (not paths) of the entries of a folder.
    virtual Result<std::vector<std::string>> list(const std::string& dir) = 0;
    // Makes renames and creations in the folder durable.
    virtual Status syncDir(const std::string& dir) = 0;

    // Removes a temporary file left by a step that failed or was given up.
    // Best effort: the failure being reported is the step's own, and a
    // leftover temporary is overwritten by the next attempt.
    void discard(const std::string& path) {
        if (exists(path)) static_cast<void>(remove(path));
    }
    // Makes a folder's renames durable where that can only be best effort:
    // the new file is already in place.
    void trySyncDir(const std::string& dir) { static_cast<void>(syncDir(dir)); }

    // The real file system of this machine.
    static FileSystem& local();
};

// Path helpers. Paths are UTF-8 text with '/' separators.
std::string dirName(const std::string& path);
std::string baseName(const std::string& path);
std::string joinPath(const std::string& dir, const std::string& name);
// Replaces the extension ("a/b.dbf", ".fpt" -> "a/b.fpt").
std::string withExtension(const std::string& path, const std::string& ext);

// The path of an existing file whose name equals the given one's ignoring
// ASCII case ("MATERIEL.DBF" for "materiel.dbf"); the exact name wins.
Result<std::string> findFileAnyCase(FileSystem& fs, const std::string& path);

// Reads a whole file.
Result<std::string> readWholeFile(FileSystem& fs, const std::string& path);
// Writes a file whole: opened with `mode` (kCreate or kCreateNew), written,
// flushed to disk when `sync`. A failure after the open removes it again.
Status writeWholeFile(FileSystem& fs, const std::string& path, std::string_view bytes,
                      OpenMode mode = OpenMode::kCreate, bool sync = true);
// Puts `bytes` in place of `path` at once: written whole to `temp`, then
// renamed over it; a failure removes the temporary. Making the rename
// durable (syncDir) is the caller's choice.
Status replaceWholeFile(FileSystem& fs, const std::string& path, const std::string& temp, std::string_view bytes,
                        OpenMode mode = OpenMode::kCreate, bool sync = true);

// Replaces a set of files at once: each (temporary, final) pair is renamed
// over its final name; a pair with no temporary removes the final file. The
// changes are committed first by a journal file in the folder, so a crash at
// any point leaves either all old files or (after recoverReplacement) all
// new ones. `journal` names the journal file.
Status replaceFiles(FileSystem& fs, const std::string& journal,
                    const std::vector<std::pair<std::string, std::string>>& renames);
// Finishes or undoes what a replaceFiles interrupted by a crash left.
Status recoverReplacement(FileSystem& fs, const std::string& journal);

}  // namespace gardalis::xbase
