/*
 * Finds the highest numeric reference in a table and derives the one that follows.
 * highestReference widens the view to all its rows for the walk and puts its settings back
 * afterwards; referenceAfter then counts on from the text it returned.
 */
#include "probe/references.h"

#include <algorithm>

#include "core/counters.h"

namespace gardalis::probe {

namespace {

// The reference as digits at its field's width, trimmed of blanks; empty
// when it holds anything else.
std::string digitsOf(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    // The length test also protects the padding below, whose unsigned subtraction would wrap on a
    // longer text.
    if (text.empty() || text.size() > core::kReferenceDigits) return {};
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    // Equal width makes text order agree with number order: unpadded, "42" would sort after
    // "0100", but "0042" does not.
    return std::string(core::kReferenceDigits - text.size(), '0') + text;
}

}  // namespace

xbase::Result<std::string> highestReference(xbase::View& view, std::string_view field) {
    const bool showed = view.showDeleted();
    const xbase::Filter filter = view.filter();
    GARDALIS_RETURN_IF_ERROR(view.clearFilter());
    GARDALIS_RETURN_IF_ERROR(view.setShowDeleted(true));
    std::string highest;
    const std::string name(field);
    xbase::Status walked =
        view.forEachRow([&](const xbase::Row& row) -> xbase::Result<xbase::Visit> {
            auto value = row.value(name);
            const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
            if (text) highest = std::max(highest, digitsOf(*text));
            return xbase::Visit::kContinue;
        });
    // The settings are restored before the outcome of the walk is examined, so a failed walk does
    // not leave the view widened.
    xbase::Status restored = view.setShowDeleted(showed);
    if (restored && !filter.empty()) restored = view.setFilter(filter);
    GARDALIS_RETURN_IF_ERROR(walked);
    GARDALIS_RETURN_IF_ERROR(restored);
    return highest;
}

std::string referenceAfter(const std::string& previous) {
    // Digits only reach here, so the counters' rule cannot refuse them.
    auto next = core::nextReference(previous, "", "");
    return next ? *next : std::string("0001");
}

}  // namespace gardalis::probe
