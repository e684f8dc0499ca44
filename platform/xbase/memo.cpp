#include "platform/xbase/memo.h"

#include <algorithm>
#include <cstring>

#include "platform/xbase/bytes.h"

namespace gardalis::xbase {
namespace {

// Memo file of blocks (.fpt) header.
constexpr uint32_t kFptHeaderSize = 512;
constexpr uint32_t kFptNextFreeOffset = 0;   // BE32
constexpr uint32_t kFptBlockSizeOffset = 6;  // BE16
// Block header of a stored value.
constexpr uint32_t kFptValueHeader = 8;  // BE32 type, BE32 length

// Classic .dbt.
constexpr uint32_t kDbtHeaderSize = 512;
constexpr uint32_t kDbtNextFreeOffset = 0;    // LE32
constexpr uint32_t kDbt2BlockSizeOffset = 20;  // LE16
constexpr uint32_t kDbt1BlockSize = 512;
constexpr uint32_t kDbt2ValueHeader = 8;  // FF FF 08 00, LE32 length including these 8 bytes

// Lock taken around the allocation of new blocks (next-free word), so two
// users appending values never get the same blocks.
constexpr uint64_t kAllocationLock = 0x7FFFFFFE;

uint32_t ceilDiv(uint64_t a, uint32_t b) { return static_cast<uint32_t>((a + b - 1) / b); }

class AllocationGuard {
public:
    AllocationGuard(File& f, bool active) : m_file(f), m_active(active) {}
    Status take() {
        if (!m_active) return {};
        GARDALIS_RETURN_IF_ERROR(m_file.lock(kAllocationLock, 1, LockKind::kExclusive, true));
        m_held = true;
        return {};
    }
    ~AllocationGuard() {
        // Closing the file drops the lock all the same.
        if (m_held) static_cast<void>(m_file.unlock(kAllocationLock, 1));
    }

private:
    File& m_file;
    bool m_active;
    bool m_held = false;
};

}  // namespace

Status MemoFile::damaged(const std::string& what) const {
    return {Code::kDamaged, "Fichier mémo « " + m_file->path() + " » endommagé : " + what};
}

std::string MemoFile::emptyImage(MemoKind kind, uint32_t blockSize) {
    std::string img(kind == MemoKind::kBlocks ? kFptHeaderSize : kDbtHeaderSize, '\0');
    auto* p = reinterpret_cast<unsigned char*>(img.data());
    switch (kind) {
        case MemoKind::kBlocks:
            putBe32(p + kFptNextFreeOffset, ceilDiv(kFptHeaderSize, blockSize));
            putBe16(p + kFptBlockSizeOffset, blockSize);
            break;
        case MemoKind::kDbt1:
            putLe32(p + kDbtNextFreeOffset, 1);
            break;
        case MemoKind::kDbt2:
            putLe32(p + kDbtNextFreeOffset, ceilDiv(kDbtHeaderSize, blockSize));
            putLe16(p + kDbt2BlockSizeOffset, blockSize);
            break;
    }
    return img;
}

Result<std::unique_ptr<MemoFile>> MemoFile::open(FileSystem& fs, const std::string& path,
                                                 MemoKind kind, bool writable) {
    auto f = fs.open(path, writable ? OpenMode::kReadWrite : OpenMode::kRead);
    if (!f) return f.status();
    return adopt(std::move(*f), kind);
}

Result<std::unique_ptr<MemoFile>> MemoFile::adopt(std::unique_ptr<File> file, MemoKind kind) {
    std::unique_ptr<MemoFile> m(new MemoFile(std::move(file), kind));
    GARDALIS_RETURN_IF_ERROR(m->readHeader());
    return m;
}

Status MemoFile::readHeader() {
    unsigned char head[32] = {};
    size_t got = 0;
    GARDALIS_RETURN_IF_ERROR(m_file->read(0, head, sizeof head, &got));
    if (got < sizeof head) return damaged("en-tête incomplet");
    switch (m_kind) {
        case MemoKind::kBlocks: {
            m_blockSize = be16(head + kFptBlockSizeOffset);
            // Some writers keep the size as a BE32 at offset 4; bytes 4-5 are then zero.
            if (m_blockSize == 0) m_blockSize = be32(head + 4);
            if (m_blockSize == 0) m_blockSize = 1;
            break;
        }
        case MemoKind::kDbt1:
            m_blockSize = kDbt1BlockSize;
            break;
        case MemoKind::kDbt2:
            m_blockSize = le16(head + kDbt2BlockSizeOffset);
            if (m_blockSize == 0) m_blockSize = kDbt1BlockSize;
            break;
    }
    return {};
}

Result<uint32_t> MemoFile::readNextFree() {
    unsigned char b[4];
    GARDALIS_RETURN_IF_ERROR(m_file->readExact(0, b, 4));
    return m_kind == MemoKind::kBlocks ? be32(b) : le32(b);
}

Status MemoFile::writeNextFree(uint32_t next) {
    unsigned char b[4];
    if (m_kind == MemoKind::kBlocks) putBe32(b, next);
    else putLe32(b, next);
    return m_file->write(0, b, 4);
}

Result<std::string> MemoFile::read(uint32_t block) {
    auto size = m_file->size();
    if (!size) return size.status();
    uint64_t fileSize = *size;
    uint64_t start = uint64_t(block) * m_blockSize;
    if (start >= fileSize)
        return damaged("le bloc " + std::to_string(block) + " est au-delà de la fin du fichier");
    switch (m_kind) {
        case MemoKind::kBlocks: {
            if (start + kFptValueHeader > fileSize)
                return damaged("le bloc " + std::to_string(block) + " est tronqué");
            unsigned char h[kFptValueHeader];
            GARDALIS_RETURN_IF_ERROR(m_file->readExact(start, h, sizeof h));
            uint32_t type = be32(h), length = be32(h + 4);
            if (type > 2) return damaged("type de bloc inconnu au bloc " + std::to_string(block));
            if (length > fileSize - start - kFptValueHeader)
                return damaged("la valeur du bloc " + std::to_string(block) +
                               " dépasse la fin du fichier");
            std::string data(length, '\0');
            GARDALIS_RETURN_IF_ERROR(m_file->readExact(start + kFptValueHeader, data.data(), length));
            return data;
        }
        case MemoKind::kDbt1: {
            std::string data;
            uint64_t pos = start;
            char buf[kDbt1BlockSize];
            while (pos < fileSize) {
                size_t got = 0;
                GARDALIS_RETURN_IF_ERROR(m_file->read(pos, buf, sizeof buf, &got));
                if (got == 0) break;
                const void* end = std::memchr(buf, 0x1A, got);
                if (end) {
                    data.append(buf, static_cast<size_t>(static_cast<const char*>(end) - buf));
                    return data;
                }
                data.append(buf, got);
                pos += got;
            }
            return data;  // no terminator: the value runs to the end of the file
        }
        case MemoKind::kDbt2: {
            if (start + kDbt2ValueHeader > fileSize)
                return damaged("le bloc " + std::to_string(block) + " est tronqué");
            unsigned char h[kDbt2ValueHeader];
            GARDALIS_RETURN_IF_ERROR(m_file->readExact(start, h, sizeof h));
            if (h[0] != 0xFF || h[1] != 0xFF || h[2] != 0x08 || h[3] != 0x00)
                return damaged("en-tête de valeur inattendu au bloc " + std::to_string(block));
            uint32_t length = le32(h + 4);
            if (length < kDbt2ValueHeader || length - kDbt2ValueHeader > fileSize - start - kDbt2ValueHeader)
                return damaged("la valeur du bloc " + std::to_string(block) +
                               " dépasse la fin du fichier");
            std::string data(length - kDbt2ValueHeader, '\0');
            GARDALIS_RETURN_IF_ERROR(
                m_file->readExact(start + kDbt2ValueHeader, data.data(), data.size()));
            return data;
        }
    }
    return damaged("format inconnu");
}

Result<uint32_t> MemoFile::blocksOfValueAt(uint32_t block) {
    if (m_kind != MemoKind::kBlocks) return uint32_t(0);  // classic files: never reused
    unsigned char h[kFptValueHeader];
    size_t got = 0;
    GARDALIS_RETURN_IF_ERROR(m_file->read(uint64_t(block) * m_blockSize, h, sizeof h, &got));
    if (got != sizeof h) return uint32_t(0);
    return ceilDiv(uint64_t(kFptValueHeader) + be32(h + 4), m_blockSize);
}

Result<uint32_t> MemoFile::write(std::string_view data, uint32_t oldBlock, uint32_t type) {
    if (data.empty()) return uint32_t(0);
    std::string image;
    switch (m_kind) {
        case MemoKind::kBlocks: {
            image.resize(kFptValueHeader);
            auto* p = reinterpret_cast<unsigned char*>(image.data());
            putBe32(p, type);
            putBe32(p + 4, static_cast<uint32_t>(data.size()));
            image.append(data);
            break;
        }
        case MemoKind::kDbt1:
            image.assign(data);
            image.append("\x1A\x1A");
            break;
        case MemoKind::kDbt2: {
            image.resize(kDbt2ValueHeader);
            auto* p = reinterpret_cast<unsigned char*>(image.data());
            p[0] = 0xFF;
            p[1] = 0xFF;
            p[2] = 0x08;
            p[3] = 0x00;
            putLe32(p + 4, static_cast<uint32_t>(data.size() + kDbt2ValueHeader));
            image.append(data);
            break;
        }
    }
    uint32_t blocks = ceilDiv(image.size(), m_blockSize);

    // Rewrite in place when the new value fits in the old value's blocks.
    if (oldBlock != 0 && !m_bulk) {
        auto old = blocksOfValueAt(oldBlock);
        if (old && *old >= blocks) {
            // Zeros after the value, as the family's writer leaves them: no
            // trace of the longer old text stays in its blocks.
            auto size = m_file->size();
            if (!size) return size.status();
            uint64_t start = uint64_t(oldBlock) * m_blockSize;
            uint64_t end = std::min<uint64_t>(*size, start + uint64_t(*old) * m_blockSize);
            if (end > start + image.size()) image.resize(end - start, '\0');
            GARDALIS_RETURN_IF_ERROR(m_file->write(start, image));
            return oldBlock;
        }
    }

    if (m_bulk) {
        if (m_bulkNext == 0) {
            auto next = readNextFree();
            if (!next) return next.status();
            m_bulkNext = *next;
        }
        uint32_t at = m_bulkNext;
        // Classic files keep whole blocks; the memo file of blocks leaves its last value unpadded.
        if (m_kind != MemoKind::kBlocks) image.resize(uint64_t(blocks) * m_blockSize, '\0');
        GARDALIS_RETURN_IF_ERROR(m_file->write(uint64_t(at) * m_blockSize, image));
        m_bulkNext = at + blocks;
        return at;
    }

    AllocationGuard guard(*m_file, true);
    GARDALIS_RETURN_IF_ERROR(guard.take());
    auto next = readNextFree();
    if (!next) return next.status();
    uint32_t at = *next;
    auto size = m_file->size();
    if (!size) return size.status();
    // Never hand out blocks inside the header or below data already there.
    uint32_t minimum = ceilDiv(m_kind == MemoKind::kBlocks ? kFptHeaderSize : kDbtHeaderSize,
                               m_blockSize);
    if (at < minimum) at = minimum;
    // A next-free word that lags behind the file would overwrite stored values.
    if (uint64_t(at) * m_blockSize < *size) at = ceilDiv(*size, m_blockSize);
    if (m_kind != MemoKind::kBlocks) image.resize(uint64_t(blocks) * m_blockSize, '\0');
    // Pad the previous (unpadded) last value up to the block boundary first.
    uint64_t startByte = uint64_t(at) * m_blockSize;
    if (*size < startByte) {
        std::string pad(startByte - *size, '\0');
        GARDALIS_RETURN_IF_ERROR(m_file->write(*size, pad));
    }
    GARDALIS_RETURN_IF_ERROR(m_file->write(startByte, image));
    GARDALIS_RETURN_IF_ERROR(writeNextFree(at + blocks));
    return at;
}

Status MemoFile::finishBulk() {
    m_bulk = false;
    if (m_bulkNext == 0) return {};
    Status st = writeNextFree(m_bulkNext);
    m_bulkNext = 0;
    return st;
}

}  // namespace gardalis::xbase
