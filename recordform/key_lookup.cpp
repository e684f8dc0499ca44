/*
 * Finds rows by exact key on top of the view's seek: the key is stripped of trailing blanks,
 * padded to the field's width, sought, then compared again with the row reached. A lookup moves
 * the view's current row, so callers that need their position must keep it.
 */
#include "recordform/key_lookup.h"

namespace gardalis::recordform {

namespace {

std::string_view trimmedRight(std::string_view text) {
    const size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

}  // namespace

std::string fullWidth(const xbase::View& view, std::string_view field, std::string_view key) {
    std::string out(key);
    const int index = view.description().fieldIndex(field);
    if (index >= 0) {
        const size_t width = size_t(view.description().field(index).width);
        // Pads only; a key longer than the field is left whole.
        if (out.size() < width) out.resize(width, ' ');
    }
    return out;
}

xbase::RowHandle findByKey(xbase::View& view, std::string_view keyField, std::string_view key) {
    const std::string_view wanted = trimmedRight(key);
    if (wanted.empty()) return nullptr;
    // In a field four wide, "A1" is sought as "A1" and two blanks, which "A10" does not begin
    // with.
    if (!view.seek(xbase::Value(fullWidth(view, keyField, wanted))) || view.eof()) return nullptr;
    auto row = view.current();
    if (!row) return nullptr;
    auto found = (*row)->text(keyField);
    // A seek may stop on a row that is merely near, so the stored key has the last word.
    return found && trimmedRight(*found) == wanted ? *row : nullptr;
}

std::string textByKey(xbase::View& view, std::string_view keyField, std::string_view key,
                      std::string_view field) {
    const xbase::RowHandle row = findByKey(view, keyField, key);
    if (!row) return {};
    auto text = row->text(field);
    return text ? *text : std::string();
}

}  // namespace gardalis::recordform
