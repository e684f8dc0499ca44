// Opening a compound index file: its directory and tag headers, and the
// pages read, decoded, cached and written.
#include <cstring>

#include "platform/xbase/cdx_internal.h"
#include "platform/xbase/index_key.h"

namespace gardalis::xbase {

using namespace cdx;

// -- Opening --------------------------------------------------------------------------

CompoundIndex::CompoundIndex(std::unique_ptr<File> file, const IndexOpenOptions& options)
    : m_file(std::move(file)),
      m_path(m_file->path()),
      m_readOnly(options.readOnly),
      m_policy(options.cache),
      m_keySpecOf(options.keySpecOf) {}

CompoundIndex::~CompoundIndex() = default;

Result<std::unique_ptr<CompoundIndex>> CompoundIndex::open(FileSystem& fs, const std::string& path,
                                                           const IndexOpenOptions& options) {
    // The option picks the mode when a path is given. With the overload below the caller has
    // opened the file itself, so requireWritable() goes by the option and not by how the file was
    // opened.
    auto file = fs.open(path, options.readOnly ? OpenMode::kRead : OpenMode::kReadWrite);
    if (!file) return file.status();
    return open(std::move(*file), options);
}

Result<std::unique_ptr<CompoundIndex>> CompoundIndex::open(std::unique_ptr<File> file,
                                                           const IndexOpenOptions& options) {
    // The constructor just stores what it is given. Reading starts in load(), and when that fails
    // the index is destroyed, and the file it owns with it.
    std::unique_ptr<CompoundIndex> index(new CompoundIndex(std::move(file), options));
    GARDALIS_RETURN_IF_ERROR(index->load());
    return index;
}

// A negative number stands for the tag directory here, as in infoOf() and stateOf(). Otherwise the
// tag must already be in m_tags, which is why load() adds a tag before describing it.
std::string CompoundIndex::tagLabel(int tag) const {
    if (tag < 0) return "répertoire des étiquettes";
    return "étiquette " + m_tags[static_cast<size_t>(tag)].name;
}

// Passing kNone as the offset leaves the page out of the message, for faults that belong to no
// readable page.
Status CompoundIndex::damaged(int tag, uint32_t offset, const std::string& what) const {
    std::string where = tagLabel(tag);
    if (offset != kNone) where += ", page à l'octet " + offsetText(offset);
    return {Code::kDamaged, "Fichier d'index « " + m_path + " » endommagé (" + where + ") : " + what};
}

// The reference points into m_tags, so it does not outlive a load(), which empties and refills
// that vector.
TagInfo& CompoundIndex::infoOf(int tag) { return tag < 0 ? m_directory : m_tags[static_cast<size_t>(tag)]; }
CompoundIndex::TagState& CompoundIndex::stateOf(int tag) {
    return tag < 0 ? m_directoryState : m_states[static_cast<size_t>(tag)];
}

// The messages made here name neither the file nor the tag: loadDirectory() and describeTag() add
// that. Fields are filled before they are checked, so after a failure info holds what the header
// said.
Status CompoundIndex::loadTagHeader(TagInfo& info) {
    uint8_t h[kHeaderSize];
    GARDALIS_RETURN_IF_ERROR(m_file->readExact(info.headerOffset, h, kHeaderSize));
    info.keyLength = le16(h + kHdrKeyLength);
    info.options = h[kHdrOptions];
    info.signature = h[kHdrSignature];
    info.descending = le16(h + kHdrDescending) != 0;
    info.collation.clear();
    for (size_t i = 0; i < kHdrCollationSize && h[kHdrCollation + i]; ++i)
        info.collation += static_cast<char>(h[kHdrCollation + i]);
    // Stored lengths count the closing zero. A header encoded for the key NOM with no filter has
    // key offset 0 and length 4, filter offset 4 and length 1; poolText() stops at the zero and
    // gives "NOM" and an empty filter.
    if (!poolText(h, le16(h + kHdrKeyExprOffset), le16(h + kHdrKeyExprLength), info.keyExpression) ||
        !poolText(h, le16(h + kHdrForOffset), le16(h + kHdrForLength), info.forExpression))
        return {Code::kDamaged, "expressions hors de l'en-tête"};
    // Page decoding sizes its buffers and steps by this length, so it has to be in range before a
    // page of the tag is read.
    if (info.keyLength < 1 || info.keyLength > kMaxKeyLength)
        return {Code::kDamaged, "longueur de clé " + std::to_string(info.keyLength) + " impossible"};
    return {};
}

// Rebuilds the whole tag list from the file. A fault in the directory ends the load with an error,
// while a fault in one tag is kept in that tag's status and leaves the others usable.
Status CompoundIndex::load() {
    m_cache.clear();
    m_tags.clear();
    m_states.clear();
    CallScope scope(*this);
    // This comes before the cursor, which needs the directory's key length, fill byte and root to
    // walk the tree.
    GARDALIS_RETURN_IF_ERROR(loadDirectory());
    IndexCursor cursor(*this, -1);
    for (auto more = cursor.first();; more = cursor.next()) {
        if (!more) return more.status();
        if (!*more) return {};
        // Directory keys have one fixed length, so shorter names carry padding. It is removed
        // because findTag() compares whole names: "NOM   " must become "NOM".
        std::string_view name = cursor.key();
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
        TagInfo info;
        info.name = std::string(name);
        // In the directory's tree the record number of an entry is the offset of that tag's
        // header.
        info.headerOffset = cursor.recno();
        m_tags.push_back(std::move(info));
        // m_states runs parallel to m_tags, one entry per tag at the same index, and stateOf()
        // relies on it.
        m_states.push_back({});
        describeTag(static_cast<int>(m_tags.size()) - 1);
    }
}

// The file header: the tag directory, a tree of tag names.
Status CompoundIndex::loadDirectory() {
    // A fresh size is asked for because describeTag() and checkPointer() test offsets against
    // m_fileSize.
    auto size = fileSize(true);
    if (!size) return size.status();
    if (*size < kFirstNode + kPage)
        return {Code::kDamaged, "Fichier d'index « " + m_path + " » endommagé : trop court (" +
                                    std::to_string(*size) + " octets)"};
    m_directory = TagInfo{};
    m_directory.headerOffset = 0;
    Status st = loadTagHeader(m_directory);
    // A damage message that already names the file is passed on by the next line, so the path does
    // not appear twice.
    if (st.code() == Code::kDamaged && st.message().find(m_path) == std::string::npos)
        return damaged(-1, 0, st.message());
    GARDALIS_RETURN_IF_ERROR(st);
    if (m_directory.keyLength != kDirectoryKeyLength || !(m_directory.options & kTagDirectory))
        return damaged(-1, 0, "en-tête de fichier invalide (longueur de clé " +
                                  std::to_string(m_directory.keyLength) + ", options " +
                                  std::to_string(m_directory.options) + ")");
    // Fill and key type are not in the header; for the directory they are fixed. They must be set
    // before rootOf(), which may decode the root page at once.
    m_directory.fill = kCharacterFill;
    m_directory.keySpec = {FieldType::kCharacter, kDirectoryKeyLength, 0};
    // Clearing the state makes rootOf() read the header again instead of returning the root of an
    // earlier load.
    m_directoryState = {};
    return rootOf(-1).status();
}

// A tag the directory names: its header read, then whether it can be used
// (its status says why not) and how its keys are filled.
void CompoundIndex::describeTag(int t) {
    TagInfo& ti = m_tags[static_cast<size_t>(t)];
    // The sum is made in 64 bits: in 32 bits, an offset close to 4 GiB plus the header size would
    // wrap to a small number and pass the test.
    if (ti.headerOffset % kPage != 0 || ti.headerOffset < kFirstNode ||
        uint64_t(ti.headerOffset) + kHeaderSize > m_fileSize) {
        ti.status = damaged(t, kNone, "en-tête d'étiquette à l'octet " + offsetText(ti.headerOffset) + " hors du fichier");
        return;
    }
    if (Status hs = loadTagHeader(ti); !hs) {
        ti.status = damaged(t, ti.headerOffset, hs.message());
        return;
    }
    // The first reason that applies is kept. A tag refused here does not reach keyOfTag(), so its
    // key type and length are not examined.
    if (ti.signature == kSignatureBinary) ti.unsupported = "index binaire (bitmap)";
    else if (!ti.collation.empty() || ti.signature == kSignatureCollated) ti.unsupported = "ordre de tri « " + ti.collation + " »";
    else if (ti.signature != kSignaturePlain) ti.unsupported = "signature " + std::to_string(ti.signature);
    if (ti.unsupported.empty()) {
        keyOfTag(t);
        return;
    }
    ti.status = {Code::kUnsupported,
                 "Étiquette " + ti.name + " du fichier d'index « " + m_path + " » non prise en charge : " + ti.unsupported};
}

void CompoundIndex::keyOfTag(int t) {
    TagInfo& ti = m_tags[static_cast<size_t>(t)];
    // The callback sees the header fields already read, expression included. Without a callback,
    // or when it gives no type, the fill byte is chosen from the key length and the length itself
    // is not checked.
    if (m_keySpecOf) ti.keySpec = m_keySpecOf(ti);
    if (!ti.keySpec.type) {
        // Unknown type: numeric, date and integer keys have these lengths.
        const bool binary = ti.keyLength == kNumericKeyLength || ti.keyLength == kIntegerKeyLength;
        ti.fill = binary ? kBinaryFill : kCharacterFill;
        return;
    }
    // Leaves drop trailing fill bytes and decoding puts them back from this value, so a different
    // fill would give back different keys.
    ti.fill = keyFillByte(ti.keySpec.type);
    const int expected = keyLength(ti.keySpec.type, ti.keySpec.width);
    if (expected != ti.keyLength)
        ti.status = damaged(t, ti.headerOffset,
                            "longueur de clé " + std::to_string(ti.keyLength) + " au lieu de " +
                                std::to_string(expected) + " pour l'expression « " + ti.keyExpression + " »");
}

// Tag numbers obtained earlier may designate other tags afterwards, since the list is rebuilt in
// directory order.
Status CompoundIndex::reload() {
    m_sizeFresh = false;
    return load();
}

// Unlike revalidate(), this discards the decoded nodes as well, so nothing cached under the former
// policy is reused.
void CompoundIndex::setCachePolicy(CachePolicy policy) {
    m_policy = policy;
    m_cache.clear();
    for (auto& s : m_states) s.fresh = false;
    m_directoryState.fresh = false;
    m_sizeFresh = false;
}

// Under any other policy, cached nodes and roots stay trusted until something else marks them
// stale.
void CompoundIndex::beginCall() {
    if (m_policy == CachePolicy::kReloadEachCall) revalidate();
}

// Nodes are kept but become stale. One cached at generation 4 is read again once the counter is 5;
// if its bytes are the same, adopt() marks it 5 and the decoding is saved.
void CompoundIndex::revalidate() {
    ++m_generation;
    for (auto& s : m_states) s.fresh = false;
    m_directoryState.fresh = false;
    m_sizeFresh = false;
}

// The name asked for is put in upper case, so "nom" finds NOM. Stored names are compared as they
// were read.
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

// The directory, -1, passes only when the caller allows it. For a real tag the answer is its own
// status, so an unusable one is refused with its reason.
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

// The remembered size can run ahead of the file: allocatePage() raises it before the page is
// written. A refresh replaces it with what the file reports.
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
    if (st.fresh) return st.root;
    TagInfo& info = infoOf(tag);
    // The header and the page after it, where our builds put the root: one
    // read instead of two.
    uint8_t h[kHeaderSize + kPage];
    size_t got = 0;
    GARDALIS_RETURN_IF_ERROR(m_file->read(info.headerOffset, h, sizeof h, &got));
    if (got < kHdrFixedPart) return m_file->readExact(info.headerOffset, h, kHdrFixedPart);
    // Pages are decoded with the key length found at opening. If the header now differs, they
    // would be misread, so the tag is refused until a reload.
    if (le16(h + kHdrKeyLength) != info.keyLength || h[kHdrOptions] != info.options ||
        h[kHdrSignature] != info.signature)
        return damaged(tag, info.headerOffset, "l'en-tête de l'étiquette a changé depuis l'ouverture");
    st.root = le32(h + kHdrRoot);
    st.fresh = true;
    // The bytes after the header are used only if they were read in full and the root really lies
    // there; otherwise fetch() reads it later.
    if (got == sizeof h && st.root == info.headerOffset + kHeaderSize) {
        if (uint64_t(st.root) + kPage > m_fileSize) m_fileSize = uint64_t(st.root) + kPage;
        (void)adopt(tag, st.root, h + kHeaderSize);  // a damaged root is reported by its fetch
    }
    return st.root;
}

Status CompoundIndex::checkPointer(int tag, uint32_t offset, const char* what) {
    if (offset == kNone || offset % kPage != 0 || offset < kFirstNode)
        return damaged(tag, kNone, std::string(what) + " invalide : " + offsetText(offset));
    // Another process may have lengthened the file since its size was taken, so the size is asked
    // for again before the pointer is called damaged.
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
    // The size may just have been refreshed and be smaller than the one checkPointer() used. A
    // page past it goes to readExact(), since touching mapped memory beyond the file's end can
    // crash the process.
    if (size && uint64_t(offset) + kPage <= *size) {
        if (const char* mapped = m_file->map(*size)) {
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
    // The raw bytes stay with the node so that adopt() can tell whether a page read later has
    // changed.
    std::memcpy(out.raw, page, kPage);
    return {};
}

// Goes around the cache both ways: the page is read each time and the result is not remembered.
Status CompoundIndex::readNode(int tag, uint32_t offset, CdxNode& out) {
    uint8_t page[kPage];
    GARDALIS_RETURN_IF_ERROR(readPage(tag, offset, page));
    return decodePage(tag, offset, page, out);
}

void CompoundIndex::remember(std::shared_ptr<CdxNode> node) {
    // A full cache is emptied at once. Nodes are shared, so those a caller still holds stay alive.
    if (m_cache.size() >= kMaxCachedNodes) m_cache.clear();
    // The offset is taken first because the next line moves the pointer away.
    uint32_t offset = node->offset;
    m_cache[offset] = {std::move(node), m_generation};
}

Result<CompoundIndex::NodePtr> CompoundIndex::fetch(int tag, uint32_t offset) {
    const TagInfo& info = infoOf(tag);
    auto it = m_cache.find(offset);
    // The cache is keyed by offset alone, for all tags together. A node decoded with another key
    // length or fill does not fit this tag, even at the same offset.
    bool known = it != m_cache.end() && it->second.node->keyLength == info.keyLength &&
                 it->second.node->fill == info.fill;
    if (known && it->second.generation == m_generation) return it->second.node;
    uint8_t page[kPage];
    GARDALIS_RETURN_IF_ERROR(readPage(tag, offset, page));
    return adopt(tag, offset, page);
}

Result<CompoundIndex::NodePtr> CompoundIndex::fetchLevel(int tag, uint32_t offset, int depth) {
    // Child pointers in a damaged file can form a loop; the depth limit ends such a descent with
    // an error.
    if (depth > kMaxDepth) return damaged(tag, offset, kTreeTooDeep);
    return fetch(tag, offset);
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
    // A changed page gets a new node rather than an update of the old one, so callers holding the
    // old node keep consistent contents.
    auto node = std::make_shared<CdxNode>();
    GARDALIS_RETURN_IF_ERROR(decodePage(tag, offset, page, *node));
    remember(node);
    return NodePtr(node);
}

Status CompoundIndex::writeNode(int tag, const CdxNode& node) {
    uint8_t page[kPage];
    if (!encodeNode(node, page))
        return damaged(tag, node.offset, "page trop pleine pour être écrite");  // not reached: callers split
    return writeEncoded(tag, CdxNode(node), page);
}

// The page must be the encoding of the node: both are cached together and nothing here compares
// them. The cache is updated only once the write has succeeded.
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
    if (uint64_t(node.offset) + kPage > m_fileSize) m_fileSize = uint64_t(node.offset) + kPage;
    auto kept = std::make_shared<CdxNode>(std::move(node));
    // With the written bytes kept, a later reading of the same page matches and is not decoded
    // again.
    std::memcpy(kept->raw, page, kPage);
    remember(std::move(kept));
    return {};
}

// Reserves a page at the end without writing it. Raising m_fileSize makes a second call give the
// next page, but fileSize(true) forgets pages not yet written.
Result<uint32_t> CompoundIndex::allocatePage() {
    auto size = fileSize(false);
    if (!size) return size.status();
    // Rounds up to a page boundary: with pages of P bytes, a size of 3P + 10 gives 4P, and a size
    // of exactly 3P gives 3P.
    uint64_t at = (*size + kPage - 1) / kPage * kPage;
    if (at < kFirstNode) at = kFirstNode;
    if (at + kPage > kMaxFileSize)
        return Status{Code::kDoesNotFit, "Fichier d'index « " + m_path + " » trop grand"};
    m_fileSize = at + kPage;
    return static_cast<uint32_t>(at);
}

// Rewrites just the root field of the header. The remembered root changes after the write, so a
// failure leaves the former one in place; the root page itself is neither written nor checked.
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
    // The fetched node is shared with the cache and perhaps with callers, so the link is changed
    // in a copy, which writeNode() then encodes and caches in its place.
    CdxNode copy = **n;
    (setLeft ? copy.left : copy.right) = value;
    return writeNode(tag, copy);
}

}  // namespace gardalis::xbase
