// Building a compound index file in one go: the key lists, their sort, and
// the trees laid out full.
#include <algorithm>
#include <cstring>

#include "platform/xbase/cdx_internal.h"
#include "platform/xbase/index_key.h"

namespace gardalis::xbase {

using namespace cdx;

// -- KeyList ----------------------------------------------------------------------

void KeyList::reserve(size_t n) {
    m_keys.reserve(n * static_cast<size_t>(m_keyLength));
    m_recnos.reserve(n);
}

void KeyList::add(std::string_view key, uint32_t recno) {
    if (key.size() != static_cast<size_t>(m_keyLength) || m_keyLength <= 0) {
        m_valid = false;
        return;
    }
    m_keys.append(key.data(), key.size());
    m_recnos.push_back(recno);
}

bool KeyList::isSorted() const {
    size_t kl = static_cast<size_t>(m_keyLength);
    for (size_t i = 1; i < size(); ++i) {
        int c = std::memcmp(m_keys.data() + (i - 1) * kl, m_keys.data() + i * kl, kl);
        if (c > 0 || (c == 0 && m_recnos[i - 1] > m_recnos[i])) return false;
    }
    return true;
}

namespace {

// One sort item: eight key bytes from some offset on, big-endian, so that
// most comparisons are of two integers in the item itself.
struct SortItem {
    uint64_t chunk;
    uint32_t recno;
    uint32_t index;
};

uint64_t chunkAt(const char* key, size_t from, size_t keyLength) {
    if (from + 8 <= keyLength) return __builtin_bswap64(load64(key + from));
    const size_t left = from < keyLength ? keyLength - from : 0;  // fewer than eight
    if (left == 0) return 0;
    // The key's last eight bytes, those before `from` shifted out.
    if (keyLength >= 8) return __builtin_bswap64(load64(key + keyLength - 8)) << (8 * (8 - left));
    uint64_t v = 0;
    for (size_t j = 0; j < left; ++j) v |= uint64_t(static_cast<uint8_t>(key[from + j])) << (56 - 8 * j);
    return v;
}

using ItemIt = std::vector<SortItem>::iterator;
constexpr ptrdiff_t kRadixMin = 4096;  // smaller runs: a comparison sort is cheaper
constexpr ptrdiff_t kWideRadixMin = 65536;  // from there, 16-bit digits: fewer passes over the items

// Stable sort of [b, e) by chunk: items already in record order stay so
// among equal chunks. Digits of `Bits` bits; those that are the same in
// every item cost no pass, and the counts of the others are made in one read.
template <int Bits>
void radixPasses(SortItem* items, size_t n) {
    constexpr size_t kBuckets = size_t(1) << Bits;
    constexpr uint64_t kDigit = kBuckets - 1;
    uint64_t varying = 0;
    for (size_t i = 1; i < n; ++i) varying |= items[i].chunk ^ items[0].chunk;
    int shifts[64 / Bits];
    int passes = 0;
    for (int shift = 0; shift < 64; shift += Bits)
        if ((varying >> shift) & kDigit) shifts[passes++] = shift;
    if (passes == 0) return;
    std::vector<size_t> count(kBuckets * static_cast<size_t>(passes), 0);
    for (size_t i = 0; i < n; ++i)
        for (int p = 0; p < passes; ++p) ++count[size_t(p) * kBuckets + ((items[i].chunk >> shifts[p]) & kDigit)];
    std::vector<SortItem> buf(n);
    SortItem* src = items;
    SortItem* dst = buf.data();
    for (int p = 0; p < passes; ++p) {
        size_t* c = count.data() + size_t(p) * kBuckets;
        size_t sum = 0;
        for (size_t k = 0; k < kBuckets; ++k) {
            const size_t here = c[k];
            c[k] = sum;
            sum += here;
        }
        const int shift = shifts[p];
        for (size_t i = 0; i < n; ++i) dst[c[(src[i].chunk >> shift) & kDigit]++] = src[i];
        std::swap(src, dst);
    }
    if (src != items) std::copy(src, src + n, items);
}

void radixByChunk(ItemIt b, ItemIt e) {
    if (e - b >= kWideRadixMin) radixPasses<16>(&*b, static_cast<size_t>(e - b));
    else radixPasses<8>(&*b, static_cast<size_t>(e - b));
}

// Sorts items whose keys agree on bytes [0, at) by the rest of the key,
// eight bytes at a time, then by record number. `recnoOrdered`: the run is
// in record order, so a stable sort by chunk is enough.
void sortRun(ItemIt b, ItemIt e, size_t at, const char* keys, size_t kl, bool recnoOrdered) {
    if (e - b < 2) return;
    size_t next = at + 8;
    // Bytes every key of the run shares (a common start of text) cost no sort.
    while (true) {
        bool alike = true;
        for (auto it = b; it != e; ++it) {
            it->chunk = chunkAt(keys + size_t(it->index) * kl, at, kl);
            alike = alike && it->chunk == b->chunk;
        }
        if (!alike || next >= kl) break;
        at = next;
        next = at + 8;
    }
    if (recnoOrdered && e - b >= kRadixMin) {
        radixByChunk(b, e);
    } else {
        std::sort(b, e, [](const SortItem& x, const SortItem& y) {
            return x.chunk != y.chunk ? x.chunk < y.chunk : x.recno < y.recno;
        });
    }
    if (next >= kl) return;
    for (auto r = b; r != e;) {
        auto s = r + 1;
        while (s != e && s->chunk == r->chunk) ++s;
        if (s - r > 1) {
            // Runs of one repeated key are in record order already.
            const char* first = keys + size_t(r->index) * kl + next;
            bool same = true;
            for (auto it = r + 1; it != s && same; ++it)
                same = std::memcmp(first, keys + size_t(it->index) * kl + next, kl - next) == 0;
            if (!same) sortRun(r, s, next, keys, kl, true);
        }
        r = s;
    }
}

}  // namespace

void KeyList::sort() {
    size_t n = size();
    if (n < 2 || isSorted()) return;
    size_t kl = static_cast<size_t>(m_keyLength);
    std::vector<SortItem> items(n);
    bool recnoOrdered = true;
    for (size_t i = 0; i < n; ++i) {
        items[i] = {0, m_recnos[i], static_cast<uint32_t>(i)};
        if (i && m_recnos[i] < m_recnos[i - 1]) recnoOrdered = false;
    }
    sortRun(items.begin(), items.end(), 0, m_keys.data(), kl, recnoOrdered);
    std::string sorted(n * kl, '\0');
    for (size_t i = 0; i < n; ++i) {
        std::memcpy(sorted.data() + i * kl, m_keys.data() + size_t(items[i].index) * kl, kl);
        m_recnos[i] = items[i].recno;
    }
    m_keys.swap(sorted);
}

// -- Building a fresh file (3.9) ------------------------------------------------------
//
// One way for both builds: the keys of each tag come in order (sorted in
// memory, or merged from sorted runs), pass once to decide where the leaves
// end, and once more to be written; pages go to a sink, the whole image in
// memory or the file itself.

namespace {

// Pages a tag's tree takes: its leaves, packed as full as they go, then
// interior levels of full nodes.
struct TreePlan {
    std::vector<uint16_t> leafKeys;  // keys in each leaf
    std::vector<uint16_t> packs;     // each key's packing (see encodeLeaf), when kept
    size_t leaves = 1;               // an empty tag: one empty root leaf
    std::vector<size_t> levelNodes;  // interior nodes per level, bottom up
    size_t pages = 1;                // nodes only
};

TreePlan planOf(std::vector<uint16_t> leafKeys, int keyLength, std::vector<uint16_t> packs = {}) {
    TreePlan plan;
    plan.packs = std::move(packs);
    plan.leaves = std::max<size_t>(leafKeys.size(), 1);
    plan.leafKeys = std::move(leafKeys);
    const size_t cap = interiorCapacity(keyLength);
    size_t below = plan.leaves;
    plan.pages = below;
    while (below > 1) {
        const size_t nodes = (below + cap - 1) / cap;
        plan.levelNodes.push_back(nodes);
        plan.pages += nodes;
        below = nodes;
    }
    return plan;
}

// Decides where leaves end, keys given in order: a key that does not fit in
// the leaf being filled starts the next one.
class LeafPacker {
public:
    LeafPacker(int keyLength, uint8_t fill)
        : m_keyLength(keyLength), m_fill(fill), m_prev(static_cast<size_t>(keyLength), '\0') {}

    // Counts `key` in the leaf it goes to (a new one when it does not fit);
    // its packing in that leaf goes to `packs` when not null.
    void add(const char* key, uint32_t recno, std::vector<uint16_t>& leafKeys, std::vector<uint16_t>* packs = nullptr) {
        if (startsLeaf(key, recno)) leafKeys.push_back(1);
        else ++leafKeys.back();
        if (packs) packs->push_back(static_cast<uint16_t>(m_lastDup << 8 | m_prevTrl));
    }

private:
    // True when `key` starts a leaf (the first key does).
    bool startsLeaf(const char* key, uint32_t recno) {
        bool starts = m_inLeaf == 0;
        if (!starts) {
            const PackedKey p = packKey(key, m_prev.data(), m_prevTrl, m_keyLength, m_fill);
            const uint32_t maxRec = std::max(m_maxRec, recno);
            if (maxRec > m_layout.recMask) m_layout = leafLayout(m_keyLength, maxRec, false);
            const size_t need = m_bytes + static_cast<size_t>(p.bytes) +
                                (m_inLeaf + 1) * static_cast<size_t>(m_layout.entrySize);
            starts = need > kLeafSpace;
            if (!starts) {
                m_lastDup = p.dup;
                m_bytes += static_cast<size_t>(p.bytes);
                m_maxRec = maxRec;
                m_prevTrl = p.trl;
                ++m_inLeaf;
            }
        }
        if (starts) {
            m_lastDup = 0;
            m_prevTrl = trailingFill(key, m_keyLength, m_fill);
            m_bytes = static_cast<size_t>(m_keyLength - m_prevTrl);
            m_maxRec = recno;
            m_layout = leafLayout(m_keyLength, recno, false);
            m_inLeaf = 1;
        }
        std::memcpy(m_prev.data(), key, m_prev.size());
        return starts;
    }

    int m_keyLength;
    uint8_t m_fill;
    std::string m_prev;
    size_t m_inLeaf = 0;
    size_t m_bytes = 0;
    uint32_t m_maxRec = 0;
    int m_prevTrl = 0;  // of the last key
    int m_lastDup = 0;
    LeafLayout m_layout{};
};

// Where the pages of a build go.
class PageSink {
public:
    virtual ~PageSink() = default;
    // Room for `length` bytes at `offset`, zeros, to fill before the next call.
    virtual uint8_t* at(uint64_t offset, size_t length) = 0;
};

// Into an image of the whole file, made of zeros.
class ImageSink final : public PageSink {
public:
    explicit ImageSink(std::string& image) : m_image(image) {}
    uint8_t* at(uint64_t offset, size_t) override { return reinterpret_cast<uint8_t*>(m_image.data()) + offset; }

private:
    std::string& m_image;
};

// Into a file, pages that follow each other gathered into large writes.
class FileSink final : public PageSink {
public:
    explicit FileSink(File& file) : m_file(file) { m_buffer.reserve(kBuffer); }
    uint8_t* at(uint64_t offset, size_t length) override {
        if (!m_buffer.empty() && (offset != m_at + m_buffer.size() || m_buffer.size() + length > kBuffer))
            (void)flush();  // a failure is kept, and the last flush() reports it
        if (m_buffer.empty()) m_at = offset;
        const size_t old = m_buffer.size();
        m_buffer.resize(old + length, '\0');  // within the capacity reserved: pointers given stay valid
        return reinterpret_cast<uint8_t*>(m_buffer.data()) + old;
    }
    // What is gathered goes out; the first failure is kept.
    Status flush() {
        if (m_failed.isOk() && !m_buffer.empty()) m_failed = m_file.write(m_at, m_buffer);
        m_buffer.clear();
        return m_failed;
    }

private:
    static constexpr size_t kBuffer = 256 * 1024;
    File& m_file;
    std::string m_buffer;
    uint64_t m_at = 0;
    Status m_failed;
};

// Writes a planned tree at `first` (consecutive pages), keys given in the
// order planned. Levels go top down: the root first, right after its tag
// header, so that a call reading the header can take the root page in the
// same read. Each node goes out as soon as it is full: one node per level
// is held.
class TreeEmitter {
public:
    TreeEmitter(const TreePlan& plan, int keyLength, uint8_t fill, uint32_t first, PageSink& sink)
        : m_keyLength(keyLength), m_cap(interiorCapacity(keyLength)), m_sink(sink), m_leafKeys(plan.leafKeys),
          m_packs(plan.packs) {
        const size_t levels = plan.levelNodes.size() + 1;  // 0 = leaves
        m_count.push_back(plan.leaves);
        m_count.insert(m_count.end(), plan.levelNodes.begin(), plan.levelNodes.end());
        m_start.resize(levels);
        uint32_t at = first;
        for (size_t lv = levels; lv-- > 0;) {
            m_start[lv] = at;
            at += static_cast<uint32_t>(m_count[lv] * kPage);
        }
        m_nodes.resize(levels);
        m_done.assign(levels, 0);
        for (CdxNode& n : m_nodes) {
            n.keyLength = keyLength;
            n.fill = fill;
        }
        m_nodes[0].attributes = kAttrLeaf;
    }

    void add(const char* key, uint32_t recno) {
        CdxNode& leaf = m_nodes[0];
        leaf.keys.append(key, static_cast<size_t>(m_keyLength));
        leaf.recnos.push_back(recno);
        const size_t i = m_done[0];
        if (i < m_leafKeys.size() && leaf.count() == m_leafKeys[i]) emitLeaf();
    }

    // The root's offset; kDamaged if the keys were not those planned (a
    // file that would not read back is never written as a success).
    Result<uint32_t> finish() {
        if (m_done[0] < m_count[0]) emitLeaf();
        bool asPlanned = m_fits && m_nodes[0].count() == 0;
        for (size_t lv = 0; lv < m_count.size(); ++lv) asPlanned = asPlanned && m_done[lv] == m_count[lv];
        if (!asPlanned) return Status{Code::kDamaged, "Construction d'index incohérente : les pages prévues ne suffisent pas"};
        return m_start.back();
    }

private:
    uint32_t nodeOffset(size_t lv, size_t j) const { return m_start[lv] + static_cast<uint32_t>(j * kPage); }

    void emitLeaf() {
        CdxNode& n = m_nodes[0];
        const size_t i = m_done[0]++;
        if (i >= m_count[0]) return;  // more leaves than planned: finish() says so
        const uint32_t offset = nodeOffset(0, i);
        n.offset = offset;
        n.attributes = kAttrLeaf | (m_count.size() == 1 ? kAttrRoot : 0);
        n.left = i == 0 ? kNone : offset - kPage;
        n.right = i + 1 == m_count[0] ? kNone : offset + kPage;
        // The packing worked out by the plan, when it was kept.
        const bool packed = !m_packs.empty();
        const bool planned = !packed || m_keysDone + n.count() <= m_packs.size();
        const uint16_t* packs = packed && planned ? m_packs.data() + m_keysDone : nullptr;
        m_keysDone += n.count();
        m_fits = planned && encodeLeaf(n, m_sink.at(offset, kPage), packs) && m_fits;
        if (n.count() > 0 && m_count.size() > 1) pushUp(1, n.key(n.count() - 1), n.recnos.back(), offset);
        n.clearEntries();
    }

    // One more entry for the node being filled at level `lv`.
    void pushUp(size_t lv, std::string_view key, uint32_t recno, uint32_t child) {
        CdxNode& n = m_nodes[lv];
        n.keys.append(key.data(), key.size());
        n.recnos.push_back(recno);
        n.children.push_back(child);
        const size_t j = m_done[lv];
        const size_t entries = std::min(m_cap, m_count[lv - 1] - j * m_cap);
        if (n.count() < entries) return;
        ++m_done[lv];
        if (j >= m_count[lv]) return;  // more than planned: finish() says so
        const bool top = lv + 1 == m_count.size();
        const uint32_t offset = nodeOffset(lv, j);
        n.offset = offset;
        n.attributes = top ? kAttrRoot : 0;
        n.left = j == 0 ? kNone : offset - kPage;
        n.right = j + 1 == m_count[lv] ? kNone : offset + kPage;
        m_fits = encodeInterior(n, m_sink.at(offset, kPage)) && m_fits;
        if (!top) pushUp(lv + 1, n.key(n.count() - 1), n.recnos.back(), offset);
        n.clearEntries();
    }

    int m_keyLength;
    size_t m_cap;
    PageSink& m_sink;
    const std::vector<uint16_t>& m_leafKeys;
    const std::vector<uint16_t>& m_packs;
    size_t m_keysDone = 0;  // keys written in leaves
    std::vector<size_t> m_count;   // nodes per level, 0 = leaves
    std::vector<uint32_t> m_start;  // offset of each level's first node
    std::vector<CdxNode> m_nodes;   // the node being filled at each level
    std::vector<size_t> m_done;     // nodes written per level
    bool m_fits = true;             // every node held its entries
};

// The keys of one tag in (key, record number) order: sorted runs of the
// scratch file and one sorted list in memory, merged.
class MergedKeys {
public:
    MergedKeys(int keyLength, const KeyList* memory, File* scratch = nullptr,
               const std::vector<std::pair<uint64_t, size_t>>* runs = nullptr, size_t bufferBytes = 0)
        : m_keyLength(static_cast<size_t>(keyLength)) {
        if (runs) {
            const size_t entry = m_keyLength + 4;
            const size_t perRead = std::max<size_t>(1, bufferBytes / entry);
            for (const auto& [offset, count] : *runs) {
                Source s;
                s.file = scratch;
                s.fileAt = offset;
                s.left = count;
                s.perRead = perRead;
                m_sources.push_back(std::move(s));
            }
        }
        Source s;
        s.list = memory;
        m_sources.push_back(std::move(s));
        if (m_sources.size() == 1) m_only = memory;
    }

    // Moves to the next key (then key() and recno()); false at the end, or
    // when the scratch file cannot be read (status() says so).
    bool next() {
        if (m_only) {  // one list in memory: no merge
            if (m_index == m_only->size()) return false;
            m_key = m_only->key(m_index).data();
            m_recno = m_only->recno(m_index);
            ++m_index;
            return true;
        }
        if (!m_started) {
            m_started = true;
            for (Source& s : m_sources)
                if (!push(s)) return false;
        } else if (m_current && !push(*m_current)) {
            return false;
        }
        m_current = nullptr;
        if (m_heap.empty()) return false;
        std::pop_heap(m_heap.begin(), m_heap.end(), Later{m_keyLength});
        m_current = m_heap.back();
        m_heap.pop_back();
        m_key = m_current->key;
        m_recno = m_current->recno;
        return true;
    }
    const char* key() const { return m_key; }
    uint32_t recno() const { return m_recno; }
    const Status& status() const { return m_status; }

private:
    struct Source {
        const KeyList* list = nullptr;  // a list in memory, or entries of the file
        size_t index = 0;
        File* file = nullptr;
        uint64_t fileAt = 0;
        size_t left = 0;  // entries not read yet
        size_t perRead = 0;
        std::string buffer;
        size_t pos = 0;
        const char* key = nullptr;
        uint64_t head = 0;  // the first eight bytes of the key, big-endian
        uint32_t recno = 0;
    };
    // Orders the heap: the smallest (key, record number) on top; the first
    // eight key bytes, kept as a number, decide most comparisons.
    struct Later {
        size_t keyLength;
        bool operator()(const Source* a, const Source* b) const {
            if (a->head != b->head) return a->head > b->head;
            const int c = keyLength > 8 ? std::memcmp(a->key + 8, b->key + 8, keyLength - 8) : 0;
            return c != 0 ? c > 0 : a->recno > b->recno;
        }
    };

    // Moves `s` to its next entry and back into the heap, if it has one;
    // false when the scratch file cannot be read.
    bool push(Source& s) {
        if (s.list) {
            if (s.index == s.list->size()) return true;
            s.key = s.list->key(s.index).data();
            s.recno = s.list->recno(s.index);
            ++s.index;
        } else {
            const size_t entry = m_keyLength + 4;
            if (s.pos == s.buffer.size()) {
                if (s.left == 0) return true;
                const size_t n = std::min(s.left, s.perRead);
                s.buffer.resize(n * entry);
                m_status = s.file->readExact(s.fileAt, s.buffer.data(), s.buffer.size());
                if (!m_status) return false;
                s.fileAt += s.buffer.size();
                s.left -= n;
                s.pos = 0;
            }
            s.key = s.buffer.data() + s.pos;
            s.recno = le32(reinterpret_cast<const uint8_t*>(s.key) + m_keyLength);
            s.pos += entry;
        }
        s.head = chunkAt(s.key, 0, m_keyLength);
        m_heap.push_back(&s);
        std::push_heap(m_heap.begin(), m_heap.end(), Later{m_keyLength});
        return true;
    }

    size_t m_keyLength;
    std::vector<Source> m_sources;
    std::vector<Source*> m_heap;
    Source* m_current = nullptr;
    bool m_started = false;
    const KeyList* m_only = nullptr;  // the one source, a list in memory
    size_t m_index = 0;               // in it
    const char* m_key = nullptr;
    uint32_t m_recno = 0;
    Status m_status;
};

Status invalidBuild(const std::string& what) { return {Code::kInvalidArgument, what}; }

// The checks of a tag's definition, before any key is looked at; adds its
// directory name to `names`.
Status checkTagDefinition(const TagBuild& t, std::vector<std::string>& names) {
    std::string name = upperAscii(t.name);
    if (!validTagName(name)) return invalidBuild("Nom d'étiquette d'index invalide : « " + t.name + " »");
    if (std::find(names.begin(), names.end(), name) != names.end())
        return invalidBuild("Étiquette d'index en double : « " + name + " »");
    if (keyLength(t.key.type, t.key.width) == 0)
        return invalidBuild("Pas de clé d'index possible pour le champ de l'étiquette « " + name + " »");
    std::string expr = t.keyExpression.empty() ? lowerAscii(t.name) : t.keyExpression;
    if (expr.size() + 2 > kPoolSize)
        return invalidBuild("Expression de clé trop longue pour l'étiquette « " + name + " »");
    names.push_back(std::move(name));
    return {};
}

// The tree a tag's keys make, given in order; refuses record number 0 and,
// on a candidate tag, a key held twice (1884).
// The packing of each key is kept when `keepPacks` (keys held in memory:
// two bytes more for each, and no packing again when the leaves are written).
Result<TreePlan> planTag(const TagBuild& t, const std::string& name, MergedKeys& keys,
                         const IndexBuildOptions& options, bool keepPacks) {
    const int kl = keyLength(t.key.type, t.key.width);
    LeafPacker packer(kl, keyFillByte(t.key.type));
    std::string prev;
    uint32_t prevRecno = 0;
    std::vector<uint16_t> leafKeys, packs;
    if (keepPacks) packs.reserve(t.keys.size());
    while (keys.next()) {
        const std::string_view key(keys.key(), static_cast<size_t>(kl));
        if (keys.recno() == 0) return invalidBuild("Numéro d'enregistrement 0 dans l'étiquette « " + name + " »");
        if (t.candidate && prevRecno != 0 && key == prev)
            return Status{Code::kDuplicateKey, "Valeur en double « " + keyDisplayText(t.key.type, key, options.codePage) +
                                                   " » dans la clé candidate " + name + " de la table « " +
                                                   (options.tablePath.empty() ? "?" : options.tablePath) +
                                                   " » (enregistrements " + std::to_string(prevRecno) + " et " +
                                                   std::to_string(keys.recno()) + ")"};
        if (t.candidate) {
            prev.assign(key);
            prevRecno = keys.recno();
        }
        packer.add(keys.key(), keys.recno(), leafKeys, keepPacks ? &packs : nullptr);
    }
    GARDALIS_RETURN_IF_ERROR(keys.status());
    return planOf(std::move(leafKeys), kl, std::move(packs));
}

// Writes a tree of keys given in order at `first`; returns its root.
Result<uint32_t> emitKeys(const TreePlan& plan, int keyLength, uint8_t fill, uint32_t first, MergedKeys& keys,
                          PageSink& sink) {
    TreeEmitter emitter(plan, keyLength, fill, first, sink);
    while (keys.next()) emitter.add(keys.key(), keys.recno());
    GARDALIS_RETURN_IF_ERROR(keys.status());
    return emitter.finish();
}

// Where everything goes in the file, once every tag's plan is known.
struct FileLayout {
    std::vector<uint32_t> headers;  // of the tags, in the order given
    KeyList dir{kDirectoryKeyLength};
    TreePlan dirPlan;
    uint64_t total = 0;
};

// The directory sits at 1024 and its size depends on the header offsets it
// holds: grow it until the layout stops moving.
Result<FileLayout> layOut(const std::vector<std::string>& names, const std::vector<TreePlan>& plans) {
    std::vector<size_t> order(names.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });
    FileLayout layout;
    layout.headers.resize(names.size());
    size_t dirPages = 1;
    for (int round = 0;; ++round) {
        uint64_t at = kFirstNode + uint64_t(dirPages) * kPage;
        for (size_t i = 0; i < names.size(); ++i) {
            layout.headers[i] = static_cast<uint32_t>(std::min<uint64_t>(at, kMaxFileSize));
            at += kHeaderSize + uint64_t(plans[i].pages) * kPage;
        }
        if (at > kMaxFileSize) return Status{Code::kDoesNotFit, "Fichier d'index trop grand"};
        layout.dir = KeyList(kDirectoryKeyLength);
        for (size_t i : order) {
            std::string padded = names[i];
            padded.resize(kDirectoryKeyLength, ' ');
            layout.dir.add(padded, layout.headers[i]);
        }
        LeafPacker packer(kDirectoryKeyLength, kCharacterFill);
        std::vector<uint16_t> leafKeys;
        for (size_t i = 0; i < layout.dir.size(); ++i) packer.add(layout.dir.key(i).data(), layout.dir.recno(i), leafKeys);
        layout.dirPlan = planOf(std::move(leafKeys), kDirectoryKeyLength);
        if (layout.dirPlan.pages <= dirPages || round > 8) break;
        dirPages = layout.dirPlan.pages;
    }
    layout.total = kFirstNode + uint64_t(dirPages) * kPage;
    for (const TreePlan& p : plans) layout.total += kHeaderSize + uint64_t(p.pages) * kPage;
    return layout;
}

// The file header and the directory.
Status emitDirectory(const FileLayout& layout, PageSink& sink) {
    encodeTagHeader(sink.at(0, kHeaderSize), kFirstNode, kDirectoryKeyLength, kDirectoryOptions, false, {}, {});
    MergedKeys keys(kDirectoryKeyLength, &layout.dir);
    auto root = emitKeys(layout.dirPlan, kDirectoryKeyLength, kCharacterFill, kFirstNode, keys, sink);
    return root.status();
}

// A tag's header, then its tree.
Status emitTag(const TagBuild& t, const TreePlan& plan, uint32_t header, MergedKeys& keys, PageSink& sink) {
    const int kl = keyLength(t.key.type, t.key.width);
    const std::string expr = t.keyExpression.empty() ? lowerAscii(t.name) : t.keyExpression;
    const uint8_t opts = kPlainTagOptions | (t.candidate ? kTagCandidate : 0);
    encodeTagHeader(sink.at(header, kHeaderSize), header + kHeaderSize, kl, opts, t.descending, expr, {});
    auto root = emitKeys(plan, kl, keyFillByte(t.key.type), header + kHeaderSize, keys, sink);
    return root.status();
}

}  // namespace

Result<std::string> CompoundIndex::buildImage(std::vector<TagBuild>& tags, const IndexBuildOptions& options) {
    std::vector<std::string> names;
    for (auto& t : tags) {
        GARDALIS_RETURN_IF_ERROR(checkTagDefinition(t, names));
        if (t.keys.keyLength() != keyLength(t.key.type, t.key.width) || !t.keys.valid())
            return invalidBuild("Clés de longueur incorrecte pour l'étiquette « " + names.back() + " »");
    }
    std::vector<TreePlan> plans;
    for (size_t i = 0; i < tags.size(); ++i) {
        tags[i].keys.sort();
        MergedKeys keys(tags[i].keys.keyLength(), &tags[i].keys);
        auto plan = planTag(tags[i], names[i], keys, options, true);
        if (!plan) return plan.status();
        plans.push_back(std::move(*plan));
    }
    auto layout = layOut(names, plans);
    if (!layout) return layout.status();
    std::string image(static_cast<size_t>(layout->total), '\0');
    ImageSink sink(image);
    GARDALIS_RETURN_IF_ERROR(emitDirectory(*layout, sink));
    for (size_t i = 0; i < tags.size(); ++i) {
        MergedKeys keys(tags[i].keys.keyLength(), &tags[i].keys);
        GARDALIS_RETURN_IF_ERROR(emitTag(tags[i], plans[i], layout->headers[i], keys, sink));
    }
    return image;
}

namespace {

// The image of a build, the table named after the index when the options name none.
Result<std::string> imageFor(const std::string& path, std::vector<TagBuild>& tags, IndexBuildOptions options) {
    if (options.tablePath.empty()) options.tablePath = withExtension(path, kTableExtension);
    return CompoundIndex::buildImage(tags, options);
}

// Writes through `temp`, renamed over `path` once whole (and synced when
// asked); a failure removes `temp` and leaves `path` as it was.
template <class Write>
Status replaceThrough(FileSystem& fs, const std::string& path, bool sync, Write write) {
    const std::string temp = path + kReplacementSuffix;
    Status st;
    {
        auto file = fs.open(temp, OpenMode::kCreate);
        if (!file) return file.status();
        st = write(**file);
        if (st && sync) st = (*file)->sync();
    }
    if (st) st = fs.rename(temp, path);
    if (!st) {
        fs.discard(temp);
        return st;
    }
    return fs.syncDir(dirName(path));
}

}  // namespace

Status CompoundIndex::build(FileSystem& fs, const std::string& path, std::vector<TagBuild>& tags,
                            const IndexBuildOptions& options) {
    auto image = imageFor(path, tags, options);
    if (!image) return image.status();
    return writeWholeFile(fs, path, *image, OpenMode::kCreate, options.sync);
}

Status CompoundIndex::rebuild(FileSystem& fs, const std::string& path, std::vector<TagBuild>& tags,
                              const IndexBuildOptions& options) {
    auto image = imageFor(path, tags, options);
    if (!image) return image.status();
    return replaceThrough(fs, path, options.sync, [&](File& file) { return file.write(0, *image); });
}

// -- Building in bounded memory --------------------------------------------------------

IndexBuilder::IndexBuilder(FileSystem& fs, std::string path, std::vector<TagBuild> tags, IndexBuildOptions options,
                           size_t memoryBudget)
    : m_fs(fs), m_path(std::move(path)), m_tags(std::move(tags)), m_options(std::move(options)),
      m_budget(std::max<size_t>(memoryBudget, 1)) {
    if (m_options.tablePath.empty()) m_options.tablePath = withExtension(m_path, kTableExtension);
    for (TagBuild& t : m_tags) {
        const int kl = keyLength(t.key.type, t.key.width);
        t.keys = KeyList(kl);
        m_entryBytes.push_back(static_cast<size_t>(kl) + sizeof(uint32_t));
    }
    m_runs.resize(m_tags.size());
}

IndexBuilder::~IndexBuilder() {
    if (!m_scratch) return;
    m_scratch.reset();
    m_fs.discard(m_scratchPath);  // a scratch file left behind holds nothing needed
}

void IndexBuilder::expectRecords(size_t records) {
    size_t perRecord = 0;
    for (size_t b : m_entryBytes) perRecord += b;
    // Each list grows to the records of one run at most.
    const size_t perRun = perRecord ? std::min(records, m_budget / perRecord + 1) : records;
    for (TagBuild& t : m_tags) t.keys.reserve(perRun);
}

Status IndexBuilder::spill() {
    if (!m_scratch) {
        m_scratchPath = m_path + ".tri";
        auto file = m_fs.open(m_scratchPath, OpenMode::kCreate);
        if (!file) return file.status();
        m_scratch = std::move(*file);
    }
    constexpr size_t kWrite = 1 << 20;
    std::string out;
    for (size_t t = 0; t < m_tags.size(); ++t) {
        KeyList& keys = m_tags[t].keys;
        if (keys.size() == 0) continue;
        keys.sort();
        m_runs[t].emplace_back(m_scratchEnd, keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            out.append(keys.key(i));
            uint8_t r[4];
            putLe32(r, keys.recno(i));
            out.append(reinterpret_cast<const char*>(r), sizeof r);
            if (out.size() >= kWrite || i + 1 == keys.size()) {
                GARDALIS_RETURN_IF_ERROR(m_scratch->write(m_scratchEnd, out));
                m_scratchEnd += out.size();
                out.clear();
            }
        }
        keys.clear();
    }
    m_held = 0;
    ++m_spills;
    return {};
}

Status IndexBuilder::finish() {
    std::vector<std::string> names;
    for (const TagBuild& t : m_tags) GARDALIS_RETURN_IF_ERROR(checkTagDefinition(t, names));
    // One tag's runs are read at a time, through buffers of half the budget in all.
    auto keysOf = [&](size_t t) {
        const size_t buffer = std::clamp<size_t>(m_budget / (2 * (m_runs[t].size() + 1)), 4096, 1 << 20);
        return MergedKeys(m_tags[t].keys.keyLength(), &m_tags[t].keys, m_scratch.get(), &m_runs[t], buffer);
    };
    std::vector<TreePlan> plans;
    for (size_t t = 0; t < m_tags.size(); ++t) {
        m_tags[t].keys.sort();
        MergedKeys keys = keysOf(t);
        auto plan = planTag(m_tags[t], names[t], keys, m_options, m_runs[t].empty());
        if (!plan) return plan.status();
        plans.push_back(std::move(*plan));
    }
    auto layout = layOut(names, plans);
    if (!layout) return layout.status();
    return replaceThrough(m_fs, m_path, m_options.sync, [&](File& file) -> Status {
        FileSink sink(file);
        GARDALIS_RETURN_IF_ERROR(emitDirectory(*layout, sink));
        for (size_t t = 0; t < m_tags.size(); ++t) {
            MergedKeys keys = keysOf(t);
            GARDALIS_RETURN_IF_ERROR(emitTag(m_tags[t], plans[t], layout->headers[t], keys, sink));
        }
        return sink.flush();
    });
}

}  // namespace gardalis::xbase
