// Rewrites of a whole table: pack and the changes of its fields, through
// temporary files put in place together.
#include <algorithm>
#include <optional>

#include "platform/xbase/messages.h"
#include "platform/xbase/table_format.h"
#include "platform/xbase/table_index.h"

namespace gardalis::xbase {

using namespace dbf;

// ---------------------------------------------------------------- rewrites

std::vector<FieldSpec> Table::fieldSpecs() const {
    std::vector<FieldSpec> specs;
    for (const auto& f : m_fields) specs.push_back({f.name, f.type, f.width, f.decimals});
    return specs;
}

namespace {

// Text of a value for a conversion to C(n).
std::string conversionText(const Value& v) {
    if (const auto* d = std::get_if<Date>(&v)) return d->isEmpty() ? std::string() : d->toDbf();
    return toDisplayText(v);
}

}  // namespace

Status Table::pack() {
    return rewrite(fieldSpecs(), true);
}

Status Table::addField(const FieldSpec& spec) {
    if (fieldIndex(spec.name) >= 0)
        return messages::fieldExists(spec.name, m_path);
    auto specs = fieldSpecs();
    specs.push_back(spec);
    return rewrite(specs, false);
}

Status Table::renameField(std::string_view from, std::string_view to) {
    int i = fieldIndex(from);
    if (i < 0)
        return messages::fieldNotFound(from, m_path);
    if (fieldIndex(to) >= 0 && fieldIndex(to) != i)
        return messages::fieldExists(to, m_path);
    auto specs = fieldSpecs();
    specs[static_cast<size_t>(i)].name = lowerAscii(to);
    return rewrite(specs, false);
}

Status Table::alterToChar(std::string_view name, int width) {
    int i = fieldIndex(name);
    if (i < 0)
        return messages::fieldNotFound(name, m_path);
    auto specs = fieldSpecs();
    specs[static_cast<size_t>(i)].type = FieldType::kCharacter;
    specs[static_cast<size_t>(i)].width = width;
    specs[static_cast<size_t>(i)].decimals = 0;
    return rewrite(specs, false);
}

// Copies the memo text of field `j` of the record at `bytes` into `memo`,
// and its new block number to `to`, a memo pointer of `width` bytes.
Status Table::copyMemo(const char* bytes, uint32_t recno, const Record* src, int j, MemoFile* memo, char* to,
                       int width) {
    const FieldInfo& from = m_fields[static_cast<size_t>(j)];
    auto data = memoView(bytes, recno, src, j);
    if (!data) return data.status();
    auto block = memo->write(*data, 0, from.type == FieldType::kGeneral ? 2 : 1);
    if (!block) return block.status();
    putMemoPointer(to, width, *block);
    return {};
}

// Copies field `j` of `src` into field `i` of `dst` (a record of `shape`),
// converting between types; memo values are copied into `memo`.
Status Table::copyConverted(const Record& src, int j, Table& shape, Record& dst, int i,
                            MemoFile* memo) {
    const FieldInfo& from = m_fields[static_cast<size_t>(j)];
    const FieldInfo& to = shape.m_fields[static_cast<size_t>(i)];
    auto width = static_cast<size_t>(to.width);
    if (from.isMemo() && to.isMemo())
        return copyMemo(src.bytes.data(), src.recno, &src, j, memo, &dst.bytes[to.offset], to.width);
    if (from.type == to.type && from.width == to.width && from.decimals == to.decimals) {
        std::memcpy(&dst.bytes[to.offset], &src.bytes[from.offset], width);
        return {};
    }
    if (to.type == FieldType::kCharacter) {
        // Stored bytes as they are for texts and memos, the value's text otherwise.
        std::string bytes;
        if (from.type == FieldType::kCharacter) {
            bytes = rtrim(rawField(src, j));
        } else if (from.isMemo()) {
            auto data = memoBytes(src, j);
            if (!data) return data.status();
            bytes = std::move(*data);
        } else {
            auto v = value(src, j);
            if (!v) return v.status();
            GARDALIS_RETURN_IF_ERROR(encodeText(m_codePage, conversionText(*v), bytes));
        }
        if (bytes.size() > width) bytes.resize(width);
        bytes.resize(width, ' ');
        std::memcpy(&dst.bytes[to.offset], bytes.data(), width);
        return {};
    }
    if (to.isMemo()) return {};  // nothing sensible to carry over
    auto v = value(src, j);
    if (!v) return v.status();
    return shape.setValue(dst, i, *v);
}

// Whether the first field's tag of the index file beside the table is a
// candidate; null when the file cannot be read.
std::optional<bool> Table::indexFileKeyed(const std::string& indexPath) {
    if (m_index && m_index->persistent()) return m_index->keyedFirstField();
    auto index = CompoundIndex::open(m_fs, indexPath, IndexOpenOptions{true});
    if (!index) return std::nullopt;
    for (const TagInfo& tag : (*index)->tags())
        if (fieldIndex(tag.keyExpression) == 0) return tag.candidate();
    return false;
}

// One rewrite of a table: the new layout, the temporary table, memo and
// index files written with it, and their putting in place. Temporaries that
// do not take the table's place are removed. The index file goes with the
// table: rebuilt for the new records within the same replacement, or
// removed with the old ones when it cannot be (its tags unreadable, or
// candidate keys held twice), so that no index of other record numbers is
// ever left beside the table.
class TableRewrite {
public:
    TableRewrite(Table& table, bool dropDeleted) : m_table(table), m_dropDeleted(dropDeleted) {}
    ~TableRewrite() {
        if (m_placed) return;
        m_out.reset();
        m_memo.reset();
        if (!m_tmpPath.empty()) m_table.m_fs.discard(m_tmpPath);
        if (!m_tmpMemo.empty()) m_table.m_fs.discard(m_tmpMemo);
        if (!m_tmpIndex.empty()) m_table.m_fs.discard(m_tmpIndex);
    }
    TableRewrite(const TableRewrite&) = delete;
    TableRewrite& operator=(const TableRewrite&) = delete;

    Status prepare(const std::vector<FieldSpec>& fields);
    Status copyRecords();
    bool sameLayout() const;
    Status finish();
    Status commit();

private:
    void takeBacklink();
    Status createMemo();
    void planIndex();
    Status buildIndex();
    Status flush(bool last);

    Table& m_table;
    bool m_dropDeleted;
    uint8_t m_type = 0;
    uint8_t m_flags = 0;
    std::vector<FieldSpec> m_fields;
    std::string m_backlink;
    std::unique_ptr<Table> m_shape;  // a description of the new layout, to encode values into it
    std::string m_tmpPath, m_tmpMemo, m_finalMemo;
    std::unique_ptr<File> m_out;
    std::unique_ptr<MemoFile> m_memo;
    std::string m_buffer;  // records not written yet
    uint64_t m_pos = 0;    // where they go
    uint32_t m_count = 0;
    bool m_placed = false;
    std::string m_indexPath, m_tmpIndex;  // empty: no index file beside the table
    std::optional<IndexKeys> m_keys;      // null: the index file goes
};

// The layout: the table's variant (a classic table given a memo becomes
// one with a memo file of blocks and 10-digit pointers), its fields
// resolved for it, its flags and backlink.
Status TableRewrite::prepare(const std::vector<FieldSpec>& fields) {
    const Table& t = m_table;
    m_type = t.m_type;
    m_fields = fields;
    const bool memo = anyMemo(m_fields);
    if (memo && m_type == kTypeClassic) m_type = kTypeFoxOld;
    // Memo pointers keep the width of the variant; other fields keep their place.
    for (auto& f : m_fields) GARDALIS_RETURN_IF_ERROR(normalizeSpec(f, m_type));
    m_flags = t.m_tableFlags;
    if (isFoxFamily(m_type)) m_flags = memo ? (m_flags | kFlagMemo) : (m_flags & ~kFlagMemo);
    takeBacklink();
    if (memo) GARDALIS_RETURN_IF_ERROR(createMemo());
    m_tmpPath = t.m_path + kRewriteSuffix;
    auto out = t.m_fs.open(m_tmpPath, OpenMode::kCreate);
    if (!out) return out.status();
    m_out = std::move(*out);
    const std::string header = encodeHeader(m_type, m_flags, t.m_codePageMark, 0, m_fields, m_backlink);
    m_shape.reset(new Table(t.m_fs, m_tmpPath, OpenOptions{Access::kExclusive, false}));
    GARDALIS_RETURN_IF_ERROR(m_shape->parseHeader(header, ~uint64_t(0) >> 1));
    m_shape->m_codePage = t.m_codePage;
    m_shape->m_utf8Forms = t.m_utf8Forms;
    m_pos = header.size();
    planIndex();
    return {};
}

void TableRewrite::planIndex() {
    auto index = findFileAnyCase(m_table.m_fs, withExtension(m_table.m_path, kIndexExtension));
    if (!index) return;
    m_indexPath = *index;
    if (auto keyed = m_table.indexFileKeyed(*index)) m_keys.emplace(*m_shape, *keyed, m_table.m_recordCount);
}

// The new index file, unless candidate keys are held twice: then it goes,
// and the next rebuild names them.
Status TableRewrite::buildIndex() {
    if (m_keys) {
        m_tmpIndex = m_indexPath + kRewriteSuffix;
        IndexBuildOptions options;
        options.tablePath = m_table.m_path;
        options.codePage = m_table.m_codePage;
        Status built = CompoundIndex::build(m_table.m_fs, m_tmpIndex, m_keys->tags(), options);
        if (built.code() == Code::kDuplicateKey) {
            m_table.m_fs.discard(m_tmpIndex);
            m_tmpIndex.clear();
            m_keys.reset();
        } else {
            GARDALIS_RETURN_IF_ERROR(built);
        }
    }
    if (!m_indexPath.empty() && !m_keys) m_flags = static_cast<uint8_t>(m_flags & ~kFlagIndex);
    return {};
}

void TableRewrite::takeBacklink() {
    const Table& t = m_table;
    if (hasBacklink(t.m_type)) {
        size_t at = kHeaderSize + kDescriptorSize * t.m_fields.size() + 1;
        if (at + kBacklinkSize <= t.m_headerBytes.size()) m_backlink = t.m_headerBytes.substr(at, kBacklinkSize);
    }
    if (m_backlink.empty()) m_backlink.assign(kBacklinkSize, '\0');
}

// An empty memo file of the new variant, of the block size of the old one when it is of the same kind.
Status TableRewrite::createMemo() {
    const Table& t = m_table;
    auto existing = findFileAnyCase(t.m_fs, withExtension(t.m_path, memoExtension(m_type)));
    m_finalMemo = existing ? *existing : withExtension(t.m_path, memoExtension(m_type));
    m_tmpMemo = m_finalMemo + kRewriteSuffix;
    MemoKind kind = *memoKindOf(m_type);
    uint32_t blockSize = t.m_memo && t.m_memo->kind() == kind ? t.m_memo->blockSize()
                         : kind == MemoKind::kBlocks            ? kDefaultMemoBlockSize
                                                                : kDbtBlockSize;
    auto file = t.m_fs.open(m_tmpMemo, OpenMode::kCreate);
    if (!file) return file.status();
    GARDALIS_RETURN_IF_ERROR((*file)->write(0, MemoFile::emptyImage(kind, blockSize)));
    auto adopted = MemoFile::adopt(std::move(*file), kind);
    if (!adopted) return adopted.status();
    m_memo = std::move(*adopted);
    m_memo->beginBulk();
    return {};
}

// Fields of the new layout take the values of the old fields at the same
// place (the changes only add fields at the end, rename or retype); a
// field of another type or width is converted. A pack keeps the layout:
// records are then copied whole, and only their memo pointers set anew.
Status TableRewrite::copyRecords() {
    Table& t = m_table;
    const bool same = sameLayout();
    const size_t kept = std::min(m_fields.size(), t.m_fields.size());
    const Record blank = m_shape->blankRecord();
    Record src, dst = blank;
    Status failed;
    Status scanned = t.scanInPlace([&](const RecordView& view) {
        if (m_dropDeleted && view.deleted()) return true;
        if (same) {
            dst.bytes.assign(view.bytes);
            for (size_t i = 0; i < kept && failed.isOk(); ++i)
                if (t.m_fields[i].isMemo())
                    failed = t.copyMemo(view.bytes.data(), view.recno, nullptr, static_cast<int>(i), m_memo.get(),
                                        &dst.bytes[t.m_fields[i].offset], t.m_fields[i].width);
        } else {
            src.recno = view.recno;
            src.bytes.assign(view.bytes);
            dst.bytes.assign(blank.bytes);
            dst.bytes[0] = src.bytes[0];
            for (size_t i = 0; i < kept && failed.isOk(); ++i)
                failed = t.copyConverted(src, static_cast<int>(i), *m_shape, dst, static_cast<int>(i), m_memo.get());
        }
        if (failed.isOk()) {
            m_buffer += dst.bytes;
            dst.recno = ++m_count;
            if (m_keys) m_keys->add(*m_shape, dst);
            failed = flush(false);
        }
        return failed.isOk();
    });
    return failed.isOk() ? scanned : failed;
}

// Whether the new layout is the old one (a pack): same variant, same fields.
bool TableRewrite::sameLayout() const {
    const Table& t = m_table;
    bool same = m_type == t.m_type && m_shape->m_recordLength == t.m_recordLength &&
                m_shape->m_fields.size() == t.m_fields.size();
    for (size_t i = 0; same && i < t.m_fields.size(); ++i) {
        const FieldInfo& a = t.m_fields[i];
        const FieldInfo& b = m_shape->m_fields[i];
        same = a.type == b.type && a.width == b.width && a.decimals == b.decimals && a.offset == b.offset;
    }
    return same;
}

Status TableRewrite::flush(bool last) {
    if (!last && m_buffer.size() < kScanChunk) return {};
    if (last) m_buffer.push_back(kEndOfFile);
    GARDALIS_RETURN_IF_ERROR(m_out->write(m_pos, m_buffer));
    m_pos += m_buffer.size();
    m_buffer.clear();
    return {};
}

// The end of file, the index, the header with the count, every byte on
// disk; the new file held exclusively, against other programs of the
// family too, before it takes the table's name.
Status TableRewrite::finish() {
    GARDALIS_RETURN_IF_ERROR(flush(true));
    GARDALIS_RETURN_IF_ERROR(buildIndex());
    GARDALIS_RETURN_IF_ERROR(
        m_out->write(0, encodeHeader(m_type, m_flags, m_table.m_codePageMark, m_count, m_fields, m_backlink)));
    GARDALIS_RETURN_IF_ERROR(m_out->sync());
    if (m_memo) {
        GARDALIS_RETURN_IF_ERROR(m_memo->finishBulk());
        GARDALIS_RETURN_IF_ERROR(m_memo->file().sync());
    }
    GARDALIS_RETURN_IF_ERROR(m_out->lock(kOpenSentinel, 1, LockKind::kExclusive));
    return lockFamilyRanges(*m_out, (m_flags & kFlagIndex) ? kIndexedLockBase : kPlainLockBase, m_table.m_path);
}

// The files put in place together through a journal (crash-safe).
Status TableRewrite::commit() {
    Table& t = m_table;
    std::vector<std::pair<std::string, std::string>> renames{{m_tmpPath, t.m_path}};
    if (m_memo) renames.emplace_back(m_tmpMemo, m_finalMemo);
    if (!m_indexPath.empty()) renames.emplace_back(m_keys ? m_tmpIndex : std::string(), m_indexPath);
    const std::string journal = t.m_path + kJournalSuffix;
    Status st = replaceFiles(t.m_fs, journal, renames);
    if (!st && !t.m_fs.exists(journal)) return st;  // not committed: the old files stay in use
    m_placed = true;
    t.m_memo.reset();
    GARDALIS_RETURN_IF_ERROR(t.reopenAfterRewrite(std::move(m_out)));
    if (!st) {
        // Committed with a rename left undone (finished at the next open):
        // go on with the new files, so that no later change is lost.
        t.m_memo = std::move(m_memo);
        return st;
    }
    m_memo.reset();
    GARDALIS_RETURN_IF_ERROR(t.openMemo());
    t.m_indexStatus = Status();
    return m_keys && t.m_options.openIndex ? t.openIndexFile() : Status();
}

// Rewrites the whole table (and its memo and index files) with another field list.
Status Table::rewrite(const std::vector<FieldSpec>& fields, bool dropDeleted) {
    GARDALIS_RETURN_IF_ERROR(requireExclusive("la réécriture"));
    if (m_nullFlagsOffset >= 0)
        return {Code::kUnsupported, "Réécriture impossible : la table « " + m_path +
                                        " » a des champs pouvant être NULL"};
    TableRewrite rewrite(*this, dropDeleted);
    GARDALIS_RETURN_IF_ERROR(rewrite.prepare(fields));
    GARDALIS_RETURN_IF_ERROR(rewrite.copyRecords());
    GARDALIS_RETURN_IF_ERROR(rewrite.finish());
    return rewrite.commit();
}

Status Table::reopenAfterRewrite(std::unique_ptr<File> newFile) {
    m_map = nullptr;  // the old file's mapping goes with it
    m_mappedRecords = 0;
    m_file = m_journal->track(std::move(newFile), false);
    GARDALIS_RETURN_IF_ERROR(readHeader());
    m_familyLocks = headerLockOffset();  // taken on the new file before it was put in place
    findFieldRefusal();
    // Record numbers and fields changed: orders must be built again.
    m_index.reset();
    return {};
}

}  // namespace gardalis::xbase
