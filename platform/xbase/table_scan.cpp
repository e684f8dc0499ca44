// Whole-table scans of decoded rows, read and decoded ahead on helper
// threads when the table is large.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/xbase/table.h"
#include "platform/xbase/table_decode.h"

namespace gardalis::xbase {

namespace {

constexpr uint32_t kBatchRows = 256;            // rows a helper decodes at once
constexpr uint32_t kBatchesForHelpers = 16;     // fewer: decoded on this thread
constexpr unsigned kMaxHelpers = 4;

}  // namespace

Status Table::scanRows(const std::function<bool(const FlatRow&)>& visit, int helpers) {
    GARDALIS_RETURN_IF_ERROR(refresh());
    const uint32_t total = m_recordCount;
    const uint32_t batches = (total + kBatchRows - 1) / kBatchRows;
    if (helpers < 0) helpers = static_cast<int>(std::min(kMaxHelpers, std::max(1u, std::thread::hardware_concurrency()) - 1));
    auto alone = [&]() -> Status {
        FlatRow row;
        Status failed;
        GARDALIS_RETURN_IF_ERROR(scanInPlace([&](const RecordView& rec) {
            failed = decodeFlat(rec, row);
            return failed.isOk() && visit(row);
        }));
        return failed;
    };
    if (helpers == 0 || batches < kBatchesForHelpers) return alone();

    // The helpers decode batches into a ring of slots, in order, as slots
    // come free; this thread hands the rows of each batch to `visit` in
    // turn. Records appended meanwhile are not visited.
    struct Slot {
        enum State { kFree, kBusy, kReady } state = kFree;
        std::string bytes;  // the records read
        std::vector<FlatRow> rows;
        uint32_t decoded = 0;  // rows decoded before a failure, if any
        Status status;
    };
    const size_t ringSize = 2 * static_cast<size_t>(helpers) + 2;
    std::vector<Slot> ring(ringSize);
    std::mutex mutex;
    std::condition_variable changed;
    uint32_t nextBatch = 0;
    bool stop = false;

    const uint32_t length = m_recordLength;
    auto decodeBatch = [&](uint32_t batch, Slot& slot, RowScratch& scratch) {
        const uint32_t first = batch * kBatchRows;  // 0-based
        const uint32_t n = std::min(kBatchRows, total - first);
        slot.rows.resize(n);
        slot.decoded = 0;
        // Read, not mapped: pages mapped and dropped by several threads
        // would cost more than the copy.
        slot.bytes.resize(size_t(n) * length);
        slot.status = m_file->readExact(m_headerLength + uint64_t(first) * length, slot.bytes.data(), slot.bytes.size());
        if (!slot.status) return;
        for (uint32_t i = 0; i < n; ++i) {
            Status st = decodeFlatBytes(slot.bytes.data() + size_t(i) * length, first + i + 1, nullptr, slot.rows[i],
                                        false, scratch);
            if (!st) {
                slot.status = st;
                return;
            }
            slot.decoded = i + 1;
        }
    };
    auto work = [&] {
        RowScratch scratch;
        scratch.declined.reserve(m_plan.size());
        for (;;) {
            Slot* slot = nullptr;
            uint32_t batch = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] {
                    return stop || nextBatch == batches || ring[nextBatch % ringSize].state == Slot::kFree;
                });
                if (stop || nextBatch == batches) return;
                batch = nextBatch++;
                slot = &ring[batch % ringSize];
                slot->state = Slot::kBusy;
            }
            decodeBatch(batch, *slot, scratch);
            {
                std::lock_guard lock(mutex);
                slot->state = Slot::kReady;
            }
            changed.notify_all();
        }
    };
    // Stops and waits for the helpers however this function is left.
    std::vector<std::thread> threads;
    struct Finish {
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& stop;
        std::vector<std::thread>& threads;
        ~Finish() {
            {
                std::lock_guard lock(mutex);
                stop = true;
            }
            changed.notify_all();
            for (auto& t : threads) t.join();
        }
    } finish{mutex, changed, stop, threads};
    try {
        for (int i = 0; i < helpers; ++i) threads.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: those started do the work, or this one alone.
        if (threads.empty()) return alone();
    }

    for (uint32_t batch = 0; batch < batches; ++batch) {
        Slot& slot = ring[batch % ringSize];
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return slot.state == Slot::kReady; });
        }
        for (uint32_t i = 0; i < slot.decoded; ++i)
            if (!visit(slot.rows[i])) return {};
        if (!slot.status) return slot.status;
        {
            std::lock_guard lock(mutex);
            slot.state = Slot::kFree;
        }
        changed.notify_all();
    }
    return {};
}

}  // namespace gardalis::xbase
