// A fresh compound index for a table: one tag per field.
#include "platform/xbase/cdx.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/order.h"
#include "platform/xbase/table_format.h"
#include "platform/xbase/table_index.h"

namespace gardalis::xbase {

using namespace dbf;

// ---------------------------------------------------------------- index

IndexKeys::IndexKeys(const Table& layout, bool keyedFirstField, uint32_t rows) {
    for (int i = 0; i < layout.fieldCount(); ++i) {
        const FieldInfo& f = layout.field(i);
        if (!takesOrder(f)) continue;
        TagBuild t;
        t.name = f.name;
        t.key = TagKeySpec{f.type, f.width, f.decimals};
        t.candidate = keyedFirstField && i == 0;
        t.keyExpression = f.name;
        t.keys = KeyList(keyLength(f.type, f.width));
        t.keys.reserve(rows);
        m_tags.push_back(std::move(t));
        m_fieldOf.push_back(i);
    }
}

void IndexKeys::add(const Table& layout, const Record& rec) {
    for (size_t t = 0; t < m_tags.size(); ++t) {
        const FieldInfo& f = layout.field(m_fieldOf[t]);
        writeKey(f.type, f.width, layout.rawField(rec, m_fieldOf[t]), m_tags[t].keys.addSlot(rec.recno));
    }
}

Status Table::buildIndex(bool keyedFirstField) {
    GARDALIS_RETURN_IF_ERROR(requireExclusive("la construction de l'index"));
    IndexKeys keys(*this, keyedFirstField, 0);  // the tags only: the builder holds the keys
    const std::vector<int> fieldOf = keys.fieldOf();
    auto existing = findFileAnyCase(m_fs, withExtension(m_path, kIndexExtension));
    std::string path = existing ? *existing : indexPathOf(m_path);
    IndexBuildOptions options;
    options.tablePath = m_path;
    options.codePage = m_codePage;
    // The keys of a large table are sorted in runs set aside, in bounded memory.
    IndexBuilder builder(m_fs, path, std::move(keys.tags()), options);
    builder.expectRecords(recordCount());
    Status failed;
    GARDALIS_RETURN_IF_ERROR(scanInPlace([&](const RecordView& r) {
        for (size_t t = 0; t < fieldOf.size(); ++t) {
            const FieldInfo& f = m_fields[static_cast<size_t>(fieldOf[t])];
            writeKey(f.type, f.width, r.bytes.substr(f.offset, static_cast<size_t>(f.width)), builder.slot(t, r.recno));
        }
        failed = builder.recordDone();
        return failed.isOk();
    }));
    GARDALIS_RETURN_IF_ERROR(failed);
    m_index.reset();
    GARDALIS_RETURN_IF_ERROR(builder.finish());
    if (isFoxFamily(m_type) && !(m_tableFlags & kFlagIndex)) {
        // The flag tells other programs of the family to open the index with the table.
        char flags = static_cast<char>(m_tableFlags | kFlagIndex);
        GARDALIS_RETURN_IF_ERROR(m_file->write(kFlagsOffset, &flags, 1));
        m_tableFlags = static_cast<uint8_t>(flags);
        m_headerBytes[kFlagsOffset] = flags;
        // The family's locks of an indexed table lie elsewhere.
        GARDALIS_RETURN_IF_ERROR(holdFamilyLocks());
    }
    auto index = openTableIndex(*this);
    if (!index) return index.status();
    m_index = std::move(*index);
    m_indexStatus = Status();
    return {};
}

}  // namespace gardalis::xbase
