// A fresh compound index for a table: one tag per field.
#include "platform/xbase/cdx.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/order.h"
#include "platform/xbase/table_format.h"
#include "platform/xbase/table_index.h"

namespace gardalis::xbase {

using namespace dbf;

// ---------------------------------------------------------------- index

Status Table::buildIndex(bool keyedFirstField) {
    GARDALIS_RETURN_IF_ERROR(requireExclusive("la construction de l'index"));
    std::vector<TagBuild> tags;
    std::vector<int> fieldOf;
    for (int i = 0; i < fieldCount(); ++i) {
        const FieldInfo& f = field(i);
        if (!takesOrder(f)) continue;
        TagBuild t;
        t.name = f.name;
        t.key = TagKeySpec{f.type, f.width, f.decimals};
        t.candidate = keyedFirstField && i == 0;
        t.keyExpression = f.name;
        t.keys = KeyList(keyLength(f.type, f.width));
        t.keys.reserve(recordCount());
        tags.push_back(std::move(t));
        fieldOf.push_back(i);
    }
    GARDALIS_RETURN_IF_ERROR(scan([&](const Record& r) {
        for (size_t t = 0; t < tags.size(); ++t) {
            const FieldInfo& f = field(fieldOf[t]);
            writeKey(f.type, f.width, rawField(r, fieldOf[t]), tags[t].keys.addSlot(r.recno));
        }
        return true;
    }));
    auto existing = findFileAnyCase(m_fs, withExtension(m_path, kIndexExtension));
    std::string path = existing ? *existing : indexPathOf(m_path);
    m_index.reset();
    IndexBuildOptions options;
    options.tablePath = m_path;
    options.codePage = m_codePage;
    GARDALIS_RETURN_IF_ERROR(CompoundIndex::rebuild(m_fs, path, tags, options));
    if (isFoxFamily(m_type) && !(m_tableFlags & kFlagIndex)) {
        // The flag tells other programs of the family to open the index with the table.
        char flags = static_cast<char>(m_tableFlags | kFlagIndex);
        GARDALIS_RETURN_IF_ERROR(m_file->write(kFlagsOffset, &flags, 1));
        m_tableFlags = static_cast<uint8_t>(flags);
        m_headerBytes[kFlagsOffset] = flags;
    }
    auto index = openTableIndex(*this);
    if (!index) return index.status();
    m_index = std::move(*index);
    m_indexStatus = Status();
    return {};
}

}  // namespace gardalis::xbase
