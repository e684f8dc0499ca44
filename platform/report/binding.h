// A layout tied to a row source: every field name resolved to a cell of
// the rows the renderer asks for, every sum tied to its accumulator, every
// picture read. What cannot be tied is refused before anything prints.
#pragma once

#include <QImage>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "platform/report/layout.h"
#include "platform/report/row_source.h"

namespace gardalis::report {

struct BoundReport {
    Layout layout;                  // with field slots and sum accumulators set
    std::vector<int> wanted;        // source fields read for each row, by slot
    std::vector<FieldDesc> slotFields;
    std::vector<int> groupSlots;    // the slot of each group's field, outer first
    std::vector<int> sumSlots;      // by accumulator: the slot summed
    std::map<std::pair<size_t, size_t>, QImage> pictures;  // by (band, item) of `layout`
};

// Ties `layout` to `source`. `fileName` names the layout in messages and
// `pictureFolder` is where picture files are looked for.
std::optional<BoundReport> bindLayout(const Layout& layout, const RowSource& source,
                                      const QString& fileName, const QString& pictureFolder,
                                      QString* error);

}  // namespace gardalis::report
