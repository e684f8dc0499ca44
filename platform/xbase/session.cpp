// Sessions: opening and closing their views.
#include "platform/xbase/session.h"

namespace gardalis::xbase {

Session::~Session() { closeAll(); }

// Reverts every view before destroying one, since relations hold bare pointers to other views.
// Pointers that open() returned dangle afterwards.
void Session::closeAll() {
    // Closing drops every lock and pending row whatever revertAll reports.
    for (auto& v : m_views) static_cast<void>(v->revertAll());
    m_views.clear();
}

View* Session::view(std::string_view alias) {
    // Aliases are stored in lower case, so "PC" finds the view opened as "pc".
    std::string lower = lowerAscii(alias);
    for (auto& v : m_views)
        if (v->alias() == lower) return v.get();
    return nullptr;
}

Result<View*> Session::open(const std::string& path, const std::string& alias, const ViewOptions& options) {
    std::string name = lowerAscii(alias);
    if (name.empty() || view(name))
        return Status{Code::kInvalidArgument, "Alias « " + alias + " » déjà utilisé ou vide"};
    auto table =
        Table::open(m_fs, path, {.access = options.access, .readOnly = options.readOnly, .durability = options.durability});
    if (!table) return table.status();
    // A table that came without an index gets one built in memory, keyed on the first field if the
    // options ask for it.
    if (!(*table)->index()) {
        auto index = buildMemoryIndex(**table, options.keyedFirstField);
        // Duplicate keys already stored: the table still lists; the next rebuild reports them.
        if (!index && options.keyedFirstField) index = buildMemoryIndex(**table, false);
        if (!index) return index.status();
        (*table)->setIndex(std::move(*index));
    }
    // The constructor is private, which rules out make_unique. Holding views by pointer keeps
    // their addresses stable as the vector grows.
    m_views.push_back(std::unique_ptr<View>(new View(*this, name, std::move(*table), options)));
    View* v = m_views.back().get();
    GARDALIS_RETURN_IF_ERROR(v->top());
    return v;
}

// Members initialise in declaration order: m_table must stay declared before m_description, which
// reads *m_table once the parameter is moved from.
View::View(Session& session, std::string alias, std::unique_ptr<Table> table, ViewOptions options)
    : m_session(session),
      m_alias(std::move(alias)),
      m_table(std::move(table)),
      m_description(*m_table),
      m_options(options) {}

View::~View() = default;

}  // namespace gardalis::xbase
