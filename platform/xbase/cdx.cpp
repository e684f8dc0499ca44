/*
 * Reads, searches, updates, builds and checks a compound index file: a B+tree for each tag, plus a
 * directory tree whose entries pair a tag name with the offset of its header. Pages of 512 bytes
 * are decoded into CdxNode objects, cached by file offset, and encoded again whole when they
 * change. load fills the tag list first; later walks run inside a CallScope, take the root from
 * rootOf and go down through fetch. An update returns an Outcome from level to level so that the
 * parent can correct its entry, and finishRoot settles the root last. A cursor keeps a leaf
 * offset, an index and a copy of its entry, and finds its place again by key and record number
 * when the leaf has changed. A fresh file is planned and laid out in memory, then written in one
 * go.
 */
#include "platform/xbase/cdx.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/xbase/index_key.h"

namespace gardalis::xbase {

// -- On-disk layout -----------------------------------------------------------
namespace {

constexpr uint32_t kPage = 512;               // every node; a tag header is two
constexpr uint32_t kHeaderSize = 1024;        // a tag header (the file header too)
constexpr uint32_t kNone = 0xFFFFFFFF;        // "no page" in sibling pointers
constexpr uint32_t kFreeListNone = 0;         // what the reference writer writes
constexpr uint32_t kFirstNode = kHeaderSize;  // pages below belong to the file header
// A multiple of the page size just under 4 GiB, so that the offset of a page fits in 32 bits and
// can't be taken for kNone.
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
// load refuses a file whose first header lacks the directory bit, so buildImage must write these
// options there and kPlainTagOptions in the tag headers.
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

// Bounds the recursion of insertAt, removeAt and the tree check, and the descents of the cursor:
// child pointers that form a loop end as a damage report instead of running on.
constexpr int kMaxDepth = 32;              // far deeper than any real tree: a loop
constexpr size_t kMaxCachedNodes = 16384;  // the cache starts over beyond this
// Hysteresis between merging and splitting, so that alternating inserts and
// removes at one place do not grow the file page by page.
constexpr size_t kUnderfullDivisor = 3;  // a node below 1/3 full asks for a merge
// For a leaf of 488 bytes: up to 162 used bytes ask for a merge, and the pair is joined when it
// takes at most 325. The merged page then keeps about a third free, so the next inserts don't
// split it at once.
constexpr size_t kMergeNumerator = 2;    // ... done when the pair fills at most 2/3
constexpr size_t kMergeDenominator = 3;

// These readers and writers build numbers byte by byte with shifts, so neither the alignment of
// the pointer nor the byte order of the machine matters.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
void putLe16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void putLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void putBe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

std::string offsetText(uint32_t offset) { return std::to_string(offset); }

// Bits needed for a count 0..keyLength (3.6.2 step 1).
int countBits(int keyLength) {
    // The result is the width of keyLength itself: for 10, 1 << 3 = 8 is still within it and 1 <<
    // 4 = 16 is not, so b = 4 and the counts 0 to 10 fit.
    int b = 0;
    while ((1 << b) <= keyLength) ++b;
    return b;
}

// The bit layout shared by the entries of one leaf. From the low bits up, an entry holds the
// record number, the duplicate count and the trailing count, stored as entrySize bytes with the
// least significant first.
struct LeafLayout {
    int entrySize;  // S
    int recBits;    // R
    int countBits;  // D = T
    uint32_t recMask;
};

// Smallest entry size whose record bits hold `maxRecno` (3.6.2 step 2).
LeafLayout leafLayout(int keyLength, uint32_t maxRecno, bool empty) {
    int b = countBits(keyLength);
    // For keys of 10 bytes, b = 4: one byte leaves no record bits, two bytes leave 8 (records up
    // to 255) and three leave 16 (up to 65535). A leaf whose highest record is 300 therefore uses
    // entries of three bytes.
    for (int s = empty ? kEmptyLeafEntrySize : 1; s <= kMaxEntrySize; ++s) {
        int r = 8 * s - 2 * b;
        // With small entries the two counts alone can take every bit, and the shift below needs a
        // positive width.
        if (r <= 0) continue;
        // This width holds any 32-bit record number. Returning here also keeps the next line from
        // shifting a 32-bit value by 32 or more, which is undefined.
        if (r >= 32) return {s, r, b, 0xFFFFFFFFu};
        uint32_t mask = (uint32_t(1) << r) - 1;
        if (maxRecno <= mask) return {s, r, b, mask};
    }
    return {kMaxEntrySize, 8 * kMaxEntrySize - 2 * b, b, 0xFFFFFFFFu};  // not reached
}

// A key made of nothing but fill bytes gives keyLength, and packKey then stores none of its bytes.
int trailingFill(const char* key, int keyLength, uint8_t fill) {
    int t = 0;
    while (t < keyLength && static_cast<uint8_t>(key[keyLength - 1 - t]) == fill) ++t;
    return t;
}

// Two equal keys give keyLength; packKey cuts that down so that shared and trailing bytes don't
// overlap.
int commonPrefix(const char* a, const char* b, int keyLength) {
    int i = 0;
    while (i < keyLength && a[i] == b[i]) ++i;
    return i;
}

// Key bytes a leaf stores for key i after `prev` (null: first of its leaf).
struct PackedKey {
    // Leading bytes taken from the key before; decodeNode copies them from the key it has just
    // rebuilt.
    int dup;
    // Trailing fill bytes, which are counted in the entry and not stored.
    int trl;
    int bytes;
};
// Splits a key into a shared start, stored middle bytes and trailing fill. encodeLeaf, leafBytes,
// partition and planTree share this function, so that what they measure agrees with what is
// written.
PackedKey packKey(const char* key, const char* prev, int prevTrl, int keyLength, uint8_t fill) {
    int trl = trailingFill(key, keyLength, fill);
    int dup = 0;
    if (prev) {
        dup = commonPrefix(key, prev, keyLength);
        // The shared start stops before the trailing fill of both keys, which keeps dup + trl
        // within the key length. With 10-byte keys filled with spaces, "AB" followed by "AB C"
        // share three bytes, but the cap is 10 - 8 = 2: dup = 2, trl = 6, and the two bytes " C"
        // are stored.
        int cap = keyLength - std::max(trl, prevTrl);
        if (dup > cap) dup = cap;
    }
    return {dup, trl, keyLength - dup - trl};
}

}  // namespace

// -- Decoded node ---------------------------------------------------------------

struct CdxNode {
    uint32_t offset = 0;
    uint16_t attributes = 0;
    // kNone at the left edge of a level, as is right at the other edge.
    uint32_t left = kNone;
    uint32_t right = kNone;
    int keyLength = 0;
    // The byte that the trailing counts stand for. It isn't stored in the page but comes from the
    // key type, so a cached node is reused only when its fill matches that of the tag.
    uint8_t fill = 0;
    std::string keys;               // count × keyLength bytes
    std::vector<uint32_t> recnos;
    std::vector<uint32_t> children;  // interior nodes only
    // adopt compares a newly read page with it to avoid decoding again. decodePage and
    // writeEncoded fill it; in a copy being edited it still holds the old page.
    uint8_t raw[kPage];              // the page as read or written

    bool isLeaf() const { return (attributes & kAttrLeaf) != 0; }
    bool isRoot() const { return (attributes & kAttrRoot) != 0; }
    size_t count() const { return recnos.size(); }
    const char* keyPtr(size_t i) const { return keys.data() + i * static_cast<size_t>(keyLength); }
    // The view points into keys: an insert or erase on the same node can leave it dangling.
    std::string_view key(size_t i) const { return {keyPtr(i), static_cast<size_t>(keyLength)}; }

    // The node kind must be set before the first insert, because isLeaf decides whether children
    // grows with the other lists. A leaf ignores `child`.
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
    // Offset, attributes and links stay as they are, so emitTree can refill one node for page
    // after page.
    void clearEntries() {
        keys.clear();
        recnos.clear();
        children.clear();
    }
    // Copies entries [a, b) of another node of the same kind after ours.
    void appendRange(const CdxNode& from, size_t a, size_t b) {
        // Keys move as they are, without repacking: nodes in memory hold full keys, and prefixes
        // are worked out again on encoding. attributes and keyLength must be set beforehand.
        keys.append(from.keyPtr(a), (b - a) * static_cast<size_t>(keyLength));
        recnos.insert(recnos.end(), from.recnos.begin() + static_cast<std::ptrdiff_t>(a),
                      from.recnos.begin() + static_cast<std::ptrdiff_t>(b));
        if (!isLeaf())
            children.insert(children.end(), from.children.begin() + static_cast<std::ptrdiff_t>(a),
                            from.children.begin() + static_cast<std::ptrdiff_t>(b));
    }
};

namespace {

// Entries one interior page can hold: for 10-byte keys, 500 / (10 + 8) = 27.
size_t interiorCapacity(int keyLength) {
    return kInteriorSpace / (static_cast<size_t>(keyLength) + kInteriorEntryExtra);
}

// Bytes entries [a, b) of a leaf take (keys and entries), for a fit test.
size_t leafBytes(const CdxNode& n, size_t a, size_t b) {
    if (a >= b) return 0;
    size_t bytes = 0;
    uint32_t maxRec = 0;
    int prevTrl = 0;
    for (size_t i = a; i < b; ++i) {
        // The first entry of the range counts as the first of its own page: it has no key before
        // it and stores its start in full. The size of a range is thus not the difference of two
        // larger ones.
        PackedKey p = packKey(n.keyPtr(i), i == a ? nullptr : n.keyPtr(i - 1), prevTrl, n.keyLength, n.fill);
        bytes += static_cast<size_t>(p.bytes);
        prevTrl = p.trl;
        maxRec = std::max(maxRec, n.recnos[i]);
    }
    // The entry width depends on the highest record number of the range, so it is known only after
    // the loop.
    return bytes + (b - a) * static_cast<size_t>(leafLayout(n.keyLength, maxRec, false).entrySize);
}

void encodeCommon(const CdxNode& n, uint8_t* page) {
    putLe16(page + kNodeAttributes, n.attributes & kAttrKnown);
    putLe16(page + kNodeCount, static_cast<uint32_t>(n.count()));
    putLe32(page + kNodeLeft, n.left);
    putLe32(page + kNodeRight, n.right);
}

// One encode per structure: a leaf (3.6.2). False when it does not fit.
bool encodeLeaf(const CdxNode& n, uint8_t* page) {
    // Zeroes the gap between entries and key bytes, so that equal nodes give equal pages and
    // nothing from the stack reaches the file.
    std::memset(page, 0, kPage);
    size_t count = n.count();
    uint32_t maxRec = 0;
    for (uint32_t r : n.recnos) maxRec = std::max(maxRec, r);
    LeafLayout lay = leafLayout(n.keyLength, maxRec, count == 0);
    size_t entriesEnd = kLeafEntries + count * static_cast<size_t>(lay.entrySize);
    // Checked before the loop, which writes entries without testing their end again.
    if (entriesEnd > kPage) return false;
    encodeCommon(n, page);
    // Entries grow upward from byte 24 while key bytes grow downward from the end of the page: the
    // first key takes the last bytes. The leaf is full when the two meet.
    size_t pos = kPage;
    int prevTrl = 0;
    for (size_t i = 0; i < count; ++i) {
        PackedKey p = packKey(n.keyPtr(i), i == 0 ? nullptr : n.keyPtr(i - 1), prevTrl, n.keyLength, n.fill);
        // Written as a sum because pos is unsigned: a subtraction could wrap and pass the test.
        if (pos < entriesEnd + static_cast<size_t>(p.bytes)) return false;
        pos -= static_cast<size_t>(p.bytes);
        std::memcpy(page + pos, n.keyPtr(i) + p.dup, static_cast<size_t>(p.bytes));
        // With 8 record bits and 4 count bits, record 5 with dup 2 and trl 6 gives 5 + (2 << 8) +
        // (6 << 12) = 0x6205, stored as the bytes 05 62.
        uint64_t e = uint64_t(n.recnos[i]) | (uint64_t(p.dup) << lay.recBits) |
                     (uint64_t(p.trl) << (lay.recBits + lay.countBits));
        uint8_t* ep = page + kLeafEntries + i * static_cast<size_t>(lay.entrySize);
        for (int k = 0; k < lay.entrySize; ++k) ep[k] = static_cast<uint8_t>(e >> (8 * k));
        prevTrl = p.trl;
    }
    uint32_t countMask = (uint32_t(1) << lay.countBits) - 1;
    // Exactly the gap left in the middle. decodeNode refuses a page where this number differs from
    // what its entries add up to, and removeAt reads it to see how full the leaf is.
    putLe16(page + kLeafFree, static_cast<uint32_t>(pos - entriesEnd));
    putLe32(page + kLeafRecMask, lay.recMask);
    page[kLeafDupMask] = static_cast<uint8_t>(countMask);
    page[kLeafTrlMask] = static_cast<uint8_t>(countMask);
    page[kLeafRecBits] = static_cast<uint8_t>(lay.recBits);
    page[kLeafDupBits] = static_cast<uint8_t>(lay.countBits);
    page[kLeafTrlBits] = static_cast<uint8_t>(lay.countBits);
    page[kLeafEntrySize] = static_cast<uint8_t>(lay.entrySize);
    return true;
}

// False above the capacity of the page. The callers that can overflow an interior page compare its
// count with interiorCapacity first and split.
bool encodeInterior(const CdxNode& n, uint8_t* page) {
    std::memset(page, 0, kPage);
    if (n.count() > interiorCapacity(n.keyLength)) return false;
    encodeCommon(n, page);
    size_t step = static_cast<size_t>(n.keyLength) + kInteriorEntryExtra;
    for (size_t i = 0; i < n.count(); ++i) {
        uint8_t* p = page + kInteriorEntries + i * step;
        std::memcpy(p, n.keyPtr(i), static_cast<size_t>(n.keyLength));
        // Record number and child are big-endian here, unlike the little-endian header and leaf
        // fields.
        putBe32(p + n.keyLength, n.recnos[i]);
        putBe32(p + n.keyLength + 4, n.children[i]);
    }
    return true;
}

// After false the page is zeroed or half filled and must not be written.
bool encodeNode(const CdxNode& n, uint8_t* page) { return n.isLeaf() ? encodeLeaf(n, page) : encodeInterior(n, page); }

// One decode per structure: any page, leaf (3.6.1) or interior. On failure
// `why` says what is wrong.
bool decodeNode(const uint8_t* page, uint32_t offset, int keyLength, uint8_t fill, CdxNode& out,
                std::string& why) {
    // `out` is filled as the page is read, so after a failure it holds a partial node and must be
    // dropped. Its caller reports `why` with the tag and offset added.
    out.offset = offset;
    out.attributes = le16(page + kNodeAttributes) & kAttrKnown;
    out.left = le32(page + kNodeLeft);
    out.right = le32(page + kNodeRight);
    out.keyLength = keyLength;
    out.fill = fill;
    out.clearEntries();
    size_t n = le16(page + kNodeCount);
    size_t kl = static_cast<size_t>(keyLength);
    if (!out.isLeaf()) {
        // The descents take child count() - 1 or child 0 without testing, so an interior page with
        // no entry has to be refused here.
        if (n == 0) {
            why = "page intérieure sans entrée";
            return false;
        }
        // This bound keeps the loop below inside the 512 bytes of the page.
        if (n > interiorCapacity(keyLength)) {
            why = std::to_string(n) + " entrées annoncées, une page intérieure en tient au plus " +
                  std::to_string(interiorCapacity(keyLength));
            return false;
        }
        out.keys.resize(n * kl);
        out.recnos.resize(n);
        out.children.resize(n);
        size_t step = kl + kInteriorEntryExtra;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* p = page + kInteriorEntries + i * step;
            std::memcpy(out.keys.data() + i * kl, p, kl);
            out.recnos[i] = be32(p + kl);
            out.children[i] = be32(p + kl + 4);
        }
        return true;
    }
    int s = page[kLeafEntrySize];
    int r = page[kLeafRecBits];
    int d = page[kLeafDupBits];
    int t = page[kLeafTrlBits];
    uint32_t recMask = le32(page + kLeafRecMask);
    uint32_t dupMask = page[kLeafDupMask];
    uint32_t trlMask = page[kLeafTrlMask];
    size_t freeBytes = le16(page + kLeafFree);
    // The widths come from the page itself: an entry must fit the 64-bit integer it is read into,
    // and its three fields must fit the entry. An empty leaf skips the test since no entry will be
    // read.
    if (n > 0 && (s < 1 || s > kMaxEntrySize || r < 1 || r + d + t > 8 * s)) {
        why = "format d'entrée de feuille incohérent (taille " + std::to_string(s) + ", bits " +
              std::to_string(r) + "/" + std::to_string(d) + "/" + std::to_string(t) + ")";
        return false;
    }
    // Entries must end within the page before the loop reads them; this end is also the floor for
    // the key bytes.
    size_t entriesEnd = kLeafEntries + n * static_cast<size_t>(s);
    if (entriesEnd > kPage) {
        why = std::to_string(n) + " entrées annoncées : plus que la page n'en contient";
        return false;
    }
    out.keys.resize(n * kl);
    out.recnos.resize(n);
    size_t pos = kPage;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* ep = page + kLeafEntries + i * static_cast<size_t>(s);
        uint64_t e = 0;
        for (int k = s - 1; k >= 0; --k) e = (e << 8) | ep[k];
        // Shifting a 64-bit value by 64 is undefined, and r can be 64 when an entry takes 8 bytes
        // and both count widths are 0.
        uint64_t x = r >= 64 ? 0 : e >> r;
        // The first key has none before it to copy from, so its duplicate count is ignored.
        size_t dup = i == 0 ? 0 : static_cast<size_t>(x & dupMask);
        size_t trl = static_cast<size_t>((d >= 64 ? 0 : x >> d) & trlMask);
        // The masks are separate fields of the page and may let through counts longer than the
        // key; without this test the length computed below would wrap.
        if (dup + trl > kl) {
            why = "entrée " + std::to_string(i) + " : comptes " + std::to_string(dup) + " + " +
                  std::to_string(trl) + " plus longs que la clé (" + std::to_string(kl) + ")";
            return false;
        }
        size_t m = kl - dup - trl;
        // Key bytes may not reach down into the entry area. The sum avoids unsigned wrap, as in
        // encodeLeaf.
        if (pos < entriesEnd + m) {
            why = "les octets des clés chevauchent les entrées";
            return false;
        }
        pos -= m;
        char* key = out.keys.data() + i * kl;
        // The start comes from the previous key as rebuilt, not from the page, so a leaf can only
        // be decoded from its first entry onward. For dup 2, trl 6 and 10-byte keys: 2 bytes
        // copied, 2 read, 6 filled.
        if (dup) std::memcpy(key, key - kl, dup);
        std::memcpy(key + dup, page + pos, m);
        std::memset(key + dup + m, fill, trl);
        out.recnos[i] = static_cast<uint32_t>(e & recMask);
    }
    // The stated free space must match what the entries leave, or the page is refused. An empty
    // leaf must state 488 when its entry size is 0 or 488 whatever that size is, since it
    // multiplies a count of 0.
    if (pos - entriesEnd != freeBytes) {
        why = "octets libres annoncés " + std::to_string(freeBytes) + ", trouvés " +
              std::to_string(pos - entriesEnd);
        return false;
    }
    return true;
}

// One encode / decode for the tag header (3.2).
void encodeTagHeader(uint8_t* h, uint32_t root, int keyLength, uint8_t options, bool descending,
                     std::string_view keyExpr, std::string_view forExpr) {
    // Fields that are not set below, such as the collation name, stay 0. Key text and FOR text
    // with their two end bytes must fit the pool of 512 bytes; buildImage tests that beforehand.
    std::memset(h, 0, kHeaderSize);
    putLe32(h + kHdrRoot, root);
    putLe32(h + kHdrFreeList, kFreeListNone);
    putLe32(h + kHdrCounter, 0);
    putLe16(h + kHdrKeyLength, static_cast<uint32_t>(keyLength));
    h[kHdrOptions] = options;
    h[kHdrSignature] = kSignaturePlain;
    putLe16(h + kHdrDescending, descending ? 1 : 0);
    // The FOR text follows the key text and its 0. For the key "nom" and no FOR: key offset 0 and
    // length 4, FOR offset 4 and length 1.
    putLe16(h + kHdrForOffset, static_cast<uint32_t>(keyExpr.size() + 1));
    putLe16(h + kHdrForLength, static_cast<uint32_t>(forExpr.size() + 1));
    putLe16(h + kHdrKeyExprOffset, 0);
    putLe16(h + kHdrKeyExprLength, static_cast<uint32_t>(keyExpr.size() + 1));
    if (!keyExpr.empty()) std::memcpy(h + kHdrPool, keyExpr.data(), keyExpr.size());
    if (!forExpr.empty()) std::memcpy(h + kHdrPool + keyExpr.size() + 1, forExpr.data(), forExpr.size());
}

// Text of the pool between [offset, offset + length), up to its first 0.
bool poolText(const uint8_t* h, size_t offset, size_t length, std::string& out) {
    out.clear();
    // Length 0 means no text, and the offset is then not looked at.
    if (length == 0) return true;
    // Both numbers come from 16-bit fields, so their sum can't overflow; a text that would run
    // past the pool fails the whole header.
    if (offset + length > kPoolSize) return false;
    const uint8_t* p = h + kHdrPool + offset;
    for (size_t i = 0; i < length && p[i] != 0; ++i) out += static_cast<char>(p[i]);
    return true;
}

// The place searched for: a key or the start of one, with a record number to break ties. It holds
// a view, so the text must live as long as the search.
struct Target {
    std::string_view key;  // may be shorter than the key length
    uint32_t recno;
    uint8_t pad;  // what the missing bytes of the key stand for
};

// Negative when the entry lies before the target. memcmp compares unsigned bytes, which is the
// order of the keys in the file.
int compareEntry(const char* key, uint32_t recno, const Target& t, int keyLength) {
    size_t kl = static_cast<size_t>(keyLength);
    size_t n = std::min(kl, t.key.size());
    int c = std::memcmp(key, t.key.data(), n);
    if (c) return c;
    // Bytes the target lacks count as its pad. For the target "DU" and the key "DUPONT", pad 0x00
    // puts the entry after the target and pad 0xFF puts it before: the two ends of the keys that
    // start with "DU".
    for (size_t j = n; j < kl; ++j) {
        auto b = static_cast<uint8_t>(key[j]);
        if (b != t.pad) return b < t.pad ? -1 : 1;
    }
    // Equal keys are ordered by record number. The values are compared, not subtracted, because an
    // unsigned difference would lose its sign.
    return recno < t.recno ? -1 : recno > t.recno ? 1 : 0;
}

// First entry of a node that is >= (or >) the target; count() when none.
size_t searchNode(const CdxNode& n, const Target& t, bool strictlyAbove) {
    // Entries before lo lie below the bound and those from hi on do not; the loop narrows the gap
    // until they meet. An empty node gives 0, which is also its count().
    size_t lo = 0, hi = n.count();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        int c = compareEntry(n.keyPtr(mid), n.recnos[mid], t, n.keyLength);
        // An entry equal to the target counts as below it when strictlyAbove is set: that is the
        // whole difference between the two bounds.
        if (strictlyAbove ? c <= 0 : c < 0) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

// Accepts an index past the end and answers false, so a search result or an old cursor index can
// be passed as it is.
bool sameEntry(const CdxNode& n, size_t i, std::string_view key, uint32_t recno) {
    return i < n.count() && n.recnos[i] == recno && n.key(i) == key;
}

// Entry ranges a node too full for one page is cut into (two when possible).
std::vector<std::pair<size_t, size_t>> partition(const CdxNode& n, bool appendBias) {
    size_t count = n.count();
    std::vector<std::pair<size_t, size_t>> parts;
    if (!n.isLeaf()) {
        size_t cap = interiorCapacity(n.keyLength);
        if (appendBias) {
            // Entries arriving in ascending order go to the last page, so the earlier parts are
            // left full: 28 entries with a capacity of 27 become 27 and 1.
            for (size_t a = 0; a < count; a += cap) parts.emplace_back(a, std::min(count, a + cap));
        } else {
            // Otherwise the entries are spread evenly: 28 entries with a capacity of 27 become 14
            // and 14, which leaves room on both sides.
            size_t k = (count + cap - 1) / cap;
            if (k < 2) k = 2;
            for (size_t i = 0; i < k; ++i) parts.emplace_back(count * i / k, count * (i + 1) / k);
        }
        return parts;
    }
    // Leaves: bytes of [0, b) and of [a, n) for every cut, in O(n).
    int kl = n.keyLength;
    // Per entry: its trailing count, and the bytes it stores when it follows its neighbour in the
    // same page.
    std::vector<int> trl(count), cont(count);
    for (size_t i = 0; i < count; ++i) {
        PackedKey p = packKey(n.keyPtr(i), i == 0 ? nullptr : n.keyPtr(i - 1), i == 0 ? 0 : trl[i - 1], kl, n.fill);
        trl[i] = p.trl;
        cont[i] = p.bytes;
    }
    auto entrySize = [&](uint32_t maxRec) {
        return static_cast<size_t>(leafLayout(kl, maxRec, false).entrySize);
    };
    std::vector<size_t> leftBytes(count + 1, 0), rightBytes(count + 1, 0);
    std::vector<uint32_t> leftMax(count + 1, 0), rightMax(count + 1, 0);
    for (size_t b = 1; b <= count; ++b) {
        size_t i = b - 1;
        leftBytes[b] = leftBytes[b - 1] + static_cast<size_t>(i == 0 ? kl - trl[0] : cont[i]);
        leftMax[b] = std::max(leftMax[b - 1], n.recnos[i]);
    }
    size_t tail = 0;  // continuation bytes of (a, n)
    for (size_t a = count; a-- > 0;) {
        // An entry that opens a page loses its shared start and stores kl - trl bytes; the entries
        // after it keep their packed size. The tail therefore excludes entry a until the next
        // round.
        rightBytes[a] = static_cast<size_t>(kl - trl[a]) + tail;
        tail += static_cast<size_t>(cont[a]);
        rightMax[a] = std::max(a + 1 < count ? rightMax[a + 1] : 0u, n.recnos[a]);
    }
    // 0 means that no cut has been found: a real cut starts at 1, so that neither side is empty.
    size_t best = 0, bestScore = SIZE_MAX;
    for (size_t b = 1; b < count; ++b) {
        size_t l = leftBytes[b] + b * entrySize(leftMax[b]);
        size_t r = rightBytes[b] + (count - b) * entrySize(rightMax[b]);
        if (l > kLeafSpace || r > kLeafSpace) continue;
        // An append wants the latest cut that fits, which leaves the left leaf as full as
        // possible; otherwise the cut with the smallest difference in bytes wins.
        size_t score = appendBias ? count - b : (l > r ? l - r : r - l);
        if (score < bestScore) {
            bestScore = score;
            best = b;
        }
    }
    if (best) {
        parts.emplace_back(0, best);
        parts.emplace_back(best, count);
        return parts;
    }
    // No cut in two fits: pack greedily.
    for (size_t a = 0; a < count;) {
        // Each part takes at least one entry, so the loop moves on.
        size_t b = a + 1;
        while (b < count && leafBytes(n, a, b + 1) <= kLeafSpace) ++b;
        parts.emplace_back(a, b);
        a = b;
    }
    return parts;
}

bool validTagName(std::string_view name) {
    // Lower-case letters are refused: buildImage passes names already turned to upper case, the
    // form findTag looks for.
    if (name.empty() || name.size() > kMaxTagName) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

std::string lowerAsciiCopy(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

}  // namespace

// -- KeyList ----------------------------------------------------------------------

void KeyList::reserve(size_t n) {
    m_keys.reserve(n * static_cast<size_t>(m_keyLength));
    m_recnos.reserve(n);
}

// A key of the wrong length is not stored but marks the whole list invalid. The mistake shows up
// later, when buildImage or checkTree tests valid().
void KeyList::add(std::string_view key, uint32_t recno) {
    if (key.size() != static_cast<size_t>(m_keyLength) || m_keyLength <= 0) {
        m_valid = false;
        return;
    }
    m_keys.append(key.data(), key.size());
    m_recnos.push_back(recno);
}

// Gives the caller room to write keyLength bytes in place, without a length test. The pointer
// holds only until the next key is added, which may move the buffer.
char* KeyList::addSlot(uint32_t recno) {
    size_t at = m_keys.size();
    m_keys.resize(at + static_cast<size_t>(m_keyLength));
    m_recnos.push_back(recno);
    return m_keys.data() + at;
}

// One linear pass with the order of the index: key, then record number. Equal pairs count as
// sorted.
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
    // Position of the key in the list before sorting; sort uses it to move the keys once, at the
    // end.
    uint32_t index;
};

// Most significant byte first, so comparing two integers equals comparing eight bytes. Past the
// key's end zeros fill in: from = 8 in a 10-byte key ending in "AB" gives 0x4142000000000000. This
// can't confuse two keys, since all have the same length.
uint64_t chunkAt(const char* key, size_t from, size_t keyLength) {
    uint64_t v = 0;
    for (size_t j = 0; j < 8; ++j)
        v = (v << 8) | (from + j < keyLength ? static_cast<uint8_t>(key[from + j]) : 0);
    return v;
}

using ItemIt = std::vector<SortItem>::iterator;
constexpr ptrdiff_t kRadixMin = 4096;  // smaller runs: a comparison sort is cheaper
constexpr int kRadixBits = 16;
constexpr size_t kRadixBuckets = size_t(1) << kRadixBits;

// Stable sort of [b, e) by chunk: items already in record order stay so
// among equal chunks. Passes whose digit is the same everywhere are skipped.
void radixByChunk(ItemIt b, ItemIt e) {
    size_t n = static_cast<size_t>(e - b);
    std::vector<SortItem> buf(n);
    std::vector<size_t> count(kRadixBuckets);
    SortItem* src = &*b;
    SortItem* dst = buf.data();
    // Four passes of 16 bits, lowest digit first. This order works because each pass is stable and
    // so keeps the order set by the ones before.
    for (int pass = 0; pass < 64 / kRadixBits; ++pass) {
        int shift = pass * kRadixBits;
        std::fill(count.begin(), count.end(), 0);
        for (size_t i = 0; i < n; ++i) ++count[(src[i].chunk >> shift) & (kRadixBuckets - 1)];
        // When one bucket holds all the items, the pass would copy them unchanged; src then stays
        // where it is.
        if (count[(src[0].chunk >> shift) & (kRadixBuckets - 1)] == n) continue;
        // Turns the counts into the first position of each bucket: counts 2, 0, 3 become 0, 2, 2.
        size_t sum = 0;
        for (auto& c : count) {
            size_t k = c;
            c = sum;
            sum += k;
        }
        // Items are taken in their present order and each bucket fills upward, which is what makes
        // the pass stable.
        for (size_t i = 0; i < n; ++i) dst[count[(src[i].chunk >> shift) & (kRadixBuckets - 1)]++] = src[i];
        std::swap(src, dst);
    }
    // After an odd number of executed passes the result lies in the buffer and has to be copied
    // back.
    if (src != &*b) std::copy(src, src + n, b);
}

// Sorts items whose keys agree on bytes [0, at) by the rest of the key,
// eight bytes at a time, then by record number. `recnoOrdered`: the run is
// in record order, so a stable sort by chunk is enough.
void sortRun(ItemIt b, ItemIt e, size_t at, const char* keys, size_t kl, bool recnoOrdered) {
    // Runs of one item need no order, and radixByChunk reads src[0], so an empty run must not get
    // past here.
    if (e - b < 2) return;
    size_t next = at + 8;
    // Bytes every key of the run shares (a common start of text) cost no sort.
    while (true) {
        // Loads the chunk at `at` into every item even when the first two differ, since the sort
        // below needs all of them. If all are alike and key bytes remain, it moves on by eight.
        bool alike = true;
        for (auto it = b; it != e; ++it) {
            it->chunk = chunkAt(keys + size_t(it->index) * kl, at, kl);
            alike = alike && it->chunk == b->chunk;
        }
        if (!alike || next >= kl) break;
        at = next;
        next = at + 8;
    }
    // The radix sort ignores record numbers, so it may be used only when they already ascend in
    // the run. Otherwise the comparison sort puts them in order among equal chunks.
    if (recnoOrdered && e - b >= kRadixMin) {
        radixByChunk(b, e);
    } else {
        std::sort(b, e, [](const SortItem& x, const SortItem& y) {
            return x.chunk != y.chunk ? x.chunk < y.chunk : x.recno < y.recno;
        });
    }
    // The chunks covered the last key bytes, so the order by key and record is final.
    if (next >= kl) return;
    for (auto r = b; r != e;) {
        auto s = r + 1;
        while (s != e && s->chunk == r->chunk) ++s;
        if (s - r > 1) {
            // Runs of one repeated key are in record order already.
            const char* first = keys + size_t(r->index) * kl + next;
            // Compares the rest of the keys with the first one: a long run of one repeated value
            // ends here instead of going down through the whole key.
            bool same = true;
            for (auto it = r + 1; it != s && same; ++it)
                same = std::memcmp(first, keys + size_t(it->index) * kl + next, kl - next) == 0;
            // Both sorts above leave equal chunks in record order, which is why the recursive call
            // may pass true.
            if (!same) sortRun(r, s, next, keys, kl, true);
        }
        r = s;
    }
}

}  // namespace

void KeyList::sort() {
    size_t n = size();
    // Input that already has the right order, common when keys come from a sorted source, costs
    // one pass and no extra memory.
    if (n < 2 || isSorted()) return;
    size_t kl = static_cast<size_t>(m_keyLength);
    std::vector<SortItem> items(n);
    bool recnoOrdered = true;
    for (size_t i = 0; i < n; ++i) {
        items[i] = {0, m_recnos[i], static_cast<uint32_t>(i)};
        if (i && m_recnos[i] < m_recnos[i - 1]) recnoOrdered = false;
    }
    sortRun(items.begin(), items.end(), 0, m_keys.data(), kl, recnoOrdered);
    // Keys go to a second buffer because the items refer to places in the old one. The record
    // numbers can be overwritten in place, since the items hold copies.
    std::string sorted(n * kl, '\0');
    for (size_t i = 0; i < n; ++i) {
        std::memcpy(sorted.data() + i * kl, m_keys.data() + size_t(items[i].index) * kl, kl);
        m_recnos[i] = items[i].recno;
    }
    m_keys.swap(sorted);
}

// -- Building a fresh file (3.9) ------------------------------------------------------

namespace {

// The shape of a tree before any byte is written: buildImage needs the page counts to place the
// headers, and emitTree then follows the same ranges.
struct TreePlan {
    // Entry ranges [a, b) of the sorted key list, one per leaf.
    std::vector<std::pair<size_t, size_t>> leaves;
    std::vector<size_t> levelNodes;  // interior nodes per level, bottom up
    size_t pages = 0;                // nodes only
};

// Leaves packed as full as they go, then interior levels of full nodes.
TreePlan planTree(const KeyList& keys, uint8_t fill) {
    TreePlan plan;
    int kl = keys.keyLength();
    size_t n = keys.size();
    size_t a = 0;
    while (a < n) {
        // The first key of a leaf has no shared start to leave out.
        size_t bytes = static_cast<size_t>(kl - trailingFill(keys.key(a).data(), kl, fill));
        uint32_t maxRec = keys.recno(a);
        int prevTrl = trailingFill(keys.key(a).data(), kl, fill);
        size_t b = a + 1;
        for (; b < n; ++b) {
            PackedKey p = packKey(keys.key(b).data(), keys.key(b - 1).data(), prevTrl, kl, fill);
            uint32_t mr = std::max(maxRec, keys.recno(b));
            // Recomputed for the whole leaf each time, since one high record number can widen all
            // its entries: with 10-byte keys, record 256 takes them from two bytes to three.
            size_t need = bytes + static_cast<size_t>(p.bytes) +
                          (b - a + 1) * static_cast<size_t>(leafLayout(kl, mr, false).entrySize);
            if (need > kLeafSpace) break;
            bytes += static_cast<size_t>(p.bytes);
            maxRec = mr;
            prevTrl = p.trl;
        }
        plan.leaves.emplace_back(a, b);
        a = b;
    }
    if (plan.leaves.empty()) plan.leaves.emplace_back(0, 0);  // an empty tag: one empty root leaf
    size_t cap = interiorCapacity(kl);
    size_t below = plan.leaves.size();
    plan.pages = below;
    while (below > 1) {
        // Rounds up. With 10-byte keys and 28 leaves: two nodes, then one root, 31 pages in all. A
        // single leaf is itself the root and adds no level.
        size_t nodes = (below + cap - 1) / cap;
        plan.levelNodes.push_back(nodes);
        plan.pages += nodes;
        below = nodes;
    }
    return plan;
}

// Writes the planned tree at `first` (consecutive pages); returns the root.
// Levels go top down: the root first, right after its tag header, so that a
// call reading the header can take the root page in the same read.
uint32_t emitTree(const TreePlan& plan, const KeyList& keys, uint8_t fill, uint32_t first,
                  std::string& image) {
    int kl = keys.keyLength();
    // The image must already have its final size: this pointer and the offsets taken from it are
    // used to write in place.
    auto* base = reinterpret_cast<uint8_t*>(image.data());
    size_t levels = plan.levelNodes.size() + 1;  // 0 = leaves
    std::vector<size_t> count(levels);
    count[0] = plan.leaves.size();
    for (size_t lv = 1; lv < levels; ++lv) count[lv] = plan.levelNodes[lv - 1];
    std::vector<uint32_t> start(levels);
    uint32_t at = first;
    // Gives each level its first page, root level on top. For 28 leaves of 10-byte keys: root at
    // `first`, two nodes at first + 512, leaves from first + 1536.
    for (size_t lv = levels; lv-- > 0;) {
        start[lv] = at;
        at += static_cast<uint32_t>(count[lv] * kPage);
    }
    // The last entry of a finished page and its offset, which become an entry of the level above.
    // The key is a view into the key list, which must stay unchanged until the tree is written.
    struct Last {
        std::string_view key;
        uint32_t recno;
        uint32_t offset;
    };
    std::vector<Last> level;
    bool single = levels == 1;
    CdxNode node;
    node.keyLength = kl;
    node.fill = fill;
    for (size_t i = 0; i < count[0]; ++i) {
        auto [a, b] = plan.leaves[i];
        uint32_t offset = start[0] + static_cast<uint32_t>(i * kPage);
        node.offset = offset;
        node.attributes = kAttrLeaf | (single ? kAttrRoot : 0);
        // The pages of a level are consecutive, so a neighbour is exactly one page away.
        node.left = i == 0 ? kNone : offset - kPage;
        node.right = i + 1 == count[0] ? kNone : offset + kPage;
        node.clearEntries();
        for (size_t k = a; k < b; ++k) node.insertEntry(k - a, keys.key(k), keys.recno(k), 0);
        // The result isn't tested: planTree measured this range with the same packing and kept it
        // within the page.
        encodeLeaf(node, base + offset);
        // An empty range occurs only for an empty tag, whose single leaf has no last entry to pass
        // up.
        if (b > a) level.push_back({keys.key(b - 1), keys.recno(b - 1), offset});
    }
    if (single) return first;
    size_t cap = interiorCapacity(kl);
    for (size_t lv = 1; lv < levels; ++lv) {
        bool top = lv + 1 == levels;
        std::vector<Last> upper;
        for (size_t j = 0; j < count[lv]; ++j) {
            // Groups of cap children, the same division that planTree used to count the nodes; the
            // last group may be shorter.
            size_t a = j * cap, b = std::min(level.size(), a + cap);
            uint32_t offset = start[lv] + static_cast<uint32_t>(j * kPage);
            node.offset = offset;
            node.attributes = top ? kAttrRoot : 0;
            node.left = j == 0 ? kNone : offset - kPage;
            node.right = j + 1 == count[lv] ? kNone : offset + kPage;
            node.clearEntries();
            for (size_t k = a; k < b; ++k) {
                node.keys.append(level[k].key.data(), level[k].key.size());
                node.recnos.push_back(level[k].recno);
                node.children.push_back(level[k].offset);
            }
            encodeInterior(node, base + offset);
            // The last entry of the last child is the highest of the subtree, the value that
            // searches from above compare with.
            upper.push_back({level[b - 1].key, level[b - 1].recno, offset});
        }
        level.swap(upper);
    }
    return first;
}

}  // namespace

Result<std::string> CompoundIndex::buildImage(std::vector<TagBuild>& tags, const IndexBuildOptions& options) {
    // A copy, so that the "?" used when no table name is known stays out of the caller's options.
    std::string tablePath = options.tablePath;
    auto invalid = [](const std::string& what) { return Status{Code::kInvalidArgument, what}; };
    std::vector<std::string> names;
    for (auto& t : tags) {
        // Names are compared in upper case, so two tags that differ only in case count as
        // duplicates.
        std::string name = upperAscii(t.name);
        if (!validTagName(name)) return invalid("Nom d'étiquette d'index invalide : « " + t.name + " »");
        if (std::find(names.begin(), names.end(), name) != names.end())
            return invalid("Étiquette d'index en double : « " + name + " »");
        names.push_back(name);
        int kl = keyLength(t.key.type, t.key.width);
        if (kl == 0)
            return invalid("Pas de clé d'index possible pour le champ de l'étiquette « " + name + " »");
        if (t.keys.keyLength() != kl || !t.keys.valid())
            return invalid("Clés de longueur incorrecte pour l'étiquette « " + name + " »");
        std::string expr = t.keyExpression.empty() ? lowerAsciiCopy(t.name) : t.keyExpression;
        // The 2 stands for the end byte of the key text and that of the empty FOR text after it.
        if (expr.size() + 2 > kPoolSize)
            return invalid("Expression de clé trop longue pour l'étiquette « " + name + " »");
        for (size_t i = 0; i < t.keys.size(); ++i)
            if (t.keys.recno(i) == 0) return invalid("Numéro d'enregistrement 0 dans l'étiquette « " + name + " »");
        // Sorts the caller's own list in place. The duplicate test below and planTree both rely on
        // the order.
        t.keys.sort();
        if (t.candidate) {
            // Sorted keys put equal values side by side, so comparing neighbours finds any
            // duplicate. The message names both records, the lower one first.
            for (size_t i = 1; i < t.keys.size(); ++i) {
                if (t.keys.key(i) == t.keys.key(i - 1)) {
                    if (tablePath.empty()) tablePath = "?";
                    return Status{Code::kDuplicateKey,
                                  "Valeur en double « " +
                                      keyDisplayText(t.key.type, t.keys.key(i), options.codePage) +
                                      " » dans la clé candidate " + name + " de la table « " +
                                      tablePath + " » (enregistrements " +
                                      std::to_string(t.keys.recno(i - 1)) + " et " +
                                      std::to_string(t.keys.recno(i)) + ")"};
                }
            }
        }
    }
    std::vector<TreePlan> plans;
    for (auto& t : tags) plans.push_back(planTree(t.keys, keyFillByte(t.key.type)));

    // The directory sits at 1024 and its size depends on the header offsets
    // it holds: grow it until the layout stops moving.
    std::vector<size_t> order(tags.size());
    // The directory lists its tags by name, while headers and trees keep the caller's order; this
    // list of indexes links the two.
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });
    size_t dirPages = 1;
    std::vector<uint32_t> headers(tags.size());
    KeyList dir(kDirectoryKeyLength);
    TreePlan dirPlan;
    for (int round = 0;; ++round) {
        // With one directory page, the first tag header lies at 1024 + 512 = 1536. If that tag has
        // one leaf, its root is at 2560 and the file ends at 3072.
        uint64_t at = kFirstNode + uint64_t(dirPages) * kPage;
        for (size_t i = 0; i < tags.size(); ++i) {
            // Caps the value so that it doesn't wrap in 32 bits; a layout that is really too large
            // is refused right after the loop.
            headers[i] = static_cast<uint32_t>(std::min<uint64_t>(at, kMaxFileSize));
            at += kHeaderSize + uint64_t(plans[i].pages) * kPage;
        }
        if (at > kMaxFileSize) return Status{Code::kDoesNotFit, "Fichier d'index trop grand"};
        dir = KeyList(kDirectoryKeyLength);
        for (size_t i : order) {
            std::string padded = names[i];
            padded.resize(kDirectoryKeyLength, ' ');
            // In the directory the record number of an entry is the offset of the tag's header;
            // load reads it back that way.
            dir.add(padded, headers[i]);
        }
        dirPlan = planTree(dir, kCharacterFill);
        // More directory pages push the headers further away, and larger offsets can widen the
        // directory entries. The loop ends when the plan fits in the pages set aside for it.
        if (dirPlan.pages <= dirPages || round > 8) break;
        dirPages = dirPlan.pages;
    }
    uint64_t total = kFirstNode + uint64_t(dirPages) * kPage;
    for (auto& p : plans) total += kHeaderSize + uint64_t(p.pages) * kPage;
    // Filled with zeros, so a directory page set aside but not needed is blank in the file.
    std::string image(static_cast<size_t>(total), '\0');
    auto* base = reinterpret_cast<uint8_t*>(image.data());
    uint32_t dirRoot = emitTree(dirPlan, dir, kCharacterFill, kFirstNode, image);
    encodeTagHeader(base, dirRoot, kDirectoryKeyLength, kDirectoryOptions, false, {}, {});
    for (size_t i = 0; i < tags.size(); ++i) {
        auto& t = tags[i];
        uint8_t fill = keyFillByte(t.key.type);
        // The root goes right behind its header, which lets rootOf fetch both in one read.
        uint32_t root = emitTree(plans[i], t.keys, fill, headers[i] + kHeaderSize, image);
        std::string expr = t.keyExpression.empty() ? lowerAsciiCopy(t.name) : t.keyExpression;
        uint8_t opts = kPlainTagOptions | (t.candidate ? kTagCandidate : 0);
        encodeTagHeader(base + headers[i], root, t.keys.keyLength(), opts, t.descending, expr, {});
    }
    return image;
}

// Nothing is opened until the image is complete, so refused tags leave the disk untouched. Unlike
// rebuild, this writes directly to `path`.
Status CompoundIndex::build(FileSystem& fs, const std::string& path, std::vector<TagBuild>& tags,
                            const IndexBuildOptions& options) {
    IndexBuildOptions opts = options;
    if (opts.tablePath.empty()) opts.tablePath = withExtension(path, ".dbf");
    auto image = buildImage(tags, opts);
    if (!image) return image.status();
    auto file = fs.open(path, OpenMode::kCreate);
    if (!file) return file.status();
    GARDALIS_RETURN_IF_ERROR((*file)->write(0, *image));
    if (opts.sync) GARDALIS_RETURN_IF_ERROR((*file)->sync());
    return {};
}

// Builds the new file beside the old one and puts it in place by a rename, so that a failed build
// or write leaves the old index as it was.
Status CompoundIndex::rebuild(FileSystem& fs, const std::string& path, std::vector<TagBuild>& tags,
                              const IndexBuildOptions& options) {
    IndexBuildOptions opts = options;
    if (opts.tablePath.empty()) opts.tablePath = withExtension(path, ".dbf");
    auto image = buildImage(tags, opts);
    if (!image) return image.status();
    std::string temp = path + ".nouveau";
    Status st;
    {
        auto file = fs.open(temp, OpenMode::kCreate);
        if (!file) return file.status();
        // The status is kept instead of returned at once, because a failure must still remove the
        // temporary file below.
        st = (*file)->write(0, *image);
        if (st && opts.sync) st = (*file)->sync();
    }
    // The block above has ended, so the temporary file is closed before it is renamed.
    if (st) st = fs.rename(temp, path);
    if (!st) {
        fs.discard(temp);
        return st;
    }
    // The new name lives in the directory, so the directory is flushed as well for the rename to
    // last.
    return fs.syncDir(dirName(path));
}

// -- Opening --------------------------------------------------------------------------

class CompoundIndex::CallScope {
public:
    // Marks one call of the index. Only the outermost scope may start a new generation: a cursor
    // used inside an update or a check then sees the same cached pages as its caller.
    explicit CallScope(CompoundIndex& index) : m_index(index) {
        if (m_index.m_callDepth++ == 0) m_index.beginCall();
    }
    ~CallScope() { --m_index.m_callDepth; }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    CompoundIndex& m_index;
};

// m_path is read through m_file, so m_file has to be initialised before it, which depends on the
// order of declaration in the class.
CompoundIndex::CompoundIndex(std::unique_ptr<File> file, const IndexOpenOptions& options)
    : m_file(std::move(file)),
      m_path(m_file->path()),
      m_readOnly(options.readOnly),
      m_policy(options.cache),
      m_keySpecOf(options.keySpecOf) {}

CompoundIndex::~CompoundIndex() = default;

Result<std::unique_ptr<CompoundIndex>> CompoundIndex::open(FileSystem& fs, const std::string& path,
                                                           const IndexOpenOptions& options) {
    auto file = fs.open(path, options.readOnly ? OpenMode::kRead : OpenMode::kReadWrite);
    if (!file) return file.status();
    return open(std::move(*file), options);
}

Result<std::unique_ptr<CompoundIndex>> CompoundIndex::open(std::unique_ptr<File> file,
                                                           const IndexOpenOptions& options) {
    std::unique_ptr<CompoundIndex> index(new CompoundIndex(std::move(file), options));
    // An unreadable file or directory fails here. A tag that is damaged or of an unsupported kind
    // does not: its fault stays in its own status and the other tags remain usable.
    GARDALIS_RETURN_IF_ERROR(index->load());
    return index;
}

// The index -1 stands for the directory, here and in infoOf, stateOf and checkTree.
std::string CompoundIndex::tagLabel(int tag) const {
    if (tag < 0) return "répertoire des étiquettes";
    return "étiquette " + m_tags[static_cast<size_t>(tag)].name;
}

// Pass kNone as the offset when no page is to be named, for instance when the pointer itself is
// wrong.
Status CompoundIndex::damaged(int tag, uint32_t offset, const std::string& what) const {
    std::string where = tagLabel(tag);
    if (offset != kNone) where += ", page à l'octet " + offsetText(offset);
    return {Code::kDamaged, "Fichier d'index « " + m_path + " » endommagé (" + where + ") : " + what};
}

// No range test: callers outside load first go through checkTagIndex. The reference points into
// m_tags and doesn't survive a reload.
TagInfo& CompoundIndex::infoOf(int tag) { return tag < 0 ? m_directory : m_tags[static_cast<size_t>(tag)]; }
CompoundIndex::TagState& CompoundIndex::stateOf(int tag) {
    return tag < 0 ? m_directoryState : m_states[static_cast<size_t>(tag)];
}

// Its own messages carry neither path nor tag name; load adds them through damaged.
Status CompoundIndex::loadTagHeader(TagInfo& info) {
    uint8_t h[kHeaderSize];
    GARDALIS_RETURN_IF_ERROR(m_file->readExact(info.headerOffset, h, kHeaderSize));
    info.keyLength = le16(h + kHdrKeyLength);
    info.options = h[kHdrOptions];
    info.signature = h[kHdrSignature];
    info.descending = le16(h + kHdrDescending) != 0;
    info.collation.clear();
    // The name ends at its first 0 or after 8 bytes, where it has no end byte.
    for (size_t i = 0; i < kHdrCollationSize && h[kHdrCollation + i]; ++i)
        info.collation += static_cast<char>(h[kHdrCollation + i]);
    if (!poolText(h, le16(h + kHdrKeyExprOffset), le16(h + kHdrKeyExprLength), info.keyExpression) ||
        !poolText(h, le16(h + kHdrForOffset), le16(h + kHdrForLength), info.forExpression))
        return {Code::kDamaged, "expressions hors de l'en-tête"};
    // Page decoding computes sizes and capacities from this length, so it must be in range before
    // any page of the tag is read.
    if (info.keyLength < 1 || info.keyLength > kMaxKeyLength)
        return {Code::kDamaged, "longueur de clé " + std::to_string(info.keyLength) + " impossible"};
    return {};
}

Status CompoundIndex::load() {
    m_cache.clear();
    m_tags.clear();
    m_states.clear();
    CallScope scope(*this);
    auto size = fileSize(true);
    if (!size) return size.status();
    // The smallest possible file has the header of 1024 bytes and one directory page: 1536 bytes.
    if (*size < kFirstNode + kPage)
        return {Code::kDamaged, "Fichier d'index « " + m_path + " » endommagé : trop court (" +
                                    std::to_string(*size) + " octets)"};
    m_directory = TagInfo{};
    m_directory.headerOffset = 0;
    Status st = loadTagHeader(m_directory);
    // A message that already names the file is passed on as it is, so that the path doesn't appear
    // twice.
    if (st.code() == Code::kDamaged && st.message().find(m_path) == std::string::npos)
        return damaged(-1, 0, st.message());
    GARDALIS_RETURN_IF_ERROR(st);
    if (m_directory.keyLength != kDirectoryKeyLength || !(m_directory.options & kTagDirectory))
        return damaged(-1, 0, "en-tête de fichier invalide (longueur de clé " +
                                  std::to_string(m_directory.keyLength) + ", options " +
                                  std::to_string(m_directory.options) + ")");
    // Set before the first fetch: decoding needs the fill byte, and the cache compares it.
    m_directory.fill = kCharacterFill;
    m_directory.keySpec = {'C', kDirectoryKeyLength, 0};
    m_directoryState = {};
    auto root = rootOf(-1);
    if (!root) return root.status();

    // The directory is a tree like the others, so the ordinary cursor reads it once m_directory
    // and its state are set.
    IndexCursor cursor(*this, -1);
    auto more = cursor.first();
    while (true) {
        if (!more) return more.status();
        if (!*more) break;
        TagInfo info;
        std::string_view name = cursor.key();
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
        info.name = std::string(name);
        info.headerOffset = cursor.recno();
        // The tag joins the list before it is examined, because damaged looks its name up in
        // m_tags by index.
        m_tags.push_back(std::move(info));
        m_states.push_back({});
        int t = static_cast<int>(m_tags.size()) - 1;
        TagInfo& ti = m_tags.back();
        // The offset comes from the file: it must be page-aligned, lie beyond the file header and
        // leave room for a full tag header.
        if (ti.headerOffset % kPage != 0 || ti.headerOffset < kFirstNode ||
            uint64_t(ti.headerOffset) + kHeaderSize > m_fileSize)
            ti.status = damaged(t, kNone, "en-tête d'étiquette à l'octet " + offsetText(ti.headerOffset) +
                                              " hors du fichier");
        if (ti.status.isOk()) {
            Status hs = loadTagHeader(ti);
            if (!hs) ti.status = damaged(t, ti.headerOffset, hs.message());
        }
        if (ti.status.isOk()) {
            // The checks run in turn and stop at the first fault, so a status keeps the earliest
            // reason. An unsupported tag stays in the list with its header data but its tree isn't
            // read.
            if (ti.signature == kSignatureBinary)
                ti.status = {Code::kUnsupported, "Étiquette " + ti.name + " du fichier d'index « " + m_path +
                                                     " » non prise en charge : index binaire (bitmap)"};
            else if (!ti.collation.empty() || ti.signature == kSignatureCollated)
                ti.status = {Code::kUnsupported, "Étiquette " + ti.name + " du fichier d'index « " + m_path +
                                                     " » non prise en charge : ordre de tri « " +
                                                     ti.collation + " »"};
            else if (ti.signature != kSignaturePlain)
                ti.status = {Code::kUnsupported, "Étiquette " + ti.name + " du fichier d'index « " + m_path +
                                                     " » non prise en charge : signature " +
                                                     std::to_string(ti.signature)};
        }
        if (ti.status.isOk()) {
            if (m_keySpecOf) ti.keySpec = m_keySpecOf(ti);
            if (ti.keySpec.type) {
                ti.fill = keyFillByte(ti.keySpec.type);
                int expected = keyLength(ti.keySpec.type, ti.keySpec.width);
                // A length that doesn't suit the key type means that keys built from the field
                // could not match those stored; the tag is marked instead of giving wrong answers.
                if (expected != ti.keyLength)
                    ti.status = damaged(t, ti.headerOffset,
                                        "longueur de clé " + std::to_string(ti.keyLength) + " au lieu de " +
                                            std::to_string(expected) + " pour l'expression « " +
                                            ti.keyExpression + " »");
            } else {
                // Unknown type: numeric, date and integer keys have these lengths.
                ti.fill = (ti.keyLength == kNumericKeyLength || ti.keyLength == kIntegerKeyLength)
                              ? kBinaryFill
                              : kCharacterFill;
            }
        }
        more = cursor.next();
    }
    return {};
}

// Rebuilds the tag list from the file, so a tag index kept from before may mean another tag
// afterwards.
Status CompoundIndex::reload() {
    m_sizeFresh = false;
    return load();
}

// Forgets nodes, roots and size, so that the new policy starts from what the file holds now.
void CompoundIndex::setCachePolicy(CachePolicy policy) {
    m_policy = policy;
    m_cache.clear();
    for (auto& s : m_states) s.fresh = false;
    m_directoryState.fresh = false;
    m_sizeFresh = false;
}

void CompoundIndex::beginCall() {
    if (m_policy == CachePolicy::kReloadEachCall) revalidate();
}

void CompoundIndex::revalidate() {
    // Cached nodes aren't dropped but become out of date: fetch reads the page again, and adopt
    // keeps the decoded node when the bytes are the same.
    ++m_generation;
    for (auto& s : m_states) s.fresh = false;
    m_directoryState.fresh = false;
    m_sizeFresh = false;
}

// A missing name gives -1, which is also the index of the directory; calls that take a tag from
// outside refuse it through checkTagIndex.
int CompoundIndex::findTag(std::string_view name) const {
    std::string up = upperAscii(name);
    for (size_t i = 0; i < m_tags.size(); ++i)
        if (m_tags[i].name == up) return static_cast<int>(i);
    return -1;
}

Status CompoundIndex::allTagsUsable() const {
    for (const auto& t : m_tags)
        if (!t.usable()) return t.status;
    return {};
}

// Returns the tag's own status, so a tag found damaged or unsupported when loaded is refused with
// that reason at each use.
Status CompoundIndex::checkTagIndex(int tag, bool directoryAllowed) const {
    if (tag == -1 && directoryAllowed) return {};
    if (tag < 0 || static_cast<size_t>(tag) >= m_tags.size())
        return {Code::kInvalidArgument, "Étiquette inexistante dans « " + m_path + " »"};
    return m_tags[static_cast<size_t>(tag)].status;
}

Status CompoundIndex::requireWritable() const {
    if (m_readOnly) return {Code::kAccessDenied, "Index « " + m_path + " » ouvert en lecture seule"};
    return {};
}

// The size is asked once and then kept. Writes and allocatePage raise it, so it can run ahead of
// the file while a new page waits to be written.
Result<uint64_t> CompoundIndex::fileSize(bool refresh) {
    if (refresh || !m_sizeFresh) {
        auto s = m_file->size();
        if (!s) return s.status();
        m_fileSize = *s;
        m_sizeFresh = true;
    }
    return m_fileSize;
}

Result<uint32_t> CompoundIndex::rootOf(int tag) {
    TagState& st = stateOf(tag);
    // Fresh until the next revalidation or write failure: within one call the header is read once.
    if (st.fresh) return st.root;
    TagInfo& info = infoOf(tag);
    // The header and the page after it, where our builds put the root: one
    // read instead of two.
    uint8_t h[kHeaderSize + kPage];
    size_t got = 0;
    GARDALIS_RETURN_IF_ERROR(m_file->read(info.headerOffset, h, sizeof h, &got));
    if (got < kHdrFixedPart) return m_file->readExact(info.headerOffset, h, kHdrFixedPart);
    // The tag was decoded and judged with the old values; if another program rebuilt the file, its
    // pages can't be read with them and the caller has to reload.
    if (le16(h + kHdrKeyLength) != info.keyLength || h[kHdrOptions] != info.options ||
        h[kHdrSignature] != info.signature)
        return damaged(tag, info.headerOffset, "l'en-tête de l'étiquette a changé depuis l'ouverture");
    st.root = le32(h + kHdrRoot);
    st.fresh = true;
    // The page behind the header is already in memory when it is the root, so it goes straight to
    // the cache. A root moved by a split lies elsewhere and is read by fetch.
    if (got == sizeof h && st.root == info.headerOffset + kHeaderSize) {
        // The read just proved that these bytes exist, so a size kept from earlier is raised; the
        // file may have grown since.
        if (uint64_t(st.root) + kPage > m_fileSize) m_fileSize = uint64_t(st.root) + kPage;
        (void)adopt(tag, st.root, h + kHeaderSize);  // a damaged root is reported by its fetch
    }
    return st.root;
}

Status CompoundIndex::checkPointer(int tag, uint32_t offset, const char* what) {
    if (offset == kNone || offset % kPage != 0 || offset < kFirstNode)
        return damaged(tag, kNone, std::string(what) + " invalide : " + offsetText(offset));
    // The kept size may be old when another program has extended the file, so it is asked again
    // before the pointer is called wrong.
    if (uint64_t(offset) + kPage > m_fileSize) {
        auto size = fileSize(true);
        if (!size) return size.status();
        if (uint64_t(offset) + kPage > *size)
            return damaged(tag, kNone, std::string(what) + " " + offsetText(offset) +
                                           " au-delà de la fin du fichier (" + std::to_string(*size) +
                                           " octets)");
    }
    return {};
}

Status CompoundIndex::readPage(int tag, uint32_t offset, uint8_t* page) {
    GARDALIS_RETURN_IF_ERROR(checkPointer(tag, offset, "pointeur de page"));
    // Through a mapping of the file where one is safe (local disks): each
    // page read again at every call costs no system call then.
    auto size = fileSize(false);
    // The mapping is used only for a page that lies wholly inside the known size; otherwise the
    // ordinary read reports what is missing.
    if (size && uint64_t(offset) + kPage <= *size) {
        if (const char* mapped = m_file->map(*size)) {
            // Copied before decoding, so that the checks and the decoding work on the same bytes
            // even if the mapped file changes meanwhile.
            std::memcpy(page, mapped + offset, kPage);
            return {};
        }
    }
    return m_file->readExact(offset, page, kPage);
}

Status CompoundIndex::decodePage(int tag, uint32_t offset, const uint8_t* page, CdxNode& out) const {
    const TagInfo& info = tag < 0 ? m_directory : m_tags[static_cast<size_t>(tag)];
    std::string why;
    if (!decodeNode(page, offset, info.keyLength, info.fill, out, why)) return damaged(tag, offset, why);
    // Kept only for a page that decoded well; adopt trusts an equal page without decoding it
    // again.
    std::memcpy(out.raw, page, kPage);
    return {};
}

// Reads around the cache. checkTree uses it so that it examines the file and not nodes remembered
// from earlier.
Status CompoundIndex::readNode(int tag, uint32_t offset, CdxNode& out) {
    uint8_t page[kPage];
    GARDALIS_RETURN_IF_ERROR(readPage(tag, offset, page));
    return decodePage(tag, offset, page, out);
}

void CompoundIndex::remember(std::shared_ptr<CdxNode> node) {
    // The whole cache goes at once, with no record of last use. Nodes still held by a caller live
    // on, since ownership is shared.
    if (m_cache.size() >= kMaxCachedNodes) m_cache.clear();
    // Taken before the node is moved from on the next line.
    uint32_t offset = node->offset;
    m_cache[offset] = {std::move(node), m_generation};
}

Result<CompoundIndex::NodePtr> CompoundIndex::fetch(int tag, uint32_t offset) {
    const TagInfo& info = infoOf(tag);
    auto it = m_cache.find(offset);
    // The same page decoded with another key length or fill would give other keys, so such a
    // cached node doesn't count.
    bool known = it != m_cache.end() && it->second.node->keyLength == info.keyLength &&
                 it->second.node->fill == info.fill;
    // Already checked in this generation: no read at all. This is the usual path within one call.
    if (known && it->second.generation == m_generation) return it->second.node;
    uint8_t page[kPage];
    GARDALIS_RETURN_IF_ERROR(readPage(tag, offset, page));
    return adopt(tag, offset, page);
}

// A page just read: the cached node when the bytes are the same, else decoded anew.
Result<CompoundIndex::NodePtr> CompoundIndex::adopt(int tag, uint32_t offset, const uint8_t* page) {
    const TagInfo& info = infoOf(tag);
    auto it = m_cache.find(offset);
    if (it != m_cache.end() && it->second.node->keyLength == info.keyLength && it->second.node->fill == info.fill &&
        std::memcmp(page, it->second.node->raw, kPage) == 0) {
        it->second.generation = m_generation;  // unchanged since it was decoded
        return it->second.node;
    }
    auto node = std::make_shared<CdxNode>();
    // A page that fails to decode is not cached, so the next fetch reads and reports it again.
    GARDALIS_RETURN_IF_ERROR(decodePage(tag, offset, page, *node));
    remember(node);
    return NodePtr(node);
}

Status CompoundIndex::writeNode(int tag, const CdxNode& node) {
    uint8_t page[kPage];
    if (!encodeNode(node, page))
        return damaged(tag, node.offset, "page trop pleine pour être écrite");  // not reached: callers split
    // The caller keeps its node, so a copy goes to the cache.
    return writeEncoded(tag, CdxNode(node), page);
}

// `page` must be the encoding of `node`: the first goes to the file, the second to the cache, and
// later reads rely on the two agreeing.
Status CompoundIndex::writeEncoded(int tag, CdxNode&& node, const uint8_t* page) {
    (void)tag;
    Status st = m_file->write(node.offset, page, kPage);
    if (!st) {
        // What the file holds now is unknown: read everything again.
        m_cache.clear();
        m_sizeFresh = false;
        for (auto& s : m_states) s.fresh = false;
        m_directoryState.fresh = false;
        return st;
    }
    // A write behind the known end extends the file, and checkPointer must accept the new page
    // without asking the size again.
    if (uint64_t(node.offset) + kPage > m_fileSize) m_fileSize = uint64_t(node.offset) + kPage;
    auto kept = std::make_shared<CdxNode>(std::move(node));
    // With the written bytes in raw, the next generation recognises the page as unchanged.
    std::memcpy(kept->raw, page, kPage);
    remember(std::move(kept));
    return {};
}

// Pages come only from the end of the file. Those that a merge or removal leaves behind are not
// taken up again here.
Result<uint32_t> CompoundIndex::allocatePage() {
    auto size = fileSize(false);
    if (!size) return size.status();
    // Rounds up to a page boundary: a file of 3000 bytes gives 3072.
    uint64_t at = (*size + kPage - 1) / kPage * kPage;
    if (at < kFirstNode) at = kFirstNode;
    if (at + kPage > kMaxFileSize)
        return Status{Code::kDoesNotFit, "Fichier d'index « " + m_path + " » trop grand"};
    // Reserves the page without writing it, so that a split can take several in a row and know
    // their offsets before it links them.
    m_fileSize = at + kPage;
    return static_cast<uint32_t>(at);
}

// Writes only the four bytes of the root offset. It must come after the write of the page it
// points to, or a reader could follow it to a page not yet there.
Status CompoundIndex::writeRoot(int tag, uint32_t root) {
    uint8_t b[4];
    putLe32(b, root);
    TagInfo& info = infoOf(tag);
    GARDALIS_RETURN_IF_ERROR(m_file->write(info.headerOffset + kHdrRoot, b, sizeof b));
    stateOf(tag).root = root;
    stateOf(tag).fresh = true;
    return {};
}

Status CompoundIndex::relink(int tag, uint32_t offset, bool setLeft, uint32_t value) {
    auto n = fetch(tag, offset);
    if (!n) return n.status();
    // Nodes in the cache are shared and must not be edited, so the link changes in a copy and the
    // whole page is written again.
    CdxNode copy = **n;
    (setLeft ? copy.left : copy.right) = value;
    return writeNode(tag, copy);
}

// -- Updates ------------------------------------------------------------------------

struct CompoundIndex::Outcome {
    bool changed = false;             // the parent's entry for this node must change
    std::vector<ChildEntry> entries;  // its replacement: none (node gone), one, or a split
    bool underfull = false;           // the node would like to merge with a sibling
};

// Needs a node with at least one entry; callers deal with an empty node before they get here.
CompoundIndex::ChildEntry CompoundIndex::lastOf(const CdxNode& n) {
    return {std::string(n.key(n.count() - 1)), n.recnos[n.count() - 1], n.offset};
}

Status CompoundIndex::splitAndWrite(int tag, CdxNode& node, bool appendBias, Outcome& out) {
    auto parts = partition(node, appendBias);
    std::vector<CdxNode> nodes(parts.size());
    for (size_t k = 0; k < parts.size(); ++k) {
        CdxNode& p = nodes[k];
        p.attributes = node.attributes & kAttrLeaf;  // no part is the root any more
        p.keyLength = node.keyLength;
        p.fill = node.fill;
        p.appendRange(node, parts[k].first, parts[k].second);
        if (k == 0) {
            // The first part stays on the old page, so the left neighbour's link remains right.
            p.offset = node.offset;
        } else {
            auto at = allocatePage();
            if (!at) return at.status();
            p.offset = *at;
        }
    }
    // Done in a second loop, because a part needs the offset of the one after it.
    for (size_t k = 0; k < nodes.size(); ++k) {
        nodes[k].left = k == 0 ? node.left : nodes[k - 1].offset;
        nodes[k].right = k + 1 == nodes.size() ? node.right : nodes[k + 1].offset;
    }
    // New pages first: until the old page and the parent point at them they
    // are unreachable.
    for (size_t k = 1; k < nodes.size(); ++k) GARDALIS_RETURN_IF_ERROR(writeNode(tag, nodes[k]));
    if (node.right != kNone) GARDALIS_RETURN_IF_ERROR(relink(tag, node.right, true, nodes.back().offset));
    // The old page loses the moved entries only now, when the pages that hold them are already
    // written and the right neighbour points to the last of them.
    GARDALIS_RETURN_IF_ERROR(writeNode(tag, nodes[0]));
    // Even if the last entry is the same, the parent needs one entry per part in place of the old
    // one.
    out.changed = true;
    out.entries.clear();
    for (auto& p : nodes) out.entries.push_back(lastOf(p));
    return {};
}

Result<CompoundIndex::Outcome> CompoundIndex::insertAt(int tag, uint32_t offset, int depth,
                                                       std::string_view key, uint32_t recno) {
    if (depth > kMaxDepth) return damaged(tag, offset, "arbre trop profond (boucle entre pages)");
    auto fetched = fetch(tag, offset);
    if (!fetched) return fetched.status();
    const CdxNode& node = **fetched;
    // The key has its full length here, so the pad is not used.
    Target target{key, recno, 0};
    Outcome out;
    if (node.isLeaf()) {
        size_t pos = searchNode(node, target, false);
        // Inserting an entry twice writes nothing and counts as success, with changed left false.
        if (sameEntry(node, pos, key, recno)) return out;  // already there
        CdxNode copy = node;
        copy.attributes &= kAttrKnown;
        copy.insertEntry(pos, key, recno, 0);
        bool atEnd = pos == node.count();
        uint8_t page[kPage];
        // This encoding serves both as the test for room and as the page to write, so the work
        // isn't done twice.
        if (encodeLeaf(copy, page)) {  // it fits
            // The parent's entry repeats the last entry of this leaf and changes only when the new
            // one became the last.
            out.changed = atEnd;
            out.entries.push_back(lastOf(copy));
            GARDALIS_RETURN_IF_ERROR(writeEncoded(tag, std::move(copy), page));
            return out;
        }
        // Only the rightmost leaf is split in favour of appends; elsewhere new keys may fall on
        // either side and an even cut is better.
        GARDALIS_RETURN_IF_ERROR(splitAndWrite(tag, copy, atEnd && copy.right == kNone, out));
        return out;
    }
    size_t i = searchNode(node, target, false);
    // The entry lies above all others. The last child takes it, and the parents' keys are raised
    // on the way back up.
    if (i == node.count()) i = node.count() - 1;  // past the end: into the last child
    auto sub = insertAt(tag, node.children[i], depth + 1, key, recno);
    if (!sub) return sub.status();
    // The child kept its last entry and its page, so nothing above it needs to change.
    if (!sub->changed) return out;
    CdxNode copy = node;
    copy.attributes &= kAttrKnown;
    bool wasLast = i + 1 == node.count();
    // One entry goes and the child's replacements take its place in order: one after a simple
    // change, two or more after a split.
    copy.eraseEntry(i);
    for (size_t k = 0; k < sub->entries.size(); ++k)
        copy.insertEntry(i + k, sub->entries[k].key, sub->entries[k].recno, sub->entries[k].child);
    if (copy.count() <= interiorCapacity(copy.keyLength)) {
        GARDALIS_RETURN_IF_ERROR(writeNode(tag, copy));
        // This node's own last entry can only have changed if the child concerned was the last
        // one.
        out.changed = wasLast;
        out.entries.push_back(lastOf(copy));
        return out;
    }
    GARDALIS_RETURN_IF_ERROR(splitAndWrite(tag, copy, wasLast && copy.right == kNone, out));
    return out;
}

// Joins the two neighbours to each other. The node's own page isn't written and keeps its old
// content, with nothing on its level pointing to it.
Status CompoundIndex::unlinkNode(int tag, const CdxNode& node) {
    if (node.left != kNone) GARDALIS_RETURN_IF_ERROR(relink(tag, node.left, false, node.right));
    if (node.right != kNone) GARDALIS_RETURN_IF_ERROR(relink(tag, node.right, true, node.left));
    return {};
}

// Joins child i with its right neighbour or, failing that, its left one, among the children of
// this parent. Changes `parent` in memory only; the caller writes it. If no pair is small enough,
// nothing happens and that is no error.
Status CompoundIndex::tryMerge(int tag, CdxNode& parent, size_t i) {
    for (int side = 0; side < 2; ++side) {
        // For i = 0 the left pair would make this wrap; the next line skips that case before the
        // index is used.
        size_t a = side == 0 ? i : i - 1;  // the pair (a, a + 1)
        if ((side == 1 && i == 0) || a + 1 >= parent.count()) continue;
        auto l = fetch(tag, parent.children[a]);
        if (!l) return l.status();
        auto r = fetch(tag, parent.children[a + 1]);
        if (!r) return r.status();
        const CdxNode& left = **l;
        const CdxNode& right = **r;
        // Both links between the two pages must agree before they are joined, or damage in the
        // chain would be written further.
        if (left.isLeaf() != right.isLeaf() || left.right != right.offset || right.left != left.offset)
            return damaged(tag, left.offset, "pages voisines mal chaînées");
        CdxNode merged = left;
        merged.attributes &= kAttrLeaf;
        merged.appendRange(right, 0, right.count());
        bool fits = merged.isLeaf()
                        ? leafBytes(merged, 0, merged.count()) * kMergeDenominator <= kLeafSpace * kMergeNumerator
                        : merged.count() * kMergeDenominator <= interiorCapacity(merged.keyLength) * kMergeNumerator;
        if (!fits) continue;
        merged.right = right.right;
        // The left page takes all the entries first; then the neighbour beyond and the parent stop
        // pointing to the right one.
        GARDALIS_RETURN_IF_ERROR(writeNode(tag, merged));
        if (right.right != kNone) GARDALIS_RETURN_IF_ERROR(relink(tag, right.right, true, merged.offset));
        // The joined page ends with the last entry of the right one, so entry a + 1 keeps its key
        // and gets only the new child; entry a goes.
        parent.children[a + 1] = merged.offset;
        parent.eraseEntry(a);
        return {};
    }
    return {};
}

Result<CompoundIndex::Outcome> CompoundIndex::removeAt(int tag, uint32_t offset, int depth,
                                                       std::string_view key, uint32_t recno) {
    if (depth > kMaxDepth) return damaged(tag, offset, "arbre trop profond (boucle entre pages)");
    auto fetched = fetch(tag, offset);
    if (!fetched) return fetched.status();
    const CdxNode& node = **fetched;
    Target target{key, recno, 0};
    Outcome out;
    auto absent = [&]() {
        return Status{Code::kNotFound, "Entrée « " + keyDisplayText(infoOf(tag).keySpec.type, key) +
                                           " » (enregistrement " + std::to_string(recno) +
                                           ") absente de l'" + tagLabel(tag) + " du fichier d'index « " +
                                           m_path + " »"};
    };
    if (node.isLeaf()) {
        size_t pos = searchNode(node, target, false);
        // Nothing has been written yet at this point, so removing an absent entry leaves the file
        // as it was.
        if (!sameEntry(node, pos, key, recno)) return absent();
        CdxNode copy = node;
        copy.attributes &= kAttrKnown;
        copy.eraseEntry(pos);
        if (copy.count() == 0) {
            // The root stays as an empty leaf, since the header must point to a page. Elsewhere an
            // empty leaf leaves the tree.
            if (depth == 0) {
                copy.left = copy.right = kNone;
                GARDALIS_RETURN_IF_ERROR(writeNode(tag, copy));
                return out;
            }
            GARDALIS_RETURN_IF_ERROR(unlinkNode(tag, copy));
            // changed with no entries tells the parent that the child is gone.
            out.changed = true;
            return out;
        }
        uint8_t page[kPage];
        if (!encodeLeaf(copy, page)) {
            // Not expected (one entry fewer never takes more room), but a
            // neighbour's lost prefix would be paid for by a split.
            GARDALIS_RETURN_IF_ERROR(splitAndWrite(tag, copy, false, out));
            return out;
        }
        // Bytes in use, taken from the free-space field that encodeLeaf has just written.
        size_t used = kLeafSpace - (page[kLeafFree] | (page[kLeafFree + 1] << 8));
        out.changed = pos == node.count() - 1;
        out.entries.push_back(lastOf(copy));
        out.underfull = used * kUnderfullDivisor < kLeafSpace;
        GARDALIS_RETURN_IF_ERROR(writeEncoded(tag, std::move(copy), page));
        return out;
    }
    size_t i = searchNode(node, target, false);
    // An interior entry is the highest of its subtree, so a target above the last one can be in
    // none of them.
    if (i == node.count()) return absent();
    auto sub = removeAt(tag, node.children[i], depth + 1, key, recno);
    if (!sub) return sub.status();
    CdxNode copy = node;
    copy.attributes &= kAttrKnown;
    bool modified = false;
    if (sub->changed) {
        copy.eraseEntry(i);
        for (size_t k = 0; k < sub->entries.size(); ++k)
            copy.insertEntry(i + k, sub->entries[k].key, sub->entries[k].recno, sub->entries[k].child);
        modified = true;
    }
    // Merging needs a child that still exists and a neighbour under the same parent.
    if (sub->underfull && !sub->entries.empty() && copy.count() > 1) {
        size_t before = copy.count();
        GARDALIS_RETURN_IF_ERROR(tryMerge(tag, copy, i));
        // tryMerge doesn't say whether it merged; one entry fewer in the parent shows it.
        modified = modified || copy.count() != before;
    }
    if (!modified) return out;
    if (copy.count() == 0) {
        if (depth == 0) {
            // The whole tree emptied: the root becomes an empty leaf.
            copy.attributes = kAttrRoot | kAttrLeaf;
            copy.left = copy.right = kNone;
            GARDALIS_RETURN_IF_ERROR(writeNode(tag, copy));
            return out;
        }
        GARDALIS_RETURN_IF_ERROR(unlinkNode(tag, copy));
        out.changed = true;
        return out;
    }
    GARDALIS_RETURN_IF_ERROR(writeNode(tag, copy));
    ChildEntry last = lastOf(copy);
    size_t n = node.count();
    // Compared with the old last entry by value, so the parent is left alone unless this node's
    // highest entry really moved.
    out.changed = last.recno != node.recnos[n - 1] || last.key != node.key(n - 1);
    out.entries.push_back(std::move(last));
    out.underfull = copy.count() * kUnderfullDivisor < interiorCapacity(copy.keyLength);
    return out;
}

// The last step of each insert or remove: the tree may have grown by a level or have levels with a
// single child to shed.
Status CompoundIndex::finishRoot(int tag, uint32_t rootOffset, Outcome& out) {
    if (out.entries.size() > 1) {
        // The root split: a new root above the parts.
        auto at = allocatePage();
        if (!at) return at.status();
        CdxNode root;
        // The new root takes a new page; the old one became the first part of the split and is now
        // an ordinary node.
        root.offset = *at;
        root.attributes = kAttrRoot;
        root.keyLength = infoOf(tag).keyLength;
        root.fill = infoOf(tag).fill;
        for (auto& e : out.entries) {
            root.keys += e.key;
            root.recnos.push_back(e.recno);
            root.children.push_back(e.child);
        }
        GARDALIS_RETURN_IF_ERROR(writeNode(tag, root));
        // The header turns to the new root only after its page is written.
        return writeRoot(tag, root.offset);
    }
    // A root left with one child hands the root over to it.
    uint32_t current = rootOffset;
    // Repeats because the child that takes over may itself have a single child; the bound ends a
    // loop of pages.
    for (int depth = 0; depth <= kMaxDepth; ++depth) {
        auto n = fetch(tag, current);
        if (!n) return n.status();
        const CdxNode& root = **n;
        if (root.isLeaf() || root.count() != 1) break;
        auto c = fetch(tag, root.children[0]);
        if (!c) return c.status();
        CdxNode child = **c;
        // checkTree expects the root attribute on the root and nowhere else, so the page has to
        // receive it when it moves to the top.
        child.attributes = (child.attributes & kAttrLeaf) | kAttrRoot;
        child.left = child.right = kNone;
        GARDALIS_RETURN_IF_ERROR(writeNode(tag, child));
        GARDALIS_RETURN_IF_ERROR(writeRoot(tag, child.offset));
        current = child.offset;
    }
    return {};
}

Status CompoundIndex::insert(int tag, std::string_view key, uint32_t recno) {
    CallScope scope(*this);
    GARDALIS_RETURN_IF_ERROR(checkTagIndex(tag, false));
    GARDALIS_RETURN_IF_ERROR(requireWritable());
    const TagInfo& info = infoOf(tag);
    // Such a tag need not hold an entry for each record, and deciding which ones belong would need
    // more than the key given here.
    if (info.unique() || info.hasFor())
        return {Code::kUnsupported, "Mise à jour de l'" + tagLabel(tag) + " (UNIQUE ou FOR) non prise en charge"};
    // Record 0 is refused because the cursor's searches use it as the place before a key's first
    // record. Uniqueness in a candidate tag isn't tested here: contains answers that.
    if (key.size() != static_cast<size_t>(info.keyLength) || recno == 0)
        return {Code::kInvalidArgument, "Clé ou numéro d'enregistrement invalide pour l'" + tagLabel(tag)};
    auto root = rootOf(tag);
    if (!root) return root.status();
    auto out = insertAt(tag, *root, 0, key, recno);
    if (!out) return out.status();
    return finishRoot(tag, *root, *out);
}

Status CompoundIndex::remove(int tag, std::string_view key, uint32_t recno) {
    CallScope scope(*this);
    GARDALIS_RETURN_IF_ERROR(checkTagIndex(tag, false));
    GARDALIS_RETURN_IF_ERROR(requireWritable());
    const TagInfo& info = infoOf(tag);
    if (info.unique() || info.hasFor())
        return {Code::kUnsupported, "Mise à jour de l'" + tagLabel(tag) + " (UNIQUE ou FOR) non prise en charge"};
    if (key.size() != static_cast<size_t>(info.keyLength))
        return {Code::kInvalidArgument, "Clé de longueur incorrecte pour l'" + tagLabel(tag)};
    auto root = rootOf(tag);
    if (!root) return root.status();
    // An absent entry comes back as kNotFound, with the key and the record in its message.
    auto out = removeAt(tag, *root, 0, key, recno);
    if (!out) return out.status();
    return finishRoot(tag, *root, *out);
}

Status CompoundIndex::replace(int tag, std::string_view oldKey, std::string_view newKey, uint32_t recno) {
    // Equal keys need no write, but a bad tag index or an unusable tag is still reported.
    if (oldKey == newKey) return checkTagIndex(tag, false);
    // Makes both halves one call, so the insert uses the pages that the removal has just read or
    // written.
    CallScope scope(*this);
    GARDALIS_RETURN_IF_ERROR(remove(tag, oldKey, recno));
    return insert(tag, newKey, recno);
}

Result<bool> CompoundIndex::contains(int tag, std::string_view key, uint32_t ignoreRecno) {
    CallScope scope(*this);
    GARDALIS_RETURN_IF_ERROR(checkTagIndex(tag, false));
    if (key.size() != static_cast<size_t>(infoOf(tag).keyLength))
        return Status{Code::kInvalidArgument, "Clé de longueur incorrecte pour l'" + tagLabel(tag)};
    IndexCursor c(*this, tag);
    auto found = c.seek(key);
    // Walks the entries with this key until one belongs to a record other than the ignored one. If
    // record 7 is given its own value again and only (key, 7) exists, the next key differs and the
    // answer is false. Passing 0 ignores no record.
    while (found && *found) {
        if (c.recno() != ignoreRecno) return true;
        found = c.next();
        if (found && *found && c.key() != key) return false;
    }
    if (!found) return found.status();
    return false;
}

// An empty tag gives an empty optional, not an error. The call scope is opened by the cursor.
Result<std::optional<IndexEntry>> CompoundIndex::firstEntry(int tag) {
    GARDALIS_RETURN_IF_ERROR(checkTagIndex(tag, false));
    IndexCursor c(*this, tag);
    auto r = c.first();
    if (!r) return r.status();
    if (!*r) return std::optional<IndexEntry>();
    return std::optional<IndexEntry>(c.entry());
}

Result<std::optional<IndexEntry>> CompoundIndex::lastEntry(int tag) {
    GARDALIS_RETURN_IF_ERROR(checkTagIndex(tag, false));
    IndexCursor c(*this, tag);
    auto r = c.last();
    if (!r) return r.status();
    if (!*r) return std::optional<IndexEntry>();
    return std::optional<IndexEntry>(c.entry());
}

Status CompoundIndex::sync() { return m_file->sync(); }

// -- Integrity ------------------------------------------------------------------------------

namespace {
// A page of one level with the neighbours it claims, noted in the order in which the walk reaches
// them.
struct LevelLink {
    uint32_t offset, left, right;
};
}  // namespace

// Refuses the directory index; checkTree accepts it and is what check uses for the directory.
Result<TagCheckReport> CompoundIndex::checkTag(int tag, const KeyList* expected) {
    GARDALIS_RETURN_IF_ERROR(checkTagIndex(tag, false));
    return checkTree(tag, expected);
}

Result<TagCheckReport> CompoundIndex::checkTree(int tag, const KeyList* expected) {
    CallScope scope(*this);
    GARDALIS_RETURN_IF_ERROR(checkTagIndex(tag, true));
    const TagInfo& info = infoOf(tag);
    TagCheckReport report;
    report.tag = tag < 0 ? std::string() : info.name;
    std::vector<uint32_t> order;  // expected pairs in sorted order
    if (expected) {
        if (expected->keyLength() != info.keyLength || !expected->valid())
            return Status{Code::kInvalidArgument, "Clés attendues de longueur incorrecte pour l'" + tagLabel(tag)};
        order.resize(expected->size());
        // Indexes are sorted instead of the list, which belongs to the caller and is const.
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            int c = std::memcmp(expected->key(a).data(), expected->key(b).data(),
                                static_cast<size_t>(info.keyLength));
            return c ? c < 0 : expected->recno(a) < expected->recno(b);
        });
    }
    auto root = rootOf(tag);
    if (!root) return root.status();
    std::unordered_set<uint32_t> visited;
    std::vector<std::vector<LevelLink>> levels;
    int leafDepth = -1;
    std::string prevKey;
    uint32_t prevRecno = 0;
    bool havePrev = false;
    Status failure;
    auto keyText = [&](std::string_view k) { return "« " + keyDisplayText(info.keySpec.type, k) + " »"; };

    // Returns the last entry of the subtree at `offset`.
    std::function<Result<std::optional<IndexEntry>>(uint32_t, int)> visit =
        [&](uint32_t offset, int depth) -> Result<std::optional<IndexEntry>> {
        if (depth > kMaxDepth) return damaged(tag, offset, "arbre trop profond (boucle entre pages)");
        // A page may have one parent only. This catches a page shared by two branches as well as a
        // loop.
        if (!visited.insert(offset).second)
            return damaged(tag, offset, "page atteinte deux fois (boucle ou page partagée)");
        CdxNode node;
        // Each page is read from the file again, so a good node in the cache can't hide a damaged
        // page.
        GARDALIS_RETURN_IF_ERROR(readNode(tag, offset, node));
        bool isRoot = depth == 0;
        if (node.isRoot() != isRoot)
            return damaged(tag, offset, isRoot ? "la racine n'a pas l'attribut racine"
                                               : "attribut racine sur une page qui n'est pas la racine");
        if (levels.size() <= static_cast<size_t>(depth)) levels.resize(static_cast<size_t>(depth) + 1);
        // The walk goes depth first and left to right, so each level collects its pages in key
        // order.
        levels[static_cast<size_t>(depth)].push_back({offset, node.left, node.right});
        if (node.isLeaf()) {
            // The first leaf sets the depth that all the others must have.
            if (leafDepth < 0) leafDepth = depth;
            if (leafDepth != depth) return damaged(tag, offset, "feuilles à des profondeurs différentes");
            if (node.count() == 0 && !isRoot) return damaged(tag, offset, "feuille vide hors de la racine");
            ++report.leaves;
            for (size_t i = 0; i < node.count(); ++i) {
                std::string_view k = node.key(i);
                uint32_t r = node.recnos[i];
                if (r == 0) return damaged(tag, offset, "numéro d'enregistrement 0");
                if (havePrev) {
                    // prevKey is carried from leaf to leaf, so this also tests the order across
                    // pages. The same key with the same record twice is an error.
                    int c = std::memcmp(prevKey.data(), k.data(), k.size());
                    if (c > 0 || (c == 0 && prevRecno >= r))
                        return damaged(tag, offset, "entrées hors d'ordre : " + keyText(k) + "/" +
                                                        std::to_string(r) + " après " + keyText(prevKey) +
                                                        "/" + std::to_string(prevRecno));
                }
                if (expected) {
                    // More entries than expected; too few are found after the walk.
                    if (report.entries >= order.size())
                        return damaged(tag, offset, "entrée en trop : " + keyText(k) + "/" + std::to_string(r));
                    uint32_t e = order[report.entries];
                    if (expected->key(e) != k || expected->recno(e) != r)
                        return damaged(tag, offset,
                                       "entrée n° " + std::to_string(report.entries + 1) + " : " + keyText(k) +
                                           "/" + std::to_string(r) + " au lieu de " + keyText(expected->key(e)) +
                                           "/" + std::to_string(expected->recno(e)));
                }
                prevKey.assign(k);
                prevRecno = r;
                havePrev = true;
                ++report.entries;
            }
            if (node.count() == 0) return std::optional<IndexEntry>();
            return std::optional<IndexEntry>(IndexEntry{std::string(node.key(node.count() - 1)),
                                                        node.recnos[node.count() - 1]});
        }
        ++report.interiorNodes;
        for (size_t i = 0; i < node.count(); ++i) {
            auto sub = visit(node.children[i], depth + 1);
            if (!sub) return sub.status();
            if (!*sub) return damaged(tag, node.children[i], "sous-arbre vide");
            // Searches choose a child by this entry. If it were too low or too high, entries of
            // the subtree would be missed.
            if ((*sub)->key != node.key(i) || (*sub)->recno != node.recnos[i])
                return damaged(tag, offset,
                               "entrée intérieure " + std::to_string(i) + " (" + keyText(node.key(i)) + "/" +
                                   std::to_string(node.recnos[i]) +
                                   ") différente de la dernière entrée de sa page fille (" +
                                   keyText((*sub)->key) + "/" + std::to_string((*sub)->recno) + ")");
        }
        return std::optional<IndexEntry>(
            IndexEntry{std::string(node.key(node.count() - 1)), node.recnos[node.count() - 1]});
    };
    auto top = visit(*root, 0);
    if (!top) return top.status();
    for (const auto& level : levels) {
        for (size_t k = 0; k < level.size(); ++k) {
            // The real neighbours are those next to the page in tree order; the stored links must
            // say the same, with kNone at both ends.
            uint32_t wantLeft = k == 0 ? kNone : level[k - 1].offset;
            uint32_t wantRight = k + 1 == level.size() ? kNone : level[k + 1].offset;
            if (level[k].left != wantLeft || level[k].right != wantRight)
                return damaged(tag, level[k].offset,
                               "liens vers les pages voisines faux (gauche " + offsetText(level[k].left) +
                                   ", droite " + offsetText(level[k].right) + ")");
        }
    }
    if (expected && report.entries != order.size())
        return damaged(tag, kNone, std::to_string(report.entries) + " entrées au lieu de " +
                                       std::to_string(order.size()));
    // One list was made per level, so their number is the depth: 1 for a tree that is a single
    // leaf.
    report.depth = static_cast<int>(levels.size());
    return report;
}

Result<std::vector<TagCheckReport>> CompoundIndex::check(const std::vector<const KeyList*>* expected) {
    CallScope scope(*this);
    auto dir = checkTree(-1, nullptr);
    if (!dir) return dir.status();
    // The directory must name exactly the tags we hold.
    IndexCursor c(*this, -1);
    auto more = c.first();
    size_t n = 0;
    while (more && *more) {
        // Compares header offsets in directory order with the list made by load: another program
        // may have rebuilt the file meanwhile.
        if (n >= m_tags.size() || c.recno() != m_tags[n].headerOffset)
            return damaged(-1, kNone, "le répertoire a changé depuis l'ouverture");
        ++n;
        more = c.next();
    }
    if (!more) return more.status();
    if (n != m_tags.size()) return damaged(-1, kNone, "le répertoire a changé depuis l'ouverture");
    std::vector<TagCheckReport> reports;
    for (size_t t = 0; t < m_tags.size(); ++t) {
        // A missing list, or one shorter than the tags, means that only the structure of those
        // trees is checked.
        const KeyList* want = expected && t < expected->size() ? (*expected)[t] : nullptr;
        auto r = checkTag(static_cast<int>(t), want);
        if (!r) return r.status();
        reports.push_back(std::move(*r));
    }
    return reports;
}

// -- Cursor ------------------------------------------------------------------------------

Status IndexCursor::preflight() { return m_index.checkTagIndex(m_tag); }

// Copies the key and the record out of the leaf, so the cursor keeps its place when the node
// leaves the cache or the page changes.
Result<bool> IndexCursor::settle(const CdxNode& leaf, size_t idx) {
    m_leaf = leaf.offset;
    m_idx = idx;
    m_key.assign(leaf.key(idx));
    m_recno = leaf.recnos[idx];
    m_valid = true;
    return true;
}

// The entry after the current one.
Result<bool> IndexCursor::stepForward() {
    auto fetched = m_index.fetch(m_tag, m_leaf);
    if (!fetched) return fetched.status();
    auto node = *fetched;
    // The stored index is believed only if the same entry is still there. If not, the search for
    // the first entry above ours gives the right next one, even when ours has been removed.
    if (!node->isLeaf() || !sameEntry(*node, m_idx, m_key, m_recno)) {
        // The leaf changed under us: find our place again.
        return position(m_key, m_recno, false, Bound::kAbove);
    }
    if (m_idx + 1 < node->count()) {
        // Each step must go up, so that no damage can make a walk endless.
        Target t{m_key, m_recno, 0};
        if (compareEntry(node->keyPtr(m_idx + 1), node->recnos[m_idx + 1], t, node->keyLength) <= 0)
            return m_index.damaged(m_tag, node->offset, "entrées hors d'ordre dans la feuille");
        return settle(*node, m_idx + 1);
    }
    auto size = m_index.fileSize(false);
    if (!size) return size.status();
    // A chain can't have more leaves than the file has pages, so more steps mean a loop.
    uint64_t bound = *size / kPage;
    uint32_t next = node->right;
    for (uint64_t steps = 0; next != kNone; ++steps) {
        if (steps > bound) return m_index.damaged(m_tag, next, "chaîne de feuilles sans fin");
        auto n = m_index.fetch(m_tag, next);
        if (!n) return n.status();
        const CdxNode& leaf = **n;
        if (!leaf.isLeaf()) return m_index.damaged(m_tag, next, "voisine d'une feuille qui n'est pas une feuille");
        if (leaf.count() > 0) {
            Target t{m_key, m_recno, 0};
            // A leaf whose first entry doesn't lie above ours is out of order; going on could lead
            // round the same leaves again.
            if (compareEntry(leaf.keyPtr(0), leaf.recnos[0], t, leaf.keyLength) <= 0)
                return m_index.damaged(m_tag, next, "feuilles hors d'ordre (boucle entre pages)");
            return settle(leaf, 0);
        }
        next = leaf.right;
    }
    // The end was reached: the cursor has no position, and next or prev then answer false.
    m_valid = false;
    return false;
}

Result<bool> IndexCursor::stepBackward() {
    auto fetched = m_index.fetch(m_tag, m_leaf);
    if (!fetched) return fetched.status();
    auto node = *fetched;
    if (!node->isLeaf() || !sameEntry(*node, m_idx, m_key, m_recno)) {
        // The leaf changed under us: stand on the current entry again, or
        // on the first one after it, freshly read, then step back from there.
        auto r = position(m_key, m_recno, false, Bound::kAtLeast);
        if (!r) return r.status();
        // Nothing at or after our entry means that the one before it is the last of the tree.
        // Otherwise the second call finds the cursor freshly placed and steps from there.
        return m_valid ? stepBackward() : last();
    }
    // Tested before the subtraction, as the index is unsigned.
    if (m_idx > 0) {
        Target t{m_key, m_recno, 0};
        if (compareEntry(node->keyPtr(m_idx - 1), node->recnos[m_idx - 1], t, node->keyLength) >= 0)
            return m_index.damaged(m_tag, node->offset, "entrées hors d'ordre dans la feuille");
        return settle(*node, m_idx - 1);
    }
    auto size = m_index.fileSize(false);
    if (!size) return size.status();
    uint64_t bound = *size / kPage;
    uint32_t prev = node->left;
    for (uint64_t steps = 0; prev != kNone; ++steps) {
        if (steps > bound) return m_index.damaged(m_tag, prev, "chaîne de feuilles sans fin");
        auto n = m_index.fetch(m_tag, prev);
        if (!n) return n.status();
        const CdxNode& leaf = **n;
        if (!leaf.isLeaf()) return m_index.damaged(m_tag, prev, "voisine d'une feuille qui n'est pas une feuille");
        if (leaf.count() > 0) {
            size_t last = leaf.count() - 1;
            Target t{m_key, m_recno, 0};
            // The mirror of the forward test: the last entry of a left neighbour must lie below
            // ours.
            if (compareEntry(leaf.keyPtr(last), leaf.recnos[last], t, leaf.keyLength) >= 0)
                return m_index.damaged(m_tag, prev, "feuilles hors d'ordre (boucle entre pages)");
            return settle(leaf, last);
        }
        prev = leaf.left;
    }
    m_valid = false;
    return false;
}

Result<bool> IndexCursor::position(std::string_view key, uint32_t recno, bool highPad, Bound bound) {
    std::string target(key);  // `key` may be our own m_key
    // The pad decides on which side of the keys starting with a shorter text the target falls;
    // with a full-length key it has no effect.
    Target t{target, recno, static_cast<uint8_t>(highPad ? 0xFF : 0x00)};
    bool above = bound == Bound::kAbove;
    auto root = m_index.rootOf(m_tag);
    if (!root) return root.status();
    uint32_t offset = *root;
    for (int depth = 0; depth <= kMaxDepth; ++depth) {
        auto fetched = m_index.fetch(m_tag, offset);
        if (!fetched) return fetched.status();
        const CdxNode& node = **fetched;
        // Parent entries are the highest of their subtrees, so the first one within the bound
        // leads to the right child: with entries 20 and 40, the target 25 takes the second.
        size_t i = searchNode(node, t, above);
        if (!node.isLeaf()) {
            // No subtree reaches the target: there is no such entry, and the cursor loses its
            // position.
            if (i == node.count()) {
                m_valid = false;
                return false;
            }
            offset = node.children[i];
            continue;
        }
        if (i < node.count()) return settle(node, i);
        if (node.count() == 0) {
            m_valid = false;  // an empty tag
            return false;
        }
        // Past the end of this leaf: the first entry of the next one.
        static_cast<void>(settle(node, node.count() - 1));  // only places the cursor
        return stepForward();
    }
    return m_index.damaged(m_tag, offset, "arbre trop profond (boucle entre pages)");
}

// Down the left (or right) edge of the tree to its first (or last) entry.
Result<bool> IndexCursor::edge(bool last) {
    CompoundIndex::CallScope scope(m_index);
    GARDALIS_RETURN_IF_ERROR(preflight());
    auto root = m_index.rootOf(m_tag);
    if (!root) return root.status();
    uint32_t offset = *root;
    for (int depth = 0; depth <= kMaxDepth; ++depth) {
        auto fetched = m_index.fetch(m_tag, offset);
        if (!fetched) return fetched.status();
        const CdxNode& node = **fetched;
        if (!node.isLeaf()) {  // interior pages are never empty (checked on reading)
            offset = node.children[last ? node.count() - 1 : 0];
            continue;
        }
        if (node.count() > 0) return settle(node, last ? node.count() - 1 : 0);
        m_valid = false;
        return false;  // an empty tag (only the root leaf may be empty)
    }
    return m_index.damaged(m_tag, offset, "arbre trop profond (boucle entre pages)");
}

Result<bool> IndexCursor::first() { return edge(false); }

Result<bool> IndexCursor::last() { return edge(true); }

Status IndexCursor::forEach(bool forward,
                            const std::function<bool(std::string_view, uint32_t)>& visit) {
    // The whole walk is one call, so calls on the same index made from `visit` don't start a new
    // generation under it.
    CompoundIndex::CallScope scope(m_index);
    GARDALIS_RETURN_IF_ERROR(preflight());
    // A cursor without a position has nothing to visit: place it with first, last or a seek before
    // the call.
    if (!m_valid) return {};
    auto fetched = m_index.fetch(m_tag, m_leaf);
    if (!fetched) return fetched.status();
    if (!(*fetched)->isLeaf() || !sameEntry(**fetched, m_idx, m_key, m_recno)) {
        // The leaf changed since the cursor stood there: find the entry again.
        auto r = position(m_key, m_recno, false, Bound::kAtLeast);
        if (!r) return r.status();
        if (!m_valid) return {};
        fetched = m_index.fetch(m_tag, m_leaf);
        if (!fetched) return fetched.status();
    }
    auto size = m_index.fileSize(false);
    if (!size) return size.status();
    const uint64_t bound = *size / kPage;
    // Holding the node keeps its keys alive while `visit` runs, even if the cache is emptied. The
    // view given to `visit` lasts only for that call.
    CompoundIndex::NodePtr leaf = *fetched;
    size_t idx = m_idx;
    // Counts the empty leaves passed over, as the loop below breaks off before the increment when
    // a leaf has entries. A loop among leaves with entries is caught by the order test instead.
    uint64_t steps = 0;
    for (;;) {
        const CdxNode& n = *leaf;
        for (;;) {
            // When `visit` says stop, the cursor is left on the entry it has just seen, so a later
            // next or prev continues from there.
            if (!visit(n.key(idx), n.recnos[idx])) return settle(n, idx).status();
            // Going backward from 0 this wraps, but the next line leaves the loop before it is
            // used.
            size_t next = forward ? idx + 1 : idx - 1;
            if (forward ? next >= n.count() : idx == 0) break;
            // Each step must move on in the order, so that no damage can make a walk endless.
            Target t{n.key(idx), n.recnos[idx], 0};
            int c = compareEntry(n.keyPtr(next), n.recnos[next], t, n.keyLength);
            if (forward ? c <= 0 : c >= 0)
                return m_index.damaged(m_tag, n.offset, "entrées hors d'ordre dans la feuille");
            idx = next;
        }
        // The neighbouring leaf with entries.
        std::string lastKey(n.key(idx));
        uint32_t lastRecno = n.recnos[idx];
        uint32_t sibling = forward ? n.right : n.left;
        CompoundIndex::NodePtr found;
        for (; sibling != kNone; ++steps) {
            if (steps > bound) return m_index.damaged(m_tag, sibling, "chaîne de feuilles sans fin");
            auto s = m_index.fetch(m_tag, sibling);
            if (!s) return s.status();
            if (!(*s)->isLeaf())
                return m_index.damaged(m_tag, sibling, "voisine d'une feuille qui n'est pas une feuille");
            if ((*s)->count() > 0) {
                found = *s;
                break;
            }
            sibling = forward ? (*s)->right : (*s)->left;
        }
        if (!found) {
            // After a complete walk the cursor has no position, as after next at the end.
            m_valid = false;
            return {};
        }
        idx = forward ? 0 : found->count() - 1;
        Target t{lastKey, lastRecno, 0};
        int c = compareEntry(found->keyPtr(idx), found->recnos[idx], t, found->keyLength);
        if (forward ? c <= 0 : c >= 0)
            return m_index.damaged(m_tag, sibling, "feuilles hors d'ordre (boucle entre pages)");
        leaf = found;
    }
}

Result<bool> IndexCursor::next() {
    CompoundIndex::CallScope scope(m_index);
    GARDALIS_RETURN_IF_ERROR(preflight());
    if (!m_valid) return false;
    return stepForward();
}

Result<bool> IndexCursor::prev() {
    CompoundIndex::CallScope scope(m_index);
    GARDALIS_RETURN_IF_ERROR(preflight());
    if (!m_valid) return false;
    return stepBackward();
}

namespace {
Status badSeekKey(const std::string& path) {
    return {Code::kInvalidArgument, "Clé de recherche de longueur incorrecte pour « " + path + " »"};
}
}  // namespace

Result<bool> IndexCursor::seek(std::string_view key) {
    CompoundIndex::CallScope scope(m_index);
    GARDALIS_RETURN_IF_ERROR(preflight());
    if (key.size() != static_cast<size_t>(m_index.infoOf(m_tag).keyLength)) return badSeekKey(m_index.path());
    // Copied first: the view may point into this cursor's own key, which is overwritten as soon as
    // it is placed.
    std::string k(key);
    // Record 0 lies before the real ones, so the search lands on the key's first entry.
    auto r = position(k, 0, false, Bound::kAtLeast);
    if (!r) return r;
    // When the answer is false the cursor may still be valid: it then stands on the first entry
    // above the key.
    return m_valid && m_key == k;
}

Result<bool> IndexCursor::seekPrefix(std::string_view prefix) {
    CompoundIndex::CallScope scope(m_index);
    GARDALIS_RETURN_IF_ERROR(preflight());
    if (prefix.size() > static_cast<size_t>(m_index.infoOf(m_tag).keyLength)) return badSeekKey(m_index.path());
    std::string p(prefix);
    // The missing bytes count as 0x00, so the target lies below the keys that start with the
    // prefix. An empty prefix finds the first entry of the tag.
    auto r = position(p, 0, false, Bound::kAtLeast);
    if (!r) return r;
    return m_valid && std::string_view(m_key).substr(0, p.size()) == p;
}

Result<bool> IndexCursor::seekLast(std::string_view key) {
    CompoundIndex::CallScope scope(m_index);
    GARDALIS_RETURN_IF_ERROR(preflight());
    if (key.size() != static_cast<size_t>(m_index.infoOf(m_tag).keyLength)) return badSeekKey(m_index.path());
    std::string k(key);
    // Goes just past the key's last entry and then one step back. With (B, 3), (B, 9), (C, 1) and
    // the key B, the search lands on (C, 1) and the step gives (B, 9).
    auto r = position(k, 0xFFFFFFFFu, false, Bound::kAbove);
    if (!r) return r;
    // No entry above means that the wanted one, if it exists, is the last of the tree.
    r = m_valid ? stepBackward() : last();
    if (!r) return r;
    return m_valid && m_key == k;
}

Result<bool> IndexCursor::seekLastPrefix(std::string_view prefix) {
    CompoundIndex::CallScope scope(m_index);
    GARDALIS_RETURN_IF_ERROR(preflight());
    if (prefix.size() > static_cast<size_t>(m_index.infoOf(m_tag).keyLength)) return badSeekKey(m_index.path());
    std::string p(prefix);
    // Pad 0xFF and the highest record number put the target at the upper end of the keys that
    // start with the prefix, so the step back lands on the last of them.
    auto r = position(p, 0xFFFFFFFFu, true, Bound::kAbove);
    if (!r) return r;
    r = m_valid ? stepBackward() : last();
    if (!r) return r;
    return m_valid && std::string_view(m_key).substr(0, p.size()) == p;
}

// Finds one exact pair. If it is absent the answer is false and the cursor stands on the next
// entry in order, if there is one.
Result<bool> IndexCursor::seekEntry(std::string_view key, uint32_t recno) {
    CompoundIndex::CallScope scope(m_index);
    GARDALIS_RETURN_IF_ERROR(preflight());
    if (key.size() != static_cast<size_t>(m_index.infoOf(m_tag).keyLength)) return badSeekKey(m_index.path());
    std::string k(key);
    auto r = position(k, recno, false, Bound::kAtLeast);
    if (!r) return r;
    return m_valid && m_key == k && m_recno == recno;
}

}  // namespace gardalis::xbase
