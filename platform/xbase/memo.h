// Memo files: the memo file of blocks (.fpt) and the two classic .dbt
// dialects. A record's memo field holds the number of the value's first block.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/xbase/file.h"
#include "platform/xbase/status.h"

namespace gardalis::xbase {

enum class MemoKind {
    kBlocks,  // .fpt: BE header, 8-byte block headers (type, length)
    kDbt1,    // .dbt of 0x83 tables: 512-byte blocks, value ends at 0x1A
    kDbt2,    // .dbt of 0x8B tables: value headed FF FF 08 00 + LE32 length
};

class MemoFile {
public:
    static Result<std::unique_ptr<MemoFile>> open(FileSystem& fs, const std::string& path,
                                                  MemoKind kind, bool writable);
    // Wraps an open file (used after a rewrite renamed a new memo file into place).
    static Result<std::unique_ptr<MemoFile>> adopt(std::unique_ptr<File> file, MemoKind kind);
    // The bytes of an empty memo file.
    static std::string emptyImage(MemoKind kind, uint32_t blockSize);

    const std::string& path() const { return m_file->path(); }
    MemoKind kind() const { return m_kind; }
    uint32_t blockSize() const { return m_blockSize; }
    File& file() { return *m_file; }

    // The value that starts at `block`; kDamaged when the pointer or the
    // value's length runs past the end of the file.
    Result<std::string> read(uint32_t block);
    // The same without a copy: a view valid until the next call on this
    // memo file, into the file's mapping (local disks) or else into a
    // buffer of its own, filled by one read for most values. One thread
    // at a time.
    Result<std::string_view> view(uint32_t block);
    // Stores a value. `oldBlock` is where the record's previous value starts
    // (0: none); a value that fits in the old value's blocks is rewritten in
    // place, otherwise it goes at the end. Returns the block to store in the
    // record, 0 for an empty value.
    Result<uint32_t> write(std::string_view data, uint32_t oldBlock, uint32_t type = 1);

    // Appends without rewriting the header each time (bulk copies during a
    // rewrite): the values are gathered and written in large pieces, and
    // finishBulk() writes the last of them and the header.
    void beginBulk() { m_bulk = true; }
    Status finishBulk();

private:
    MemoFile(std::unique_ptr<File> file, MemoKind kind) : m_file(std::move(file)), m_kind(kind) {}
    Status readHeader();
    Status writeNextFree(uint32_t next);
    Result<uint32_t> readNextFree();
    Result<uint32_t> blocksOfValueAt(uint32_t block);
    Status damaged(const std::string& what) const;
    // Whether the file reaches `end`: against its size as last seen, asked
    // again only when `end` lies past it.
    Result<bool> reaches(uint64_t end);
    // Makes bytes [at, at + length) of the file, which reaches that far,
    // readable at m_view: in the mapping, or read into m_buffer (what the
    // previous load of the same view read from `at` is not read again).
    Status load(uint64_t at, size_t length);
    // What the first load of a value takes: its header, and as much more
    // as one read may bring at no extra cost.
    size_t firstLoad(uint64_t start, size_t header) const;
    // The value header at `start`, readable at m_view with as much of the
    // value as the first read brings; kDamaged when the file ends first.
    Status loadHeader(uint64_t start, uint32_t block, size_t header);
    // The first `end` bytes from `start` readable at m_view; kDamaged when
    // the file ends first.
    Status loadValue(uint64_t start, uint32_t block, uint64_t end);
    Result<std::string_view> viewBlocks(uint64_t start, uint32_t block);
    Result<std::string_view> viewDbt1(uint64_t start);
    Result<std::string_view> viewDbt2(uint64_t start, uint32_t block);
    void noteWritten(uint64_t end) { m_knownSize = std::max(m_knownSize, end); }
    Status appendBulk(uint64_t at, std::string_view image);
    Status flushBulk();

    std::unique_ptr<File> m_file;
    MemoKind m_kind;
    uint32_t m_blockSize = 64;
    bool m_bulk = false;
    uint32_t m_bulkNext = 0;
    std::string m_bulkBytes;  // appended in bulk, not written yet: the file's bytes from m_bulkAt
    uint64_t m_bulkAt = 0;
    // The file's size as last seen. A memo file only grows while it is
    // open (a rewrite puts a new file in its place), so values that end
    // before it need no look at the file.
    uint64_t m_knownSize = 0;
    const char* m_map = nullptr;     // mapping of the first m_mapped bytes, null when reads go through m_buffer
    uint64_t m_mapped = 0;
    bool m_mappable = true;          // false once the file declined a mapping
    uint64_t m_mappedSinceDrop = 0;  // bytes viewed in the mapping since its pages were last given back,
    uint64_t m_viewedFrom = 0;       // between these offsets
    uint64_t m_viewedTo = 0;
    std::string m_buffer;            // values read, when not mapped
    uint64_t m_loadedAt = 0;         // m_buffer holds m_loaded bytes of the file from there
    size_t m_loaded = 0;
    const char* m_view = nullptr;    // what the last load made readable
};

}  // namespace gardalis::xbase
