// Whether every tag of a table's index file holds exactly the table's keys.
#pragma once

#include <string>
#include <vector>

#include "platform/xbase/cdx.h"
#include "platform/xbase/index_key.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_index.h"

namespace gardalis::test {

inline xbase::Status indexMatchesTable(const std::string& path) {
    using namespace xbase;
    auto t = Table::open(FileSystem::local(), path, {Access::kShared, true, false});
    if (!t) return t.status();
    auto idx = CompoundIndex::open(FileSystem::local(), indexPathOf(path), {true});
    if (!idx) return idx.status();
    std::vector<KeyList> lists;
    for (const auto& tag : (*idx)->tags()) lists.emplace_back(tag.keyLength);
    GARDALIS_RETURN_IF_ERROR((*t)->scan([&](const Record& r) {
        for (size_t i = 0; i < lists.size(); ++i) {
            int f = (*t)->fieldIndex((*idx)->tag(static_cast<int>(i)).keyExpression);
            const FieldInfo& fi = (*t)->field(f);
            lists[i].add(makeKey(fi.type, fi.width, fi.decimals, (*t)->rawField(r, f)), r.recno);
        }
        return true;
    }));
    std::vector<const KeyList*> expected;
    for (auto& l : lists) {
        l.sort();
        expected.push_back(&l);
    }
    auto report = (*idx)->check(&expected);
    return report ? Status() : report.status();
}

}  // namespace gardalis::test
