// Memo reader: a valid table whose memo pointers go to many places, with
// any bytes as its memo file (the first byte picks the table variant, and
// whether the files are mapped or read). Each memo reads or is refused with
// a message, and reads the same twice.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/memory_fs.h"
#include "platform/xbase/bytes.h"
#include "platform/xbase/file.h"
#include "platform/xbase/memo.h"
#include "platform/xbase/table.h"

namespace {

using namespace gardalis::xbase;

// Block numbers the records point to: inside the header, first blocks,
// far away, the largest values of each pointer form.
const uint32_t kPointers[] = {0, 1, 2, 3, 7, 8, 9, 10, 11, 12, 16, 20, 33, 64, 100, 1000, 65535,
                              0x0FFFFFFF, 0x10000000, 0xFFFFFFFF};

struct Variant {
    uint8_t typeByte;  // as stored in the table file
    const char* memoExt;
    std::string table;  // image of the .dbf
};

// The table images, made once by the engine, then pointed at kPointers.
// The engine writes them in a scratch folder, removed once they are read.
std::vector<Variant>& variants() {
    static std::vector<Variant> all = [] {
        char tmpl[] = "/tmp/gardalis-memo-fuzz-XXXXXX";
        if (!::mkdtemp(tmpl)) std::abort();
        const std::string dir = tmpl;
        std::vector<Variant> v;
        struct Make {
            uint8_t create;
            uint8_t stored;
            const char* ext;
        } makes[] = {{kTypeFox, kTypeFox, ".fpt"},
                     {kTypeFoxOld, kTypeFoxOld, ".fpt"},
                     {kTypeClassicMemo, kTypeClassicMemo, ".dbt"},
                     {kTypeClassicMemo, kTypeClassicMemo2, ".dbt"}};
        int k = 0;
        for (const Make& m : makes) {
            std::string path = dir + "/make" + std::to_string(k++) + ".dbf";
            CreateOptions co;
            co.typeByte = m.create;
            if (!Table::create(FileSystem::local(), path, {{"id", 'C', 4}, {"divers", 'M'}, {"objet", 'M'}}, co))
                std::abort();
            uint32_t headerLength = 0, recordLength = 0, offsets[2] = {0, 0};
            int width = 0;
            {
                auto t = Table::open(FileSystem::local(), path, {Access::kExclusive});
                if (!t) std::abort();
                for (size_t i = 0; i < sizeof kPointers / sizeof kPointers[0]; ++i) {
                    Record blank = (*t)->blankRecord();
                    if (!(*t)->appendRecord(blank)) std::abort();
                }
                headerLength = (*t)->headerLength();
                recordLength = (*t)->recordLength();
                offsets[0] = (*t)->field(1).offset;
                offsets[1] = (*t)->field(2).offset;
                width = (*t)->field(1).width;
            }
            auto bytes = readWholeFile(FileSystem::local(), path);
            if (!bytes) std::abort();
            std::string img = std::move(*bytes);
            img[0] = static_cast<char>(m.stored);
            for (size_t i = 0; i < sizeof kPointers / sizeof kPointers[0]; ++i) {
                for (int f = 0; f < 2; ++f) {
                    // The second memo field points one block further.
                    uint32_t p = kPointers[i] + (f == 1 && kPointers[i] < 0xFFFFFFFF ? 1 : 0);
                    char* at = &img[headerLength + i * recordLength + offsets[f]];
                    if (width == 4) {
                        putLe32(at, p);
                    } else {
                        std::string digits = std::to_string(p);
                        if (digits.size() > 10) digits = digits.substr(0, 10);
                        std::string text(10 - digits.size(), ' ');
                        text += digits;
                        std::copy(text.begin(), text.end(), at);
                    }
                }
            }
            v.push_back({m.stored, m.ext, std::move(img)});
        }
        std::filesystem::remove_all(dir);
        return v;
    }();
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    auto& all = variants();
    const Variant& v = all[data[0] % all.size()];
    static MemoryFileSystem fs;
    fs.clear();
    fs.setMappable((data[0] / all.size()) % 2 != 0);
    const std::string dbf = "/fuzz/t.dbf";
    fs.put(dbf, v.table);
    fs.put(std::string("/fuzz/t") + v.memoExt, std::string(reinterpret_cast<const char*>(data + 1), size - 1));

    auto t = Table::open(fs, dbf, {.readOnly = true});
    if (!t) {
        if (t.status().message().empty()) std::abort();
        return 0;
    }
    Table& table = **t;
    if (table.recordCount() != sizeof kPointers / sizeof kPointers[0]) std::abort();
    // Each memo as valueInto reads it (nullopt: refused).
    std::vector<std::vector<std::optional<std::string>>> texts;
    Value value;
    Status st = table.scan([&](const Record& rec) {
        auto& row = texts.emplace_back();
        for (int i = 1; i < table.fieldCount(); ++i) {
            Status one = table.valueInto(rec, i, value);
            if (!one && one.message().empty()) std::abort();
            row.push_back(one ? std::optional(std::get<std::string>(value)) : std::nullopt);
        }
        return true;
    });
    if (!st) std::abort();  // the table itself is valid
    // The memo file read directly too, at every small block number.
    if (MemoFile* m = table.memo()) {
        for (uint32_t b = 0; b < 40; ++b) {
            auto r = m->read(b);
            if (!r && r.status().message().empty()) std::abort();
            auto again = m->view(b);
            if (r.isOk() != again.isOk() || (r && *r != *again)) std::abort();
        }
    }
    // Rows decoded with their memo texts: the same texts, and the scan ends
    // at the first row with a memo refused.
    size_t rows = 0;
    st = table.scanRows(
        [&](const FlatRow& row) {
            for (int i = 1; i < table.fieldCount(); ++i)
                if (texts[rows][size_t(i - 1)] != std::string(row.text(i))) std::abort();
            ++rows;
            return true;
        },
        {.helpers = 0, .memoTexts = true});
    size_t firstRefused = 0;
    while (firstRefused < texts.size() &&
           std::all_of(texts[firstRefused].begin(), texts[firstRefused].end(), [](const auto& t) { return t.has_value(); }))
        ++firstRefused;
    if (rows != firstRefused || st.isOk() != (firstRefused == texts.size())) std::abort();
    if (!st && st.message().empty()) std::abort();
    return 0;
}
