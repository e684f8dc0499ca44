// Updates of a compound index in place: inserts and removals, with the
// splits, merges and root changes they call for.
#include "platform/xbase/cdx_internal.h"
#include "platform/xbase/index_key.h"

namespace gardalis::xbase {

using namespace cdx;

// -- Updates ------------------------------------------------------------------------

struct CompoundIndex::Outcome {
    // While this is false the parent leaves its entry alone, even if entries is filled.
    // removeAbove still reads entries then, to tell that the child lives on and may be merged.
    bool changed = false;             // the parent's entry for this node must change
    std::vector<ChildEntry> entries;  // its replacement: none (node gone), one, or a split
    bool underfull = false;           // the node would like to merge with a sibling
};

// A parent's entry for a node is the node's highest key and record number with its page offset.
// The node must hold at least one entry. The key is copied into a string, so the result stays
// valid once the node is moved away.
CompoundIndex::ChildEntry CompoundIndex::lastOf(const CdxNode& n) {
    return {std::string(n.key(n.count() - 1)), n.recnos[n.count() - 1], n.offset};
}

// Cuts an overfull node into the ranges partition() chooses, writes each as a page, and leaves in
// out one entry per part for the parent to put in place of its single one.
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
            // The first part stays on the old page, so the left neighbour's link remains right and
            // only the right neighbour has to be relinked.
            p.offset = node.offset;
        } else {
            auto at = allocatePage();
            if (!at) return at.status();
            p.offset = *at;
        }
    }
    // Chains the parts between the old neighbours: a node A between L and R, cut in three, becomes
    // L, A, B, C, R. All the offsets must be known by now, since each part names the next.
    for (size_t k = 0; k < nodes.size(); ++k) {
        nodes[k].left = k == 0 ? node.left : nodes[k - 1].offset;
        nodes[k].right = k + 1 == nodes.size() ? node.right : nodes[k + 1].offset;
    }
    // New pages first: until the old page and the parent point at them they
    // are unreachable.
    for (size_t k = 1; k < nodes.size(); ++k) GARDALIS_RETURN_IF_ERROR(writeNode(tag, nodes[k]));
    if (node.right != kNone) GARDALIS_RETURN_IF_ERROR(relink(tag, node.right, true, nodes.back().offset));
    GARDALIS_RETURN_IF_ERROR(writeNode(tag, nodes[0]));
    out.changed = true;
    out.entries.clear();
    for (auto& p : nodes) out.entries.push_back(lastOf(p));
    return {};
}


// Puts the child's new entries where its old one stood, in order. No entries just drops the child;
// two entries for i = 3 land at 3 and 4, and the former entry 4 moves to 5.
void CompoundIndex::replaceEntry(CdxNode& parent, size_t i, const Outcome& sub) {
    parent.eraseEntry(i);
    for (size_t k = 0; k < sub.entries.size(); ++k)
        parent.insertEntry(i + k, sub.entries[k].key, sub.entries[k].recno, sub.entries[k].child);
}

// The one walk down a tag of an update: to the leaf, then back up, each
// page told what became of the child it went through.
Result<CompoundIndex::Outcome> CompoundIndex::changeAt(int tag, uint32_t offset, int depth, const Change& change) {
    auto fetched = fetchLevel(tag, offset, depth);
    if (!fetched) return fetched.status();
    const CdxNode& node = **fetched;
    // The search is on key and record number together, so equal keys of different records are
    // distinct entries.
    size_t i = searchNode(node, Target{change.key, change.recno, 0}, false);
    if (node.isLeaf())
        return change.insert ? insertIntoLeaf(tag, node, i, change) : removeFromLeaf(tag, node, i, depth, change);
    // The target lies beyond this node's last entry, which is the highest of its whole subtree. A
    // removal therefore has nothing to find, while an insert goes into the last child and raises
    // the last key on the way back up.
    if (i == node.count()) {
        if (!change.insert) return absent(tag, change);
        i = node.count() - 1;  // past the end: into the last child
    }
    auto sub = changeAt(tag, node.children[i], depth + 1, change);
    if (!sub) return sub.status();
    return change.insert ? insertAbove(tag, node, i, *sub) : removeAbove(tag, node, i, depth, *sub);
}

// Works on a copy of the leaf and tries to encode it. If it fits, the page already encoded is
// written as it is; otherwise the copy is split. An entry already present gives an unchanged
// outcome, so nothing is written here or above.
Result<CompoundIndex::Outcome> CompoundIndex::insertIntoLeaf(int tag, const CdxNode& leaf, size_t pos,
                                                             const Change& change) {
    Outcome out;
    if (sameEntry(leaf, pos, change.key, change.recno)) return out;  // already there
    CdxNode copy = leaf;
    copy.attributes &= kAttrKnown;
    copy.insertEntry(pos, change.key, change.recno, 0);
    bool atEnd = pos == leaf.count();
    uint8_t page[kPage];
    if (encodeLeaf(copy, page)) {  // it fits
        // Only an entry added after the old last one changes the leaf's highest key, and with it
        // the parent's entry.
        out.changed = atEnd;
        out.entries.push_back(lastOf(copy));
        GARDALIS_RETURN_IF_ERROR(writeEncoded(tag, std::move(copy), page));
        return out;
    }
    // The append bias is asked for only when the entry goes at the very end of the level: last in
    // its leaf, with no leaf to the right.
    GARDALIS_RETURN_IF_ERROR(splitAndWrite(tag, copy, atEnd && copy.right == kNone, out));
    return out;
}

Result<CompoundIndex::Outcome> CompoundIndex::insertAbove(int tag, const CdxNode& node, size_t i, const Outcome& sub) {
    Outcome out;
    // The child's entry still holds, so this page and those above it need no write.
    if (!sub.changed) return out;
    CdxNode copy = node;
    copy.attributes &= kAttrKnown;
    // Taken from the node before the replacement: if the child was not the last, this node's
    // highest entry cannot have moved and its own parent need not change.
    bool wasLast = i + 1 == node.count();
    replaceEntry(copy, i, sub);
    // A split child adds entries here, so the node may now be over capacity and be split in turn,
    // up to the root.
    if (copy.count() <= interiorCapacity(copy.keyLength)) {
        GARDALIS_RETURN_IF_ERROR(writeNode(tag, copy));
        out.changed = wasLast;
        out.entries.push_back(lastOf(copy));
        return out;
    }
    GARDALIS_RETURN_IF_ERROR(splitAndWrite(tag, copy, wasLast && copy.right == kNone, out));
    return out;
}

// Joins the two neighbours to each other: in L, N, R, L's right link becomes R and R's left link
// becomes L. A missing neighbour is passed on as kNone, which makes the other one the end of the
// level. The node's own page is not written.
Status CompoundIndex::unlinkNode(int tag, const CdxNode& node) {
    if (node.left != kNone) GARDALIS_RETURN_IF_ERROR(relink(tag, node.left, false, node.right));
    if (node.right != kNone) GARDALIS_RETURN_IF_ERROR(relink(tag, node.right, true, node.left));
    return {};
}

// Tries to join child i with its right sibling, then with its left one, and stops at the first
// pair that fits. The parent is changed in memory only; the caller sees a merge by its smaller
// count and writes it.
Status CompoundIndex::tryMerge(int tag, CdxNode& parent, size_t i) {
    for (int side = 0; side < 2; ++side) {
        size_t a = side == 0 ? i : i - 1;  // the pair (a, a + 1)
        // For i = 0 the left pair's index has wrapped around, so this test must come before any
        // use of a.
        if ((side == 1 && i == 0) || a + 1 >= parent.count()) continue;
        auto l = fetch(tag, parent.children[a]);
        if (!l) return l.status();
        auto r = fetch(tag, parent.children[a + 1]);
        if (!r) return r.status();
        const CdxNode& left = **l;
        const CdxNode& right = **r;
        if (left.isLeaf() != right.isLeaf() || left.right != right.offset || right.left != left.offset)
            return damaged(tag, left.offset, "pages voisines mal chaînées");
        // The merged node keeps the left page, so the left page's own left neighbour needs no
        // change.
        CdxNode merged = left;
        merged.attributes &= kAttrLeaf;
        merged.appendRange(right, 0, right.count());
        // The result may fill at most the share kMergeNumerator / kMergeDenominator of a page.
        // Both sides are multiplied out to avoid the rounding of an integer division. Leaves are
        // measured in encoded bytes, interior nodes in entries.
        bool fits = merged.isLeaf()
                        ? leafBytes(merged, 0, merged.count()) * kMergeDenominator <= kLeafSpace * kMergeNumerator
                        : merged.count() * kMergeDenominator <= interiorCapacity(merged.keyLength) * kMergeNumerator;
        if (!fits) continue;
        merged.right = right.right;
        GARDALIS_RETURN_IF_ERROR(writeNode(tag, merged));
        if (right.right != kNone) GARDALIS_RETURN_IF_ERROR(relink(tag, right.right, true, merged.offset));
        // Entry a + 1 already holds the highest key of the merged node, so it is kept and pointed
        // at the left page, and entry a goes. With last keys D and H on pages 10 and 20, one entry
        // remains: H on page 10.
        parent.children[a + 1] = merged.offset;
        parent.eraseEntry(a);
        return {};
    }
    return {};
}


// Both callers get here before any page is written, so a removal that finds nothing leaves the tag
// as it was.
Status CompoundIndex::absent(int tag, const Change& change) const {
    const TagInfo& info = m_tags[static_cast<size_t>(tag)];
    return {Code::kNotFound, "Entrée « " + keyDisplayText(info.keySpec.type, change.key) + " » (enregistrement " +
                                 std::to_string(change.recno) + ") absente de l'" + tagLabel(tag) +
                                 " du fichier d'index « " + m_path + " »"};
}

// Below the root, the node is taken out of its level's chain, and a changed outcome without
// entries makes the parent drop it. The root has no parent to drop it, so it stays on its page as
// an empty leaf, even if it was an interior node.
Status CompoundIndex::emptied(int tag, CdxNode& node, int depth, Outcome& out) {
    if (depth > 0) {
        GARDALIS_RETURN_IF_ERROR(unlinkNode(tag, node));
        out.changed = true;
        return {};
    }
    node.attributes = kAttrRoot | kAttrLeaf;
    node.left = node.right = kNone;
    return writeNode(tag, node);
}


Result<CompoundIndex::Outcome> CompoundIndex::removeFromLeaf(int tag, const CdxNode& leaf, size_t pos, int depth,
                                                             const Change& change) {
    if (!sameEntry(leaf, pos, change.key, change.recno)) return absent(tag, change);
    Outcome out;
    CdxNode copy = leaf;
    copy.attributes &= kAttrKnown;
    copy.eraseEntry(pos);
    if (copy.count() == 0) {
        GARDALIS_RETURN_IF_ERROR(emptied(tag, copy, depth, out));
        return out;
    }
    uint8_t page[kPage];
    if (!encodeLeaf(copy, page)) {
        // Not expected (one entry fewer never takes more room), but a
        // neighbour's lost prefix would be paid for by a split.
        GARDALIS_RETURN_IF_ERROR(splitAndWrite(tag, copy, false, out));
        return out;
    }
    // The encoded page records its free space, so the bytes in use are what remains of kLeafSpace.
    size_t used = kLeafSpace - le16(page + kLeafFree);
    out.changed = pos == leaf.count() - 1;
    // The last entry must be read before the copy is moved into writeEncoded below.
    out.entries.push_back(lastOf(copy));
    out.underfull = used * kUnderfullDivisor < kLeafSpace;
    GARDALIS_RETURN_IF_ERROR(writeEncoded(tag, std::move(copy), page));
    return out;
}

// Applies the child's outcome, then tries a merge if the child is underfull and has a sibling
// here. A merge can be due even when the child's entry did not change, hence the separate modified
// flag.
Result<CompoundIndex::Outcome> CompoundIndex::removeAbove(int tag, const CdxNode& node, size_t i, int depth,
                                                          const Outcome& sub) {
    CdxNode copy = node;
    copy.attributes &= kAttrKnown;
    if (sub.changed) replaceEntry(copy, i, sub);
    bool modified = sub.changed;
    // A child that has gone has no entries and nothing to merge; position i then no longer stands
    // for it.
    if (sub.underfull && !sub.entries.empty() && copy.count() > 1) {
        size_t before = copy.count();
        GARDALIS_RETURN_IF_ERROR(tryMerge(tag, copy, i));
        modified = modified || copy.count() != before;
    }
    Outcome out;
    if (!modified) return out;
    if (copy.count() == 0) {
        GARDALIS_RETURN_IF_ERROR(emptied(tag, copy, depth, out));
        return out;
    }
    GARDALIS_RETURN_IF_ERROR(writeNode(tag, copy));
    ChildEntry last = lastOf(copy);
    size_t n = node.count();
    // Compares key and record number only: the parent refers to this node by its own offset, which
    // stays the same even if a merge below changed which page its last entry points at.
    out.changed = last.recno != node.recnos[n - 1] || last.key != node.key(n - 1);
    out.entries.push_back(std::move(last));
    out.underfull = copy.count() * kUnderfullDivisor < interiorCapacity(copy.keyLength);
    return out;
}

// Settles the root after the walk: a split root gets a new one above its parts, and a root with a
// single child is replaced by that child.
Status CompoundIndex::finishRoot(int tag, uint32_t rootOffset, Outcome& out) {
    if (out.entries.size() > 1) {
        // The root split: a new root above the parts.
        auto at = allocatePage();
        if (!at) return at.status();
        CdxNode root;
        root.offset = *at;
        root.attributes = kAttrRoot;
        root.keyLength = infoOf(tag).keyLength;
        root.fill = infoOf(tag).fill;
        for (auto& e : out.entries) {
            root.keys += e.key;
            root.recnos.push_back(e.recno);
            root.children.push_back(e.child);
        }
        // The new root is written before the tag is pointed at it, so the tag never names a page
        // not yet filled.
        GARDALIS_RETURN_IF_ERROR(writeNode(tag, root));
        return writeRoot(tag, root.offset);
    }
    // A root left with one child hands the root over to it.
    uint32_t current = rootOffset;
    // Repeats because the child may itself have a single child: a chain of two such nodes above a
    // leaf takes two rounds and leaves the leaf as root. The bound ends the loop even on a damaged
    // tag.
    for (int depth = 0; depth <= kMaxDepth; ++depth) {
        auto n = fetch(tag, current);
        if (!n) return n.status();
        const CdxNode& root = **n;
        if (root.isLeaf() || root.count() != 1) break;
        auto c = fetch(tag, root.children[0]);
        if (!c) return c.status();
        CdxNode child = **c;
        child.attributes = (child.attributes & kAttrLeaf) | kAttrRoot;
        child.left = child.right = kNone;
        GARDALIS_RETURN_IF_ERROR(writeNode(tag, child));
        GARDALIS_RETURN_IF_ERROR(writeRoot(tag, child.offset));
        current = child.offset;
    }
    return {};
}


// Tags with UNIQUE or FOR are read, not kept up to date.
Status CompoundIndex::requireUpdatable(int tag) const {
    // The tag number has to be checked first, as it indexes m_tags below.
    GARDALIS_RETURN_IF_ERROR(checkTagIndex(tag, false));
    GARDALIS_RETURN_IF_ERROR(requireWritable());
    const TagInfo& info = m_tags[static_cast<size_t>(tag)];
    if (info.unique() || info.hasFor())
        return {Code::kUnsupported, "Mise à jour de l'" + tagLabel(tag) + " (UNIQUE ou FOR) non prise en charge"};
    return {};
}

// The common path of insert and remove: all the arguments are checked before the walk, which
// starts at depth 0 on the root; finishRoot then deals with what the root page became.
Status CompoundIndex::update(int tag, const Change& change) {
    CallScope scope(*this);
    GARDALIS_RETURN_IF_ERROR(requireUpdatable(tag));
    if (change.key.size() != static_cast<size_t>(infoOf(tag).keyLength))
        return {Code::kInvalidArgument, "Clé de longueur incorrecte pour l'" + tagLabel(tag)};
    if (change.insert && change.recno == 0)
        return {Code::kInvalidArgument, "Numéro d'enregistrement 0 pour l'" + tagLabel(tag)};
    auto root = rootOf(tag);
    if (!root) return root.status();
    auto out = changeAt(tag, *root, 0, change);
    if (!out) return out.status();
    return finishRoot(tag, *root, *out);
}

Status CompoundIndex::insert(int tag, std::string_view key, uint32_t recno) { return update(tag, {key, recno, true}); }

Status CompoundIndex::remove(int tag, std::string_view key, uint32_t recno) { return update(tag, {key, recno, false}); }

Status CompoundIndex::replace(int tag, std::string_view oldKey, std::string_view newKey, uint32_t recno) {
    // Equal keys need no change: only the tag number is checked, not whether the entry exists or
    // the file can be written.
    if (oldKey == newKey) return checkTagIndex(tag, false);
    CallScope scope(*this);
    // If the old entry is not found, its error is returned and the new key is not inserted.
    GARDALIS_RETURN_IF_ERROR(remove(tag, oldKey, recno));
    return insert(tag, newKey, recno);
}

Status CompoundIndex::sync() { return m_file->sync(); }

}  // namespace gardalis::xbase
