/*
 * Sets or clears `panne` by key: setFlagWhere() walks a view, collects the rows that match and
 * differ, then writes them, and the two callers apply it to the components first and the machines
 * second. A failure on the components returns before any machine is touched.
 */
#include "records/breakdown_flags.h"

#include <vector>

namespace gardalis::records {

// Blanks go from both ends: "  A4 " gives "A4", and a key of blanks alone gives an empty string.
std::string trimmedKey(std::string key) {
    while (!key.empty() && key.back() == ' ') key.pop_back();
    size_t first = 0;
    while (first < key.size() && key[first] == ' ') ++first;
    return key.substr(first);
}

xbase::Status setFlagWhere(xbase::View& view, const char* keyField, const std::string& key, bool flag) {
    const std::string wanted = trimmedKey(key);
    if (wanted.empty()) return {};
    // The rows are found first, then changed: the walk must not change the view.
    std::vector<xbase::RowId> rows;
    GARDALIS_RETURN_IF_ERROR(view.forEachRow([&](const xbase::Row& row) -> xbase::Result<xbase::Visit> {
        auto text = row.text(keyField);
        if (!text) return text.status();
        if (trimmedKey(*text) != wanted) return xbase::Visit::kContinue;
        auto current = row.logical("panne");
        if (!current) return current.status();
        if (*current != flag) rows.push_back(row.id());
        return xbase::Visit::kContinue;
    }));
    for (const xbase::RowId& id : rows) {
        GARDALIS_RETURN_IF_ERROR(view.goTo(id));
        GARDALIS_RETURN_IF_ERROR(view.set("panne", xbase::Value(flag)));
    }
    return {};
}

xbase::Status flagOpenBreakdown(xbase::View& machines, xbase::View& components, const std::string& machine,
                                const std::string& component) {
    GARDALIS_RETURN_IF_ERROR(setFlagWhere(components, "refmat", component, true));
    return setFlagWhere(machines, "refmat", machine, true);
}

xbase::Status clearBreakdownFlags(xbase::View& machines, xbase::View& components, const std::string& machine) {
    // `refpc` is the machine holding a component, whereas `refmat` is the component's own
    // reference: opening a breakdown flags by the second, clearing reaches every component of the
    // machine by the first.
    GARDALIS_RETURN_IF_ERROR(setFlagWhere(components, "refpc", machine, false));
    return setFlagWhere(machines, "refmat", machine, false);
}

}  // namespace gardalis::records
