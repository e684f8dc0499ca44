// The integrity check of a compound index: every tree walked page by page.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/xbase/cdx_internal.h"
#include "platform/xbase/index_key.h"

namespace gardalis::xbase {

using namespace cdx;

// -- Integrity ------------------------------------------------------------------------------

Result<TagCheckReport> CompoundIndex::checkTag(int tag, const KeyList* expected) {
    GARDALIS_RETURN_IF_ERROR(checkTagIndex(tag, false));
    return checkTree(tag, expected);
}

// One walk of a whole tree, every page read afresh: the order of the
// entries, the depth of the leaves, the interior entries against their
// children, the sibling links of each level, and the pairs expected.
class CompoundIndex::TreeCheck {
public:
    // Asks for the tag's info at once, so the tag must have been validated before, as checkTree
    // does. Counters and previous entry build up during the walk: one object serves for one run.
    TreeCheck(CompoundIndex& index, int tag, const KeyList* expected)
        : m_index(index), m_tag(tag), m_info(index.infoOf(tag)), m_expected(expected) {
        m_report.tag = tag < 0 ? std::string() : m_info.name;
    }

    // The order matters: checkEntry indexes the sorted pairs, and checkLinks needs the levels that
    // visit has filled.
    Result<TagCheckReport> run() {
        if (m_expected) GARDALIS_RETURN_IF_ERROR(sortExpected());
        auto root = m_index.rootOf(m_tag);
        if (!root) return root.status();
        auto top = visit(*root, 0);
        if (!top) return top.status();
        GARDALIS_RETURN_IF_ERROR(checkLinks());
        // checkEntry has already refused any entry in excess, so a difference here means the tree
        // ended too early: 4 entries against 5 expected, for example.
        if (m_expected && m_report.entries != m_order.size())
            return damaged(kNone, std::to_string(m_report.entries) + " entrées au lieu de " +
                                      std::to_string(m_order.size()));
        // A root that is itself a leaf gives depth 1, even when it has no entries.
        m_report.depth = static_cast<int>(m_levels.size());
        return m_report;
    }

private:
    // Sibling pointers as stored in a page, kept until the walk ends because the right neighbour
    // is not yet known when the page is visited.
    struct LevelLink {
        uint32_t offset, left, right;
    };
    using Last = Result<std::optional<IndexEntry>>;  // the last entry of a subtree

    Status damaged(uint32_t offset, const std::string& what) const { return m_index.damaged(m_tag, offset, what); }
    std::string keyText(std::string_view k) const { return "« " + keyDisplayText(m_info.keySpec.type, k) + " »"; }
    std::string entryText(std::string_view k, uint32_t recno) const { return keyText(k) + "/" + std::to_string(recno); }
    // The node must not be empty, or count() - 1 would wrap. The key is copied because the node
    // dies when its visit returns.
    static IndexEntry lastEntry(const CdxNode& node) {
        return {std::string(node.key(node.count() - 1)), node.recnos[node.count() - 1]};
    }

    // The pairs expected, in sorted order.
    Status sortExpected() {
        // Must precede the sort, whose memcmp reads keyLength bytes of each key.
        if (m_expected->keyLength() != m_info.keyLength || !m_expected->valid())
            return {Code::kInvalidArgument, "Clés attendues de longueur incorrecte pour l'" + m_index.tagLabel(m_tag)};
        m_order.resize(m_expected->size());
        // Positions are sorted, not the pairs, so the caller's list stays as it is. Pairs B/7,
        // A/9, A/2 give the order 2, 1, 0.
        for (size_t i = 0; i < m_order.size(); ++i) m_order[i] = static_cast<uint32_t>(i);
        const auto length = static_cast<size_t>(m_info.keyLength);
        // The same order as checkEntry demands of the tree: key bytes, then record number.
        std::sort(m_order.begin(), m_order.end(), [&](uint32_t a, uint32_t b) {
            int c = std::memcmp(m_expected->key(a).data(), m_expected->key(b).data(), length);
            return c ? c < 0 : m_expected->recno(a) < m_expected->recno(b);
        });
        return {};
    }

    // Goes depth first and left to right, so that leaves come in key order and each level is
    // listed from left to right. Returns the subtree's last entry for the parent to compare, or
    // none for an empty root leaf.
    Last visit(uint32_t offset, int depth) {
        // The visited set stops loops; this bounds the recursion on a long chain of distinct
        // pages. Depth 32 still passes, 33 does not.
        if (depth > kMaxDepth) return damaged(offset, kTreeTooDeep);
        if (!m_visited.insert(offset).second) return damaged(offset, "page atteinte deux fois (boucle ou page partagée)");
        CdxNode node;
        GARDALIS_RETURN_IF_ERROR(m_index.readNode(m_tag, offset, node));
        const bool isRoot = depth == 0;
        if (node.isRoot() != isRoot)
            return damaged(offset, isRoot ? "la racine n'a pas l'attribut racine"
                                          : "attribut racine sur une page qui n'est pas la racine");
        // A parent is recorded before its children, so at most one level is added here.
        if (m_levels.size() <= static_cast<size_t>(depth)) m_levels.resize(static_cast<size_t>(depth) + 1);
        m_levels[static_cast<size_t>(depth)].push_back({offset, node.left, node.right});
        return node.isLeaf() ? visitLeaf(node, depth) : visitInterior(node, depth);
    }

    Last visitLeaf(const CdxNode& node, int depth) {
        // The first leaf reached sets the depth that all the others must have.
        if (m_leafDepth < 0) m_leafDepth = depth;
        if (m_leafDepth != depth) return damaged(node.offset, "feuilles à des profondeurs différentes");
        // Only a tag without entries may have an empty leaf, and that leaf is then its root.
        if (node.count() == 0 && depth > 0) return damaged(node.offset, "feuille vide hors de la racine");
        ++m_report.leaves;
        for (size_t i = 0; i < node.count(); ++i) GARDALIS_RETURN_IF_ERROR(checkEntry(node.offset, node.key(i), node.recnos[i]));
        if (node.count() == 0) return std::optional<IndexEntry>();
        return std::optional<IndexEntry>(lastEntry(node));
    }

    // An entry of a leaf after the one before it, and the one expected there.
    Status checkEntry(uint32_t offset, std::string_view k, uint32_t r) {
        if (r == 0) return damaged(offset, "numéro d'enregistrement 0");
        // The previous entry is kept from one leaf to the next, so order is also checked across
        // page boundaries. After A/3, A/4 passes, but A/3 again or A/2 is refused.
        if (m_havePrev) {
            int c = std::memcmp(m_prevKey.data(), k.data(), k.size());
            if (c > 0 || (c == 0 && m_prevRecno >= r))
                return damaged(offset, "entrées hors d'ordre : " + entryText(k, r) + " après " +
                                           entryText(m_prevKey, m_prevRecno));
        }
        if (m_expected) {
            if (m_report.entries >= m_order.size()) return damaged(offset, "entrée en trop : " + entryText(k, r));
            // The entries accepted so far give the position of this one: with 2 accepted, the
            // third is compared with m_order[2] and reported as n° 3.
            uint32_t e = m_order[m_report.entries];
            if (m_expected->key(e) != k || m_expected->recno(e) != r)
                return damaged(offset, "entrée n° " + std::to_string(m_report.entries + 1) + " : " + entryText(k, r) +
                                           " au lieu de " + entryText(m_expected->key(e), m_expected->recno(e)));
        }
        // A copy, since `k` points into a node that is gone by the time the next leaf is read.
        m_prevKey.assign(k);
        m_prevRecno = r;
        m_havePrev = true;
        ++m_report.entries;
        return {};
    }

    Last visitInterior(const CdxNode& node, int depth) {
        ++m_report.interiorNodes;
        for (size_t i = 0; i < node.count(); ++i) {
            // The child is walked in full first. If it ends with M/12, this entry must be exactly
            // M/12, record number included, since descents choose the child by that pair.
            auto sub = visit(node.children[i], depth + 1);
            if (!sub) return sub.status();
            // Guards the dereferences that follow.
            if (!*sub) return damaged(node.children[i], "sous-arbre vide");
            if ((*sub)->key != node.key(i) || (*sub)->recno != node.recnos[i])
                return damaged(node.offset, "entrée intérieure " + std::to_string(i) + " (" +
                                                entryText(node.key(i), node.recnos[i]) +
                                                ") différente de la dernière entrée de sa page fille (" +
                                                entryText((*sub)->key, (*sub)->recno) + ")");
        }
        // The loop has just shown this to be the last entry of the last child too, so it holds for
        // the whole subtree.
        return std::optional<IndexEntry>(lastEntry(node));
    }

    // Each page of a level links to the pages beside it, the ends to none.
    Status checkLinks() const {
        // Cursors step between leaves by these links, so a wrong one could skip entries even where
        // the tree above is right. For pages 1024, 1536, 2048 the middle one must have left 1024
        // and right 2048.
        for (const auto& level : m_levels) {
            for (size_t k = 0; k < level.size(); ++k) {
                uint32_t wantLeft = k == 0 ? kNone : level[k - 1].offset;
                uint32_t wantRight = k + 1 == level.size() ? kNone : level[k + 1].offset;
                if (level[k].left != wantLeft || level[k].right != wantRight)
                    return damaged(level[k].offset, "liens vers les pages voisines faux (gauche " +
                                                        offsetText(level[k].left) + ", droite " +
                                                        offsetText(level[k].right) + ")");
            }
        }
        return {};
    }

    CompoundIndex& m_index;
    int m_tag;
    const TagInfo& m_info;
    // Null when only the structure is to be checked.
    const KeyList* m_expected;
    std::vector<uint32_t> m_order;  // expected pairs in sorted order
    TagCheckReport m_report;
    std::unordered_set<uint32_t> m_visited;
    // Indexed by depth, the root's level first.
    std::vector<std::vector<LevelLink>> m_levels;
    int m_leafDepth = -1;
    std::string m_prevKey;
    uint32_t m_prevRecno = 0;
    // Until it is set, m_prevKey is empty and must not be compared over a full key length.
    bool m_havePrev = false;
};

Result<TagCheckReport> CompoundIndex::checkTree(int tag, const KeyList* expected) {
    // Inside checkEach this scope is nested, so beginCall does not run again between tags.
    CallScope scope(*this);
    GARDALIS_RETURN_IF_ERROR(checkTagIndex(tag, true));
    return TreeCheck(*this, tag, expected).run();
}

// A fault in the directory ends the check, while a fault in a tag goes into that tag's report and
// the next tags are still walked.
Result<std::vector<TagCheckReport>> CompoundIndex::checkEach(const std::vector<const KeyList*>* expected) {
    CallScope scope(*this);
    auto dir = checkTree(-1, nullptr);
    if (!dir) return dir.status();
    // The directory must name exactly the tags we hold.
    IndexCursor c(*this, -1);
    // A directory entry's record number is the offset of the tag's header, and m_tags must follow
    // the directory's key order for the two to match one by one.
    auto more = c.first();
    size_t n = 0;
    while (more && *more) {
        if (n >= m_tags.size() || c.recno() != m_tags[n].headerOffset)
            return damaged(-1, kNone, kDirectoryChanged);
        ++n;
        more = c.next();
    }
    // The loop also stops on a read error, which must not pass for a directory that is too short.
    if (!more) return more.status();
    if (n != m_tags.size()) return damaged(-1, kNone, kDirectoryChanged);
    std::vector<TagCheckReport> reports;
    for (size_t t = 0; t < m_tags.size(); ++t) {
        // Matched to the tags by position. A missing list, a short one or a null item leaves the
        // tag checked without expected pairs.
        const KeyList* want = expected && t < expected->size() ? (*expected)[t] : nullptr;
        auto r = checkTag(static_cast<int>(t), want);
        TagCheckReport report;
        if (r) report = std::move(*r);
        else report.status = r.status();
        // Set last, because a report made from a failure has no name yet.
        report.tag = m_tags[t].name;
        reports.push_back(std::move(report));
    }
    return reports;
}

Result<std::vector<TagCheckReport>> CompoundIndex::check(const std::vector<const KeyList*>* expected) {
    auto reports = checkEach(expected);
    if (!reports) return reports.status();
    // All tags have been walked by now; the first failure in tag order becomes the result, and the
    // reports are dropped.
    for (const auto& r : *reports)
        if (!r.status.isOk()) return r.status;
    return reports;
}

}  // namespace gardalis::xbase
