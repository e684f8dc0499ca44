#include "platform/xbase/journal.h"

#include "platform/xbase/ascii.h"
#include "platform/xbase/format.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <iterator>
#include <random>

namespace gardalis::xbase {
namespace {

// -- The journal file. All numbers little-endian.
//   "GRDJNL01" (or "GRDJNL02"), u64 length of the whole journal
//   u32 file count, u32 range count
//   "GRDJNL02" only: u16 name length, the name of the commit's shared
//              journal (in the table's folder), see below
//   per file:  u8 flags (1: cut back to its length on rollback), u64 length
//              before the commit, u16 name length, the name (in the table's folder)
//   per range: u16 file, u64 offset, u32 length, the original bytes
//   "GRDJNLOK", u64 length of everything before it, u64 checksum of the
//   same (FNV-1a of its little-endian 8-byte words, then of its last bytes)
// Bytes past the length are what a longer journal left. A journal whose
// end does not check out was cut short before any file changed; one whose
// first eight bytes are zero is spent (its commit is done or undone).
//
// -- The shared journal of a commit over several tables, an empty file
// named in each table's journal. Its being there tells that the commit may
// have changed files and is not done; a table's journal whose shared
// journal is not there is only spent, never played back. It is made after
// every table's journal and before the first change of a file, and its
// removal is the commit point of every table at once.
constexpr char kMagic[8] = {'G', 'R', 'D', 'J', 'N', 'L', '0', '1'};
constexpr char kSharedMagic[8] = {'G', 'R', 'D', 'J', 'N', 'L', '0', '2'};
constexpr char kEndMagic[8] = {'G', 'R', 'D', 'J', 'N', 'L', 'O', 'K'};
constexpr size_t kHeadSize = 16;
constexpr size_t kTrailerSize = 24;
constexpr char kSpent[8] = {};
constexpr uint8_t kShrinkFlag = 0x01;
constexpr size_t kMaxName = 255;

// FNV-1a over the bytes taken eight at a time (little-endian words), then
// the last few one by one: a journal is checked whole at every commit.
uint64_t fnv1a(std::string_view bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word = 0;
        for (int k = 7; k >= 0; --k) word = word << 8 | static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
        h ^= word;
        h *= 0x100000001b3ull;
    }
    for (; i < bytes.size(); ++i) {
        h ^= static_cast<unsigned char>(bytes[i]);
        h *= 0x100000001b3ull;
    }
    return h;
}

void putInt(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads little-endian numbers from a journal, refusing to run past its end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    bool take(size_t n, std::string_view& out) {
        if (m_bytes.size() - m_pos < n) return false;
        out = m_bytes.substr(m_pos, n);
        m_pos += n;
        return true;
    }
    bool number(int bytes, uint64_t& out) {
        std::string_view s;
        if (!take(static_cast<size_t>(bytes), s)) return false;
        out = 0;
        for (int i = bytes - 1; i >= 0; --i) out = out << 8 | static_cast<unsigned char>(s[static_cast<size_t>(i)]);
        return true;
    }
    bool atEnd() const { return m_pos == m_bytes.size(); }

private:
    std::string_view m_bytes;
    size_t m_pos = 0;
};

}  // namespace

struct CommitJournal::Image {
    struct FileEntry {
        std::string name;
        uint64_t length = 0;
        bool shrink = false;
    };
    struct Range {
        uint16_t file = 0;
        uint64_t offset = 0;
        std::string_view bytes;  // into the journal's bytes
    };
    std::vector<FileEntry> files;
    std::vector<Range> ranges;
    std::string shared;  // the commit's shared journal, when it has one

    static bool knownMagic(std::string_view magic) {
        return magic == std::string_view(kMagic, sizeof kMagic) ||
               magic == std::string_view(kSharedMagic, sizeof kSharedMagic);
    }

    // The length of the journal that starts these bytes (0: none there).
    static uint64_t lengthOf(std::string_view head) {
        Reader r(head);
        std::string_view magic;
        uint64_t length = 0;
        if (!r.take(sizeof kMagic, magic) || !knownMagic(magic) || !r.number(8, length) ||
            length < kHeadSize + 8 + kTrailerSize)
            return 0;
        return length;
    }

    // False when the bytes do not start with a whole journal.
    bool decode(std::string_view bytes) {
        const uint64_t whole = lengthOf(bytes);
        if (whole == 0 || whole > bytes.size()) return false;
        bytes = bytes.substr(0, static_cast<size_t>(whole));
        std::string_view body = bytes.substr(0, bytes.size() - kTrailerSize);
        Reader tail(bytes.substr(body.size()));
        std::string_view end;
        uint64_t length = 0, sum = 0;
        if (!tail.take(sizeof kEndMagic, end) || end != std::string_view(kEndMagic, sizeof kEndMagic) ||
            !tail.number(8, length) || !tail.number(8, sum) || length != body.size() || sum != fnv1a(body))
            return false;
        Reader r(body.substr(kHeadSize));
        uint64_t fileCount = 0, rangeCount = 0;
        if (!r.number(4, fileCount) || !r.number(4, rangeCount) || fileCount > 0xFFFF) return false;
        if (bytes.substr(0, sizeof kSharedMagic) == std::string_view(kSharedMagic, sizeof kSharedMagic)) {
            std::string_view name;
            if (!readName(r, name)) return false;
            shared = std::string(name);
        }
        for (uint64_t i = 0; i < fileCount; ++i) {
            uint64_t flags = 0, len = 0;
            std::string_view name;
            if (!r.number(1, flags) || !r.number(8, len) || !readName(r, name)) return false;
            files.push_back({std::string(name), len, (flags & kShrinkFlag) != 0});
        }
        for (uint64_t i = 0; i < rangeCount; ++i) {
            uint64_t file = 0, offset = 0, len = 0;
            Range range;
            if (!r.number(2, file) || file >= files.size() || !r.number(8, offset) || !r.number(4, len) ||
                !r.take(len, range.bytes))
                return false;
            range.file = static_cast<uint16_t>(file);
            range.offset = offset;
            ranges.push_back(range);
        }
        return r.atEnd();
    }

    // A file name of the table's folder: no path, nothing empty.
    static bool readName(Reader& r, std::string_view& name) {
        uint64_t nameLength = 0;
        return r.number(2, nameLength) && nameLength <= kMaxName && r.take(nameLength, name) && !name.empty() &&
               name.find('/') == std::string_view::npos && name != "." && name != "..";
    }
};

// ---------------------------------------------------------------- tracked files

TrackedFile::TrackedFile(std::unique_ptr<File> base, CommitJournal& journal, bool shrinkOnRollback)
    : m_base(std::move(base)), m_journal(&journal), m_shrinkOnRollback(shrinkOnRollback) {}

TrackedFile::~TrackedFile() {
    if (!m_journal) return;
    auto& files = m_journal->m_files;
    files.erase(std::remove(files.begin(), files.end(), this), files.end());
}

bool TrackedFile::holding() const { return m_journal && m_journal->holding(); }

void TrackedFile::forget() {
    m_changes.clear();
    m_baseSizeKnown = false;
}

Result<uint64_t> TrackedFile::baseSize() {
    if (!m_baseSizeKnown) {
        auto s = m_base->size();
        if (!s) return s.status();
        m_baseSize = *s;
        m_baseSizeKnown = true;
    }
    return m_baseSize;
}

Result<uint64_t> TrackedFile::size() {
    if (!holding()) return m_base->size();
    auto base = baseSize();
    if (!base) return base;
    if (m_changes.empty()) return *base;
    const auto& last = *m_changes.rbegin();
    return std::max(*base, last.first + last.second.size());
}

Status TrackedFile::read(uint64_t offset, void* buf, size_t size, size_t* got) {
    if (!holding()) return m_base->read(offset, buf, size, got);
    auto logical = this->size();
    if (!logical) return logical.status();
    *got = 0;
    if (offset >= *logical) return {};
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, *logical - offset));
    auto* out = static_cast<char*>(buf);
    size_t fromBase = 0;
    if (offset < m_baseSize) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(n, m_baseSize - offset));
        if (const char* mapped = m_base->map(m_baseSize)) {
            std::memcpy(out, mapped + offset, want);
            fromBase = want;
        } else {
            GARDALIS_RETURN_IF_ERROR(m_base->read(offset, out, want, &fromBase));
        }
    }
    std::memset(out + fromBase, 0, n - fromBase);
    // Then the held changes over it.
    auto it = m_changes.upper_bound(offset);
    if (it != m_changes.begin()) --it;
    for (; it != m_changes.end() && it->first < offset + n; ++it) {
        uint64_t from = std::max(offset, it->first);
        uint64_t to = std::min<uint64_t>(offset + n, it->first + it->second.size());
        if (from < to) std::memcpy(out + (from - offset), it->second.data() + (from - it->first), to - from);
    }
    *got = n;
    return {};
}

Status TrackedFile::write(uint64_t offset, const void* buf, size_t size) {
    if (!holding()) return m_base->write(offset, buf, size);
    if (size == 0) return {};
    auto base = baseSize();
    if (!base) return base.status();
    // Merged with the ranges it overlaps or touches.
    uint64_t start = offset, stop = offset + size;
    auto first = m_changes.upper_bound(offset);
    if (first != m_changes.begin()) {
        auto prev = std::prev(first);
        if (prev->first + prev->second.size() >= offset) first = prev;
    }
    auto last = first;
    for (; last != m_changes.end() && last->first <= stop; ++last) {
        start = std::min(start, last->first);
        stop = std::max<uint64_t>(stop, last->first + last->second.size());
    }
    std::string bytes;
    if (first == last) {
        bytes.assign(static_cast<const char*>(buf), size);
    } else {
        bytes.assign(stop - start, '\0');
        for (auto k = first; k != last; ++k) std::memcpy(&bytes[k->first - start], k->second.data(), k->second.size());
        std::memcpy(&bytes[offset - start], buf, size);
    }
    m_changes.erase(first, last);
    m_changes.emplace(start, std::move(bytes));
    return {};
}

Status TrackedFile::truncate(uint64_t size) {
    if (holding())
        return {Code::kInvalidArgument, "Troncature de « " + path() + " » impossible pendant une validation"};
    return m_base->truncate(size);
}

Status TrackedFile::sync() {
    if (holding()) return {};  // the commit syncs what its durability asks for
    return m_base->sync();
}

const char* TrackedFile::map(uint64_t length) {
    if (holding()) return nullptr;
    return m_base->map(length);
}

// ---------------------------------------------------------------- journal

std::string journalPathOf(const std::string& tablePath) {
    auto dot = tablePath.rfind('.');
    bool upper = dot != std::string::npos && dot + 1 < tablePath.size() && tablePath[dot + 1] >= 'A' &&
                 tablePath[dot + 1] <= 'Z';
    return withExtension(tablePath, upper ? upperAscii(kCommitJournalExtension) : kCommitJournalExtension);
}

CommitJournal::CommitJournal(FileSystem& fs, const std::string& tablePath, Durability durability)
    : m_fs(fs), m_path(journalPathOf(tablePath)), m_dir(dirName(tablePath)), m_durability(durability) {}

CommitJournal::~CommitJournal() {
    for (TrackedFile* f : m_files) f->m_journal = nullptr;
}

std::unique_ptr<File> CommitJournal::track(std::unique_ptr<File> file, bool shrinkOnRollback) {
    auto* tracked = new TrackedFile(std::move(file), *this, shrinkOnRollback);
    m_files.push_back(tracked);
    return std::unique_ptr<File>(tracked);
}

void CommitJournal::begin() {
    for (TrackedFile* f : m_files) f->forget();
    m_holding = true;
}

void CommitJournal::forgetAll() {
    m_holding = false;
    m_prepared = false;
    m_staged.clear();
    m_image.clear();
    m_shared.clear();
    for (TrackedFile* f : m_files) f->forget();
}

void CommitJournal::abandon() {
    // A journal already written holds the bytes the files still have: spent all the same.
    if (m_prepared) static_cast<void>(rollBack());
    forgetAll();
}

// The original bytes of every range the commit changes below each file's
// length, and the lengths.
Result<std::string> CommitJournal::journalImage(const std::vector<TrackedFile*>& files) {
    std::string out = m_shared.empty() ? std::string(kMagic, sizeof kMagic) : std::string(kSharedMagic, sizeof kSharedMagic);
    putInt(out, 0, 8);  // the length, once known
    putInt(out, files.size(), 4);
    size_t rangeCountAt = out.size();
    putInt(out, 0, 4);
    if (!m_shared.empty()) {
        putInt(out, m_shared.size(), 2);
        out += m_shared;
    }
    for (TrackedFile* f : files) {
        std::string name = baseName(f->path());
        out.push_back(static_cast<char>(f->m_shrinkOnRollback ? kShrinkFlag : 0));
        putInt(out, f->m_baseSize, 8);
        putInt(out, name.size(), 2);
        out += name;
    }
    uint32_t ranges = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        TrackedFile* f = files[i];
        const char* mapped = f->m_baseSize > 0 ? f->m_base->map(f->m_baseSize) : nullptr;
        for (const auto& [offset, bytes] : f->m_changes) {
            if (offset >= f->m_baseSize) break;
            const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes.size(), f->m_baseSize - offset));
            putInt(out, i, 2);
            putInt(out, offset, 8);
            putInt(out, n, 4);
            size_t at = out.size();
            out.resize(at + n);
            if (mapped) std::memcpy(&out[at], mapped + offset, n);
            else GARDALIS_RETURN_IF_ERROR(f->m_base->readExact(offset, &out[at], n));
            ++ranges;
        }
    }
    for (int b = 0; b < 4; ++b) out[rangeCountAt + static_cast<size_t>(b)] = static_cast<char>((ranges >> (8 * b)) & 0xFF);
    const uint64_t length = out.size();
    const uint64_t whole = length + kTrailerSize;
    for (int b = 0; b < 8; ++b) out[sizeof kMagic + static_cast<size_t>(b)] = static_cast<char>((whole >> (8 * b)) & 0xFF);
    const uint64_t sum = fnv1a(out);
    out.append(kEndMagic, sizeof kEndMagic);
    putInt(out, length, 8);
    putInt(out, sum, 8);
    return out;
}

// The journal file stays beside the table from its first commit on: making
// and removing a file at each commit would cost more than the commit.
Result<File*> CommitJournal::journalFile(bool forWriting) {
    if (m_file && (m_fileWritable || !forWriting)) return m_file.get();
    m_file.reset();
    auto f = m_fs.open(m_path, forWriting ? OpenMode::kReadWrite : OpenMode::kRead);
    if (!f && forWriting && f.status().code() == Code::kNotFound) {
        f = m_fs.open(m_path, OpenMode::kCreateNew);
        // Its folder entry durable before anything depends on it.
        if (f && m_durability == Durability::kPowerCut) GARDALIS_RETURN_IF_ERROR(m_fs.syncDir(m_dir));
    }
    if (!f) return f.status();
    m_file = std::move(*f);
    m_fileWritable = forWriting;
    m_headMappable = false;
    return m_file.get();
}

Status CommitJournal::writeJournal(const std::string& image) {
    auto f = journalFile(true);
    if (!f) return f.status();
    Status st = (*f)->write(0, image);
    if (st && m_durability == Durability::kPowerCut) st = (*f)->sync();
    // Nothing changed yet: a journal cut short does not check out, and a
    // whole one would put back the bytes the files still hold.
    if (!st) static_cast<void>(spendJournal());
    return st;
}

// Last what other processes look at first: the index before the memo file,
// both before the table, and in each file its header (at the start) last.
Status CommitJournal::writeInPlace(const std::vector<TrackedFile*>& files) {
    for (auto f = files.rbegin(); f != files.rend(); ++f) {
        for (auto c = (*f)->m_changes.rbegin(); c != (*f)->m_changes.rend(); ++c)
            GARDALIS_RETURN_IF_ERROR((*f)->m_base->write(c->first, c->second));
    }
    if (m_durability == Durability::kPowerCut)
        for (TrackedFile* f : files) GARDALIS_RETURN_IF_ERROR(f->m_base->sync());
    return {};
}

Status CommitJournal::putBackStaged(const std::vector<TrackedFile*>& files, const std::string& image) {
    Image journal;
    if (!journal.decode(image)) return {Code::kCrashRecovery, "Journal « " + m_path + " » illisible"};
    for (const auto& r : journal.ranges) GARDALIS_RETURN_IF_ERROR(files[r.file]->m_base->write(r.offset, r.bytes));
    for (size_t i = 0; i < files.size(); ++i) {
        TrackedFile* f = files[i];
        if (!f->m_shrinkOnRollback) continue;
        auto size = f->m_base->size();
        if (!size) return size.status();
        if (*size > f->m_baseSize) GARDALIS_RETURN_IF_ERROR(f->m_base->truncate(f->m_baseSize));
    }
    if (m_durability == Durability::kPowerCut)
        for (TrackedFile* f : files) GARDALIS_RETURN_IF_ERROR(f->m_base->sync());
    return spendJournal();
}

// The commit point: the journal no longer restores anything.
Status CommitJournal::spendJournal() {
    auto f = journalFile(true);
    if (!f) return f.status();
    return (*f)->write(0, kSpent, sizeof kSpent);
}

Status CommitJournal::prepare(const std::string& shared) {
    m_shared = shared;
    m_staged.clear();
    for (TrackedFile* f : m_files)
        if (f->dirty()) m_staged.push_back(f);
    if (m_staged.empty() || m_durability == Durability::kNone) return {};
    for (TrackedFile* f : m_staged) {
        auto base = f->baseSize();
        if (!base) return base.status();
    }
    auto image = journalImage(m_staged);
    if (!image) return image.status();
    GARDALIS_RETURN_IF_ERROR(writeJournal(*image));
    m_image = std::move(*image);
    m_prepared = true;
    return {};
}

Status CommitJournal::apply() {
    // From here on the tracked files read and write the files themselves.
    m_holding = false;
    return writeInPlace(m_staged);
}

Status CommitJournal::finish() {
    if (m_prepared) {
        Status st = spendJournal();
        // Spent in part is spent: the journal no longer restores anything,
        // and the files hold the whole commit. Past a shared journal's
        // removal the commit is done whatever this write did: a journal
        // left live names a shared journal that is gone, and is only spent.
        if (!st && m_shared.empty() && present()) return st;
    }
    forgetAll();
    return {};
}

Status CommitJournal::rollBack() {
    m_holding = false;
    Status st;
    if (m_prepared) st = putBackStaged(m_staged, m_image);
    if (!st) m_leftBehind = true;
    forgetAll();
    return st;
}

Status CommitJournal::commit() {
    Status st = prepare();
    if (st) st = apply();
    if (st) st = finish();
    if (st) return {};
    Status undone = rollBack();
    if (undone) return st;
    return {st.code(), st.message() + " ; la remise en état a échoué (" + undone.message() +
                           ") : elle sera faite à la prochaine ouverture de la table"};
}

void CommitJournal::removeSpent() {
    if (m_holding || present()) return;
    m_file.reset();
    m_fs.discard(m_path);
}

bool CommitJournal::present() {
    if (!m_file && !m_fs.exists(m_path)) return false;
    auto f = journalFile(false);
    if (!f) return true;  // there, but unreadable: recover() says why
    // Its head read through a mapping once the file is long enough (it never
    // shrinks): every refresh of every reader looks.
    if (!m_headMappable) {
        auto size = (*f)->size();
        m_headMappable = size && *size >= kHeadSize;
    }
    if (const char* mapped = m_headMappable ? (*f)->map(kHeadSize) : nullptr)
        return Image::lengthOf(std::string_view(mapped, kHeadSize)) != 0;
    char head[kHeadSize];
    size_t got = 0;
    if (!(*f)->read(0, head, sizeof head, &got)) return true;
    return Image::lengthOf(std::string_view(head, got)) != 0;
}


Status CommitJournal::recover() {
    if (!present()) {
        m_leftBehind = false;
        return {};
    }
    auto f = journalFile(true);
    if (!f) return f.status();
    auto size = (*f)->size();
    if (!size) return size.status();
    std::string bytes(static_cast<size_t>(*size), '\0');
    GARDALIS_RETURN_IF_ERROR((*f)->readExact(0, bytes.data(), bytes.size()));
    Image journal;
    const bool whole = journal.decode(bytes);
    // A commit over several tables whose shared journal is gone went through.
    const bool undone = whole && (journal.shared.empty() || m_fs.exists(joinPath(m_dir, journal.shared)));
    if (undone) GARDALIS_RETURN_IF_ERROR(putBack(journal));
    GARDALIS_RETURN_IF_ERROR(spendJournal());
    GARDALIS_RETURN_IF_ERROR((*f)->sync());
    m_leftBehind = false;
    if (undone && !journal.shared.empty()) dropSharedIfUnused(journal.shared);
    return {};
}

// The shared journal of an undone commit goes with the last table's
// journal that names it: the other journals of the folder are spent, or
// name another. Best effort: one left behind only takes room.
void CommitJournal::dropSharedIfUnused(const std::string& shared) {
    auto names = m_fs.list(m_dir);
    if (!names) return;
    for (const std::string& name : *names) {
        const std::string path = joinPath(m_dir, name);
        const auto dot = name.rfind('.');
        if (path == m_path || dot == std::string::npos || lowerAscii(name.substr(dot)) != kCommitJournalExtension)
            continue;
        auto other = m_fs.open(path, OpenMode::kRead);
        if (!other) continue;
        auto size = (*other)->size();
        if (!size) return;
        std::string bytes(static_cast<size_t>(*size), '\0');
        if (!(*other)->readExact(0, bytes.data(), bytes.size())) return;
        Image image;
        if (Image::lengthOf(bytes) != 0 && (!image.decode(bytes) || image.shared == shared)) return;
    }
    static_cast<void>(m_fs.remove(joinPath(m_dir, shared)));
}

// The original bytes of a journal into the files it names, cut back where
// it says so, and on disk before the journal is spent.
Status CommitJournal::putBack(const Image& journal) {
    std::vector<std::unique_ptr<File>> files;
    for (const auto& entry : journal.files) {
        auto f = m_fs.open(joinPath(m_dir, entry.name), OpenMode::kReadWrite);
        if (!f)
            return {f.status().code(), "Remise en état de la table d'après le journal « " + m_path +
                                           " » impossible : " + f.status().message()};
        files.push_back(std::move(*f));
    }
    for (const auto& r : journal.ranges) GARDALIS_RETURN_IF_ERROR(files[r.file]->write(r.offset, r.bytes));
    for (size_t i = 0; i < files.size(); ++i) {
        if (journal.files[i].shrink) {
            auto size = files[i]->size();
            if (!size) return size.status();
            if (*size > journal.files[i].length) GARDALIS_RETURN_IF_ERROR(files[i]->truncate(journal.files[i].length));
        }
        GARDALIS_RETURN_IF_ERROR(files[i]->sync());
    }
    return {};
}

// ---------------------------------------------------------------- shared journal

// A name of its own for each commit (64 random bits): a journal left by a
// writer that died must not find another commit's shared journal under its name.
SharedJournal::SharedJournal(FileSystem& fs, std::string dir, bool syncs)
    : m_fs(fs), m_dir(std::move(dir)), m_syncs(syncs) {
    std::random_device random;
    const uint64_t token = (static_cast<uint64_t>(random()) << 32) ^ random();
    char name[48];
    std::snprintf(name, sizeof name, "gardalis-%016llx%s", static_cast<unsigned long long>(token),
                  kSharedJournalExtension);
    m_name = name;
}

SharedJournal::~SharedJournal() {
    // Dropped before its commit point: the commit was put back, or never
    // written.
    if (m_created && !m_keep) static_cast<void>(m_fs.remove(joinPath(m_dir, m_name)));
}

Status SharedJournal::create() {
    auto f = m_fs.open(joinPath(m_dir, m_name), OpenMode::kCreateNew);
    if (!f) return f.status();
    m_created = true;
    if (!m_syncs) return {};
    GARDALIS_RETURN_IF_ERROR((*f)->sync());
    return m_fs.syncDir(m_dir);
}

Status SharedJournal::commitPoint() {
    GARDALIS_RETURN_IF_ERROR(m_fs.remove(joinPath(m_dir, m_name)));
    m_created = false;
    return m_syncs ? m_fs.syncDir(m_dir) : Status{};
}

}  // namespace gardalis::xbase
