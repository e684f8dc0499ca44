// Table reader: any bytes as a .dbf open with a clean status or read, and
// every value of every record (memo fields included) decodes or is refused
// with a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/memory_fs.h"
#include "platform/xbase/file.h"
#include "platform/xbase/memo.h"
#include "platform/xbase/table.h"

namespace {

using namespace gardalis::xbase;

void requireMessage(const Status& st) {
    if (st.message().empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFileSystem fs;
    const std::string path = "/fuzz/t.dbf";
    fs.put(path, std::string(reinterpret_cast<const char*>(data), size));
    // A small memo file of blocks, so memo pointers of the input lead somewhere.
    static const std::string memo = [] {
        std::string m = MemoFile::emptyImage(MemoKind::kBlocks, 64);
        m.resize(512 + 64, '\0');
        m[515] = 1;    // type text
        m[519] = 5;    // length
        m.replace(520, 5, "hello");
        return m;
    }();
    fs.put("/fuzz/t.fpt", memo);
    fs.put("/fuzz/t.dbt", memo);

    auto t = Table::open(fs, path, {.readOnly = true});
    if (!t) {
        requireMessage(t.status());
        return 0;
    }
    Table& table = **t;
    Value v;
    uint32_t rows = 0;
    Status st = table.scan([&](const Record& rec) {
        for (int i = 0; i < table.fieldCount(); ++i) {
            Status one = table.valueInto(rec, i, v);
            if (!one) requireMessage(one);
            (void)toDisplayText(v);
            if (table.field(i).isMemo()) {
                auto bytes = table.memoBytes(rec, i);
                if (!bytes) requireMessage(bytes.status());
            }
        }
        return ++rows < 10000;
    });
    if (!st) requireMessage(st);
    // Whole rows, in place and from records.
    std::vector<Value> row;
    FlatRow flat;
    rows = 0;
    st = table.scanInPlace([&](const RecordView& view) {
        Status one = table.decodeRow(view, row);
        if (!one) requireMessage(one);
        if (Status f = table.decodeFlat(view, flat, true); !f) requireMessage(f);
        return ++rows < 10000;
    });
    if (!st) requireMessage(st);
    st = table.scanRows([&](const FlatRow&) { return true; });
    if (!st) requireMessage(st);
    // The plain record-by-record path agrees with the scan on what exists.
    Record rec;
    for (uint32_t n = 1; n <= table.recordCount() && n <= 50; ++n) {
        Status one = table.readRecord(n, rec);
        if (!one) requireMessage(one);
        else if (Status r = table.decodeRow(rec, row, false); !r) requireMessage(r);
    }
    if (table.readRecord(table.recordCount() + 1, rec).code() != Code::kRecordOutOfRange) std::abort();
    return 0;
}
