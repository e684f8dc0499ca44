// Deletion marks read in bulk: what counting a list's rows reads.
#include <algorithm>
#include <vector>

#include "platform/xbase/messages.h"
#include "platform/xbase/table.h"

namespace gardalis::xbase {
namespace {

// Bytes read at a time: large enough that a call costs little per record,
// small enough to stay in the processor's cache.
constexpr size_t kMarksChunk = 1024 * 1024;

}  // namespace

Status Table::deletionMarks(uint32_t first, uint32_t count, uint64_t* bits) {
    std::fill(bits, bits + (size_t(count) + 63) / 64, uint64_t(0));
    if (count == 0) return {};
    const uint64_t last = uint64_t(first) + count - 1;
    if (first == 0 || last > m_recordCount) {
        GARDALIS_RETURN_IF_ERROR(refresh());
        if (first == 0 || last > m_recordCount)
            return messages::recordOutOfRange(first == 0 ? 0 : uint32_t(std::min<uint64_t>(last, UINT32_MAX)),
                                              m_path, m_recordCount);
    }
    // Read, not mapped: a count of a large table would otherwise keep
    // every page of the file in the process's memory.
    const size_t length = m_recordLength;
    const uint32_t perChunk = uint32_t(std::max<size_t>(1, kMarksChunk / length));
    std::vector<char> chunk(std::min<size_t>(count, perChunk) * length);
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(perChunk, count - done);
        // Up to the last record's mark: its other bytes are not needed.
        const size_t bytes = size_t(n - 1) * length + 1;
        GARDALIS_RETURN_IF_ERROR(
            m_file->readExact(m_headerLength + uint64_t(first - 1 + done) * length, chunk.data(), bytes));
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t j = done + i;
            if (chunk[size_t(i) * length] == '*') bits[j / 64] |= uint64_t(1) << (j % 64);
        }
        done += n;
    }
    return {};
}

}  // namespace gardalis::xbase
