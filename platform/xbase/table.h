// A table file (.dbf) with its memo file: header, field descriptors,
// records, field values, locks, pack and schema changes.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/ascii.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/file.h"
#include "platform/xbase/flat_row.h"
#include "platform/xbase/journal.h"
#include "platform/xbase/format.h"
#include "platform/xbase/status.h"
#include "platform/xbase/value.h"

namespace gardalis::xbase {

class MemoFile;
class TableIndex;

struct FieldInfo {
    std::string name;      // lower case ("refmat"), as the system names fields
    char type = FieldType::kCharacter;       // C N F D L M G I Y T B (and V Q W P, read as raw bytes)
    int width = 0;
    int decimals = 0;
    uint8_t flags = 0;     // descriptor byte 18
    uint32_t offset = 0;   // in the record, the deletion byte at 0
    int nullBit = -1;      // bit of _NullFlags saying NULL, or -1
    int lengthBit = -1;    // bit of _NullFlags saying "length in the last byte" (V, Q)

    bool isMemo() const { return type == FieldType::kMemo || type == FieldType::kGeneral || type == FieldType::kBlob || type == FieldType::kPicture; }
    // Whether the value lies in the memo file: memo fields, and the B field
    // of the classic tables (a binary memo; B of 8 bytes is a double).
    bool inMemoFile() const { return isMemo() || (type == FieldType::kDouble && width != 8); }
    bool isBinary() const { return (flags & 0x04) != 0; }
    // Types the engine writes; the others are read only (shown, not edited).
    bool isWritable() const;
};

// A field of a table to create or to add.
struct FieldSpec {
    std::string name;
    char type = FieldType::kCharacter;
    int width = 0;  // 0 for D, L, M: their own width
    int decimals = 0;
};

enum class Access { kShared, kExclusive };

struct OpenOptions {
    Access access = Access::kShared;
    bool readOnly = false;   // never writes; takes no write locks
    bool openIndex = true;   // open the compound index file with the table
    // What the commits' journal is synced with (journal.h): the default
    // survives any kill of the writing process, kPowerCut a power cut too.
    Durability durability = Durability::kProcessDeath;
    // Code page of a table whose header carries no mark (0x00), which is
    // otherwise taken as Windows-1252: DOS-era files are often 437 or 850.
    std::optional<CodePage> unmarkedCodePage;
};

struct CreateOptions {
    uint8_t typeByte = kTypeFox;
    CodePage codePage = CodePage::k1252;
    uint16_t memoBlockSize = kDefaultMemoBlockSize;
};

// How Table::scanRows reads the rows.
struct ScanOptions {
    // Threads reading and decoding ahead: -1 as the table's size and the
    // machine make worth it (none for small and medium tables), 0 none,
    // n at most n.
    int helpers = -1;
    // Memo fields read into text cells; otherwise left as kMemoRef cells.
    bool memoTexts = false;
};

// A record image: the stored bytes (deletion byte first) and the memo
// texts set on it that are not written yet.
struct Record {
    uint32_t recno = 0;  // 1-based; 0 while the record is not in the table
    std::string bytes;
    struct PendingMemo {
        int field;
        std::string bytes;  // in the table's code page (or raw for binary fields)
    };
    std::vector<PendingMemo> pendingMemos;

    bool deleted() const { return !bytes.empty() && bytes[0] == '*'; }
};

// A record read in place: its stored bytes (deletion byte first), valid
// only while the visitor of scanInPlace() runs. Carries no pending memo.
struct RecordView {
    uint32_t recno = 0;
    std::string_view bytes;

    bool deleted() const { return !bytes.empty() && bytes[0] == '*'; }
};

class Table {
public:
    static Result<std::unique_ptr<Table>> open(FileSystem& fs, const std::string& path,
                                               const OpenOptions& options = {});
    // Creates an empty table (and its memo file when it has memo fields),
    // replacing nothing: an existing file is refused.
    static Status create(FileSystem& fs, const std::string& path,
                         const std::vector<FieldSpec>& fields, const CreateOptions& options = {});
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // -- Description
    const std::string& path() const { return m_path; }
    std::string memoPath() const;  // empty when the table has no memo file
    FileSystem& fileSystem() const { return m_fs; }
    uint8_t typeByte() const { return m_type; }
    uint8_t tableFlags() const { return m_tableFlags; }
    CodePage codePage() const { return m_codePage; }
    bool exclusive() const { return m_options.access == Access::kExclusive; }
    bool readOnly() const { return m_options.readOnly; }
    Durability durability() const { return m_options.durability; }
    const std::vector<FieldInfo>& fields() const { return m_fields; }
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    const FieldInfo& field(int i) const { return m_fields[static_cast<size_t>(i)]; }
    // Index of a field by name, whatever the case; -1 when absent.
    int fieldIndex(std::string_view name) const;
    uint32_t headerLength() const { return m_headerLength; }
    uint32_t recordLength() const { return m_recordLength; }
    // Date of last update from the header.
    Date lastUpdate() const { return m_lastUpdate; }

    // -- Records
    uint32_t recordCount() const { return m_recordCount; }
    // Reads the record count again (other users may have appended), after
    // settle().
    Status refresh();
    // Error 5 when recno is 0 or past the last record.
    Status readRecord(uint32_t recno, Record& out);
    Record blankRecord() const;
    // Writes pending memos, then the image, at rec.recno.
    Status writeRecord(Record& rec);
    // Appends under the header lock; sets rec.recno.
    Status appendRecord(Record& rec);
    Status setDeleted(uint32_t recno, bool deleted);
    Result<bool> isDeleted(uint32_t recno);
    // The deletion marks of records [first, first + count): bit j of
    // bits[j / 64] set when record first + j is deleted (the words are
    // zeroed first). One large read at a time, a byte picked per record:
    // the cheap way to count a whole table's rows (table_marks.cpp).
    Status deletionMarks(uint32_t first, uint32_t count, uint64_t* bits);
    // Calls `visit` for every record in file order, reading in large chunks,
    // until it returns false. The record passed is reused between calls.
    Status scan(const std::function<bool(const Record&)>& visit);
    // As scan(), without copying each record out of the chunk read: the
    // visitor, called inline, gets a view valid during its call only.
    template <class Visit>
    Status scanInPlace(Visit&& visit);
    // Every record decoded, in file order, until `visit` returns false;
    // deleted rows too (FlatRow::deleted). A large table is read and
    // decoded ahead by helper threads (ScanOptions); `visit` is called on
    // this thread all the same, in order. Records appended during the scan
    // are not visited. A row that cannot be decoded ends the scan with its
    // status, after the rows before it. `visit` must not rewrite the table
    // (pack, fields).
    Status scanRows(const std::function<bool(const FlatRow&)>& visit, const ScanOptions& options);
    Status scanRows(const std::function<bool(const FlatRow&)>& visit, int helpers = -1) {
        return scanRows(visit, ScanOptions{.helpers = helpers});
    }

    // -- Field values of a record image
    Result<Value> value(const Record& rec, int field);
    // As value(), reusing the storage of `out` (fast scans).
    Status valueInto(const Record& rec, int field, Value& out);
    // Every field of a record at once, into `out` (resized to the field
    // count, storage reused): what a list reads for each row. With
    // `memoTexts` false the memo fields are left as they are and their
    // texts not read.
    Status decodeRow(const Record& rec, std::vector<Value>& out, bool memoTexts = true);
    Status decodeRow(const RecordView& rec, std::vector<Value>& out, bool memoTexts = true);
    // The same into flat cells, storage reused: the cheaper form, with one
    // copy of the record and no allocation per field. With `memoTexts`
    // false a memo field gives a kMemoRef cell and its text is not read.
    Status decodeFlat(const Record& rec, FlatRow& out, bool memoTexts = false);
    Status decodeFlat(const RecordView& rec, FlatRow& out, bool memoTexts = false);
    // Sets a field of the image. Texts longer than the field, numbers that
    // do not fit and characters outside the code page are refused.
    Status setValue(Record& rec, int field, const Value& v);
    // The stored bytes of a field (index keys are made of them).
    std::string_view rawField(const Record& rec, int field) const;
    std::string_view rawField(const RecordView& rec, int field) const;
    // Memo text of a record's memo field (pending text when set, else stored).
    Result<std::string> memoBytes(const Record& rec, int field);

    // -- Commits. The writes between beginCommit() and endCommit() reach the
    // table, its memo file and its index file all together or not at all
    // (journal.h). beginCommit() takes the header lock until the end, puts
    // back what a writer that died left half done, and reads the record
    // count and the index again. Then come the checks (checkKeys(), locks,
    // the tags), then the writes (writeRecord(), appendRecord(),
    // setDeleted()), which wait in memory until endCommit(): after a failure
    // abandonCommit() drops them and no file has changed. A write called
    // outside a commit is a commit of its own.
    Status beginCommit();
    Status endCommit();
    void abandonCommit();
    bool inCommit() const { return m_committing; }
    // endCommit() in steps, for a commit over several tables
    // (Session::commit): stageCommit() on each writes its journal, naming
    // the commit's shared journal (journal.h), then applyCommit() on each
    // its changes, then the shared journal's removal, then finishCommit() on
    // each; after a failure before that removal, undoCommit() on each puts
    // its bytes back. finishCommit() and undoCommit() end the commit.
    Status stageCommit(const std::string& sharedJournal = {});
    Status applyCommit();
    Status finishCommit();
    Status undoCommit();
    // Waits out a commit another user is writing and puts back one whose
    // writer died, so that what is read next is a whole commit. refresh()
    // and the index's walks call it; one file-system call when there is no
    // journal.
    Status settle();
    // Why writes to this table are refused (ok when they are not): fields
    // the engine only reads, or an index file it cannot keep up to date
    // (tags of other programs, damage).
    Status writeRefusal() const;

    // -- Locks (S7). An exclusive open holds the family's file lock and
    // header lock from its open to its close: record and header locks are
    // then already held.
    Status lockRecord(uint32_t recno);  // kAccessDenied at once on conflict
    Status unlockRecord(uint32_t recno);
    Status lockHeader();                // waits: held only for short steps
    Status unlockHeader();

    // -- Rewrites (exclusive only, through temporary files and a rename).
    // They detach the orders: record numbers change, the tags are rebuilt.
    Status pack();
    Status addField(const FieldSpec& spec);
    Status renameField(std::string_view from, std::string_view to);
    // Makes a field C(width): values turned into text, longer ones cut.
    Status alterToChar(std::string_view name, int width);

    // Memo file in use (null when the table has none).
    MemoFile* memo() const { return m_memo.get(); }

    // -- Orders kept in step with every write (null: none attached)
    TableIndex* index() const { return m_index.get(); }
    // Why no index file is in use (ok when one is, or when none was asked
    // for), or the damage found in it since it was opened.
    Status indexStatus() const;
    // Opens a file of the table (its index file) so that commits write it
    // with the table.
    Result<std::unique_ptr<File>> openTracked(const std::string& path, OpenMode mode);
    void setIndex(std::unique_ptr<TableIndex> index);
    // Refuses with 1884 a record whose candidate key another record holds.
    Status checkKeys(const Record& rec);
    // Writes a fresh compound index file: one tag per non-memo field, named
    // after it, a candidate tag on the first field when `keyedFirstField`;
    // sets the header's index flag and puts the new orders in use.
    // Exclusive only. Duplicate values in a candidate field: 1884, nothing written.
    Status buildIndex(bool keyedFirstField);

private:
    Table(FileSystem& fs, std::string path, OpenOptions options);
    Status load();
    Status readHeader();
    Status parseHeader(const std::string& head, uint64_t fileSize);
    Status parseDescriptors(const std::string& head);
    Status assignFlagBits();
    Status checkCount(uint32_t count, uint64_t fileSize) const;
    Status takeOpenLock();
    Status holdFamilyLocks();
    void releaseFamilyLocks();
    Status recoverJournal();
    Status awaitWriter();
    Status openIndexFile();
    Status mendIndex();
    template <class Write>
    Status committed(Write&& write);
    void closeCommit(bool kept);
    bool holdingWrites() const { return m_journal->holding(); }
    Status appendInCommit(Record& rec);
    Status writeInCommit(Record& rec);
    void findFieldRefusal();
    Status openMemo();
    Status writeHeaderCount(uint32_t count);
    void updateMap();
    Status requireWritable(const char* what) const;
    Status requireExclusive(const char* what) const;
    Status requireRecord(uint32_t recno);
    // Pieces of the field codec (table_codec.cpp).
    void readVariable(const Record& rec, const FieldInfo& f, std::string_view raw, Value& out) const;
    Status readMemo(const Record& rec, int field, Value& out);
    Status storedText(const FieldInfo& f, const Value& v, std::string& bytes) const;
    Status writeCharacter(const FieldInfo& f, const Value& v, char* p) const;
    Status setMemo(Record& rec, int field, const Value& v);
    Status writePendingMemos(Record& rec);
    uint64_t recordLockOffset(uint32_t recno) const;
    uint64_t headerLockOffset() const;
    // Rewrites the table with another field list. Pack drops deleted records.
    friend class TableRewrite;
    Status rewrite(const std::vector<FieldSpec>& newFields, bool dropDeleted);
    std::optional<bool> indexFileKeyed(const std::string& indexPath);
    Status copyConverted(const Record& src, int j, Table& shape, Record& dst, int i, MemoFile* memo);
    Status copyMemo(const char* bytes, uint32_t recno, const Record* src, int j, MemoFile* memo, char* to, int width);
    Status reopenAfterRewrite(std::unique_ptr<File> newFile);
    std::vector<FieldSpec> fieldSpecs() const;
    uint32_t scanChunkRecords() const;
    Status readScanChunk(uint32_t first, uint32_t count, std::string& chunk);
    // Records first..first+count-1 in the mapping, or null when they are not all mapped.
    const char* mappedChunk(uint32_t first, uint32_t count);
    void doneWithChunk(uint32_t first, uint32_t count);
    // How decodeRow reads each field, decided once per field list, and
    // what decoding a row needs of its own (table_decode.h).
    struct FieldPlan;
    struct RowScratch;
    void buildPlan();
    // decodeFlat over the bytes of a record; `rec` is null for a view, whose
    // rare cases are then read through a copy.
    Status decodeFlatBytes(const char* bytes, uint32_t recno, const Record* rec, FlatRow& out, bool memoTexts,
                           RowScratch& scratch);
    static void valuesOf(const FlatRow& row, std::vector<Value>& out);
    Status decodeSlowCells(const char* bytes, uint32_t recno, const Record* rec, FlatRow& out, size_t used,
                           RowScratch& scratch);
    // The memo text of a field of the record at `bytes` (the pending text
    // of `rec` when set), valid until the next memo read. Memo reads are
    // made on the table's own thread only (not by the helpers of scanRows).
    Result<std::string_view> memoView(const char* bytes, uint32_t recno, const Record* rec, int field);
    // Reads a memo field's text into its cell, at `used` in the row's buffer.
    Status memoCell(const char* bytes, uint32_t recno, const Record* rec, int field, FlatRow& out, size_t& used);
    // The memo texts of a row decoded without them (record at `bytes`);
    // `memoFields` lists the fields in the memo file.
    Status addMemoTexts(const char* bytes, const std::vector<int>& memoFields, FlatRow& row);
    Status damaged(const std::string& what) const;

    FileSystem& m_fs;
    std::string m_path;
    OpenOptions m_options;
    std::unique_ptr<CommitJournal> m_journal;  // before the files it tracks
    std::unique_ptr<File> m_file;
    std::unique_ptr<MemoFile> m_memo;
    std::unique_ptr<TableIndex> m_index;
    Status m_indexStatus;
    // Records readable straight from a mapping of the file (local disks).
    const char* m_map = nullptr;
    uint32_t m_mappedRecords = 0;
    int m_scanDepth = 0;        // scans running: the mapping must not move under them
    int m_headerLockDepth = 0;  // lockHeader() nests: the OS lock is taken once
    uint64_t m_familyLocks = 0; // header lock offset of the family locks an exclusive open holds, 0: none
    uint32_t m_countAtBegin = 0;  // record count when the open commit began
    bool m_committing = false;    // from beginCommit() to its end
    Status m_fieldRefusal;      // fields the engine only reads
    uint8_t m_type = kTypeFox;
    uint8_t m_tableFlags = 0;
    CodePage m_codePage = CodePage::k1252;
    uint8_t m_codePageMark = kMark1252;
    Date m_lastUpdate;
    uint32_t m_recordCount = 0;
    uint32_t m_headerLength = 0;
    uint32_t m_recordLength = 0;
    std::vector<FieldInfo> m_fields;
    std::vector<FieldPlan> m_plan;  // one per field, made with m_fields: texts, numbers, the rest
    size_t m_textsEnd = 0;          // end of the texts in m_plan
    size_t m_numbersEnd = 0;        // end of the numbers
    std::unique_ptr<RowScratch> m_scratch;  // for this thread's calls
    const std::array<char, 4>* m_utf8Forms = nullptr;  // of m_codePage, for decodeFlat
    int m_nullFlagsOffset = -1;  // offset of _NullFlags in the record, or -1
    int m_nullFlagsWidth = 0;
    std::string m_headerBytes;   // header as read (rewrites copy the backlink)
};

template <class Visit>
Status Table::scanInPlace(Visit&& visit) {
    GARDALIS_RETURN_IF_ERROR(refresh());
    const uint32_t perChunk = scanChunkRecords();
    std::string chunk;
    // The mapping stays where it is until the scan ends (see updateMap).
    ++m_scanDepth;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{m_scanDepth};
    for (uint32_t first = 1; first <= m_recordCount; first += perChunk) {
        const uint32_t n = std::min(perChunk, m_recordCount - first + 1);
        const char* records = mappedChunk(first, n);
        const bool mapped = records != nullptr;
        if (!mapped) {
            GARDALIS_RETURN_IF_ERROR(readScanChunk(first, n, chunk));
            records = chunk.data();
        }
        for (uint32_t i = 0; i < n; ++i) {
            const RecordView rec{first + i, std::string_view(records + size_t(i) * m_recordLength, m_recordLength)};
            if (!visit(rec)) return {};
        }
        if (mapped) doneWithChunk(first, n);
    }
    return {};
}

}  // namespace gardalis::xbase
