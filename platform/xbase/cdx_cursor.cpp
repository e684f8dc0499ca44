// Ordered traversal of a tag, and the look-ups made through it.
#include "platform/xbase/cdx_internal.h"

namespace gardalis::xbase {

using namespace cdx;

Result<bool> CompoundIndex::contains(int tag, std::string_view key, uint32_t ignoreRecno) {
    CallScope scope(*this);
    GARDALIS_RETURN_IF_ERROR(checkTagIndex(tag, false));
    if (key.size() != static_cast<size_t>(infoOf(tag).keyLength))
        return Status{Code::kInvalidArgument, "Clé de longueur incorrecte pour l'" + tagLabel(tag)};
    IndexCursor c(*this, tag);
    auto found = c.seek(key);
    while (found && *found) {
        if (c.recno() != ignoreRecno) return true;
        found = c.next();
        if (found && *found && c.key() != key) return false;
    }
    if (!found) return found.status();
    return false;
}

Result<std::optional<IndexEntry>> CompoundIndex::edgeEntry(int tag, bool last) {
    GARDALIS_RETURN_IF_ERROR(checkTagIndex(tag, false));
    IndexCursor c(*this, tag);
    auto r = last ? c.last() : c.first();
    if (!r) return r.status();
    if (!*r) return std::optional<IndexEntry>();
    return std::optional<IndexEntry>(c.entry());
}

Result<std::optional<IndexEntry>> CompoundIndex::firstEntry(int tag) { return edgeEntry(tag, false); }

Result<std::optional<IndexEntry>> CompoundIndex::lastEntry(int tag) { return edgeEntry(tag, true); }

// -- Cursor ------------------------------------------------------------------------------

namespace {

// Whether entry j of `b` comes after (or before) entry i of `a`: each step
// of a walk must move on in the order, so that no damage can make it endless.
bool movesOn(const CdxNode& a, size_t i, const CdxNode& b, size_t j, bool forward) {
    const int c = compareEntry(b.keyPtr(j), b.recnos[j], Target{a.key(i), a.recnos[i], 0}, b.keyLength);
    return forward ? c > 0 : c < 0;
}

Status badSeekKey(const std::string& path) {
    return {Code::kInvalidArgument, "Clé de recherche de longueur incorrecte pour « " + path + " »"};
}

}  // namespace

Status IndexCursor::preflight() { return m_index.checkTagIndex(m_tag); }

Result<bool> IndexCursor::settle(const CdxNode& leaf, size_t idx) {
    m_leaf = leaf.offset;
    m_idx = idx;
    m_key.assign(leaf.key(idx));
    m_recno = leaf.recnos[idx];
    m_valid = true;
    return true;
}

Result<bool> IndexCursor::invalid() {
    m_valid = false;
    return false;
}

// Down from the root to a leaf, taking at each interior page the child
// `pick` names: the one walk down a tag of the cursor.
template <class Pick>
Result<CompoundIndex::Level> IndexCursor::descend(Pick pick) {
    auto root = m_index.rootOf(m_tag);
    if (!root) return root.status();
    uint32_t offset = *root;
    for (int depth = 0;; ++depth) {
        auto fetched = m_index.fetchLevel(m_tag, offset, depth);
        if (!fetched) return fetched.status();
        const CdxNode& node = **fetched;
        const size_t i = pick(node);
        if (node.isLeaf()) return CompoundIndex::Level{*fetched, i};
        if (i >= node.count()) return CompoundIndex::Level{};  // past the last entry
        offset = node.children[i];
    }
}

Result<CompoundIndex::NodePtr> IndexCursor::currentLeaf() {
    auto fetched = m_index.fetch(m_tag, m_leaf);
    if (!fetched) return fetched.status();
    if (!(*fetched)->isLeaf() || !sameEntry(**fetched, m_idx, m_key, m_recno)) return CompoundIndex::NodePtr();
    return *fetched;
}

Result<CompoundIndex::NodePtr> IndexCursor::neighbour(const CdxNode& leaf, size_t idx, bool forward,
                                                      uint64_t& steps, size_t& at) {
    auto size = m_index.fileSize(false);
    if (!size) return size.status();
    const uint64_t bound = *size / kPage;
    for (uint32_t sibling = forward ? leaf.right : leaf.left; sibling != kNone; ++steps) {
        if (steps > bound) return m_index.damaged(m_tag, sibling, kEndlessChain);
        auto fetched = m_index.fetch(m_tag, sibling);
        if (!fetched) return fetched.status();
        const CdxNode& next = **fetched;
        if (!next.isLeaf()) return m_index.damaged(m_tag, sibling, kNeighbourNotLeaf);
        if (next.count() > 0) {
            at = forward ? 0 : next.count() - 1;
            if (!movesOn(leaf, idx, next, at, forward)) return m_index.damaged(m_tag, sibling, kLeavesOutOfOrder);
            return *fetched;
        }
        sibling = forward ? next.right : next.left;
    }
    return CompoundIndex::NodePtr();
}

Result<bool> IndexCursor::step(bool forward) {
    auto leaf = currentLeaf();
    if (!leaf) return leaf.status();
    if (!*leaf) {
        // The leaf changed under us: find our place again. Backward, stand
        // on the current entry or the first one after it, freshly read,
        // then step back from there.
        if (forward) return position(m_key, m_recno, false, Bound::kAbove);
        auto r = position(m_key, m_recno, false, Bound::kAtLeast);
        if (!r) return r.status();
        return m_valid ? step(false) : last();
    }
    const CdxNode& node = **leaf;
    if (forward ? m_idx + 1 < node.count() : m_idx > 0) {
        const size_t next = forward ? m_idx + 1 : m_idx - 1;
        if (!movesOn(node, m_idx, node, next, forward)) return m_index.damaged(m_tag, node.offset, kEntriesOutOfOrder);
        return settle(node, next);
    }
    uint64_t steps = 0;
    size_t at = 0;
    auto found = neighbour(node, m_idx, forward, steps, at);
    if (!found) return found.status();
    if (!*found) return invalid();
    return settle(**found, at);
}

Result<bool> IndexCursor::position(std::string_view key, uint32_t recno, bool highPad, Bound bound) {
    std::string target(key);  // `key` may be our own m_key
    const Target t{target, recno, static_cast<uint8_t>(highPad ? 0xFF : 0x00)};
    const bool above = bound == Bound::kAbove;
    auto found = descend([&](const CdxNode& node) { return searchNode(node, t, above); });
    if (!found) return found.status();
    if (!found->node) return invalid();
    const CdxNode& leaf = *found->node;
    if (found->at < leaf.count()) return settle(leaf, found->at);
    if (leaf.count() == 0) return invalid();  // an empty tag
    // Past the end of this leaf: the first entry of the next one.
    static_cast<void>(settle(leaf, leaf.count() - 1));  // only places the cursor
    return step(true);
}

// Down the left (or right) edge of the tree to its first (or last) entry.
Result<bool> IndexCursor::edge(bool last) {
    CompoundIndex::CallScope scope(m_index);
    GARDALIS_RETURN_IF_ERROR(preflight());
    // Interior pages are never empty (checked on reading); only the root leaf may be.
    auto found = descend([&](const CdxNode& node) { return last && node.count() > 0 ? node.count() - 1 : 0; });
    if (!found) return found.status();
    if (!found->node || found->node->count() == 0) return invalid();
    return settle(*found->node, found->at);
}

Result<bool> IndexCursor::first() { return edge(false); }

Result<bool> IndexCursor::last() { return edge(true); }

Status IndexCursor::forEach(bool forward,
                            const std::function<bool(std::string_view, uint32_t)>& visit) {
    CompoundIndex::CallScope scope(m_index);
    GARDALIS_RETURN_IF_ERROR(preflight());
    if (!m_valid) return {};
    auto current = currentLeaf();
    if (!current) return current.status();
    if (!*current) {
        // The leaf changed since the cursor stood there: find the entry again.
        auto r = position(m_key, m_recno, false, Bound::kAtLeast);
        if (!r) return r.status();
        if (!m_valid) return {};
        auto fetched = m_index.fetch(m_tag, m_leaf);
        if (!fetched) return fetched.status();
        *current = *fetched;
    }
    CompoundIndex::NodePtr leaf = *current;
    size_t idx = m_idx;
    uint64_t steps = 0;
    for (;;) {
        const CdxNode& n = *leaf;
        for (;;) {
            if (!visit(n.key(idx), n.recnos[idx])) return settle(n, idx).status();
            if (forward ? idx + 1 >= n.count() : idx == 0) break;
            const size_t next = forward ? idx + 1 : idx - 1;
            if (!movesOn(n, idx, n, next, forward)) return m_index.damaged(m_tag, n.offset, kEntriesOutOfOrder);
            idx = next;
        }
        size_t at = 0;
        auto found = neighbour(n, idx, forward, steps, at);
        if (!found) return found.status();
        if (!*found) return invalid().status();
        leaf = *found;
        idx = at;
    }
}

Result<bool> IndexCursor::next() {
    CompoundIndex::CallScope scope(m_index);
    GARDALIS_RETURN_IF_ERROR(preflight());
    if (!m_valid) return false;
    return step(true);
}

Result<bool> IndexCursor::prev() {
    CompoundIndex::CallScope scope(m_index);
    GARDALIS_RETURN_IF_ERROR(preflight());
    if (!m_valid) return false;
    return step(false);
}

// The one seek: forward, to the first entry at or after (key, recno);
// backward, to the last one at or before the key (a prefix padded high).
// True when the entry it stands on matches the key as `match` says.
Result<bool> IndexCursor::seekFor(std::string_view key, uint32_t recno, Match match, bool backward) {
    CompoundIndex::CallScope scope(m_index);
    GARDALIS_RETURN_IF_ERROR(preflight());
    const auto length = static_cast<size_t>(m_index.infoOf(m_tag).keyLength);
    if (match == Match::kPrefix ? key.size() > length : key.size() != length) return badSeekKey(m_index.path());
    const std::string wanted(key);  // `key` may be our own m_key
    auto r = backward ? position(wanted, 0xFFFFFFFFu, match == Match::kPrefix, Bound::kAbove)
                      : position(wanted, recno, false, Bound::kAtLeast);
    if (r && backward) r = m_valid ? step(false) : last();
    if (!r) return r;
    if (!m_valid) return false;
    switch (match) {
        case Match::kKey: return m_key == wanted;
        case Match::kPrefix: return std::string_view(m_key).substr(0, wanted.size()) == wanted;
        case Match::kEntry: return m_key == wanted && m_recno == recno;
    }
    return false;
}

Result<bool> IndexCursor::seek(std::string_view key) { return seekFor(key, 0, Match::kKey, false); }

Result<bool> IndexCursor::seekPrefix(std::string_view prefix) { return seekFor(prefix, 0, Match::kPrefix, false); }

Result<bool> IndexCursor::seekLast(std::string_view key) { return seekFor(key, 0, Match::kKey, true); }

Result<bool> IndexCursor::seekLastPrefix(std::string_view prefix) {
    return seekFor(prefix, 0, Match::kPrefix, true);
}

Result<bool> IndexCursor::seekEntry(std::string_view key, uint32_t recno) {
    return seekFor(key, recno, Match::kEntry, false);
}

}  // namespace gardalis::xbase
