// Internals of the compound index shared by its source files (cdx_*.cpp):
// the on-disk layout, the decoded node, its coding and the search in it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__) && !defined(GARDALIS_PLAIN_FIELD_SCAN)
#include <emmintrin.h>
#endif

#include "platform/xbase/ascii.h"
#include "platform/xbase/bytes.h"
#include "platform/xbase/cdx.h"

namespace gardalis::xbase {

namespace cdx {

// -- On-disk layout -----------------------------------------------------------
constexpr uint32_t kPage = 512;               // every node; a tag header is two
constexpr uint32_t kHeaderSize = 1024;        // a tag header (the file header too)
constexpr uint32_t kNone = 0xFFFFFFFF;        // "no page" in sibling pointers
constexpr uint32_t kFreeListNone = 0;         // what the reference writer writes
constexpr uint32_t kFirstNode = kHeaderSize;  // pages below belong to the file header
constexpr uint64_t kMaxFileSize = 0xFFFFF000ull;  // pointers are 32-bit byte offsets

// Tag header fields (3.2).
constexpr size_t kHdrRoot = 0;            // LE32 root node offset
constexpr size_t kHdrFreeList = 4;        // LE32 first free page; 0 / -1 = none
constexpr size_t kHdrCounter = 8;         // change counter, left 0
constexpr size_t kHdrKeyLength = 12;      // LE16
constexpr size_t kHdrOptions = 14;        // option bits
constexpr size_t kHdrSignature = 15;
constexpr size_t kHdrFixedPart = 16;      // what a call re-reads to see a new root
constexpr size_t kHdrCollation = 494;     // 8 bytes, 0-padded name
constexpr size_t kHdrCollationSize = 8;
constexpr size_t kHdrDescending = 502;    // LE16: 0 ascending, 1 descending
constexpr size_t kHdrForOffset = 504;     // LE16 offset of the FOR text in the pool
constexpr size_t kHdrForLength = 506;     // LE16 incl. its 0
constexpr size_t kHdrKeyExprOffset = 508; // LE16 offset of the key text in the pool
constexpr size_t kHdrKeyExprLength = 510; // LE16 incl. its 0
constexpr size_t kHdrPool = 512;          // expression pool
constexpr size_t kPoolSize = 512;

constexpr uint8_t kSignaturePlain = 0x01;
constexpr uint8_t kSignatureCollated = 0x02;
constexpr uint8_t kSignatureBinary = 0x05;
constexpr uint8_t kDirectoryOptions = kTagDirectory | kTagCompound | kTagCompact;  // 0xE0
constexpr uint8_t kPlainTagOptions = kTagCompound | kTagCompact;                   // 0x60
constexpr int kDirectoryKeyLength = 10;

// Node header, common to both kinds (3.5).
constexpr size_t kNodeAttributes = 0;  // LE16
constexpr size_t kNodeCount = 2;       // LE16
constexpr size_t kNodeLeft = 4;        // LE32
constexpr size_t kNodeRight = 8;       // LE32
constexpr uint16_t kAttrRoot = 0x01;
constexpr uint16_t kAttrLeaf = 0x02;
constexpr uint16_t kAttrKnown = 0x03;  // 0x04 and the rest are ignored

// Interior nodes: entries of key + BE32 recno + BE32 child from byte 12.
constexpr size_t kInteriorEntries = 12;
constexpr size_t kInteriorSpace = kPage - kInteriorEntries;  // 500
constexpr size_t kInteriorEntryExtra = 8;

// Leaf nodes (3.6).
constexpr size_t kLeafFree = 12;       // LE16 free bytes
constexpr size_t kLeafRecMask = 14;    // LE32
constexpr size_t kLeafDupMask = 18;
constexpr size_t kLeafTrlMask = 19;
constexpr size_t kLeafRecBits = 20;
constexpr size_t kLeafDupBits = 21;
constexpr size_t kLeafTrlBits = 22;
constexpr size_t kLeafEntrySize = 23;
constexpr size_t kLeafEntries = 24;
constexpr size_t kLeafSpace = kPage - kLeafEntries;  // 488
constexpr int kEmptyLeafEntrySize = 3;  // what the reference writer uses on empty leaves
constexpr int kMaxEntrySize = 8;        // an entry is read as one 64-bit integer

constexpr int kMaxDepth = 32;              // far deeper than any real tree: a loop
// What the walks find wrong in a damaged tree.
constexpr const char* kTreeTooDeep = "arbre trop profond (boucle entre pages)";
constexpr const char* kEntriesOutOfOrder = "entrées hors d'ordre dans la feuille";
constexpr const char* kLeavesOutOfOrder = "feuilles hors d'ordre (boucle entre pages)";
constexpr const char* kEndlessChain = "chaîne de feuilles sans fin";
constexpr const char* kNeighbourNotLeaf = "voisine d'une feuille qui n'est pas une feuille";
constexpr const char* kDirectoryChanged = "le répertoire a changé depuis l'ouverture";
constexpr size_t kMaxCachedNodes = 16384;  // the cache starts over beyond this
// Hysteresis between merging and splitting, so that alternating inserts and
// removes at one place do not grow the file page by page.
constexpr size_t kUnderfullDivisor = 3;  // a node below 1/3 full asks for a merge
constexpr size_t kMergeNumerator = 2;    // ... done when the pair fills at most 2/3
constexpr size_t kMergeDenominator = 3;

inline std::string offsetText(uint32_t offset) { return std::to_string(offset); }

// Bits needed for a count 0..keyLength (3.6.2 step 1).
inline int countBits(int keyLength) {
    int b = 0;
    while ((1 << b) <= keyLength) ++b;
    return b;
}

struct LeafLayout {
    int entrySize;  // S
    int recBits;    // R
    int countBits;  // D = T
    uint32_t recMask;
};

// Smallest entry size whose record bits hold `maxRecno` (3.6.2 step 2).
inline LeafLayout leafLayout(int keyLength, uint32_t maxRecno, bool empty) {
    int b = countBits(keyLength);
    for (int s = empty ? kEmptyLeafEntrySize : 1; s <= kMaxEntrySize; ++s) {
        int r = 8 * s - 2 * b;
        if (r <= 0) continue;
        if (r >= 32) return {s, r, b, 0xFFFFFFFFu};
        uint32_t mask = (uint32_t(1) << r) - 1;
        if (maxRecno <= mask) return {s, r, b, mask};
    }
    return {kMaxEntrySize, 8 * kMaxEntrySize - 2 * b, b, 0xFFFFFFFFu};  // not reached
}

// Eight (four) key bytes as one word, the first byte lowest.
inline uint64_t load64(const char* p) { return le64(p); }
inline uint32_t load32(const char* p) { return le32(p); }

inline int trailingFill(const char* key, int keyLength, uint8_t fill) {
    // Sixteen or eight bytes at a time from the end: the first that is not
    // fill ends the count.
    int t = 0;
#if defined(__SSE2__) && !defined(GARDALIS_PLAIN_FIELD_SCAN)
    const __m128i fills16 = _mm_set1_epi8(static_cast<char>(fill));
    for (; t + 16 <= keyLength; t += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + keyLength - t - 16));
        const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, fills16))) & 0xFFFFu;
        if (other) return t + std::countl_zero(other) - 16;
    }
#endif
    const uint64_t fills = 0x0101010101010101ull * fill;
    for (; t + 8 <= keyLength; t += 8) {
        const uint64_t x = load64(key + keyLength - t - 8) ^ fills;
        if (x) return t + std::countl_zero(x) / 8;
    }
    if (t + 4 <= keyLength) {
        const uint32_t x = load32(key + keyLength - t - 4) ^ static_cast<uint32_t>(fills);
        if (x) return t + std::countl_zero(x) / 8;
        t += 4;
    }
    while (t < keyLength && static_cast<uint8_t>(key[keyLength - 1 - t]) == fill) ++t;
    return t;
}

inline int commonPrefix(const char* a, const char* b, int keyLength) {
    int i = 0;
#if defined(__SSE2__) && !defined(GARDALIS_PLAIN_FIELD_SCAN)
    for (; i + 16 <= keyLength; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const unsigned differ = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
        if (differ) return i + std::countr_zero(differ);
    }
#endif
    for (; i + 8 <= keyLength; i += 8) {
        const uint64_t x = load64(a + i) ^ load64(b + i);
        if (x) return i + std::countr_zero(x) / 8;
    }
    if (i + 4 <= keyLength) {
        const uint32_t x = load32(a + i) ^ load32(b + i);
        if (x) return i + std::countr_zero(x) / 8;
        i += 4;
    }
    while (i < keyLength && a[i] == b[i]) ++i;
    return i;
}

// Key bytes a leaf stores for key i after `prev` (null: first of its leaf).
struct PackedKey {
    int dup;
    int trl;
    int bytes;
};
inline PackedKey packKey(const char* key, const char* prev, int prevTrl, int keyLength, uint8_t fill) {
    int trl = trailingFill(key, keyLength, fill);
    int dup = 0;
    if (prev) {
        dup = commonPrefix(key, prev, keyLength);
        int cap = keyLength - std::max(trl, prevTrl);
        if (dup > cap) dup = cap;
    }
    return {dup, trl, keyLength - dup - trl};
}

}  // namespace cdx

// -- Decoded node ---------------------------------------------------------------

struct CdxNode {
    uint32_t offset = 0;
    uint16_t attributes = 0;
    uint32_t left = cdx::kNone;
    uint32_t right = cdx::kNone;
    int keyLength = 0;
    uint8_t fill = 0;
    std::string keys;               // count × keyLength bytes
    std::vector<uint32_t> recnos;
    std::vector<uint32_t> children;  // interior nodes only
    uint8_t raw[cdx::kPage];              // the page as read or written

    bool isLeaf() const { return (attributes & cdx::kAttrLeaf) != 0; }
    bool isRoot() const { return (attributes & cdx::kAttrRoot) != 0; }
    size_t count() const { return recnos.size(); }
    const char* keyPtr(size_t i) const { return keys.data() + i * static_cast<size_t>(keyLength); }
    std::string_view key(size_t i) const { return {keyPtr(i), static_cast<size_t>(keyLength)}; }

    void insertEntry(size_t pos, std::string_view key, uint32_t recno, uint32_t child) {
        keys.insert(pos * static_cast<size_t>(keyLength), key.data(), key.size());
        recnos.insert(recnos.begin() + static_cast<std::ptrdiff_t>(pos), recno);
        if (!isLeaf()) children.insert(children.begin() + static_cast<std::ptrdiff_t>(pos), child);
    }
    void eraseEntry(size_t pos) {
        keys.erase(pos * static_cast<size_t>(keyLength), static_cast<size_t>(keyLength));
        recnos.erase(recnos.begin() + static_cast<std::ptrdiff_t>(pos));
        if (!isLeaf()) children.erase(children.begin() + static_cast<std::ptrdiff_t>(pos));
    }
    void clearEntries() {
        keys.clear();
        recnos.clear();
        children.clear();
    }
    // Copies entries [a, b) of another node of the same kind after ours.
    void appendRange(const CdxNode& from, size_t a, size_t b) {
        keys.append(from.keyPtr(a), (b - a) * static_cast<size_t>(keyLength));
        recnos.insert(recnos.end(), from.recnos.begin() + static_cast<std::ptrdiff_t>(a),
                      from.recnos.begin() + static_cast<std::ptrdiff_t>(b));
        if (!isLeaf())
            children.insert(children.end(), from.children.begin() + static_cast<std::ptrdiff_t>(a),
                            from.children.begin() + static_cast<std::ptrdiff_t>(b));
    }
};

namespace cdx {

inline size_t interiorCapacity(int keyLength) {
    return kInteriorSpace / (static_cast<size_t>(keyLength) + kInteriorEntryExtra);
}

// Bytes entries [a, b) of a leaf take (keys and entries), for a fit test.
size_t leafBytes(const CdxNode& n, size_t a, size_t b);

// One encode per structure: a leaf (3.6.2). False when it does not fit.
bool encodeLeaf(const CdxNode& n, uint8_t* page, const uint16_t* packs = nullptr);
bool encodeInterior(const CdxNode& n, uint8_t* page);
bool encodeNode(const CdxNode& n, uint8_t* page);

// One decode per structure: any page, leaf (3.6.1) or interior. On failure
// `why` says what is wrong.
bool decodeNode(const uint8_t* page, uint32_t offset, int keyLength, uint8_t fill, CdxNode& out,
                std::string& why);

// One encode / decode for the tag header (3.2).
void encodeTagHeader(uint8_t* h, uint32_t root, int keyLength, uint8_t options, bool descending,
                     std::string_view keyExpr, std::string_view forExpr);

// Text of the pool between [offset, offset + length), up to its first 0.
bool poolText(const uint8_t* h, size_t offset, size_t length, std::string& out);

struct Target {
    std::string_view key;  // may be shorter than the key length
    uint32_t recno;
    uint8_t pad;  // what the missing bytes of the key stand for
};

inline int compareEntry(const char* key, uint32_t recno, const Target& t, int keyLength) {
    size_t kl = static_cast<size_t>(keyLength);
    size_t n = std::min(kl, t.key.size());
    int c = std::memcmp(key, t.key.data(), n);
    if (c) return c;
    for (size_t j = n; j < kl; ++j) {
        auto b = static_cast<uint8_t>(key[j]);
        if (b != t.pad) return b < t.pad ? -1 : 1;
    }
    return recno < t.recno ? -1 : recno > t.recno ? 1 : 0;
}

// First entry of a node that is >= (or >) the target; count() when none.
inline size_t searchNode(const CdxNode& n, const Target& t, bool strictlyAbove) {
    size_t lo = 0, hi = n.count();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        int c = compareEntry(n.keyPtr(mid), n.recnos[mid], t, n.keyLength);
        if (strictlyAbove ? c <= 0 : c < 0) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

inline bool sameEntry(const CdxNode& n, size_t i, std::string_view key, uint32_t recno) {
    return i < n.count() && n.recnos[i] == recno && n.key(i) == key;
}

// Entry ranges a node too full for one page is cut into (two when possible).
std::vector<std::pair<size_t, size_t>> partition(const CdxNode& n, bool appendBias);

bool validTagName(std::string_view name);

}  // namespace cdx

// Every public operation holds one: the outermost resets what must be
// read again under kReloadEachCall.
class CompoundIndex::CallScope {
public:
    explicit CallScope(CompoundIndex& index) : m_index(index) {
        if (m_index.m_callDepth++ == 0) m_index.beginCall();
    }
    ~CallScope() { --m_index.m_callDepth; }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    CompoundIndex& m_index;
};

}  // namespace gardalis::xbase
