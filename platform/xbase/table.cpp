#include "platform/xbase/table.h"

#include <algorithm>
#include <cstring>

#include "platform/xbase/memo.h"
#include "platform/xbase/messages.h"
#include "platform/xbase/table_decode.h"
#include "platform/xbase/table_format.h"
#include "platform/xbase/table_index.h"

namespace gardalis::xbase {

using namespace dbf;

// ---------------------------------------------------------------- open

Table::Table(FileSystem& fs, std::string path, OpenOptions options)
    : m_fs(fs),
      m_path(std::move(path)),
      m_options(options),
      m_journal(std::make_unique<CommitJournal>(fs, m_path, options.durability)),
      m_scratch(std::make_unique<RowScratch>()) {}

Table::~Table() {
    // The journal file stays while other users may commit; alone with the
    // table (its locks held: an exclusive open refused holds nothing), the
    // last one out takes it away.
    if (m_file && m_familyLocks) m_journal->removeSpent();
}

Status Table::damaged(const std::string& what) const {
    return {Code::kDamaged, "Table « " + m_path + " » endommagée : " + what};
}

Result<std::unique_ptr<Table>> Table::open(FileSystem& fs, const std::string& path,
                                           const OpenOptions& options) {
    auto found = findFileAnyCase(fs, path);
    if (!found) return Status{Code::kNotFound, "Table introuvable : « " + path + " »"};
    OpenOptions opts = options;
    if (opts.readOnly) opts.access = Access::kShared;
    std::unique_ptr<Table> t(new Table(fs, *found, opts));
    // A rewrite interrupted by a crash is finished before anything is read.
    std::string journal = t->m_path + kJournalSuffix;
    if (opts.readOnly && fs.exists(journal)) {
        // Until a writer finishes it, the table and its memo file may be of two layouts.
        auto f = fs.open(t->m_path, OpenMode::kRead);
        if (!f) return f.status();
        if (!(*f)->lock(kOpenSentinel, 1, LockKind::kShared)) return messages::tableBeingRewritten(t->m_path);
        return Status{Code::kCrashRecovery, "La réécriture de la table « " + t->m_path +
                                                " » a été interrompue : ouvrez-la en écriture pour la terminer"};
    }
    if (!opts.readOnly && fs.exists(journal)) {
        auto f = fs.open(t->m_path, OpenMode::kReadWrite);
        if (!f) return f.status();
        if (!(*f)->lock(kOpenSentinel, 1, LockKind::kExclusive)) return messages::tableBeingRewritten(t->m_path);
        GARDALIS_RETURN_IF_ERROR(recoverReplacement(fs, journal));
    }
    GARDALIS_RETURN_IF_ERROR(t->load());
    // A commit whose writer died is undone before anything else is read.
    GARDALIS_RETURN_IF_ERROR(t->settle());
    if (opts.openIndex) GARDALIS_RETURN_IF_ERROR(t->openIndexFile());
    return t;
}

Status Table::openIndexFile() {
    // A missing or unreadable index does not stop the table from opening:
    // its orders are then built in memory, and writes are refused while an
    // index file that cannot be kept up to date lies beside it.
    bool flagged = isFoxFamily(m_type) && (m_tableFlags & kFlagIndex);
    auto index = openTableIndex(*this);
    if (index) {
        m_index = std::move(*index);
        // A rebuild that cannot be made (keys held twice) leaves the damage
        // reported and the writes refused, as a shared user has them.
        static_cast<void>(mendIndex());
        return {};
    }
    if (flagged || index.status().code() != Code::kNotFound) m_indexStatus = index.status();
    return {};
}

// With the table to itself, a damaged index whose tags are known is built
// again at once instead of refusing writes.
Status Table::mendIndex() {
    if (!m_index || m_index->damage().isOk() || !exclusive() || readOnly()) return {};
    const Status damage = m_index->damage();
    Status rebuilt = buildIndex(m_index->keyedFirstField());
    if (!rebuilt) m_indexStatus = {damage.code(), damage.message() + " ; reconstruction impossible : " + rebuilt.message()};
    return rebuilt;
}

Status Table::indexStatus() const {
    if (!m_indexStatus.isOk() || !m_index) return m_indexStatus;
    return m_index->damage();
}

Status Table::writeRefusal() const {
    if (!m_fieldRefusal.isOk()) return m_fieldRefusal;
    Status index = indexStatus();
    if (index.isOk() || index.code() == Code::kNotFound) return {};
    if (index.message().find(m_path) != std::string::npos) return index;
    return {index.code(), "Modification de la table « " + m_path + " » refusée : " + index.message()};
}

Result<std::unique_ptr<File>> Table::openTracked(const std::string& path, OpenMode mode) {
    auto f = m_fs.open(path, mode);
    if (!f) return f.status();
    return m_journal->track(std::move(*f), false);
}

Status Table::load() {
    auto f = m_fs.open(m_path, m_options.readOnly ? OpenMode::kRead : OpenMode::kReadWrite);
    if (!f) {
        if (f.status().code() == Code::kAccessDenied)
            return {Code::kAccessDenied, "Accès refusé : la table « " + m_path +
                                             " » ne peut pas être ouverte en écriture"};
        return f.status();
    }
    m_file = m_journal->track(std::move(*f), false);
    GARDALIS_RETURN_IF_ERROR(takeOpenLock());
    GARDALIS_RETURN_IF_ERROR(readHeader());
    GARDALIS_RETURN_IF_ERROR(holdFamilyLocks());
    findFieldRefusal();
    return openMemo();
}

Status Table::takeOpenLock() {
    LockKind kind = m_options.access == Access::kExclusive ? LockKind::kExclusive : LockKind::kShared;
    Status st = m_file->lock(kOpenSentinel, 1, kind);
    if (st.code() == Code::kLocked) {
        return {Code::kAccessDenied,
                m_options.access == Access::kExclusive
                    ? "Accès refusé : la table « " + m_path + " » est ouverte par un autre utilisateur"
                    : "Accès refusé : la table « " + m_path +
                          " » est utilisée en exclusivité par un autre utilisateur"};
    }
    return st;
}

// Rows written to a table with fields the engine only reads would be
// misread by other programs: variable-length values carry their length in
// _NullFlags, and auto-increment fields a next value in the header.
void Table::findFieldRefusal() {
    m_fieldRefusal = {};
    for (const auto& f : m_fields) {
        std::string why;
        if (f.type == FieldType::kVarchar || f.type == FieldType::kVarbinary || f.type == FieldType::kBlob)
            why = "de longueur variable (type " + std::string(1, f.type) + ")";
        else if (f.flags & kFieldAutoIncrement) why = "à incrémentation automatique";
        if (why.empty()) continue;
        m_fieldRefusal = {Code::kUnsupported, "Modification de la table « " + m_path + " » refusée : son champ « " +
                                                  f.name + " » est " + why +
                                                  ", un type que ce programme lit mais n'écrit pas"};
        return;
    }
}

std::string Table::memoPath() const { return m_memo ? m_memo->path() : std::string(); }

Status Table::openMemo() {
    m_memo.reset();
    bool needs = std::any_of(m_fields.begin(), m_fields.end(), [](const FieldInfo& f) {
        return f.isMemo() || (f.type == FieldType::kDouble && f.width == 10);
    });
    if (!needs) return {};
    auto kind = memoKindOf(m_type);
    if (!kind) return damaged("des champs mémo dans une table sans fichier mémo");
    auto found = findFileAnyCase(m_fs, withExtension(m_path, memoExtension(m_type)));
    if (!found)
        return {Code::kNotFound, "Fichier mémo introuvable pour la table « " + m_path + " »"};
    auto file = m_fs.open(*found, m_options.readOnly ? OpenMode::kRead : OpenMode::kReadWrite);
    if (!file) return file.status();
    // Read without a mapping: a rollback may cut it back.
    auto memo = MemoFile::adopt(m_journal->track(std::move(*file), true), *kind);
    if (!memo) return memo.status();
    m_memo = std::move(*memo);
    return {};
}

Status Table::create(FileSystem& fs, const std::string& path, const std::vector<FieldSpec>& fields,
                     const CreateOptions& options) {
    uint8_t type = options.typeByte;
    if (type != kTypeFox && type != kTypeFoxOld && type != kTypeClassic && type != kTypeClassicMemo)
        return {Code::kUnsupported, "Type de table non pris en charge à la création"};
    std::vector<FieldSpec> specs = fields;
    if (specs.empty() || specs.size() > 255)
        return {Code::kInvalidArgument, "Nombre de champs impossible"};
    for (auto& f : specs) GARDALIS_RETURN_IF_ERROR(normalizeSpec(f, type));
    for (size_t i = 0; i < specs.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (lowerAscii(specs[i].name) == lowerAscii(specs[j].name))
                return {Code::kInvalidArgument, "Champ en double : « " + specs[i].name + " »"};
    bool memo = anyMemo(specs);
    if (memo && type == kTypeClassic) type = kTypeClassicMemo;
    uint8_t flags = (isFoxFamily(type) && memo) ? kFlagMemo : 0;
    if (!isFoxFamily(type)) flags = 0;
    std::string image = encodeHeader(type, flags, markOf(options.codePage), 0, specs,
                                     std::string(kBacklinkSize, '\0'));
    image.push_back(kEndOfFile);

    std::string memoPath;
    if (memo) {
        memoPath = withExtension(path, memoExtension(type));
        auto existing = findFileAnyCase(fs, memoPath);
        if (existing) return {Code::kInvalidArgument, "Le fichier « " + *existing + " » existe déjà"};
    }
    Status st = writeWholeFile(fs, path, image, OpenMode::kCreateNew);
    if (!st) return fs.exists(path) ? Status{Code::kInvalidArgument, "La table « " + path + " » existe déjà"} : st;
    if (!memo) return {};
    // A memo file that appeared meanwhile is someone else's: only the table goes.
    MemoKind kind = type == kTypeClassicMemo ? MemoKind::kDbt1 : MemoKind::kBlocks;
    uint32_t blockSize = kind == MemoKind::kDbt1 ? kDbtBlockSize : options.memoBlockSize;
    st = writeWholeFile(fs, memoPath, MemoFile::emptyImage(kind, blockSize), OpenMode::kCreateNew);
    if (!st) fs.discard(path);
    return st;
}

// ---------------------------------------------------------------- records

int Table::fieldIndex(std::string_view name) const {
    std::string lower = lowerAscii(name);
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name == lower) return static_cast<int>(i);
    return -1;
}

Status Table::refresh() {
    GARDALIS_RETURN_IF_ERROR(settle());
    char b[4];
    GARDALIS_RETURN_IF_ERROR(m_file->readExact(kCountOffset, b, 4));
    uint32_t count = le32(b);
    auto size = m_file->size();
    if (!size) return size.status();
    GARDALIS_RETURN_IF_ERROR(checkCount(count, *size));
    m_recordCount = count;
    if (count > m_mappedRecords) updateMap();
    return {};
}

void Table::updateMap() {
    // A scan reads records in place: a larger mapping would unmap them. The
    // records appended meanwhile are read, not mapped, until it ends.
    if (m_scanDepth > 0) return;
    // A commit's writes wait in memory: a mapping would show the old bytes.
    if (holdingWrites()) {
        m_map = nullptr;
        m_mappedRecords = 0;
        return;
    }
    m_map = m_file->map(uint64_t(m_headerLength) + uint64_t(m_recordCount) * m_recordLength);
    m_mappedRecords = m_map ? m_recordCount : 0;
}

// Error 5 for a record beyond those of the file, read again first.
Status Table::requireRecord(uint32_t recno) {
    if (recno > 0 && recno <= m_recordCount) return {};
    GARDALIS_RETURN_IF_ERROR(refresh());
    if (recno > 0 && recno <= m_recordCount) return {};
    return messages::recordOutOfRange(recno, m_path, m_recordCount);
}

Status Table::readRecord(uint32_t recno, Record& out) {
    GARDALIS_RETURN_IF_ERROR(requireRecord(recno));
    out.recno = recno;
    out.pendingMemos.clear();
    uint64_t at = m_headerLength + uint64_t(recno - 1) * m_recordLength;
    if (recno <= m_mappedRecords && !holdingWrites()) {
        out.bytes.assign(m_map + at, m_recordLength);
        return {};
    }
    out.bytes.resize(m_recordLength);
    return m_file->readExact(at, out.bytes.data(), m_recordLength);
}

Result<bool> Table::isDeleted(uint32_t recno) {
    if (recno == 0 || recno > m_recordCount) {
        Record r;
        GARDALIS_RETURN_IF_ERROR(readRecord(recno, r));
        return r.deleted();
    }
    uint64_t at = m_headerLength + uint64_t(recno - 1) * m_recordLength;
    if (recno <= m_mappedRecords && !holdingWrites()) return m_map[at] == '*';
    char mark;
    GARDALIS_RETURN_IF_ERROR(m_file->readExact(at, &mark, 1));
    return mark == '*';
}

Status Table::requireWritable(const char* what) const {
    if (m_options.readOnly)
        return {Code::kAccessDenied,
                std::string("Accès refusé : ") + what + " impossible, table « " + m_path +
                    " » ouverte en lecture seule"};
    return {};
}

Status Table::requireExclusive(const char* what) const {
    GARDALIS_RETURN_IF_ERROR(requireWritable(what));
    if (m_options.access != Access::kExclusive)
        return {Code::kAccessDenied, std::string("Accès refusé : ") + what +
                                         " demande la table « " + m_path + " » en exclusivité"};
    return {};
}

Status Table::writePendingMemos(Record& rec) {
    for (auto& pm : rec.pendingMemos) {
        const FieldInfo& f = m_fields[static_cast<size_t>(pm.field)];
        if (!m_memo) return damaged(messages::kNoMemoFile);
        char* p = &rec.bytes[f.offset];
        uint32_t old = 0;
        if (f.width == 4) {
            old = le32(p);
        } else {
            auto d = Decimal::parse(std::string_view(p, static_cast<size_t>(f.width)));
            if (d && d->scale() == 0 && d->units() > 0 && d->units() <= 0xFFFFFFFF)
                old = static_cast<uint32_t>(d->units());
        }
        auto block = m_memo->write(pm.bytes, old, f.type == FieldType::kGeneral ? 2 : 1);
        if (!block) return block.status();
        putMemoPointer(p, f.width, *block);
    }
    rec.pendingMemos.clear();
    return {};
}

// ---------------------------------------------------------------- commits

Status Table::beginCommit() {
    GARDALIS_RETURN_IF_ERROR(requireWritable("l'écriture"));
    if (inCommit()) return {Code::kInvalidArgument, "Validation déjà ouverte sur « " + m_path + " »"};
    GARDALIS_RETURN_IF_ERROR(mendIndex());
    GARDALIS_RETURN_IF_ERROR(writeRefusal());
    GARDALIS_RETURN_IF_ERROR(lockHeader());
    // Under the header lock: a journal found now is a dead writer's.
    Status st = refresh();
    if (st && m_index) st = m_index->reload();
    if (!st) {
        static_cast<void>(unlockHeader());  // the failure to report is the one above
        return st;
    }
    m_countAtBegin = m_recordCount;
    m_committing = true;
    m_journal->begin();
    updateMap();
    if (m_index) m_index->beginChanges();
    return {};
}

void Table::closeCommit(bool kept) {
    if (m_index) {
        if (kept) m_index->keepChanges();
        else m_index->dropChanges();
    }
    if (!kept) m_recordCount = m_countAtBegin;
    m_committing = false;
    updateMap();
}

Status Table::endCommit() {
    if (!inCommit()) return {};
    Status st = m_journal->commit();
    // One more try at putting the bytes back; else the next open or commit does it.
    if (!st && m_journal->leftBehind()) static_cast<void>(m_journal->recover());
    closeCommit(st.isOk());
    Status unlocked = unlockHeader();
    return st ? unlocked : st;
}

Status Table::stageCommit(const std::string& sharedJournal) { return m_journal->prepare(sharedJournal); }

Status Table::applyCommit() { return m_journal->apply(); }

Status Table::finishCommit() {
    GARDALIS_RETURN_IF_ERROR(m_journal->finish());
    closeCommit(true);
    return unlockHeader();
}

Status Table::undoCommit() {
    if (!inCommit()) return {};
    Status st = m_journal->rollBack();
    if (!st) static_cast<void>(m_journal->recover());  // else the next open or commit does it
    closeCommit(false);
    Status unlocked = unlockHeader();
    return st ? unlocked : st;
}

void Table::abandonCommit() {
    if (!inCommit()) return;
    m_journal->abandon();
    closeCommit(false);
    // Nothing was written; a lock that will not go goes with the file.
    static_cast<void>(unlockHeader());
}

template <class Write>
Status Table::committed(Write&& write) {
    if (inCommit()) return write();
    GARDALIS_RETURN_IF_ERROR(beginCommit());
    Status st = write();
    if (!st) {
        abandonCommit();
        return st;
    }
    return endCommit();
}

Status Table::settle() {
    if (inCommit() || !m_journal->present()) return {};
    // A journal: a commit in progress, or one whose writer died.
    if (m_options.readOnly) return awaitWriter();
    GARDALIS_RETURN_IF_ERROR(lockHeader());
    Status st = recoverJournal();
    Status unlocked = unlockHeader();
    return st ? unlocked : st;
}

// A reader that may not write waits for the writer's commit to end; a
// journal still there once it holds the lock in shared mode is a dead
// writer's, which only a writer can undo.
Status Table::awaitWriter() {
    GARDALIS_RETURN_IF_ERROR(m_file->lock(headerLockOffset(), 1, LockKind::kShared, true));
    bool stale = m_journal->present();
    Status unlocked = m_file->unlock(headerLockOffset(), 1);
    if (stale)
        return {Code::kCrashRecovery, "La dernière validation de la table « " + m_path +
                                          " » a été interrompue : ouvrez-la en écriture pour la remettre en état"};
    return unlocked;
}

// Under the header lock.
Status Table::recoverJournal() {
    if (!m_journal->present()) return {};
    GARDALIS_RETURN_IF_ERROR(m_journal->recover());
    // Whatever was read before may have been the half commit.
    if (m_index) GARDALIS_RETURN_IF_ERROR(m_index->reload());
    return refresh();
}

// ---------------------------------------------------------------- writes

Status Table::writeRecord(Record& rec) {
    GARDALIS_RETURN_IF_ERROR(requireWritable("l'écriture"));
    if (rec.bytes.size() != m_recordLength)
        return messages::recordOfAnotherTable();
    // The caller's record changes (memo pointers) only once it is written.
    Record image = rec;
    GARDALIS_RETURN_IF_ERROR(committed([&] { return writeInCommit(image); }));
    rec = std::move(image);
    return {};
}

Status Table::writeInCommit(Record& rec) {
    GARDALIS_RETURN_IF_ERROR(requireRecord(rec.recno));
    Record before;
    if (m_index) {
        GARDALIS_RETURN_IF_ERROR(readRecord(rec.recno, before));
        GARDALIS_RETURN_IF_ERROR(m_index->checkCandidates(&before, rec));
    }
    GARDALIS_RETURN_IF_ERROR(writePendingMemos(rec));
    GARDALIS_RETURN_IF_ERROR(m_file->write(m_headerLength + uint64_t(rec.recno - 1) * m_recordLength, rec.bytes));
    return m_index ? m_index->apply(&before, rec) : Status();
}

void Table::setIndex(std::unique_ptr<TableIndex> index) { m_index = std::move(index); }

Status Table::checkKeys(const Record& rec) {
    if (!m_index) return {};
    GARDALIS_RETURN_IF_ERROR(m_index->reload());
    if (rec.recno == 0 || rec.recno > m_recordCount) {
        GARDALIS_RETURN_IF_ERROR(refresh());
    }
    if (rec.recno == 0 || rec.recno > m_recordCount) {
        Record probe = rec;
        probe.recno = m_recordCount + 1;  // the number an append would give it
        return m_index->checkCandidates(nullptr, probe);
    }
    Record before;
    GARDALIS_RETURN_IF_ERROR(readRecord(rec.recno, before));
    return m_index->checkCandidates(&before, rec);
}

Status Table::writeHeaderCount(uint32_t count) {
    char h[8];
    h[0] = static_cast<char>(m_type);
    putHeaderDate(m_type, h + 1);
    putLe32(h + 4, count);
    return m_file->write(0, h, 8);
}

Status Table::appendRecord(Record& rec) {
    GARDALIS_RETURN_IF_ERROR(requireWritable("l'ajout"));
    if (rec.bytes.size() != m_recordLength)
        return messages::recordOfAnotherTable();
    Record image = rec;
    GARDALIS_RETURN_IF_ERROR(committed([&] { return appendInCommit(image); }));
    rec = std::move(image);
    return {};
}

Status Table::appendInCommit(Record& rec) {
    GARDALIS_RETURN_IF_ERROR(refresh());
    const uint32_t recno = m_recordCount + 1;
    if (m_index) {
        Record probe = rec;
        probe.recno = recno;
        GARDALIS_RETURN_IF_ERROR(m_index->checkCandidates(nullptr, probe));
    }
    GARDALIS_RETURN_IF_ERROR(writePendingMemos(rec));
    std::string image = rec.bytes;
    image.push_back(kEndOfFile);
    GARDALIS_RETURN_IF_ERROR(m_file->write(m_headerLength + uint64_t(recno - 1) * m_recordLength, image));
    GARDALIS_RETURN_IF_ERROR(writeHeaderCount(recno));
    m_recordCount = recno;
    rec.recno = recno;
    return m_index ? m_index->apply(nullptr, rec) : Status();
}

Status Table::setDeleted(uint32_t recno, bool deleted) {
    GARDALIS_RETURN_IF_ERROR(requireWritable("la suppression"));
    return committed([&]() -> Status {
        GARDALIS_RETURN_IF_ERROR(requireRecord(recno));
        char mark = deleted ? '*' : ' ';
        return m_file->write(m_headerLength + uint64_t(recno - 1) * m_recordLength, &mark, 1);
    });
}

uint32_t Table::scanChunkRecords() const {
    return std::max<uint32_t>(1, static_cast<uint32_t>(kScanChunk / m_recordLength));
}

// Chunks read into a buffer of ours where the table is not mapped.
Status Table::readScanChunk(uint32_t first, uint32_t count, std::string& chunk) {
    chunk.resize(size_t(count) * m_recordLength);
    return m_file->readExact(m_headerLength + uint64_t(first - 1) * m_recordLength, chunk.data(), chunk.size());
}

const char* Table::mappedChunk(uint32_t first, uint32_t count) {
    if (!m_map || first + count - 1 > m_mappedRecords) return nullptr;
    const uint64_t at = m_headerLength + uint64_t(first - 1) * m_recordLength;
    m_file->willRead(at, uint64_t(count) * m_recordLength);
    return m_map + at;
}

void Table::doneWithChunk(uint32_t first, uint32_t count) {
    m_file->doneReading(m_headerLength + uint64_t(first - 1) * m_recordLength, uint64_t(count) * m_recordLength);
}

Status Table::scan(const std::function<bool(const Record&)>& visit) {
    Record rec;
    return scanInPlace([&](const RecordView& view) {
        rec.recno = view.recno;
        rec.bytes.assign(view.bytes);
        return visit(rec);
    });
}

// ---------------------------------------------------------------- locks

uint64_t Table::headerLockOffset() const {
    return (m_tableFlags & kFlagIndex) ? kIndexedLockBase : kPlainLockBase;
}

uint64_t Table::recordLockOffset(uint32_t recno) const {
    if (m_tableFlags & kFlagIndex) return kIndexedLockBase - recno;
    return kPlainLockBase + m_headerLength + uint64_t(recno - 1) * m_recordLength;
}

void dbf::familyFileLock(uint64_t headerLock, uint64_t* from, uint64_t* length) {
    if (headerLock == kIndexedLockBase) {
        *from = kIndexedLockBase - kIndexedFileLockLength;
        *length = kIndexedFileLockLength;
    } else {
        *from = kPlainLockBase + 1;
        *length = kPlainFileLockLength;
    }
}

Status dbf::lockFamilyRanges(File& file, uint64_t headerLock, const std::string& path) {
    uint64_t from = 0, length = 0;
    familyFileLock(headerLock, &from, &length);
    Status st = file.lock(from, length, LockKind::kExclusive, false);
    if (st) st = file.lock(headerLock, 1, LockKind::kExclusive, false);
    if (st.code() == Code::kLocked) {
        static_cast<void>(file.unlock(from, length));  // what was taken goes with the refusal
        return {Code::kAccessDenied,
                "Accès refusé : la table « " + path + " » est verrouillée par un autre programme"};
    }
    return st;
}

// An exclusive open keeps other programs of the family out too: they lock
// the whole file, or its header, at their own offsets.
Status Table::holdFamilyLocks() {
    if (!exclusive() || readOnly()) return {};
    const uint64_t header = headerLockOffset();
    if (m_familyLocks == header) return {};
    releaseFamilyLocks();
    GARDALIS_RETURN_IF_ERROR(lockFamilyRanges(*m_file, header, m_path));
    m_familyLocks = header;
    return {};
}

void Table::releaseFamilyLocks() {
    if (m_familyLocks == 0) return;
    uint64_t from = 0, length = 0;
    familyFileLock(m_familyLocks, &from, &length);
    // Unlocking what is held cannot fail but for a closed file, whose locks are gone.
    static_cast<void>(m_file->unlock(from, length));
    static_cast<void>(m_file->unlock(m_familyLocks, 1));
    m_familyLocks = 0;
}

Status Table::lockRecord(uint32_t recno) {
    GARDALIS_RETURN_IF_ERROR(requireWritable("le verrouillage"));
    if (m_familyLocks) return {};  // the whole file is held
    Status st = m_file->lock(recordLockOffset(recno), 1, LockKind::kExclusive, false);
    // A row another user holds is refused access (1705), the number the
    // application's handlers route on; the file layer's own code stays inside.
    if (st.code() == Code::kLocked)
        return {Code::kAccessDenied, "L'enregistrement " + std::to_string(recno) + " de « " + m_path +
                                   " » est en cours de modification par un autre utilisateur"};
    return st;
}

Status Table::unlockRecord(uint32_t recno) {
    if (m_familyLocks) return {};
    return m_file->unlock(recordLockOffset(recno), 1);
}

Status Table::lockHeader() {
    if (m_headerLockDepth > 0) {
        ++m_headerLockDepth;
        return {};
    }
    if (!m_familyLocks) GARDALIS_RETURN_IF_ERROR(m_file->lock(headerLockOffset(), 1, LockKind::kExclusive, true));
    m_headerLockDepth = 1;
    return {};
}

Status Table::unlockHeader() {
    if (m_headerLockDepth == 0) return {};
    if (--m_headerLockDepth > 0 || m_familyLocks) return {};
    return m_file->unlock(headerLockOffset(), 1);
}

}  // namespace gardalis::xbase
