// Compound index file (.cdx): one B+tree per tag in 512-byte pages, plus the
// tag directory, in the xBase family's layout. This layer knows keys as
// bytes; index_key.h turns stored field bytes into keys. Locking between
// processes is the table's business: call the updating functions under its
// lock. One CompoundIndex belongs to one thread at a time.
//
// Typical use by a table:
//   open:    findFileAnyCase(fs, withExtension(dbfPath, ".cdx")), then
//            CompoundIndex::open(fs, path, {.keySpecOf = ...}) giving the key
//            type of each tag from the field its expression names. A tag
//            whose status is not ok (damaged, bitmap, collation, key length
//            not that of the field) is unusable: build the orders otherwise
//            and rebuild the file. Tags are numbered in directory
//            (alphabetical) order; use findTag().
//   write:   before writing a record, contains(tag, newKey, recno) on each
//            candidate tag whose key changes (true: refuse with 1884); after,
//            per tag, insert(tag, key, recno) on append or replace(tag,
//            oldKey, newKey, recno) on change. Marking a record deleted or
//            recalling it changes no key. Writes are not flushed: sync() at
//            the table's commit points if wanted.
//   read:    IndexCursor for ordered traversal and seeks.
//   rebuild: CompoundIndex::rebuild(fs, cdxPath, tags) (temporary + rename),
//            then open the index again: an open one still reads the old file.
// A crash in the middle of an update may leave the file damaged (a table
// writes its index through its commit journal, journal.h, which undoes
// that): the reads that reach the damage, and check(), report kDamaged
// naming the file (never a hang); a rebuild mends it. Tags with UNIQUE or FOR are read, not updated (kUnsupported).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/xbase/codepage.h"
#include "platform/xbase/file.h"
#include "platform/xbase/status.h"

namespace gardalis::xbase {

// Option bits of a tag header (byte 14).
constexpr uint8_t kTagUnique = 0x01;     // only the first record of each key
constexpr uint8_t kTagNullable = 0x02;   // keys carry a leading NULL byte
constexpr uint8_t kTagCandidate = 0x04;  // keys unique over all records
constexpr uint8_t kTagHasFor = 0x08;     // a FOR expression filters the records
constexpr uint8_t kTagCompact = 0x20;    // always set
constexpr uint8_t kTagCompound = 0x40;   // always set on tags of a compound file
constexpr uint8_t kTagDirectory = 0x80;  // the tag directory (file header)

// Longest tag name.
constexpr size_t kMaxTagName = 10;

// What the keys of a tag are made of. The file does not say it: the table
// knows it from the field the key expression names. type 0 = unknown.
struct TagKeySpec {
    char type = 0;
    int width = 0;
    int decimals = 0;
};

struct TagInfo {
    std::string name;            // upper case, as in the directory ("REFMAT")
    std::string keyExpression;   // as stored ("refmat")
    std::string forExpression;   // empty when there is none
    std::string collation;       // empty for the machine collation
    uint32_t headerOffset = 0;
    int keyLength = 0;
    uint8_t options = 0;
    uint8_t signature = 0;
    bool descending = false;     // stored ascending; traverse in reverse
    TagKeySpec keySpec;          // from the caller, or guessed from the key length
    uint8_t fill = 0x20;         // byte the leaves drop from key ends
    Status status;               // kUnsupported / kDamaged when the tag cannot be used
    std::string unsupported;     // why, in a few words, when the status is kUnsupported

    bool candidate() const { return (options & kTagCandidate) != 0; }
    bool unique() const { return (options & kTagUnique) != 0; }
    bool hasFor() const { return (options & kTagHasFor) != 0; }
    bool usable() const { return status.isOk(); }
};

// The (key, record number) pairs of one tag, keys of one length laid end to
// end. Input of a build and of an integrity check.
class KeyList {
public:
    explicit KeyList(int keyLength = 0) : m_keyLength(keyLength) {}

    int keyLength() const { return m_keyLength; }
    size_t size() const { return m_recnos.size(); }
    void reserve(size_t n);
    // A key of another length makes the list invalid (build and check refuse it).
    void add(std::string_view key, uint32_t recno);
    // Room for one more key, to be filled by writeKey(); returns its bytes.
    char* addSlot(uint32_t recno) {
        const size_t at = m_keys.size();
        m_keys.resize(at + static_cast<size_t>(m_keyLength));
        m_recnos.push_back(recno);
        return m_keys.data() + at;
    }
    std::string_view key(size_t i) const {
        return {m_keys.data() + i * static_cast<size_t>(m_keyLength), static_cast<size_t>(m_keyLength)};
    }
    uint32_t recno(size_t i) const { return m_recnos[i]; }
    bool valid() const { return m_valid; }
    // Sorts by (key bytes, record number).
    void sort();
    bool isSorted() const;
    // Empties the list, keeping its storage.
    void clear() {
        m_keys.clear();
        m_recnos.clear();
    }

private:
    int m_keyLength;
    std::string m_keys;
    std::vector<uint32_t> m_recnos;
    bool m_valid = true;
};

// A tag to build: its definition and every (key, recno) it holds.
struct TagBuild {
    std::string name;           // at most 10 characters; stored upper case
    TagKeySpec key;             // type and width decide the key length and fill
    bool candidate = false;
    bool descending = false;
    std::string keyExpression;  // default: the lower-case name
    KeyList keys;
};

struct IndexBuildOptions {
    // Named in messages (duplicate candidate keys); default: the index path
    // with the extension .dbf.
    std::string tablePath;
    CodePage codePage = CodePage::k1252;  // to show C keys in messages
    bool sync = true;                     // flush the file before it replaces the old one
};

// Builds an index file from keys given record by record, in bounded memory:
// the keys held for all tags together take at most `memoryBudget` bytes.
// Past it, each tag's keys are sorted and set aside in runs, in a scratch
// file beside the index, that finish() merges. The file written is the one
// build() writes from the same keys, and finish() puts it in place as
// rebuild() does: through a temporary file and a rename, after every check
// (a candidate key held twice: 1884, the old file left whole).
//   IndexBuilder b(fs, path, tags);      // tags with empty key lists
//   for each record: writeKey(..., b.slot(t, recno)) for each tag t,
//                    then b.recordDone()
//   b.finish();
class IndexBuilder {
public:
    static constexpr size_t kDefaultMemory = size_t(8) << 20;

    IndexBuilder(FileSystem& fs, std::string path, std::vector<TagBuild> tags, IndexBuildOptions options = {},
                 size_t memoryBudget = kDefaultMemory);
    ~IndexBuilder();  // removes the scratch file
    IndexBuilder(const IndexBuilder&) = delete;
    IndexBuilder& operator=(const IndexBuilder&) = delete;

    // How many records will come, so that key lists are sized once.
    void expectRecords(size_t records);
    // Room for the key of tag `tag` for record `recno`, to be filled.
    char* slot(size_t tag, uint32_t recno) {
        m_held += m_entryBytes[tag];
        return m_tags[tag].keys.addSlot(recno);
    }
    // After the keys of a record: sets the keys aside once the budget is reached.
    Status recordDone() { return m_held >= m_budget ? spill() : Status{}; }
    Status finish();

    // Runs set aside so far (tests).
    size_t spills() const { return m_spills; }

private:
    Status spill();

    FileSystem& m_fs;
    std::string m_path;
    std::vector<TagBuild> m_tags;
    IndexBuildOptions m_options;
    size_t m_budget;
    std::vector<size_t> m_entryBytes;     // per tag: key length + record number
    // Per tag, the runs set aside: offset in the scratch file (entries of
    // key bytes then LE32 record number) and entries.
    std::vector<std::vector<std::pair<uint64_t, size_t>>> m_runs;
    size_t m_held = 0;
    size_t m_spills = 0;
    std::string m_scratchPath;
    std::unique_ptr<File> m_scratch;
    uint64_t m_scratchEnd = 0;
};

// kReloadEachCall: every call reads the pages it needs again (shared use,
// another process may have changed the file). kKeep: pages stay cached across
// calls until reload() (the file is ours alone, or the caller reloads after
// taking the table's lock).
enum class CachePolicy { kReloadEachCall, kKeep };

struct IndexOpenOptions {
    bool readOnly = false;
    CachePolicy cache = CachePolicy::kReloadEachCall;
    // Key type of each tag; may be empty. A tag whose key length disagrees
    // with the key type given is marked damaged.
    std::function<TagKeySpec(const TagInfo&)> keySpecOf;
};

struct IndexEntry {
    std::string key;
    uint32_t recno = 0;
    friend bool operator==(const IndexEntry&, const IndexEntry&) = default;
};

struct TagCheckReport {
    std::string tag;
    Status status;  // checkEach(): what is wrong with this tag (ok: nothing)
    uint64_t entries = 0;
    uint32_t leaves = 0;
    uint32_t interiorNodes = 0;
    int depth = 0;  // levels, the leaves included
};

struct CdxNode;  // a decoded page (cdx.cpp)

class CompoundIndex {
public:
    static Result<std::unique_ptr<CompoundIndex>> open(FileSystem& fs, const std::string& path,
                                                       const IndexOpenOptions& options = {});
    // Over an open file (read-only unless options say otherwise and the file allows it).
    static Result<std::unique_ptr<CompoundIndex>> open(std::unique_ptr<File> file,
                                                       const IndexOpenOptions& options = {});

    // Writes a fresh index file at `path` (created or truncated) from the
    // given tags; sorts each key list. A candidate tag holding a key twice is
    // refused with 1884 before anything is written.
    static Status build(FileSystem& fs, const std::string& path, std::vector<TagBuild>& tags,
                        const IndexBuildOptions& options = {});
    // build() into a temporary file of the same folder, then renamed over
    // `path`: a failure leaves the old file whole.
    static Status rebuild(FileSystem& fs, const std::string& path, std::vector<TagBuild>& tags,
                          const IndexBuildOptions& options = {});
    // The bytes build() would write (tests, tools).
    static Result<std::string> buildImage(std::vector<TagBuild>& tags,
                                          const IndexBuildOptions& options = {});

    ~CompoundIndex();
    CompoundIndex(const CompoundIndex&) = delete;
    CompoundIndex& operator=(const CompoundIndex&) = delete;

    const std::string& path() const { return m_path; }
    const std::vector<TagInfo>& tags() const { return m_tags; }
    const TagInfo& tag(int t) const { return m_tags[static_cast<size_t>(t)]; }
    // Tag by name, whatever the case; -1 when absent.
    int findTag(std::string_view name) const;
    // The first unusable tag's status, ok when all can be used.
    Status allTagsUsable() const;

    void setCachePolicy(CachePolicy policy);
    // Under kKeep: the next use of each cached page reads it again and keeps
    // the decoded form only if the bytes are the same (cheap; call it after
    // taking the table's lock or where the table looks for other users'
    // changes). kReloadEachCall does this at the start of every call.
    void revalidate();
    // Forgets every cached page and reads the directory and tag headers again
    // (the same file: a file replaced by a rename needs a new open).
    Status reload();

    // -- Maintenance (under the table's lock). Keys must have the tag's length.
    // Inserting a pair already present changes nothing.
    Status insert(int tag, std::string_view key, uint32_t recno);
    // kNotFound when the pair is absent (the index does not match the table).
    Status remove(int tag, std::string_view key, uint32_t recno);
    // remove + insert; nothing when the keys are equal.
    Status replace(int tag, std::string_view oldKey, std::string_view newKey, uint32_t recno);
    // Whether some record other than `ignoreRecno` holds the key.
    Result<bool> contains(int tag, std::string_view key, uint32_t ignoreRecno = 0);
    Result<std::optional<IndexEntry>> firstEntry(int tag);
    Result<std::optional<IndexEntry>> lastEntry(int tag);
    // Flushes the file to disk.
    Status sync();

    // -- Integrity: walks every usable tag (order, counts, sibling links,
    // interior entries, leaf free bytes, the directory). `expected`, when
    // given, holds for each tag (same positions as tags()) the pairs it must
    // hold, or null to skip the comparison. Unusable tags are reported by
    // their status.
    Result<std::vector<TagCheckReport>> check(const std::vector<const KeyList*>* expected = nullptr);
    // As check(), going on past a failing tag: one report per tag, each with
    // its status. Fails only when the directory itself is damaged.
    Result<std::vector<TagCheckReport>> checkEach(const std::vector<const KeyList*>* expected = nullptr);
    Result<TagCheckReport> checkTag(int tag, const KeyList* expected = nullptr);

private:
    friend class IndexCursor;
    struct TagState {
        uint32_t root = 0;
        bool fresh = false;  // root read during the current call
    };
    // A branch of a change: the entry its parent must hold for it.
    struct ChildEntry {
        std::string key;
        uint32_t recno;
        uint32_t child;
    };
    struct Outcome;
    static ChildEntry lastOf(const CdxNode& n);
    using NodePtr = std::shared_ptr<const CdxNode>;
    // The leaf a walk down a tag reached and the place found in it; no
    // node when the walk ran past the last entry.
    struct Level {
        NodePtr node;
        size_t at = 0;
    };

    CompoundIndex(std::unique_ptr<File> file, const IndexOpenOptions& options);
    Status load();
    Status loadTagHeader(TagInfo& info);
    Status loadDirectory();
    void describeTag(int t);
    void keyOfTag(int t);
    // Every public operation holds one: the outermost resets what must be
    // read again under kReloadEachCall.
    class CallScope;
    void beginCall();
    // tag -1 is the directory, open to internal walks only.
    Status checkTagIndex(int tag, bool directoryAllowed = true) const;
    Result<std::optional<IndexEntry>> edgeEntry(int tag, bool last);
    class TreeCheck;
    Result<TagCheckReport> checkTree(int tag, const KeyList* expected);
    Status requireWritable() const;
    TagInfo& infoOf(int tag);
    TagState& stateOf(int tag);
    Result<uint32_t> rootOf(int tag);
    Result<uint64_t> fileSize(bool refresh);
    Status checkPointer(int tag, uint32_t offset, const char* what);
    Result<NodePtr> fetch(int tag, uint32_t offset);
    // A page `depth` levels below the root on a walk down a tag: deeper
    // than any real tree, the walk is going round a loop of pages.
    Result<NodePtr> fetchLevel(int tag, uint32_t offset, int depth);
    Result<NodePtr> adopt(int tag, uint32_t offset, const uint8_t* page);
    Status readPage(int tag, uint32_t offset, uint8_t* page);
    Status decodePage(int tag, uint32_t offset, const uint8_t* page, CdxNode& out) const;
    Status readNode(int tag, uint32_t offset, CdxNode& out);
    void remember(std::shared_ptr<CdxNode> node);
    Status writeNode(int tag, const CdxNode& node);
    // Writes a page already encoded from `node` and keeps the node.
    Status writeEncoded(int tag, CdxNode&& node, const uint8_t* page);
    Result<uint32_t> allocatePage();
    Status writeRoot(int tag, uint32_t root);
    Status relink(int tag, uint32_t offset, bool setLeft, uint32_t value);
    // One entry to insert or remove.
    struct Change {
        std::string_view key;
        uint32_t recno;
        bool insert;
    };
    Status update(int tag, const Change& change);
    Status requireUpdatable(int tag) const;
    Result<Outcome> changeAt(int tag, uint32_t offset, int depth, const Change& change);
    Result<Outcome> insertIntoLeaf(int tag, const CdxNode& leaf, size_t pos, const Change& change);
    Result<Outcome> insertAbove(int tag, const CdxNode& node, size_t i, const Outcome& sub);
    Result<Outcome> removeFromLeaf(int tag, const CdxNode& leaf, size_t pos, int depth, const Change& change);
    Result<Outcome> removeAbove(int tag, const CdxNode& node, size_t i, int depth, const Outcome& sub);
    Status absent(int tag, const Change& change) const;
    // A page left without entries: the root becomes an empty leaf, any
    // other page leaves its level.
    Status emptied(int tag, CdxNode& node, int depth, Outcome& out);
    // Puts in place of a parent's entry i the entries of its changed child.
    static void replaceEntry(CdxNode& parent, size_t i, const Outcome& sub);
    Status finishRoot(int tag, uint32_t rootOffset, Outcome& out);
    Status splitAndWrite(int tag, CdxNode& node, bool appendBias, Outcome& out);
    Status unlinkNode(int tag, const CdxNode& node);
    Status tryMerge(int tag, CdxNode& parent, size_t i);
    Status damaged(int tag, uint32_t offset, const std::string& what) const;
    std::string tagLabel(int tag) const;

    std::unique_ptr<File> m_file;
    std::string m_path;
    bool m_readOnly;
    CachePolicy m_policy;
    std::function<TagKeySpec(const TagInfo&)> m_keySpecOf;
    TagInfo m_directory;
    TagState m_directoryState;
    std::vector<TagInfo> m_tags;
    std::vector<TagState> m_states;
    uint64_t m_fileSize = 0;
    bool m_sizeFresh = false;
    // Decoded pages. Under kReloadEachCall an entry of an earlier call is
    // used only once the page read again is byte for byte the same.
    struct CachedNode {
        NodePtr node;
        uint64_t generation = 0;
    };
    std::unordered_map<uint32_t, CachedNode> m_cache;
    uint64_t m_generation = 0;
    int m_callDepth = 0;
};

// Ordered traversal of one tag, in the stored (ascending) order; a
// descending tag is read with last()/prev(). Each move returns true when the
// cursor stands on an entry, false when it ran off either end (it is then
// not valid). The cursor survives changes to the index: it finds its place
// again by its (key, recno).
class IndexCursor {
public:
    IndexCursor(CompoundIndex& index, int tag) : m_index(index), m_tag(tag) {}

    Result<bool> first();
    Result<bool> last();
    // Visits the entries from the current one on (or back), a leaf at a
    // time, until `visit` returns false; the cursor then stands on the last
    // entry visited (not valid when it ran off the end). The same checks as
    // next()/prev() keep a damaged file from making it endless.
    Status forEach(bool forward, const std::function<bool(std::string_view key, uint32_t recno)>& visit);
    Result<bool> next();
    Result<bool> prev();
    // To the first entry whose key is >= `key` (soft seek); true when that
    // entry's key equals it. A shorter key compares as its bytes followed by
    // the lowest bytes.
    Result<bool> seek(std::string_view key);
    // To the first entry >= `prefix`; true when its key starts with it.
    Result<bool> seekPrefix(std::string_view prefix);
    // Mirror images for descending order: to the last entry whose key is
    // <= `key` (true when equal), or the last one starting with `prefix` (else
    // the last one before it).
    Result<bool> seekLast(std::string_view key);
    Result<bool> seekLastPrefix(std::string_view prefix);
    // To the pair (key, recno) or the entry after it; true when it is there.
    Result<bool> seekEntry(std::string_view key, uint32_t recno);

    bool valid() const { return m_valid; }
    std::string_view key() const { return m_key; }
    uint32_t recno() const { return m_recno; }
    IndexEntry entry() const { return {m_key, m_recno}; }

private:
    enum class Bound { kAtLeast, kAbove };
    Result<bool> position(std::string_view key, uint32_t recno, bool highPad, Bound bound);
    enum class Match { kKey, kPrefix, kEntry };
    Result<bool> seekFor(std::string_view key, uint32_t recno, Match match, bool backward);
    Result<bool> settle(const CdxNode& leaf, size_t idx);
    Result<bool> invalid();
    // The entry after (forward) or before the current one.
    Result<bool> step(bool forward);
    Result<bool> edge(bool last);
    template <class Pick>
    Result<CompoundIndex::Level> descend(Pick pick);
    // The leaf the cursor stands in; no node when it changed since.
    Result<CompoundIndex::NodePtr> currentLeaf();
    // The nearest leaf with entries after (or before) `leaf`, whose first
    // (or last) entry, `at`, must come after (or before) entry `idx` of
    // `leaf`; no node at the end of the chain. `steps` counts the pages
    // gone through, so that a loop of empty leaves cannot make it endless.
    Result<CompoundIndex::NodePtr> neighbour(const CdxNode& leaf, size_t idx, bool forward, uint64_t& steps,
                                             size_t& at);
    Status preflight();

    CompoundIndex& m_index;
    int m_tag;
    bool m_valid = false;
    uint32_t m_leaf = 0;
    size_t m_idx = 0;
    std::string m_key;
    uint32_t m_recno = 0;
};

}  // namespace gardalis::xbase
