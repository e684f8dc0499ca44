// Whole-table scans of decoded rows, read and decoded ahead on helper
// threads when the table is large.
#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/xbase/table.h"
#include "platform/xbase/table_decode.h"

namespace gardalis::xbase {

namespace {

constexpr uint32_t kBatchRows = 256;            // rows a helper decodes at once
constexpr uint32_t kBatchesForHelpers = 16;     // fewer: decoded on this thread whatever is asked
constexpr unsigned kMaxHelpers = 4;
// Records a table must hold before helpers are taken unasked. Below, a scan
// takes some 50 ms or less on one thread: helpers would save a few
// milliseconds for one and a half to twice its CPU time (scan_bench).
constexpr uint64_t kBytesForHelpers = uint64_t(64) << 20;

}  // namespace

Status Table::memoCell(const char* bytes, uint32_t recno, const Record* rec, int field, FlatRow& out,
                       size_t& used) {
    auto data = memoView(bytes, recno, rec, field);
    if (!data) return data.status();
    const FieldInfo& f = m_fields[static_cast<size_t>(field)];
    const bool text = f.type == 'M' && !f.isBinary();  // the others: bytes as stored
    const size_t n = data->size();
    const size_t room = text ? 3 * n + 4 : n;
    if (out.m_buffer.size() < used + room) out.m_buffer.resize(used + room + 4 * size_t(m_recordLength));
    char* to = out.m_buffer.data() + used;
    size_t written = n;
    if (text) written = decodeTextTo(m_codePage, data->data(), n, to);
    else if (n) std::memcpy(to, data->data(), n);
    FlatRow::Cell& c = out.m_cells[static_cast<size_t>(field)];
    c.kind = FlatRow::Kind::kText;
    c.a = static_cast<int64_t>(used);
    c.b = static_cast<uint32_t>(written);
    used += written;
    return {};
}

Status Table::addMemoTexts(const char* bytes, const std::vector<int>& memoFields, FlatRow& row) {
    // Only the cells needed are looked at: the row was decoded on another
    // core, and each line of it read here is a transfer between caches.
    size_t used = 0;
    for (int i : memoFields) {
        FlatRow::Cell& c = row.m_cells[static_cast<size_t>(i)];
        if (c.kind != FlatRow::Kind::kMemoRef) continue;
        if (c.a == 0) {  // no memo: an empty text
            c.kind = FlatRow::Kind::kText;
            c.b = 0;
            continue;
        }
        if (used == 0) {
            // Texts go after the record's copy and the texts converted already.
            used = 2 * fieldscan::kReachBack + m_recordLength;
            for (const FlatRow::Cell& t : row.m_cells)
                if (t.kind == FlatRow::Kind::kText) used = std::max(used, static_cast<size_t>(t.a) + t.b);
        }
        GARDALIS_RETURN_IF_ERROR(memoCell(bytes, row.recno(), nullptr, i, row, used));
    }
    return {};
}

Status Table::scanRows(const std::function<bool(const FlatRow&)>& visit, const ScanOptions& options) {
    GARDALIS_RETURN_IF_ERROR(refresh());
    const bool memoTexts = options.memoTexts;
    int helpers = options.helpers;
    const uint32_t total = m_recordCount;
    const uint32_t batches = (total + kBatchRows - 1) / kBatchRows;
    if (helpers < 0) {
        const bool large = uint64_t(total) * m_recordLength >= kBytesForHelpers;
        helpers = large ? static_cast<int>(std::min(kMaxHelpers, std::max(1u, std::thread::hardware_concurrency()) - 1)) : 0;
    }
    auto alone = [&]() -> Status {
        FlatRow row;
        Status failed;
        GARDALIS_RETURN_IF_ERROR(scanInPlace([&](const RecordView& rec) {
            failed = decodeFlat(rec, row, memoTexts);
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
    std::vector<int> memoFields;
    for (int i = 0; i < fieldCount(); ++i)
        if (field(i).inMemoFile()) memoFields.push_back(i);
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
            // Memo texts are read on the calling thread (addMemoTexts).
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
        for (uint32_t i = 0; i < slot.decoded; ++i) {
            if (memoTexts)
                GARDALIS_RETURN_IF_ERROR(addMemoTexts(slot.bytes.data() + size_t(i) * length, memoFields, slot.rows[i]));
            if (!visit(slot.rows[i])) return {};
        }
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
