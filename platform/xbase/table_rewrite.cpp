// Rewrites of a whole table: pack and the changes of its fields, through
// temporary files put in place together.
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

// Rewrites the whole table (and its memo file) into temporary files, then
// puts them in place together through a journal (crash-safe). Fields of
// the new layout take the values of the old fields at the same place (the
// changes only add fields at the end, rename or retype); a field of
// another type or width is converted (to C: its text, cut to the width).
Status Table::rewrite(const std::vector<FieldSpec>& newFieldsIn, bool dropDeleted) {
    GARDALIS_RETURN_IF_ERROR(requireExclusive("la réécriture"));
    if (m_nullFlagsOffset >= 0)
        return {Code::kUnsupported, "Réécriture impossible : la table « " + m_path +
                                        " » a des champs pouvant être NULL"};
    uint8_t newType = m_type;
    std::vector<FieldSpec> newFields = newFieldsIn;
    bool memo = anyMemo(newFields);
    if (memo && newType == kTypeClassic) newType = kTypeFoxOld;  // a memo file of blocks, 10-digit pointers
    for (auto& f : newFields) {
        // Memo pointers keep the width of the variant; other fields keep their place.
        GARDALIS_RETURN_IF_ERROR(normalizeSpec(f, newType));
    }
    std::vector<int> source(newFields.size(), -1);
    for (size_t i = 0; i < newFields.size() && i < m_fields.size(); ++i) source[i] = static_cast<int>(i);

    uint8_t flags = m_tableFlags;
    if (isFoxFamily(newType)) flags = memo ? (flags | kFlagMemo) : (flags & ~kFlagMemo);
    std::string backlink;
    if (hasBacklink(m_type)) {
        size_t at = kHeaderSize + kDescriptorSize * (m_fields.size() + (m_nullFlagsOffset >= 0 ? 1 : 0)) + 1;
        if (at + kBacklinkSize <= m_headerBytes.size()) backlink = m_headerBytes.substr(at, kBacklinkSize);
    }
    if (backlink.empty()) backlink.assign(kBacklinkSize, '\0');

    std::string tmpPath = m_path + kRewriteSuffix;
    std::string finalMemo;
    std::string tmpMemo;
    std::unique_ptr<MemoFile> newMemo;
    if (memo) {
        auto existing = findFileAnyCase(m_fs, withExtension(m_path, memoExtension(newType)));
        finalMemo = existing ? *existing : withExtension(m_path, memoExtension(newType));
        tmpMemo = finalMemo + kRewriteSuffix;
        MemoKind kind = *memoKindOf(newType);
        uint32_t bs = m_memo && m_memo->kind() == kind ? m_memo->blockSize() : (kind == MemoKind::kBlocks ? kDefaultMemoBlockSize : kDbtBlockSize);
        auto mf = m_fs.open(tmpMemo, OpenMode::kCreate);
        if (!mf) return mf.status();
        Status started = (*mf)->write(0, MemoFile::emptyImage(kind, bs));
        auto adopted = started ? MemoFile::adopt(std::move(*mf), kind) : Result<std::unique_ptr<MemoFile>>(started);
        if (!adopted) {
            mf->reset();
            m_fs.discard(tmpMemo);
            return adopted.status();
        }
        newMemo = std::move(*adopted);
        newMemo->beginBulk();
    }
    auto tf = m_fs.open(tmpPath, OpenMode::kCreate);
    if (!tf) {
        newMemo.reset();
        if (!tmpMemo.empty()) m_fs.discard(tmpMemo);
        return tf.status();
    }
    std::unique_ptr<File> out = std::move(*tf);

    // A scratch description of the new layout, to encode values into it.
    std::string header = encodeHeader(newType, flags, m_codePageMark, 0, newFields, backlink);
    std::unique_ptr<Table> shape(new Table(m_fs, tmpPath, OpenOptions{Access::kExclusive, false}));
    GARDALIS_RETURN_IF_ERROR(shape->parseHeader(header, ~uint64_t(0) >> 1));
    shape->m_codePage = m_codePage;
    shape->m_utf8Forms = m_utf8Forms;

    uint32_t count = 0;
    uint64_t pos = header.size();
    std::string buffer;
    Status failed;
    Status scanned = scan([&](const Record& src) {
        if (dropDeleted && src.deleted()) return true;
        Record dst = shape->blankRecord();
        dst.bytes[0] = src.bytes[0];
        for (size_t i = 0; i < newFields.size() && failed.isOk(); ++i) {
            if (source[i] >= 0) failed = copyConverted(src, source[i], *shape, dst, static_cast<int>(i), newMemo.get());
        }
        if (!failed) return false;
        buffer += dst.bytes;
        ++count;
        if (buffer.size() >= kScanChunk) {
            failed = out->write(pos, buffer);
            pos += buffer.size();
            buffer.clear();
        }
        return failed.isOk();
    });
    if (failed.isOk()) failed = scanned;
    if (failed.isOk()) {
        buffer.push_back(kEndOfFile);
        failed = out->write(pos, buffer);
    }
    if (failed.isOk()) {
        header = encodeHeader(newType, flags, m_codePageMark, count, newFields, backlink);
        failed = out->write(0, header);
    }
    if (failed.isOk()) failed = out->sync();
    if (failed.isOk() && newMemo) {
        failed = newMemo->finishBulk();
        if (failed.isOk()) failed = newMemo->file().sync();
    }
    // Hold the new file exclusively before it takes the table's name.
    if (failed.isOk()) failed = out->lock(kOpenSentinel, 1, LockKind::kExclusive);
    if (!failed.isOk()) {
        out.reset();
        newMemo.reset();
        m_fs.discard(tmpPath);
        if (!tmpMemo.empty()) m_fs.discard(tmpMemo);
        return failed;
    }
    std::vector<std::pair<std::string, std::string>> renames{{tmpPath, m_path}};
    if (newMemo) renames.emplace_back(tmpMemo, finalMemo);
    std::string journal = m_path + kJournalSuffix;
    Status st = replaceFiles(m_fs, journal, renames);
    if (!st && !m_fs.exists(journal)) {
        // Not committed: the old files stay in use.
        out.reset();
        newMemo.reset();
        m_fs.discard(tmpPath);
        if (!tmpMemo.empty()) m_fs.discard(tmpMemo);
        return st;
    }
    m_memo.reset();
    GARDALIS_RETURN_IF_ERROR(reopenAfterRewrite(std::move(out)));
    if (!st) {
        // Committed with a rename left undone (finished at the next open):
        // go on with the new files, so that no later change is lost.
        m_memo = std::move(newMemo);
        return st;
    }
    newMemo.reset();
    return openMemo();
}

Status Table::reopenAfterRewrite(std::unique_ptr<File> newFile) {
    m_map = nullptr;  // the old file's mapping goes with it
    m_mappedRecords = 0;
    m_file = std::move(newFile);
    auto size = m_file->size();
    if (!size) return size.status();
    std::string head(kHeaderSize, '\0');
    GARDALIS_RETURN_IF_ERROR(m_file->readExact(0, head.data(), kHeaderSize));
    uint32_t headerLength = le16(&head[kHeaderLenOffset]);
    head.resize(headerLength);
    GARDALIS_RETURN_IF_ERROR(m_file->readExact(0, head.data(), headerLength));
    GARDALIS_RETURN_IF_ERROR(parseHeader(head, *size));
    updateMap();
    // Record numbers and fields changed: orders must be built again.
    m_index.reset();
    return {};
}

}  // namespace gardalis::xbase
