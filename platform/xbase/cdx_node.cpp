// The compound index's node coding: leaves and interior pages, tag headers,
// and how a node too full for one page is cut.
#include "platform/xbase/cdx_internal.h"

namespace gardalis::xbase {

using namespace cdx;

namespace cdx {

// Bytes entries [a, b) of a leaf take (keys and entries), for a fit test.
size_t leafBytes(const CdxNode& n, size_t a, size_t b) {
    if (a >= b) return 0;
    size_t bytes = 0;
    uint32_t maxRec = 0;
    int prevTrl = 0;
    for (size_t i = a; i < b; ++i) {
        PackedKey p = packKey(n.keyPtr(i), i == a ? nullptr : n.keyPtr(i - 1), prevTrl, n.keyLength, n.fill);
        bytes += static_cast<size_t>(p.bytes);
        prevTrl = p.trl;
        maxRec = std::max(maxRec, n.recnos[i]);
    }
    return bytes + (b - a) * static_cast<size_t>(leafLayout(n.keyLength, maxRec, false).entrySize);
}

void encodeCommon(const CdxNode& n, uint8_t* page) {
    putLe16(page + kNodeAttributes, n.attributes & kAttrKnown);
    putLe16(page + kNodeCount, static_cast<uint32_t>(n.count()));
    putLe32(page + kNodeLeft, n.left);
    putLe32(page + kNodeRight, n.right);
}

// One encode per structure: a leaf (3.6.2). False when it does not fit.
// `packs`, when given, holds each key's packing as packKey gives it (dup
// in the high byte, trl in the low one), worked out already by a build.
bool encodeLeaf(const CdxNode& n, uint8_t* page, const uint16_t* packs) {
    std::memset(page, 0, kPage);
    size_t count = n.count();
    uint32_t maxRec = 0;
    for (uint32_t r : n.recnos) maxRec = std::max(maxRec, r);
    LeafLayout lay = leafLayout(n.keyLength, maxRec, count == 0);
    size_t entriesEnd = kLeafEntries + count * static_cast<size_t>(lay.entrySize);
    if (entriesEnd > kPage) return false;
    encodeCommon(n, page);
    size_t pos = kPage;
    int prevTrl = 0;
    uint8_t entries[kPage + 8];  // the entries, gathered before they go to the page
    for (size_t i = 0; i < count; ++i) {
        PackedKey p;
        if (packs) {
            p.dup = packs[i] >> 8;
            p.trl = packs[i] & 0xFF;
            p.bytes = n.keyLength - p.dup - p.trl;
        } else {
            p = packKey(n.keyPtr(i), i == 0 ? nullptr : n.keyPtr(i - 1), prevTrl, n.keyLength, n.fill);
        }
        if (pos < entriesEnd + static_cast<size_t>(p.bytes)) return false;
        pos -= static_cast<size_t>(p.bytes);
        std::memcpy(page + pos, n.keyPtr(i) + p.dup, static_cast<size_t>(p.bytes));
        const uint64_t e = uint64_t(n.recnos[i]) | (uint64_t(p.dup) << lay.recBits) |
                           (uint64_t(p.trl) << (lay.recBits + lay.countBits));
        // Eight bytes stored at once (those past the entry are zeros, and
        // the next entry or nothing takes their place on the page).
        uint8_t* ep = entries + i * static_cast<size_t>(lay.entrySize);
        for (int k = 0; k < 8; ++k) ep[k] = static_cast<uint8_t>(e >> (8 * k));
        prevTrl = p.trl;
    }
    std::memcpy(page + kLeafEntries, entries, entriesEnd - kLeafEntries);
    uint32_t countMask = (uint32_t(1) << lay.countBits) - 1;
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

bool encodeInterior(const CdxNode& n, uint8_t* page) {
    std::memset(page, 0, kPage);
    if (n.count() > interiorCapacity(n.keyLength)) return false;
    encodeCommon(n, page);
    size_t step = static_cast<size_t>(n.keyLength) + kInteriorEntryExtra;
    for (size_t i = 0; i < n.count(); ++i) {
        uint8_t* p = page + kInteriorEntries + i * step;
        std::memcpy(p, n.keyPtr(i), static_cast<size_t>(n.keyLength));
        putBe32(p + n.keyLength, n.recnos[i]);
        putBe32(p + n.keyLength + 4, n.children[i]);
    }
    return true;
}

bool encodeNode(const CdxNode& n, uint8_t* page) { return n.isLeaf() ? encodeLeaf(n, page) : encodeInterior(n, page); }

namespace {

bool decodeInterior(const uint8_t* page, size_t n, CdxNode& out, std::string& why);
bool decodeLeaf(const uint8_t* page, size_t n, CdxNode& out, std::string& why);

}  // namespace

// One decode per structure: any page, leaf (3.6.1) or interior. On failure
// `why` says what is wrong.
bool decodeNode(const uint8_t* page, uint32_t offset, int keyLength, uint8_t fill, CdxNode& out,
                std::string& why) {
    out.offset = offset;
    out.attributes = le16(page + kNodeAttributes) & kAttrKnown;
    out.left = le32(page + kNodeLeft);
    out.right = le32(page + kNodeRight);
    out.keyLength = keyLength;
    out.fill = fill;
    out.clearEntries();
    const size_t n = le16(page + kNodeCount);
    return out.isLeaf() ? decodeLeaf(page, n, out, why) : decodeInterior(page, n, out, why);
}

namespace {

bool decodeInterior(const uint8_t* page, size_t n, CdxNode& out, std::string& why) {
    const size_t kl = static_cast<size_t>(out.keyLength);
    if (n == 0) {
        why = "page intérieure sans entrée";
        return false;
    }
    if (n > interiorCapacity(out.keyLength)) {
        why = std::to_string(n) + " entrées annoncées, une page intérieure en tient au plus " +
              std::to_string(interiorCapacity(out.keyLength));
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

// Leaf entries (3.6.1): each key is what it shares with the one before,
// its own bytes from the end of the page, and the fill bytes it drops.
bool decodeLeaf(const uint8_t* page, size_t n, CdxNode& out, std::string& why) {
    const size_t kl = static_cast<size_t>(out.keyLength);
    const uint8_t fill = out.fill;
    int s = page[kLeafEntrySize];
    int r = page[kLeafRecBits];
    int d = page[kLeafDupBits];
    int t = page[kLeafTrlBits];
    uint32_t recMask = le32(page + kLeafRecMask);
    uint32_t dupMask = page[kLeafDupMask];
    uint32_t trlMask = page[kLeafTrlMask];
    size_t freeBytes = le16(page + kLeafFree);
    if (n > 0 && (s < 1 || s > kMaxEntrySize || r < 1 || r + d + t > 8 * s)) {
        why = "format d'entrée de feuille incohérent (taille " + std::to_string(s) + ", bits " +
              std::to_string(r) + "/" + std::to_string(d) + "/" + std::to_string(t) + ")";
        return false;
    }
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
        uint64_t e = leN(ep, static_cast<size_t>(s));
        uint64_t x = r >= 64 ? 0 : e >> r;
        size_t dup = i == 0 ? 0 : static_cast<size_t>(x & dupMask);
        size_t trl = static_cast<size_t>((d >= 64 ? 0 : x >> d) & trlMask);
        if (dup + trl > kl) {
            why = "entrée " + std::to_string(i) + " : comptes " + std::to_string(dup) + " + " +
                  std::to_string(trl) + " plus longs que la clé (" + std::to_string(kl) + ")";
            return false;
        }
        size_t m = kl - dup - trl;
        if (pos < entriesEnd + m) {
            why = "les octets des clés chevauchent les entrées";
            return false;
        }
        pos -= m;
        char* key = out.keys.data() + i * kl;
        if (dup) std::memcpy(key, key - kl, dup);
        std::memcpy(key + dup, page + pos, m);
        std::memset(key + dup + m, fill, trl);
        out.recnos[i] = static_cast<uint32_t>(e & recMask);
    }
    if (pos - entriesEnd != freeBytes) {
        why = "octets libres annoncés " + std::to_string(freeBytes) + ", trouvés " +
              std::to_string(pos - entriesEnd);
        return false;
    }
    return true;
}

}  // namespace

// One encode / decode for the tag header (3.2).
void encodeTagHeader(uint8_t* h, uint32_t root, int keyLength, uint8_t options, bool descending,
                     std::string_view keyExpr, std::string_view forExpr) {
    std::memset(h, 0, kHeaderSize);
    putLe32(h + kHdrRoot, root);
    putLe32(h + kHdrFreeList, kFreeListNone);
    putLe32(h + kHdrCounter, 0);
    putLe16(h + kHdrKeyLength, static_cast<uint32_t>(keyLength));
    h[kHdrOptions] = options;
    h[kHdrSignature] = kSignaturePlain;
    putLe16(h + kHdrDescending, descending ? 1 : 0);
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
    if (length == 0) return true;
    if (offset + length > kPoolSize) return false;
    const uint8_t* p = h + kHdrPool + offset;
    for (size_t i = 0; i < length && p[i] != 0; ++i) out += static_cast<char>(p[i]);
    return true;
}

namespace {

using Parts = std::vector<std::pair<size_t, size_t>>;

Parts partitionInterior(const CdxNode& n, bool appendBias) {
    const size_t count = n.count();
    const size_t cap = interiorCapacity(n.keyLength);
    Parts parts;
    if (appendBias) {
        for (size_t a = 0; a < count; a += cap) parts.emplace_back(a, std::min(count, a + cap));
        return parts;
    }
    const size_t k = std::max<size_t>(2, (count + cap - 1) / cap);
    for (size_t i = 0; i < k; ++i) parts.emplace_back(count * i / k, count * (i + 1) / k);
    return parts;
}

// Where a leaf is best cut in two: the bytes of [0, b) and of [b, n) for
// every cut, in O(n); 0 when no cut gives two pages that fit.
size_t bestLeafCut(const CdxNode& n, bool appendBias) {
    const size_t count = n.count();
    const int kl = n.keyLength;
    std::vector<int> trl(count), cont(count);
    for (size_t i = 0; i < count; ++i) {
        PackedKey p = packKey(n.keyPtr(i), i == 0 ? nullptr : n.keyPtr(i - 1), i == 0 ? 0 : trl[i - 1], kl, n.fill);
        trl[i] = p.trl;
        cont[i] = p.bytes;
    }
    auto entrySize = [&](uint32_t maxRec) { return static_cast<size_t>(leafLayout(kl, maxRec, false).entrySize); };
    std::vector<size_t> leftBytes(count + 1, 0), rightBytes(count + 1, 0);
    std::vector<uint32_t> leftMax(count + 1, 0), rightMax(count + 1, 0);
    for (size_t b = 1; b <= count; ++b) {
        size_t i = b - 1;
        leftBytes[b] = leftBytes[b - 1] + static_cast<size_t>(i == 0 ? kl - trl[0] : cont[i]);
        leftMax[b] = std::max(leftMax[b - 1], n.recnos[i]);
    }
    size_t tail = 0;  // continuation bytes of (a, n)
    for (size_t a = count; a-- > 0;) {
        rightBytes[a] = static_cast<size_t>(kl - trl[a]) + tail;
        tail += static_cast<size_t>(cont[a]);
        rightMax[a] = std::max(a + 1 < count ? rightMax[a + 1] : 0u, n.recnos[a]);
    }
    size_t best = 0, bestScore = SIZE_MAX;
    for (size_t b = 1; b < count; ++b) {
        size_t l = leftBytes[b] + b * entrySize(leftMax[b]);
        size_t r = rightBytes[b] + (count - b) * entrySize(rightMax[b]);
        if (l > kLeafSpace || r > kLeafSpace) continue;
        size_t score = appendBias ? count - b : (l > r ? l - r : r - l);
        if (score < bestScore) {
            bestScore = score;
            best = b;
        }
    }
    return best;
}

}  // namespace

// Entry ranges a node too full for one page is cut into (two when possible).
std::vector<std::pair<size_t, size_t>> partition(const CdxNode& n, bool appendBias) {
    if (!n.isLeaf()) return partitionInterior(n, appendBias);
    const size_t count = n.count();
    Parts parts;
    if (size_t cut = bestLeafCut(n, appendBias)) {
        parts.emplace_back(0, cut);
        parts.emplace_back(cut, count);
        return parts;
    }
    // No cut in two fits: pack greedily.
    for (size_t a = 0; a < count;) {
        size_t b = a + 1;
        while (b < count && leafBytes(n, a, b + 1) <= kLeafSpace) ++b;
        parts.emplace_back(a, b);
        a = b;
    }
    return parts;
}

bool validTagName(std::string_view name) {
    if (name.empty() || name.size() > kMaxTagName) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

}  // namespace cdx

}  // namespace gardalis::xbase
