// Memo files: the memo file of blocks (.fpt) and the two classic .dbt
// dialects. A record's memo field holds the number of the value's first block.
#pragma once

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
    // Stores a value. `oldBlock` is where the record's previous value starts
    // (0: none); a value that fits in the old value's blocks is rewritten in
    // place, otherwise it goes at the end. Returns the block to store in the
    // record, 0 for an empty value.
    Result<uint32_t> write(std::string_view data, uint32_t oldBlock, uint32_t type = 1);

    // Appends without rewriting the header each time (bulk copies during a
    // rewrite); finishBulk() writes it.
    void beginBulk() { m_bulk = true; }
    Status finishBulk();

private:
    MemoFile(std::unique_ptr<File> file, MemoKind kind) : m_file(std::move(file)), m_kind(kind) {}
    Status readHeader();
    Status writeNextFree(uint32_t next);
    Result<uint32_t> readNextFree();
    Result<uint32_t> blocksOfValueAt(uint32_t block);
    Status damaged(const std::string& what) const;

    std::unique_ptr<File> m_file;
    MemoKind m_kind;
    uint32_t m_blockSize = 64;
    bool m_bulk = false;
    uint32_t m_bulkNext = 0;
};

}  // namespace gardalis::xbase
