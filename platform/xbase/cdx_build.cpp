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

char* KeyList::addSlot(uint32_t recno) {
    size_t at = m_keys.size();
    m_keys.resize(at + static_cast<size_t>(m_keyLength));
    m_recnos.push_back(recno);
    return m_keys.data() + at;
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
    for (int pass = 0; pass < 64 / kRadixBits; ++pass) {
        int shift = pass * kRadixBits;
        std::fill(count.begin(), count.end(), 0);
        for (size_t i = 0; i < n; ++i) ++count[(src[i].chunk >> shift) & (kRadixBuckets - 1)];
        if (count[(src[0].chunk >> shift) & (kRadixBuckets - 1)] == n) continue;
        size_t sum = 0;
        for (auto& c : count) {
            size_t k = c;
            c = sum;
            sum += k;
        }
        for (size_t i = 0; i < n; ++i) dst[count[(src[i].chunk >> shift) & (kRadixBuckets - 1)]++] = src[i];
        std::swap(src, dst);
    }
    if (src != &*b) std::copy(src, src + n, b);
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

namespace {

struct TreePlan {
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
        size_t bytes = static_cast<size_t>(kl - trailingFill(keys.key(a).data(), kl, fill));
        uint32_t maxRec = keys.recno(a);
        int prevTrl = trailingFill(keys.key(a).data(), kl, fill);
        size_t b = a + 1;
        for (; b < n; ++b) {
            PackedKey p = packKey(keys.key(b).data(), keys.key(b - 1).data(), prevTrl, kl, fill);
            uint32_t mr = std::max(maxRec, keys.recno(b));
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
        size_t nodes = (below + cap - 1) / cap;
        plan.levelNodes.push_back(nodes);
        plan.pages += nodes;
        below = nodes;
    }
    return plan;
}

// The last entry of a page written, for the level above.
struct Last {
    std::string_view key;
    uint32_t recno;
    uint32_t offset;
};

// Page j of a level of `count` pages from `start`, linked to its
// neighbours, without entries yet.
void placeNode(CdxNode& node, uint32_t start, size_t j, size_t count, uint16_t attributes) {
    node.offset = start + static_cast<uint32_t>(j * kPage);
    node.attributes = attributes;
    node.left = j == 0 ? kNone : node.offset - kPage;
    node.right = j + 1 == count ? kNone : node.offset + kPage;
    node.clearEntries();
}

std::vector<Last> emitLeaves(const TreePlan& plan, const KeyList& keys, CdxNode& node, uint32_t start, bool root,
                             uint8_t* base) {
    std::vector<Last> last;
    const size_t count = plan.leaves.size();
    for (size_t i = 0; i < count; ++i) {
        auto [a, b] = plan.leaves[i];
        placeNode(node, start, i, count, kAttrLeaf | (root ? kAttrRoot : 0));
        for (size_t k = a; k < b; ++k) node.insertEntry(k - a, keys.key(k), keys.recno(k), 0);
        encodeLeaf(node, base + node.offset);
        if (b > a) last.push_back({keys.key(b - 1), keys.recno(b - 1), node.offset});
    }
    return last;
}

std::vector<Last> emitLevel(const std::vector<Last>& below, size_t count, CdxNode& node, uint32_t start, bool root,
                            uint8_t* base) {
    std::vector<Last> last;
    const size_t cap = interiorCapacity(node.keyLength);
    for (size_t j = 0; j < count; ++j) {
        const size_t a = j * cap, b = std::min(below.size(), a + cap);
        placeNode(node, start, j, count, root ? kAttrRoot : 0);
        for (size_t k = a; k < b; ++k) {
            node.keys.append(below[k].key.data(), below[k].key.size());
            node.recnos.push_back(below[k].recno);
            node.children.push_back(below[k].offset);
        }
        encodeInterior(node, base + node.offset);
        last.push_back({below[b - 1].key, below[b - 1].recno, node.offset});
    }
    return last;
}

// Writes the planned tree at `first` (consecutive pages); returns the root.
// Levels go top down: the root first, right after its tag header, so that a
// call reading the header can take the root page in the same read.
uint32_t emitTree(const TreePlan& plan, const KeyList& keys, uint8_t fill, uint32_t first,
                  std::string& image) {
    auto* base = reinterpret_cast<uint8_t*>(image.data());
    const size_t levels = plan.levelNodes.size() + 1;  // 0 = leaves
    std::vector<size_t> count(levels);
    count[0] = plan.leaves.size();
    for (size_t lv = 1; lv < levels; ++lv) count[lv] = plan.levelNodes[lv - 1];
    std::vector<uint32_t> start(levels);
    uint32_t at = first;
    for (size_t lv = levels; lv-- > 0;) {
        start[lv] = at;
        at += static_cast<uint32_t>(count[lv] * kPage);
    }
    CdxNode node;
    node.keyLength = keys.keyLength();
    node.fill = fill;
    std::vector<Last> level = emitLeaves(plan, keys, node, start[0], levels == 1, base);
    for (size_t lv = 1; lv < levels; ++lv) level = emitLevel(level, count[lv], node, start[lv], lv + 1 == levels, base);
    return first;
}

}  // namespace

namespace {

Status invalidBuild(const std::string& what) { return {Code::kInvalidArgument, what}; }

std::string expressionOf(const TagBuild& t) { return t.keyExpression.empty() ? lowerAscii(t.name) : t.keyExpression; }

// A tag fit to build, its keys sorted; `name` is its stored name.
Status prepareTag(TagBuild& t, const std::string& name) {
    if (!validTagName(name)) return invalidBuild("Nom d'étiquette d'index invalide : « " + t.name + " »");
    int kl = keyLength(t.key.type, t.key.width);
    if (kl == 0) return invalidBuild("Pas de clé d'index possible pour le champ de l'étiquette « " + name + " »");
    if (t.keys.keyLength() != kl || !t.keys.valid())
        return invalidBuild("Clés de longueur incorrecte pour l'étiquette « " + name + " »");
    if (expressionOf(t).size() + 2 > kPoolSize)
        return invalidBuild("Expression de clé trop longue pour l'étiquette « " + name + " »");
    for (size_t i = 0; i < t.keys.size(); ++i)
        if (t.keys.recno(i) == 0) return invalidBuild("Numéro d'enregistrement 0 dans l'étiquette « " + name + " »");
    t.keys.sort();
    return {};
}

// A candidate tag holds each key once: 1884 naming the two records.
Status checkCandidate(const TagBuild& t, const std::string& name, const IndexBuildOptions& options) {
    for (size_t i = 1; i < t.keys.size(); ++i) {
        if (t.keys.key(i) != t.keys.key(i - 1)) continue;
        const std::string table = options.tablePath.empty() ? "?" : options.tablePath;
        return {Code::kDuplicateKey, "Valeur en double « " + keyDisplayText(t.key.type, t.keys.key(i), options.codePage) +
                                         " » dans la clé candidate " + name + " de la table « " + table +
                                         " » (enregistrements " + std::to_string(t.keys.recno(i - 1)) + " et " +
                                         std::to_string(t.keys.recno(i)) + ")"};
    }
    return {};
}

// Where everything goes: the directory at 1024, then each tag's header
// and tree. The directory's size depends on the header offsets it holds:
// it grows until the layout stops moving.
struct FileLayout {
    size_t dirPages = 1;
    std::vector<uint32_t> headers;  // of each tag
    KeyList dir{kDirectoryKeyLength};
    TreePlan dirPlan;
    uint64_t total = 0;
};

Result<FileLayout> layOut(const std::vector<std::string>& names, const std::vector<TreePlan>& plans) {
    FileLayout lay;
    std::vector<size_t> order(names.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });
    lay.headers.resize(names.size());
    for (int round = 0;; ++round) {
        uint64_t at = kFirstNode + uint64_t(lay.dirPages) * kPage;
        for (size_t i = 0; i < names.size(); ++i) {
            lay.headers[i] = static_cast<uint32_t>(std::min<uint64_t>(at, kMaxFileSize));
            at += kHeaderSize + uint64_t(plans[i].pages) * kPage;
        }
        if (at > kMaxFileSize) return Status{Code::kDoesNotFit, "Fichier d'index trop grand"};
        lay.total = at;
        lay.dir = KeyList(kDirectoryKeyLength);
        for (size_t i : order) {
            std::string padded = names[i];
            padded.resize(kDirectoryKeyLength, ' ');
            lay.dir.add(padded, lay.headers[i]);
        }
        lay.dirPlan = planTree(lay.dir, kCharacterFill);
        if (lay.dirPlan.pages <= lay.dirPages || round > 8) return lay;
        lay.dirPages = lay.dirPlan.pages;
    }
}

}  // namespace

Result<std::string> CompoundIndex::buildImage(std::vector<TagBuild>& tags, const IndexBuildOptions& options) {
    std::vector<std::string> names;
    for (auto& t : tags) {
        std::string name = upperAscii(t.name);
        if (std::find(names.begin(), names.end(), name) != names.end())
            return invalidBuild("Étiquette d'index en double : « " + name + " »");
        GARDALIS_RETURN_IF_ERROR(prepareTag(t, name));
        if (t.candidate) GARDALIS_RETURN_IF_ERROR(checkCandidate(t, name, options));
        names.push_back(std::move(name));
    }
    std::vector<TreePlan> plans;
    for (auto& t : tags) plans.push_back(planTree(t.keys, keyFillByte(t.key.type)));
    auto lay = layOut(names, plans);
    if (!lay) return lay.status();
    std::string image(static_cast<size_t>(lay->total), '\0');
    auto* base = reinterpret_cast<uint8_t*>(image.data());
    uint32_t dirRoot = emitTree(lay->dirPlan, lay->dir, kCharacterFill, kFirstNode, image);
    encodeTagHeader(base, dirRoot, kDirectoryKeyLength, kDirectoryOptions, false, {}, {});
    for (size_t i = 0; i < tags.size(); ++i) {
        const auto& t = tags[i];
        const uint32_t header = lay->headers[i];
        uint32_t root = emitTree(plans[i], t.keys, keyFillByte(t.key.type), header + kHeaderSize, image);
        uint8_t opts = kPlainTagOptions | (t.candidate ? kTagCandidate : 0);
        encodeTagHeader(base + header, root, t.keys.keyLength(), opts, t.descending, expressionOf(t), {});
    }
    return image;
}

namespace {

// The image of a build, the table named after the index when the options name none.
Result<std::string> imageFor(const std::string& path, std::vector<TagBuild>& tags, IndexBuildOptions options) {
    if (options.tablePath.empty()) options.tablePath = withExtension(path, kTableExtension);
    return CompoundIndex::buildImage(tags, options);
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
    GARDALIS_RETURN_IF_ERROR(
        replaceWholeFile(fs, path, path + kReplacementSuffix, *image, OpenMode::kCreate, options.sync));
    return fs.syncDir(dirName(path));
}

}  // namespace gardalis::xbase
