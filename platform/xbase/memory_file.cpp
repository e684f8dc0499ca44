/*
 * Keeps a whole file image in one string whose length is the file's size. Reads past the end
 * succeed with a shorter count, while writes and truncation may grow the image up to a fixed
 * limit.
 */
#include "platform/xbase/memory_file.h"

#include <cstring>

namespace gardalis::xbase {

namespace {
// A memory image larger than this is refused rather than allocated.
constexpr uint64_t kMaxMemoryFileSize = uint64_t(1) << 32;
}  // namespace

Status MemoryFile::read(uint64_t offset, void* buf, size_t size, size_t* got) {
    *got = 0;
    if (offset >= m_bytes.size()) return {};
    size_t n = m_bytes.size() - static_cast<size_t>(offset);
    if (n > size) n = size;
    std::memcpy(buf, m_bytes.data() + offset, n);
    *got = n;
    return {};
}

Status MemoryFile::write(uint64_t offset, const void* buf, size_t size) {
    if (offset + size > kMaxMemoryFileSize)
        return {Code::kIo, "Erreur d'entrée-sortie : « " + m_path + " » trop grand"};
    // The gap left by a write past the end reads as zeros: 2 bytes written at offset 10 of a
    // 4-byte image give 12 bytes, with 4 to 9 zero.
    if (offset + size > m_bytes.size()) m_bytes.resize(static_cast<size_t>(offset + size), '\0');
    if (size) std::memcpy(m_bytes.data() + offset, buf, size);
    return {};
}

Status MemoryFile::truncate(uint64_t size) {
    if (size > kMaxMemoryFileSize)
        return {Code::kIo, "Erreur d'entrée-sortie : « " + m_path + " » trop grand"};
    m_bytes.resize(static_cast<size_t>(size), '\0');
    return {};
}

}  // namespace gardalis::xbase
