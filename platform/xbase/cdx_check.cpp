// The integrity check of a compound index: every tree walked page by page.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/xbase/cdx_internal.h"
#include "platform/xbase/index_key.h"

namespace gardalis::xbase {

using namespace cdx;

// -- Integrity ------------------------------------------------------------------------------

namespace {
struct LevelLink {
    uint32_t offset, left, right;
};
}  // namespace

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
        if (depth > kMaxDepth) return damaged(tag, offset, kTreeTooDeep);
        if (!visited.insert(offset).second)
            return damaged(tag, offset, "page atteinte deux fois (boucle ou page partagée)");
        CdxNode node;
        GARDALIS_RETURN_IF_ERROR(readNode(tag, offset, node));
        bool isRoot = depth == 0;
        if (node.isRoot() != isRoot)
            return damaged(tag, offset, isRoot ? "la racine n'a pas l'attribut racine"
                                               : "attribut racine sur une page qui n'est pas la racine");
        if (levels.size() <= static_cast<size_t>(depth)) levels.resize(static_cast<size_t>(depth) + 1);
        levels[static_cast<size_t>(depth)].push_back({offset, node.left, node.right});
        if (node.isLeaf()) {
            if (leafDepth < 0) leafDepth = depth;
            if (leafDepth != depth) return damaged(tag, offset, "feuilles à des profondeurs différentes");
            if (node.count() == 0 && !isRoot) return damaged(tag, offset, "feuille vide hors de la racine");
            ++report.leaves;
            for (size_t i = 0; i < node.count(); ++i) {
                std::string_view k = node.key(i);
                uint32_t r = node.recnos[i];
                if (r == 0) return damaged(tag, offset, "numéro d'enregistrement 0");
                if (havePrev) {
                    int c = std::memcmp(prevKey.data(), k.data(), k.size());
                    if (c > 0 || (c == 0 && prevRecno >= r))
                        return damaged(tag, offset, "entrées hors d'ordre : " + keyText(k) + "/" +
                                                        std::to_string(r) + " après " + keyText(prevKey) +
                                                        "/" + std::to_string(prevRecno));
                }
                if (expected) {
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
    report.depth = static_cast<int>(levels.size());
    return report;
}

Result<std::vector<TagCheckReport>> CompoundIndex::checkEach(const std::vector<const KeyList*>* expected) {
    CallScope scope(*this);
    auto dir = checkTree(-1, nullptr);
    if (!dir) return dir.status();
    // The directory must name exactly the tags we hold.
    IndexCursor c(*this, -1);
    auto more = c.first();
    size_t n = 0;
    while (more && *more) {
        if (n >= m_tags.size() || c.recno() != m_tags[n].headerOffset)
            return damaged(-1, kNone, kDirectoryChanged);
        ++n;
        more = c.next();
    }
    if (!more) return more.status();
    if (n != m_tags.size()) return damaged(-1, kNone, kDirectoryChanged);
    std::vector<TagCheckReport> reports;
    for (size_t t = 0; t < m_tags.size(); ++t) {
        const KeyList* want = expected && t < expected->size() ? (*expected)[t] : nullptr;
        auto r = checkTag(static_cast<int>(t), want);
        TagCheckReport report;
        if (r) report = std::move(*r);
        else report.status = r.status();
        report.tag = m_tags[t].name;
        reports.push_back(std::move(report));
    }
    return reports;
}

Result<std::vector<TagCheckReport>> CompoundIndex::check(const std::vector<const KeyList*>* expected) {
    auto reports = checkEach(expected);
    if (!reports) return reports.status();
    for (const auto& r : *reports)
        if (!r.status.isOk()) return r.status;
    return reports;
}

}  // namespace gardalis::xbase
