// Rewrites of a whole table: pack and the changes of its fields, through
// temporary files put in place together.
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

// Copies field `j` of `src` into field `i` of `dst` (a record of `shape`),
// converting between types; memo values are copied into `memo`.
Status Table::copyConverted(const Record& src, int j, Table& shape, Record& dst, int i,
                            MemoFile* memo) {
    const FieldInfo& from = m_fields[static_cast<size_t>(j)];
    const FieldInfo& to = shape.m_fields[static_cast<size_t>(i)];
    auto width = static_cast<size_t>(to.width);
    if (from.isMemo() && to.isMemo()) {
        auto data = memoBytes(src, j);
        if (!data) return data.status();
        auto block = memo->write(*data, 0, from.type == FieldType::kGeneral ? 2 : 1);
        if (!block) return block.status();
        putMemoPointer(&dst.bytes[to.offset], to.width, *block);
        return {};
    }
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

// What a rewrite makes beside the table before it puts it in place.
struct Table::Rewrite {
    uint8_t type = 0;
    uint8_t flags = 0;
    std::vector<FieldSpec> fields;
    std::string backlink;
    std::string tmpPath;
    std::string memoPath, tmpMemo;  // empty without memo fields
    std::unique_ptr<MemoFile> memo;
    std::unique_ptr<File> out;
    std::unique_ptr<Table> shape;  // the new layout, to encode values into it
    uint32_t count = 0;
    // The index file goes with the table: rebuilt for the new records, or
    // removed with the old ones (an index nobody can read again).
    std::string indexPath, tmpIndex;  // empty: no index file beside the table
    std::optional<IndexKeys> keys;    // null: the index file is removed
    ~Rewrite();
    void discard(FileSystem& fs);
};

Table::Rewrite::~Rewrite() = default;

void Table::Rewrite::discard(FileSystem& fs) {
    out.reset();
    memo.reset();
    fs.discard(tmpPath);
    if (!tmpMemo.empty()) fs.discard(tmpMemo);
    if (!tmpIndex.empty()) fs.discard(tmpIndex);
}

// Whether the first field's tag of the index file beside the table is a
// candidate; null when the file is missing or cannot be read.
std::optional<bool> Table::indexFileKeyed(const std::string& indexPath) {
    if (m_index && m_index->persistent()) return m_index->keyedFirstField();
    auto index = CompoundIndex::open(m_fs, indexPath, IndexOpenOptions{true});
    if (!index) return std::nullopt;
    for (const TagInfo& tag : (*index)->tags())
        if (fieldIndex(tag.keyExpression) == 0) return tag.candidate();
    return false;
}

Status Table::startRewrite(const std::vector<FieldSpec>& newFieldsIn, Rewrite& rw) {
    rw.type = m_type;
    rw.fields = newFieldsIn;
    bool memo = anyMemo(rw.fields);
    if (memo && rw.type == kTypeClassic) rw.type = kTypeFoxOld;  // a memo file of blocks, 10-digit pointers
    for (auto& f : rw.fields) {
        // Memo pointers keep the width of the variant; other fields keep their place.
        GARDALIS_RETURN_IF_ERROR(normalizeSpec(f, rw.type));
    }
    rw.flags = m_tableFlags;
    if (isFoxFamily(rw.type)) rw.flags = memo ? (rw.flags | kFlagMemo) : (rw.flags & ~kFlagMemo);
    if (hasBacklink(m_type)) {
        size_t at = kHeaderSize + kDescriptorSize * (m_fields.size() + (m_nullFlagsOffset >= 0 ? 1 : 0)) + 1;
        if (at + kBacklinkSize <= m_headerBytes.size()) rw.backlink = m_headerBytes.substr(at, kBacklinkSize);
    }
    if (rw.backlink.empty()) rw.backlink.assign(kBacklinkSize, '\0');
    rw.tmpPath = m_path + kRewriteSuffix;
    if (memo) {
        auto existing = findFileAnyCase(m_fs, withExtension(m_path, memoExtension(rw.type)));
        rw.memoPath = existing ? *existing : withExtension(m_path, memoExtension(rw.type));
        rw.tmpMemo = rw.memoPath + kRewriteSuffix;
        MemoKind kind = *memoKindOf(rw.type);
        uint32_t bs = m_memo && m_memo->kind() == kind ? m_memo->blockSize() : (kind == MemoKind::kBlocks ? kDefaultMemoBlockSize : kDbtBlockSize);
        auto mf = m_fs.open(rw.tmpMemo, OpenMode::kCreate);
        if (!mf) return mf.status();
        Status started = (*mf)->write(0, MemoFile::emptyImage(kind, bs));
        auto adopted = started ? MemoFile::adopt(std::move(*mf), kind) : Result<std::unique_ptr<MemoFile>>(started);
        if (!adopted) return adopted.status();
        rw.memo = std::move(*adopted);
        rw.memo->beginBulk();
    }
    auto tf = m_fs.open(rw.tmpPath, OpenMode::kCreate);
    if (!tf) return tf.status();
    rw.out = std::move(*tf);
    std::string header = encodeHeader(rw.type, rw.flags, m_codePageMark, 0, rw.fields, rw.backlink);
    rw.shape.reset(new Table(m_fs, rw.tmpPath, OpenOptions{Access::kExclusive, false}));
    GARDALIS_RETURN_IF_ERROR(rw.shape->parseHeader(header, ~uint64_t(0) >> 1));
    rw.shape->m_codePage = m_codePage;
    rw.shape->m_utf8Forms = m_utf8Forms;
    auto index = findFileAnyCase(m_fs, withExtension(m_path, kIndexExtension));
    if (index) {
        rw.indexPath = *index;
        if (auto keyed = indexFileKeyed(*index)) rw.keys.emplace(*rw.shape, *keyed, m_recordCount);
    }
    return {};
}

// Copies the records into the new layout (and their keys into the new tags).
Status Table::copyRecords(Rewrite& rw, const std::vector<int>& source, bool dropDeleted) {
    uint64_t pos = rw.shape->m_headerLength;
    std::string buffer;
    Status failed;
    Status scanned = scan([&](const Record& src) {
        if (dropDeleted && src.deleted()) return true;
        Record dst = rw.shape->blankRecord();
        dst.bytes[0] = src.bytes[0];
        for (size_t i = 0; i < rw.fields.size() && failed.isOk(); ++i) {
            if (source[i] >= 0)
                failed = copyConverted(src, source[i], *rw.shape, dst, static_cast<int>(i), rw.memo.get());
        }
        if (!failed) return false;
        dst.recno = ++rw.count;
        if (rw.keys) rw.keys->add(*rw.shape, dst);
        buffer += dst.bytes;
        if (buffer.size() >= kScanChunk) {
            failed = rw.out->write(pos, buffer);
            pos += buffer.size();
            buffer.clear();
        }
        return failed.isOk();
    });
    GARDALIS_RETURN_IF_ERROR(failed);
    GARDALIS_RETURN_IF_ERROR(scanned);
    buffer.push_back(kEndOfFile);
    return rw.out->write(pos, buffer);
}

// The new index file, the header, every file synced and held as the table's.
Status Table::finishRewrite(Rewrite& rw) {
    if (rw.keys) {
        rw.tmpIndex = rw.indexPath + kRewriteSuffix;
        IndexBuildOptions options;
        options.tablePath = m_path;
        options.codePage = m_codePage;
        Status built = CompoundIndex::build(m_fs, rw.tmpIndex, rw.keys->tags(), options);
        // Candidate keys held twice cannot make a tag: the index goes, the next rebuild names them.
        if (built.code() == Code::kDuplicateKey) {
            m_fs.discard(rw.tmpIndex);
            rw.tmpIndex.clear();
            rw.keys.reset();
        } else {
            GARDALIS_RETURN_IF_ERROR(built);
        }
    }
    if (!rw.indexPath.empty() && !rw.keys) rw.flags &= static_cast<uint8_t>(~kFlagIndex);
    std::string header = encodeHeader(rw.type, rw.flags, m_codePageMark, rw.count, rw.fields, rw.backlink);
    GARDALIS_RETURN_IF_ERROR(rw.out->write(0, header));
    GARDALIS_RETURN_IF_ERROR(rw.out->sync());
    if (rw.memo) {
        GARDALIS_RETURN_IF_ERROR(rw.memo->finishBulk());
        GARDALIS_RETURN_IF_ERROR(rw.memo->file().sync());
    }
    // Hold the new file exclusively, against other programs of the family
    // too, before it takes the table's name.
    GARDALIS_RETURN_IF_ERROR(rw.out->lock(kOpenSentinel, 1, LockKind::kExclusive));
    return lockFamilyRanges(*rw.out, (rw.flags & kFlagIndex) ? kIndexedLockBase : kPlainLockBase, m_path);
}

// Rewrites the whole table (and its memo and index files) into temporary
// files, then puts them in place together through a journal (crash-safe).
// Fields of the new layout take the values of the old fields at the same
// place (the changes only add fields at the end, rename or retype); a
// field of another type or width is converted (to C: its text, cut to the
// width).
Status Table::rewrite(const std::vector<FieldSpec>& newFields, bool dropDeleted) {
    GARDALIS_RETURN_IF_ERROR(requireExclusive("la réécriture"));
    if (m_nullFlagsOffset >= 0)
        return {Code::kUnsupported, "Réécriture impossible : la table « " + m_path +
                                        " » a des champs pouvant être NULL"};
    Rewrite rw;
    Status failed = startRewrite(newFields, rw);
    std::vector<int> source(rw.fields.size(), -1);
    for (size_t i = 0; i < rw.fields.size() && i < m_fields.size(); ++i) source[i] = static_cast<int>(i);
    if (failed) failed = copyRecords(rw, source, dropDeleted);
    if (failed) failed = finishRewrite(rw);
    if (!failed) {
        rw.discard(m_fs);
        return failed;
    }
    std::vector<std::pair<std::string, std::string>> renames{{rw.tmpPath, m_path}};
    if (rw.memo) renames.emplace_back(rw.tmpMemo, rw.memoPath);
    if (!rw.indexPath.empty()) renames.emplace_back(rw.keys ? rw.tmpIndex : std::string(), rw.indexPath);
    std::string journal = m_path + kJournalSuffix;
    Status st = replaceFiles(m_fs, journal, renames);
    if (!st && !m_fs.exists(journal)) {
        // Not committed: the old files stay in use.
        rw.discard(m_fs);
        return st;
    }
    m_memo.reset();
    GARDALIS_RETURN_IF_ERROR(reopenAfterRewrite(std::move(rw.out)));
    if (!st) {
        // Committed with a rename left undone (finished at the next open):
        // go on with the new files, so that no later change is lost.
        m_memo = std::move(rw.memo);
        return st;
    }
    rw.memo.reset();
    GARDALIS_RETURN_IF_ERROR(openMemo());
    m_indexStatus = Status();
    return rw.keys && m_options.openIndex ? openIndexFile() : Status();
}

Status Table::reopenAfterRewrite(std::unique_ptr<File> newFile) {
    m_map = nullptr;  // the old file's mapping goes with it
    m_mappedRecords = 0;
    m_file = m_journal->track(std::move(newFile), false);
    auto size = m_file->size();
    if (!size) return size.status();
    std::string head(kHeaderSize, '\0');
    GARDALIS_RETURN_IF_ERROR(m_file->readExact(0, head.data(), kHeaderSize));
    uint32_t headerLength = le16(&head[kHeaderLenOffset]);
    head.resize(headerLength);
    GARDALIS_RETURN_IF_ERROR(m_file->readExact(0, head.data(), headerLength));
    GARDALIS_RETURN_IF_ERROR(parseHeader(head, *size));
    m_familyLocks = headerLockOffset();  // taken on the new file before it was put in place
    findFieldRefusal();
    updateMap();
    // Record numbers and fields changed: orders must be built again.
    m_index.reset();
    return {};
}

}  // namespace gardalis::xbase
