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

// Bytes read at once with a value's header when the file is not mapped:
// most values fit, and take one read.
constexpr size_t kFirstRead = 4096;
// Bytes viewed through the mapping before its pages are given back.
constexpr uint64_t kMappedBytesKept = uint64_t(1) << 20;
// Bytes of values appended in bulk gathered before they are written.
constexpr size_t kBulkWrite = 1 << 20;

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
    auto size = m_file->size();
    if (!size) return size.status();
    m_knownSize = *size;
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

Result<bool> MemoFile::reaches(uint64_t end) {
    if (end <= m_knownSize) return true;
    auto size = m_file->size();
    if (!size) return size.status();
    m_knownSize = std::max(m_knownSize, *size);
    return end <= m_knownSize;
}

Status MemoFile::load(uint64_t at, size_t length) {
    if (m_mappable && at + length > m_mapped) {
        m_map = m_file->map(m_knownSize);
        m_mapped = m_map ? m_knownSize : 0;
        m_mappable = m_map != nullptr;
    }
    if (m_map) {
        m_view = m_map + at;
        return {};
    }
    const size_t have = m_loadedAt == at ? m_loaded : 0;
    if (have < length) {
        if (m_buffer.size() < length) m_buffer.resize(length);
        m_loaded = 0;
        GARDALIS_RETURN_IF_ERROR(m_file->readExact(at + have, m_buffer.data() + have, length - have));
        m_loadedAt = at;
        m_loaded = length;
    }
    m_view = m_buffer.data();
    return {};
}

size_t MemoFile::firstLoad(uint64_t start, size_t header) const {
    if (m_map) return header;
    return static_cast<size_t>(std::max<uint64_t>(header, std::min<uint64_t>(kFirstRead, m_knownSize - start)));
}

Result<std::string> MemoFile::read(uint32_t block) {
    auto v = view(block);
    if (!v) return v.status();
    return std::string(*v);
}

Result<std::string_view> MemoFile::view(uint32_t block) {
    GARDALIS_RETURN_IF_ERROR(flushBulk());
    m_loaded = 0;  // the file may have changed since the last call
    if (m_map && m_mappedSinceDrop >= kMappedBytesKept) {
        // Pages viewed leave this process's memory: a long scan stays small.
        m_file->doneReading(m_viewedFrom, m_viewedTo - m_viewedFrom);
        m_mappedSinceDrop = 0;
    }
    const uint64_t start = uint64_t(block) * m_blockSize;
    auto inside = reaches(start + 1);
    if (!inside) return inside.status();
    if (!*inside) return damaged("le bloc " + std::to_string(block) + " est au-delà de la fin du fichier");
    Result<std::string_view> value = std::string_view();
    switch (m_kind) {
        case MemoKind::kBlocks: value = viewBlocks(start, block); break;
        case MemoKind::kDbt1: value = viewDbt1(start); break;
        case MemoKind::kDbt2: value = viewDbt2(start, block); break;
    }
    if (value && m_map) {
        const uint64_t from = start, to = uint64_t(value->data() + value->size() - m_map);
        m_viewedFrom = m_mappedSinceDrop == 0 ? from : std::min(m_viewedFrom, from);
        m_viewedTo = m_mappedSinceDrop == 0 ? to : std::max(m_viewedTo, to);
        m_mappedSinceDrop += to - from;
    }
    return value;
}

Status MemoFile::loadHeader(uint64_t start, uint32_t block, size_t header) {
    auto whole = reaches(start + header);
    if (!whole) return whole.status();
    if (!*whole) return damaged("le bloc " + std::to_string(block) + " est tronqué");
    return load(start, firstLoad(start, header));
}

Status MemoFile::loadValue(uint64_t start, uint32_t block, uint64_t end) {
    auto fits = reaches(start + end);
    if (!fits) return fits.status();
    if (!*fits) return damaged("la valeur du bloc " + std::to_string(block) + " dépasse la fin du fichier");
    return load(start, static_cast<size_t>(end));
}

Result<std::string_view> MemoFile::viewBlocks(uint64_t start, uint32_t block) {
    GARDALIS_RETURN_IF_ERROR(loadHeader(start, block, kFptValueHeader));
    const auto* h = reinterpret_cast<const unsigned char*>(m_view);
    const uint32_t type = be32(h), length = be32(h + 4);
    if (type > 2) return damaged("type de bloc inconnu au bloc " + std::to_string(block));
    GARDALIS_RETURN_IF_ERROR(loadValue(start, block, kFptValueHeader + uint64_t(length)));
    return std::string_view(m_view + kFptValueHeader, length);
}

// The value runs to its first 0x1A, or to the end of the file.
Result<std::string_view> MemoFile::viewDbt1(uint64_t start) {
    size_t searched = 0;
    for (;;) {
        const auto available = static_cast<size_t>(m_knownSize - start);
        // Read in growing steps: the end is not known in advance.
        const size_t want = m_map ? available : std::min(available, std::max<size_t>(kFirstRead, 2 * searched));
        GARDALIS_RETURN_IF_ERROR(load(start, want));
        if (const void* end = std::memchr(m_view + searched, 0x1A, want - searched))
            return std::string_view(m_view, static_cast<size_t>(static_cast<const char*>(end) - m_view));
        searched = want;
        if (want < available) continue;
        auto grown = reaches(m_knownSize + 1);  // other users may have written on since
        if (!grown) return grown.status();
        if (!*grown) return std::string_view(m_view, want);
    }
}

Result<std::string_view> MemoFile::viewDbt2(uint64_t start, uint32_t block) {
    GARDALIS_RETURN_IF_ERROR(loadHeader(start, block, kDbt2ValueHeader));
    const auto* h = reinterpret_cast<const unsigned char*>(m_view);
    if (h[0] != 0xFF || h[1] != 0xFF || h[2] != 0x08 || h[3] != 0x00)
        return damaged("en-tête de valeur inattendu au bloc " + std::to_string(block));
    const uint32_t length = le32(h + 4);  // the 8 header bytes included
    // A length shorter than its own header reads as one past the end of the file.
    GARDALIS_RETURN_IF_ERROR(loadValue(start, block, length < kDbt2ValueHeader ? ~uint64_t(0) >> 1 : length));
    return std::string_view(m_view + kDbt2ValueHeader, length - kDbt2ValueHeader);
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
        GARDALIS_RETURN_IF_ERROR(appendBulk(uint64_t(at) * m_blockSize, image));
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
    noteWritten(startByte + image.size());
    GARDALIS_RETURN_IF_ERROR(writeNextFree(at + blocks));
    return at;
}

// Values appended in bulk go out in large writes; the zeros between an
// unpadded value and the next block are written as the gap would read.
Status MemoFile::appendBulk(uint64_t at, std::string_view image) {
    if (m_bulkBytes.empty()) m_bulkAt = at;
    m_bulkBytes.resize(static_cast<size_t>(at - m_bulkAt), '\0');
    m_bulkBytes.append(image);
    noteWritten(at + image.size());
    return m_bulkBytes.size() >= kBulkWrite ? flushBulk() : Status{};
}

Status MemoFile::flushBulk() {
    if (m_bulkBytes.empty()) return {};
    Status st = m_file->write(m_bulkAt, m_bulkBytes);
    m_bulkBytes.clear();
    return st;
}

Status MemoFile::finishBulk() {
    m_bulk = false;
    GARDALIS_RETURN_IF_ERROR(flushBulk());
    if (m_bulkNext == 0) return {};
    Status st = writeNextFree(m_bulkNext);
    m_bulkNext = 0;
    return st;
}

}  // namespace gardalis::xbase
