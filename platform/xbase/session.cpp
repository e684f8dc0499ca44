#include "platform/xbase/session.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <set>

namespace gardalis::xbase {
namespace {

bool isNewRow(uint32_t id) { return id >= kNewRowBase; }

std::string padded(std::string bytes, size_t width) {
    if (bytes.size() < width) bytes.resize(width, ' ');
    return bytes;
}

bool blankText(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\0'; });
}

template <class T>
int compareValues(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool holds(CompareOp op, int c) {
    switch (op) {
        case CompareOp::kEqual: return c == 0;
        case CompareOp::kGreaterOrEqual: return c >= 0;
        case CompareOp::kLessOrEqual: return c <= 0;
        case CompareOp::kGreater: return c > 0;
        case CompareOp::kLess: return c < 0;
        case CompareOp::kNotEqual: return c != 0;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- session

Session::~Session() { closeAll(); }

void Session::closeAll() {
    // Closing drops every lock and pending row whatever revertAll reports.
    for (auto& v : m_views) static_cast<void>(v->revertAll());
    m_views.clear();
}

View* Session::view(std::string_view alias) {
    std::string lower = lowerAscii(alias);
    for (auto& v : m_views)
        if (v->alias() == lower) return v.get();
    return nullptr;
}

Result<View*> Session::open(const std::string& path, const std::string& alias,
                            const ViewOptions& options) {
    std::string name = lowerAscii(alias);
    if (name.empty() || view(name))
        return Status{Code::kInvalidArgument, "Alias « " + alias + " » déjà utilisé ou vide"};
    OpenOptions open;
    open.access = options.access;
    open.readOnly = options.readOnly;
    open.durability = options.durability;
    auto table = Table::open(m_fs, path, open);
    if (!table) return table.status();
    if (!(*table)->index()) {
        auto index = buildMemoryIndex(**table, options.keyedFirstField);
        // Duplicate keys already stored: the table still lists; the next rebuild reports them.
        if (!index && options.keyedFirstField) index = buildMemoryIndex(**table, false);
        if (!index) return index.status();
        (*table)->setIndex(std::move(*index));
    }
    m_views.push_back(std::unique_ptr<View>(new View(*this, name, std::move(*table), options)));
    View* v = m_views.back().get();
    GARDALIS_RETURN_IF_ERROR(v->top());
    return v;
}

// ---------------------------------------------------------------- view

View::View(Session& session, std::string alias, std::unique_ptr<Table> table, ViewOptions options)
    : m_session(session),
      m_alias(std::move(alias)),
      m_table(std::move(table)),
      m_options(options),
      m_nextNewRow(kNewRowBase) {}

View::~View() = default;

Order* View::currentOrder() {
    if (m_orderName.empty() || !m_table->index()) return nullptr;
    return m_table->index()->order(m_orderName);
}

Status View::setOrder(std::string_view tag, bool descending) {
    if (!tag.empty()) {
        Order* o = m_table->index() ? m_table->index()->order(tag) : nullptr;
        if (!o)
            return {Code::kNotFound, "Pas d'index « " + std::string(tag) + " » pour la table « " +
                                         m_table->path() + " »"};
    }
    m_orderName = lowerAscii(tag);
    m_descending = descending;
    m_scoped = false;
    return {};
}

Status View::setFilter(const Filter& filter) {
    std::vector<ResolvedCondition> resolved;
    for (const auto& c : filter) {
        View* target = this;
        if (!c.alias.empty()) {
            target = nullptr;
            for (const auto& r : m_relations)
                if (r.child->alias() == lowerAscii(c.alias)) target = r.child;
            if (!target)
                return {Code::kInvalidArgument,
                        "La vue « " + c.alias + " » n'est pas liée à « " + m_alias + " »"};
        }
        int field = target->m_table->fieldIndex(c.field);
        if (field < 0)
            return {Code::kNotFound, "Champ « " + c.field + " » inexistant dans « " +
                                         target->m_table->path() + " »"};
        const FieldInfo& f = target->m_table->field(field);
        ResolvedCondition rc{target, field, c.op, c.value, {}};
        bool ok = false;
        switch (f.type) {
            case 'C':
            case 'M':
                if (const auto* s = std::get_if<std::string>(&c.value)) {
                    ok = true;
                    if (f.type == 'C' && !f.isBinary()) {
                        GARDALIS_RETURN_IF_ERROR(encodeText(target->m_table->codePage(), *s, rc.bytes));
                    } else {
                        rc.bytes = *s;
                    }
                }
                break;
            case 'N':
            case 'F':
            case 'Y':
                if (const auto* i = std::get_if<int32_t>(&c.value)) rc.value = Decimal::fromInt(*i);
                ok = std::holds_alternative<Decimal>(rc.value);
                break;
            case 'D': ok = std::holds_alternative<Date>(c.value); break;
            case 'L': ok = std::holds_alternative<bool>(c.value); break;
            case 'I': ok = std::holds_alternative<int32_t>(c.value); break;
            case 'B': ok = std::holds_alternative<double>(c.value); break;
            default: break;
        }
        if (!ok)
            return {Code::kInvalidArgument,
                    "Valeur d'un autre type pour filtrer le champ « " + f.name + " »"};
        resolved.push_back(std::move(rc));
    }
    m_filter = std::move(resolved);
    return {};
}

void View::clearFilter() { m_filter.clear(); }

Status View::readRow(uint32_t recno, Record& out) { return m_table->readRecord(recno, out); }

Status View::viewImage(uint32_t recno, Record& out) {
    auto it = m_buffer.find(recno);
    if (it != m_buffer.end()) {
        out = it->second.edited;
        return {};
    }
    return readRow(recno, out);
}

const Record& View::currentImage() const {
    auto it = m_buffer.find(m_recno);
    if (it != m_buffer.end()) return it->second.edited;
    return m_row;
}

bool View::visible(const Record& rec) { return m_showDeleted || !rec.deleted(); }

bool View::conditionHolds(const ResolvedCondition& c, const Record& rec) {
    Table& t = *c.view->m_table;
    const FieldInfo& f = t.field(c.field);
    std::string_view raw = t.rawField(rec, c.field);
    switch (f.type) {
        case 'C': {
            // The field's first characters against the value: a prefix match.
            std::string lhs = padded(std::string(raw), c.bytes.size());
            lhs.resize(c.bytes.size());
            return holds(c.op, lhs.compare(c.bytes) < 0 ? -1 : (lhs == c.bytes ? 0 : 1));
        }
        case 'M': {
            auto text = t.value(rec, c.field);
            if (!text) return false;
            std::string lhs = std::get<std::string>(*text).substr(0, c.bytes.size());
            lhs = padded(lhs, c.bytes.size());
            return holds(c.op, lhs.compare(c.bytes) < 0 ? -1 : (lhs == c.bytes ? 0 : 1));
        }
        default: {
            auto v = t.value(rec, c.field);
            if (!v) return false;
            if (const auto* d = std::get_if<Decimal>(&*v))
                return holds(c.op, compareValues(*d, std::get<Decimal>(c.value)));
            if (const auto* d = std::get_if<Date>(&*v))
                return holds(c.op, compareValues(*d, std::get<Date>(c.value)));
            if (const auto* b = std::get_if<bool>(&*v))
                return holds(c.op, compareValues(*b, std::get<bool>(c.value)));
            if (const auto* i = std::get_if<int32_t>(&*v))
                return holds(c.op, compareValues(*i, std::get<int32_t>(c.value)));
            if (const auto* x = std::get_if<double>(&*v))
                return holds(c.op, compareValues(*x, std::get<double>(c.value)));
            return false;
        }
    }
}

Result<bool> View::passes(const Record& rec) {
    for (const auto& c : m_filter) {
        if (c.view == this) {
            if (!conditionHolds(c, rec)) return false;
            continue;
        }
        // A condition on a related view: its row for this parent row.
        const Relation* rel = nullptr;
        for (const auto& r : m_relations)
            if (r.child == c.view) rel = &r;
        Record child = c.view->m_table->blankRecord();
        auto value = m_table->value(rec, rel->field);
        if (!value) return value.status();
        Order* o = c.view->m_table->index()->order(rel->tag);
        auto key = o ? searchKey(*c.view->m_table, o->field(), *value) : Result<std::string>(std::string());
        if (o && key && !blankText(*key)) {
            std::string k = padded(*key, static_cast<size_t>(o->keyLength()));
            GARDALIS_RETURN_IF_ERROR(o->walk(k, 0, true, [&](const OrderEntry& e) {
                if (e.key != k) return false;
                Record r;
                if (c.view->viewImage(e.recno, r).isOk() && c.view->visible(r)) {
                    child = std::move(r);
                    return false;
                }
                return true;
            }));
        }
        if (!conditionHolds(c, child)) return false;
    }
    return true;
}


// The key range an equality condition of the filter gives on an order: a
// text prefix, or the exact key of another type. Empty when none applies.
std::optional<std::string> View::rangeOf(Order* o) {
    if (!o) return std::nullopt;
    for (const auto& c : m_filter) {
        if (c.view != this || c.op != CompareOp::kEqual || c.field != o->field()) continue;
        const FieldInfo& f = m_table->field(c.field);
        if (f.type == 'C') return c.bytes.substr(0, static_cast<size_t>(o->keyLength()));
        auto key = searchKey(*m_table, c.field, c.value);
        if (key) return *key;
    }
    return std::nullopt;
}

// An order that serves the filter's equality condition, for counts and sums.
Order* View::orderServingFilter() {
    if (!m_table->index() || !m_options.filterThroughTags) return currentOrder();
    Order* current = currentOrder();
    if (rangeOf(current)) return current;
    for (Order* o : m_table->index()->orders())
        if (rangeOf(o)) return o;
    return nullptr;
}

// Visits rows of order `o` from (key, recno) on, within `range` when given.
Status View::walkOrder(Order* o, std::string_view fromKey, uint32_t fromRecno, bool ascending,
                       const std::optional<std::string>& range,
                       const std::function<bool(uint32_t, const Record&)>& visit) {
    Status failed;
    Status st = o->walk(fromKey, fromRecno, ascending, [&](const OrderEntry& e) {
        if (m_scoped && e.key != m_scopeKey) return false;
        if (range && e.key.compare(0, range->size(), *range) != 0) return false;
        Record rec;
        failed = viewImage(e.recno, rec);
        if (!failed) return false;
        // A buffered change of the order's field moves the row: skip the stale entry.
        if (m_buffer.count(e.recno) &&
            orderKey(m_table->field(o->field()), m_table->rawField(rec, o->field())) != e.key)
            return true;
        if (!visible(rec)) return true;
        auto ok = passes(rec);
        if (!ok) {
            failed = ok.status();
            return false;
        }
        if (!*ok) return true;
        return visit(e.recno, rec);
    });
    return failed ? st : failed;
}

Status View::walkRows(bool forward, bool fromCurrent,
                      const std::function<bool(uint32_t, const Record&)>& visit) {
    return walkRowsIn(currentOrder(), forward, fromCurrent, visit);
}

Status View::walkRowsIn(Order* o, bool forward, bool fromCurrent,
                        const std::function<bool(uint32_t, const Record&)>& visit) {
    if (fromCurrent && isNewRow(m_recno)) {
        if (forward) return {};  // a new row sits after every stored row
        fromCurrent = false;
    }
    if (fromCurrent && m_recno == 0) return {};
    if (o) {
        bool ascending = forward != (o == currentOrder() && m_descending);
        std::optional<std::string> range = m_scoped ? std::nullopt : rangeOf(o);
        std::string key;
        uint32_t recno;
        if (fromCurrent) {
            key = orderKey(m_table->field(o->field()), m_table->rawField(m_row, o->field()));
            recno = ascending ? m_recno + 1 : m_recno - 1;
        } else if (m_scoped) {
            key = m_scopeKey;
            recno = ascending ? 0 : std::numeric_limits<uint32_t>::max();
        } else if (range) {
            // The first key of the range, or (walking back) the last one.
            key = *range;
            if (!ascending) key.resize(static_cast<size_t>(o->keyLength()), '\xFF');
            recno = ascending ? 0 : std::numeric_limits<uint32_t>::max();
        } else if (ascending) {
            recno = 0;
        } else {
            key.assign(static_cast<size_t>(o->keyLength()) + 1, '\xFF');
            recno = std::numeric_limits<uint32_t>::max();
        }
        return walkOrder(o, key, recno, ascending, range, visit);
    }
    // Record order.
    GARDALIS_RETURN_IF_ERROR(m_table->refresh());
    uint32_t count = m_table->recordCount();
    if (forward && !fromCurrent && m_buffer.empty() && !m_scoped) {
        Status failed;
        Status st = m_table->scan([&](const Record& rec) {
            if (!visible(rec)) return true;
            auto ok = passes(rec);
            if (!ok) {
                failed = ok.status();
                return false;
            }
            return !*ok || visit(rec.recno, rec);
        });
        return failed ? st : failed;
    }
    int64_t n = fromCurrent ? int64_t(m_recno) + (forward ? 1 : -1) : (forward ? 1 : int64_t(count));
    for (; n >= 1 && n <= int64_t(count); n += forward ? 1 : -1) {
        Record rec;
        GARDALIS_RETURN_IF_ERROR(viewImage(static_cast<uint32_t>(n), rec));
        if (!visible(rec)) continue;
        auto ok = passes(rec);
        if (!ok) return ok.status();
        if (*ok && !visit(static_cast<uint32_t>(n), rec)) break;
    }
    return {};
}

Status View::moveTo(uint32_t recno, const Record* image) {
    m_recno = recno;
    m_bof = false;
    if (image) m_row = *image;
    else m_row = Record();
    return afterMove();
}

Status View::afterMove() {
    for (auto& r : m_relations) {
        std::string key;
        if (m_recno != 0) {
            auto value = m_table->value(currentImage(), r.field);
            if (!value) return value.status();
            Order* o = r.child->m_table->index()->order(r.tag);
            auto k = searchKey(*r.child->m_table, o->field(), *value);
            if (k && !(std::holds_alternative<std::string>(*value) && blankText(*k)))
                key = padded(*k, static_cast<size_t>(o->keyLength()));
        }
        GARDALIS_RETURN_IF_ERROR(r.child->positionByKey(std::move(key)));
    }
    return {};
}

Status View::positionByKey(std::string key) {
    m_scoped = true;
    m_scopeKey = std::move(key);
    if (m_scopeKey.empty()) return moveTo(0, nullptr);  // a blank link finds nothing
    return top();
}

Status View::firstOfWalk(bool forward, bool fromCurrent, uint32_t* found, Record* image) {
    *found = 0;
    if (!fromCurrent && m_scoped && m_scopeKey.empty()) return {};  // a blank link finds nothing
    return walkRows(forward, fromCurrent, [&](uint32_t n, const Record& r) {
        *found = n;
        *image = r;
        return false;
    });
}

Status View::top() {
    uint32_t found;
    Record image;
    GARDALIS_RETURN_IF_ERROR(firstOfWalk(true, false, &found, &image));
    return moveTo(found, found ? &image : nullptr);
}

Status View::bottom() {
    uint32_t found;
    Record image;
    GARDALIS_RETURN_IF_ERROR(firstOfWalk(false, false, &found, &image));
    return moveTo(found, found ? &image : nullptr);
}

Status View::next() {
    if (m_recno == 0) return {};
    uint32_t found;
    Record image;
    GARDALIS_RETURN_IF_ERROR(firstOfWalk(true, true, &found, &image));
    return moveTo(found, found ? &image : nullptr);
}

Status View::previous() {
    if (m_recno == 0) return bottom();
    uint32_t found;
    Record image;
    GARDALIS_RETURN_IF_ERROR(firstOfWalk(false, true, &found, &image));
    if (!found) {
        // Before the first row: stay on it, at the beginning of the list.
        m_bof = true;
        return {};
    }
    return moveTo(found, &image);
}

Status View::goTo(uint32_t recno) {
    Record image;
    if (isNewRow(recno)) {
        auto it = m_buffer.find(recno);
        if (it == m_buffer.end())
            return {Code::kRecordOutOfRange, "Enregistrement hors limites dans « " + m_table->path() + " »"};
        return moveTo(recno, &it->second.edited);
    }
    GARDALIS_RETURN_IF_ERROR(viewImage(recno, image));
    return moveTo(recno, &image);
}

Status View::seek(const Value& key) {
    Order* o = currentOrder();
    if (!o) return {Code::kInvalidArgument, "Recherche sans index dans « " + m_alias + " »"};
    auto k = searchKey(*m_table, o->field(), key);
    if (!k) return k.status();
    bool prefix = std::holds_alternative<std::string>(key);
    uint32_t found = 0;
    Record image;
    std::string start = *k;
    Status failed;
    Status st = o->walk(start, 0, true, [&](const OrderEntry& e) {
        bool match = prefix ? e.key.compare(0, start.size(), start) == 0 : e.key == start;
        if (!match) return false;
        Record rec;
        failed = viewImage(e.recno, rec);
        if (!failed) return false;
        if (!visible(rec)) return true;
        auto ok = passes(rec);
        if (!ok) {
            failed = ok.status();
            return false;
        }
        if (!*ok) return true;
        found = e.recno;
        image = std::move(rec);
        return false;
    });
    GARDALIS_RETURN_IF_ERROR(st);
    GARDALIS_RETURN_IF_ERROR(failed);
    m_scoped = false;
    return moveTo(found, found ? &image : nullptr);
}

Status View::refresh() {
    if (m_recno == 0 || isNewRow(m_recno)) return afterMove();
    Record image;
    Status st = viewImage(m_recno, image);
    if (st.code() == Code::kRecordOutOfRange) return moveTo(0, nullptr);
    GARDALIS_RETURN_IF_ERROR(st);
    return moveTo(m_recno, &image);
}

Result<uint32_t> View::position() {
    if (m_recno == 0) return uint32_t(0);
    uint32_t n = 0;
    bool seen = false;
    GARDALIS_RETURN_IF_ERROR(walkRows(true, false, [&](uint32_t recno, const Record&) {
        ++n;
        if (recno == m_recno) {
            seen = true;
            return false;
        }
        return true;
    }));
    return seen ? n : uint32_t(0);
}

Status View::forEachRow(const std::function<bool(uint32_t, const Record&)>& visit) {
    return walkRows(true, false, visit);
}

Result<uint32_t> View::count() {
    uint32_t n = 0;
    Order* o = orderServingFilter();
    if (o && m_filter.size() == 1 && m_buffer.empty() && !m_scoped) {
        // The tag's key range is the whole filter: only the deletion marks
        // are left to read.
        auto range = rangeOf(o);
        if (range) {
            Status failed;
            Status st = o->walk(*range, 0, true, [&](const OrderEntry& e) {
                if (e.key.compare(0, range->size(), *range) != 0) return false;
                if (m_showDeleted) {
                    ++n;
                    return true;
                }
                auto deleted = m_table->isDeleted(e.recno);
                if (!deleted) {
                    failed = deleted.status();
                    return false;
                }
                if (!*deleted) ++n;
                return true;
            });
            GARDALIS_RETURN_IF_ERROR(st);
            GARDALIS_RETURN_IF_ERROR(failed);
            return n;
        }
    }
    GARDALIS_RETURN_IF_ERROR(walkRowsIn(orderServingFilter(), true, false, [&](uint32_t, const Record&) {
        ++n;
        return true;
    }));
    return n;
}

Result<Decimal> View::sum(std::string_view field) {
    int f = m_table->fieldIndex(field);
    if (f < 0 || (m_table->field(f).type != 'N' && m_table->field(f).type != 'F'))
        return Status{Code::kInvalidArgument, "Somme impossible du champ « " + std::string(field) + " »"};
    Decimal total = Decimal::fromUnits(0, m_table->field(f).decimals);
    Status failed;
    Value v;
    GARDALIS_RETURN_IF_ERROR(walkRowsIn(orderServingFilter(), true, false, [&](uint32_t, const Record& rec) {
        failed = m_table->valueInto(rec, f, v);
        if (!failed) return false;
        auto s = total.plus(std::get<Decimal>(v));
        if (!s) {
            failed = s.status();
            return false;
        }
        total = *s;
        return true;
    }));
    GARDALIS_RETURN_IF_ERROR(failed);
    return total;
}

// ---------------------------------------------------------------- values

Result<Value> View::get(int field) {
    if (field < 0 || field >= m_table->fieldCount())
        return Status{Code::kNotFound, "Champ inexistant dans « " + m_table->path() + " »"};
    if (m_recno == 0) return m_table->value(m_table->blankRecord(), field);
    return m_table->value(currentImage(), field);
}

Result<Value> View::get(std::string_view field) {
    int f = m_table->fieldIndex(field);
    if (f < 0)
        return Status{Code::kNotFound, "Champ « " + std::string(field) + " » inexistant dans « " +
                                           m_table->path() + " »"};
    return get(f);
}

bool View::deleted() const { return m_recno != 0 && currentImage().deleted(); }

Result<View::Pending*> View::pendingForChange() {
    auto it = m_buffer.find(m_recno);
    if (it != m_buffer.end()) return &it->second;
    GARDALIS_RETURN_IF_ERROR(m_table->lockRecord(m_recno));
    Pending p;
    Status st = readRow(m_recno, p.original);
    if (!st) {
        static_cast<void>(m_table->unlockRecord(m_recno));  // the read's failure is the one to report
        return st;
    }
    p.edited = p.original;
    p.changed.assign(static_cast<size_t>(m_table->fieldCount()), false);
    m_row = p.original;
    return &m_buffer.emplace(m_recno, std::move(p)).first->second;
}

Status View::set(int field, const Value& v) {
    if (m_recno == 0)
        return {Code::kRecordOutOfRange, "Aucun enregistrement courant dans « " + m_alias + " »"};
    if (m_options.buffering == Buffering::kNone) {
        Record rec;
        GARDALIS_RETURN_IF_ERROR(readRow(m_recno, rec));
        GARDALIS_RETURN_IF_ERROR(m_table->setValue(rec, field, v));
        GARDALIS_RETURN_IF_ERROR(m_table->writeRecord(rec));
        m_row = rec;
        return afterMove();
    }
    auto p = pendingForChange();
    if (!p) return p.status();
    GARDALIS_RETURN_IF_ERROR(m_table->setValue((*p)->edited, field, v));
    (*p)->changed[static_cast<size_t>(field)] = true;
    return afterMove();
}

Status View::set(std::string_view field, const Value& v) {
    int f = m_table->fieldIndex(field);
    if (f < 0)
        return {Code::kNotFound, "Champ « " + std::string(field) + " » inexistant dans « " +
                                     m_table->path() + " »"};
    return set(f, v);
}

Status View::setDeleted(bool deleted) {
    if (m_recno == 0)
        return {Code::kRecordOutOfRange, "Aucun enregistrement courant dans « " + m_alias + " »"};
    if (m_options.buffering == Buffering::kNone) {
        GARDALIS_RETURN_IF_ERROR(m_table->setDeleted(m_recno, deleted));
        if (!m_row.bytes.empty()) m_row.bytes[0] = deleted ? '*' : ' ';
        return {};
    }
    auto p = pendingForChange();
    if (!p) return p.status();
    (*p)->edited.bytes[0] = deleted ? '*' : ' ';
    (*p)->deletedChanged = true;
    return {};
}

Status View::appendBlank() {
    Record blank = m_table->blankRecord();
    if (m_options.buffering == Buffering::kNone) {
        GARDALIS_RETURN_IF_ERROR(m_table->appendRecord(blank));
        m_scoped = false;
        return moveTo(blank.recno, &blank);
    }
    uint32_t id = m_nextNewRow++;
    Pending p;
    p.original = blank;
    p.edited = blank;
    p.changed.assign(static_cast<size_t>(m_table->fieldCount()), false);
    p.isNew = true;
    m_buffer.emplace(id, std::move(p));
    return moveTo(id, &blank);
}

Result<NamedValues> View::scatter(const std::vector<std::string>& fields) {
    NamedValues out;
    if (fields.empty()) {
        for (int i = 0; i < m_table->fieldCount(); ++i) {
            auto v = get(i);
            if (!v) return v.status();
            out.emplace_back(m_table->field(i).name, std::move(*v));
        }
        return out;
    }
    for (const auto& name : fields) {
        auto v = get(std::string_view(name));
        if (!v) return v.status();
        out.emplace_back(lowerAscii(name), std::move(*v));
    }
    return out;
}

Status View::setNamed(Record& rec, const NamedValues& values) {
    for (const auto& [name, v] : values) {
        int f = m_table->fieldIndex(name);
        if (f < 0)
            return {Code::kNotFound, "Champ « " + name + " » inexistant dans « " + m_table->path() + " »"};
        GARDALIS_RETURN_IF_ERROR(m_table->setValue(rec, f, v));
    }
    return {};
}

Status View::gather(const NamedValues& values) {
    if (m_recno == 0)
        return {Code::kRecordOutOfRange, "Aucun enregistrement courant dans « " + m_alias + " »"};
    if (m_options.buffering == Buffering::kNone) {
        // One write for all the values.
        Record rec;
        GARDALIS_RETURN_IF_ERROR(readRow(m_recno, rec));
        GARDALIS_RETURN_IF_ERROR(setNamed(rec, values));
        GARDALIS_RETURN_IF_ERROR(m_table->writeRecord(rec));
        m_row = rec;
        return afterMove();
    }
    for (const auto& [name, v] : values) GARDALIS_RETURN_IF_ERROR(set(std::string_view(name), v));
    return {};
}

Status View::insert(const NamedValues& values) {
    if (m_options.buffering == Buffering::kNone) {
        Record rec = m_table->blankRecord();
        GARDALIS_RETURN_IF_ERROR(setNamed(rec, values));
        GARDALIS_RETURN_IF_ERROR(m_table->appendRecord(rec));
        m_scoped = false;
        return moveTo(rec.recno, &rec);
    }
    GARDALIS_RETURN_IF_ERROR(appendBlank());
    Status st = gather(values);
    if (!st) static_cast<void>(revert());  // drops the new row; the gather's failure is reported
    return st;
}

// ---------------------------------------------------------------- buffer

Status View::releaseLock(uint32_t recno) {
    if (isNewRow(recno)) return {};
    return m_table->unlockRecord(recno);
}

Status View::commit() {
    m_failedRecno = 0;
    if (m_buffer.empty()) return {};
    // One commit batch of the table: every row, memo and key, or none.
    GARDALIS_RETURN_IF_ERROR(m_table->beginCommit());
    struct Final {
        uint32_t id;
        Record image;
        Record stored;  // what the table holds now (existing rows)
    };
    std::vector<Final> finals;
    Status st;
    for (auto& [id, p] : m_buffer) {
        Final f{id, {}, {}};
        if (p.isNew) {
            f.image = p.edited;
            f.image.recno = 0;
        } else {
            st = readRow(id, f.stored);
            if (!st) break;
            // Only the fields this view changed go over what is stored now.
            f.image = f.stored;
            for (int i = 0; i < m_table->fieldCount(); ++i) {
                if (!p.changed[static_cast<size_t>(i)]) continue;
                const FieldInfo& fi = m_table->field(i);
                std::memcpy(&f.image.bytes[fi.offset], &p.edited.bytes[fi.offset],
                            static_cast<size_t>(fi.width));
            }
            for (const auto& pm : p.edited.pendingMemos) {
                if (!p.changed[static_cast<size_t>(pm.field)]) continue;
                // The stored pointer stays: the memo file reuses its blocks when it can.
                const FieldInfo& fi = m_table->field(pm.field);
                std::memcpy(&f.image.bytes[fi.offset], &f.stored.bytes[fi.offset],
                            static_cast<size_t>(fi.width));
                f.image.pendingMemos.push_back(pm);
            }
            if (p.deletedChanged) f.image.bytes[0] = p.edited.bytes[0];
        }
        finals.push_back(std::move(f));
    }
    // Candidate keys first: against the table, then between the rows of this commit.
    for (size_t i = 0; st && i < finals.size(); ++i) {
        st = m_table->checkKeys(finals[i].image);
        if (!st) m_failedRecno = finals[i].id;
    }
    if (st && m_table->index()) {
        for (Order* o : m_table->index()->orders()) {
            if (!o->candidate()) continue;
            std::map<std::string, uint32_t> taken;
            for (const auto& f : finals) {
                std::string key = orderKey(m_table->field(o->field()), m_table->rawField(f.image, o->field()));
                if (!f.stored.bytes.empty() &&
                    key == orderKey(m_table->field(o->field()), m_table->rawField(f.stored, o->field())))
                    continue;
                if (!taken.emplace(key, f.id).second) {
                    m_failedRecno = f.id;
                    st = {Code::kDuplicateKey, "Référence en double dans le champ « " +
                                                   m_table->field(o->field()).name + " » de « " +
                                                   m_table->path() + " »"};
                    break;
                }
            }
            if (!st) break;
        }
    }
    // Then the writes, held until the batch ends: a failure changes no file.
    for (size_t i = 0; st && i < finals.size(); ++i) {
        Final& f = finals[i];
        if (isNewRow(f.id)) st = m_table->appendRecord(f.image);
        else {
            f.image.recno = f.id;
            st = m_table->writeRecord(f.image);
        }
        if (!st) m_failedRecno = f.id;
    }
    if (!st) {
        m_table->abandonCommit();
        return st;
    }
    st = m_table->endCommit();
    if (!st) return st;
    uint32_t current = m_recno;
    Record currentRow;
    for (auto& f : finals) {
        // The rows are written: a lock that will not go is dropped with the file.
        if (!isNewRow(f.id)) static_cast<void>(releaseLock(f.id));
        if (f.id == current) {
            current = f.image.recno;
            currentRow = f.image;
        }
    }
    m_buffer.clear();
    if (current != m_recno) return moveTo(current, &currentRow);
    if (m_recno != 0) m_row = currentRow.bytes.empty() ? m_row : currentRow;
    return {};
}

Status View::revert() {
    auto it = m_buffer.find(m_recno);
    if (it == m_buffer.end()) return {};
    bool wasNew = it->second.isNew;
    GARDALIS_RETURN_IF_ERROR(releaseLock(m_recno));
    m_buffer.erase(it);
    if (wasNew) return moveTo(0, nullptr);
    return refresh();
}

Status View::revertAll() {
    Status unlocked;
    for (auto& [id, p] : m_buffer) {
        Status st = releaseLock(id);
        if (!st && unlocked) unlocked = st;
    }
    bool currentNew = isNewRow(m_recno);
    m_buffer.clear();
    GARDALIS_RETURN_IF_ERROR(unlocked);
    if (currentNew) return moveTo(0, nullptr);
    return refresh();
}

Status View::relate(std::string_view field, View& child, std::string_view childTag) {
    int f = m_table->fieldIndex(field);
    if (f < 0)
        return {Code::kNotFound, "Champ « " + std::string(field) + " » inexistant dans « " +
                                     m_table->path() + " »"};
    GARDALIS_RETURN_IF_ERROR(child.setOrder(childTag));
    m_relations.push_back({f, &child, lowerAscii(childTag)});
    return afterMove();
}

}  // namespace gardalis::xbase
