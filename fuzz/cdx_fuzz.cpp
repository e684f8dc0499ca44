// Compound index reader on arbitrary bytes: open, walk every tag both ways,
// seek, check, and try a few updates. Any outcome but a crash or a hang is fine.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/xbase/cdx.h"
#include "platform/xbase/memory_file.h"

using namespace gardalis::xbase;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    IndexOpenOptions options;
    // Mostly cached (fast); every eighth input re-reads pages on each call.
    options.cache = (size % 8) ? CachePolicy::kKeep : CachePolicy::kReloadEachCall;
    // Some tags typed, some left to the guess.
    options.keySpecOf = [](const TagInfo& t) {
        if (t.keyLength == 8 && (t.name.size() & 1)) return TagKeySpec{'N', 10, 2};
        if (t.keyLength <= 240 && (t.name.size() & 2)) return TagKeySpec{'C', t.keyLength, 0};
        return TagKeySpec{};
    };
    auto index = CompoundIndex::open(std::make_unique<MemoryFile>("fuzz.cdx", std::move(bytes)), options);
    if (!index) return 0;
    auto& ix = **index;
    const size_t bound = size / 512 * 488 + 16;  // more entries than the file can hold
    for (size_t t = 0; t < ix.tags().size(); ++t) {
        int tag = static_cast<int>(t);
        for (int dir = 0; dir < 2; ++dir) {
            IndexCursor c(ix, tag);
            auto more = dir == 0 ? c.first() : c.last();
            size_t n = 0;
            while (more && *more) {
                if (++n > bound) __builtin_trap();  // a walk that does not end
                more = dir == 0 ? c.next() : c.prev();
            }
        }
        if (!ix.tag(tag).usable()) continue;
        std::string key(static_cast<size_t>(ix.tag(tag).keyLength), 'K');
        IndexCursor c(ix, tag);
        (void)c.seek(key);
        (void)c.seekPrefix("K");
        (void)c.seekLastPrefix("K");
        (void)ix.contains(tag, key);
        for (uint32_t r = 1; r <= 30; ++r) (void)ix.insert(tag, key, r * 7);
        for (uint32_t r = 1; r <= 30; r += 2) (void)ix.remove(tag, key, r * 7);
        auto first = ix.firstEntry(tag);
        if (first && first->has_value()) (void)ix.remove(tag, (*first)->key, (*first)->recno);
    }
    (void)ix.check();
    return 0;
}
