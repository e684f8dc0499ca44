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

// -- Cursor ------------------------------------------------------------------------------

Status IndexCursor::preflight() { return m_index.checkTagIndex(m_tag); }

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
            if (compareEntry(leaf.keyPtr(0), leaf.recnos[0], t, leaf.keyLength) <= 0)
                return m_index.damaged(m_tag, next, "feuilles hors d'ordre (boucle entre pages)");
            return settle(leaf, 0);
        }
        next = leaf.right;
    }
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
        return m_valid ? stepBackward() : last();
    }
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
    Target t{target, recno, static_cast<uint8_t>(highPad ? 0xFF : 0x00)};
    bool above = bound == Bound::kAbove;
    auto root = m_index.rootOf(m_tag);
    if (!root) return root.status();
    uint32_t offset = *root;
    for (int depth = 0; depth <= kMaxDepth; ++depth) {
        auto fetched = m_index.fetch(m_tag, offset);
        if (!fetched) return fetched.status();
        const CdxNode& node = **fetched;
        size_t i = searchNode(node, t, above);
        if (!node.isLeaf()) {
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
    CompoundIndex::CallScope scope(m_index);
    GARDALIS_RETURN_IF_ERROR(preflight());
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
    CompoundIndex::NodePtr leaf = *fetched;
    size_t idx = m_idx;
    uint64_t steps = 0;
    for (;;) {
        const CdxNode& n = *leaf;
        for (;;) {
            if (!visit(n.key(idx), n.recnos[idx])) return settle(n, idx).status();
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
    std::string k(key);
    auto r = position(k, 0, false, Bound::kAtLeast);
    if (!r) return r;
    return m_valid && m_key == k;
}

Result<bool> IndexCursor::seekPrefix(std::string_view prefix) {
    CompoundIndex::CallScope scope(m_index);
    GARDALIS_RETURN_IF_ERROR(preflight());
    if (prefix.size() > static_cast<size_t>(m_index.infoOf(m_tag).keyLength)) return badSeekKey(m_index.path());
    std::string p(prefix);
    auto r = position(p, 0, false, Bound::kAtLeast);
    if (!r) return r;
    return m_valid && std::string_view(m_key).substr(0, p.size()) == p;
}

Result<bool> IndexCursor::seekLast(std::string_view key) {
    CompoundIndex::CallScope scope(m_index);
    GARDALIS_RETURN_IF_ERROR(preflight());
    if (key.size() != static_cast<size_t>(m_index.infoOf(m_tag).keyLength)) return badSeekKey(m_index.path());
    std::string k(key);
    auto r = position(k, 0xFFFFFFFFu, false, Bound::kAbove);
    if (!r) return r;
    r = m_valid ? stepBackward() : last();
    if (!r) return r;
    return m_valid && m_key == k;
}

Result<bool> IndexCursor::seekLastPrefix(std::string_view prefix) {
    CompoundIndex::CallScope scope(m_index);
    GARDALIS_RETURN_IF_ERROR(preflight());
    if (prefix.size() > static_cast<size_t>(m_index.infoOf(m_tag).keyLength)) return badSeekKey(m_index.path());
    std::string p(prefix);
    auto r = position(p, 0xFFFFFFFFu, true, Bound::kAbove);
    if (!r) return r;
    r = m_valid ? stepBackward() : last();
    if (!r) return r;
    return m_valid && std::string_view(m_key).substr(0, p.size()) == p;
}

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
