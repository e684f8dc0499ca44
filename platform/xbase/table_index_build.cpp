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
    IndexKeys keys(*this, keyedFirstField, recordCount());
    GARDALIS_RETURN_IF_ERROR(scan([&](const Record& r) {
        keys.add(*this, r);
        return true;
    }));
    auto existing = findFileAnyCase(m_fs, withExtension(m_path, kIndexExtension));
    std::string path = existing ? *existing : indexPathOf(m_path);
    m_index.reset();
    IndexBuildOptions options;
    options.tablePath = m_path;
    options.codePage = m_codePage;
    GARDALIS_RETURN_IF_ERROR(CompoundIndex::rebuild(m_fs, path, keys.tags(), options));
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
