/*
 * Walks rows for a report and hands over just the cells asked for, in the order asked. The
 * filtered source wraps another one and lets it do the reading, while the memory source reads its
 * own vector. One cell buffer serves the whole walk, so a visitor must copy what it wants to keep.
 */
#include "platform/report/row_source.h"

namespace gardalis::report {

int RowSource::fieldIndex(const QString& name) const {
    // The list is fetched once for the loop; of two equal names the first wins.
    const std::vector<FieldDesc> all = fields();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

bool MemoryRowSource::forEachRow(const std::vector<int>& wanted,
                                 const std::function<bool(const RowCells&)>& visit,
                                 QString* /*error*/) {
    RowCells cells(wanted.size());
    for (const RowCells& row : m_rows) {
        for (size_t i = 0; i < wanted.size(); ++i) {
            const auto at = static_cast<size_t>(wanted[i]);
            // A row added with fewer cells than there are fields gives empty cells for the rest.
            cells[i] = at < row.size() ? row[at] : Cell{};
        }
        if (!visit(cells)) break;
    }
    return true;
}

bool KeyFilteredRowSource::forEachRow(const std::vector<int>& wanted,
                                      const std::function<bool(const RowCells&)>& visit,
                                      QString* error) {
    const int key = m_inner.fieldIndex(m_keyField);
    if (key < 0) {
        if (error) *error = QStringLiteral("Champ « %1 » inexistant").arg(m_keyField);
        return false;
    }
    // The key travels as one more wanted cell, dropped before the visit.
    std::vector<int> withKey = wanted;
    withKey.push_back(key);
    RowCells shown(wanted.size());
    return m_inner.forEachRow(
        withKey,
        [&](const RowCells& cells) {
            // True skips this row and goes on; false would end the walk.
            if (!sameCell(cells.back(), m_key)) return true;
            std::copy(cells.begin(), cells.end() - 1, shown.begin());
            return visit(shown);
        },
        error);
}

int BlankRowSource::fieldIndex(const QString& /*name*/) const {
    return 0;
}

}  // namespace gardalis::report
