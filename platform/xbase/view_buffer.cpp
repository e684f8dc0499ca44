// A view's values and buffer: reads of the current row, changes (pending
// or written at once), row locks, change state and reverts.
#include "platform/xbase/view_walk.h"

namespace gardalis::xbase {

// ---------------------------------------------------------------- images

Status View::readRow(uint32_t recno, Record& out) const { return m_table->readRecord(recno, out); }

// A pending row answers with its edited image, so changes not yet committed show to every caller.
// A row neither buffered nor stored, such as a new row after its revert, gives kRecordOutOfRange.
Status View::viewImage(RowId row, Record& out) const {
    auto it = m_buffer.find(row);
    if (it != m_buffer.end()) {
        out = it->second.edited;
        return {};
    }
    if (!row.isStored())
        return {Code::kRecordOutOfRange, "Pas de " + row.describe() + " dans « " + m_alias + " »"};
    return readRow(row.recno(), out);
}

// At the end of the list the blank record stands in, so reading a field at eof gives blank values
// and no error. The reference points into m_buffer or m_row and must not be kept across a move,
// revert or commit.
const Record& View::currentImage() const {
    auto it = m_buffer.find(m_current);
    if (it != m_buffer.end()) return it->second.edited;
    return m_current.isNone() ? blankRecord() : m_row;
}

// ---------------------------------------------------------------- reads

Result<const Row*> View::currentCells() {
    if (!m_currentCells) {
        auto row = std::make_shared<Row>();
        // Decoded into a local row first, so a failed decode leaves the cache empty and the next
        // call tries again.
        GARDALIS_RETURN_IF_ERROR(decodeRow(m_current, currentImage(), false, *row));
        m_currentCells = std::move(row);
    }
    // This plain pointer dies with the cache at the next forgetDecoded(); use it before anything
    // moves or changes the view.
    return m_currentCells.get();
}

// Kept apart from m_currentCells because this row carries its memo texts. The shared handle stays
// usable for its holder after the view has moved on and dropped its own.
Result<RowHandle> View::current() {
    if (!m_currentFull) {
        auto row = std::make_shared<Row>();
        GARDALIS_RETURN_IF_ERROR(decodeRow(m_current, currentImage(), true, *row));
        m_currentFull = std::move(row);
    }
    return m_currentFull;
}

// A field of the current row: memo fields from the row decoded with its
// memo texts, the others without (a damaged memo spoils only its field).
template <class T>
Result<T> View::currentField(int field, Result<T> (Row::*read)(int) const) {
    // The number is checked here because the description is asked for that field directly on the
    // next line.
    GARDALIS_RETURN_IF_ERROR(m_description.checkField(field));
    if (m_description.field(field).isMemo()) {
        auto row = current();
        if (!row) return row.status();
        return ((**row).*read)(field);
    }
    auto row = currentCells();
    if (!row) return row.status();
    return ((**row).*read)(field);
}

template <class T>
Result<T> View::currentField(std::string_view field, Result<T> (Row::*read)(int) const) {
    auto f = m_description.requireField(field);
    if (!f) return f.status();
    return currentField<T>(*f, read);
}

Result<Value> View::get(int field) { return currentField<Value>(field, &Row::value); }
Result<Value> View::get(std::string_view field) { return currentField<Value>(field, &Row::value); }
Result<std::string> View::text(int field) { return currentField<std::string>(field, &Row::text); }
Result<std::string> View::text(std::string_view field) { return currentField<std::string>(field, &Row::text); }
Result<Decimal> View::decimal(int field) { return currentField<Decimal>(field, &Row::decimal); }
Result<Decimal> View::decimal(std::string_view field) { return currentField<Decimal>(field, &Row::decimal); }
Result<Date> View::date(int field) { return currentField<Date>(field, &Row::date); }
Result<Date> View::date(std::string_view field) { return currentField<Date>(field, &Row::date); }
Result<bool> View::logical(int field) { return currentField<bool>(field, &Row::logical); }
Result<bool> View::logical(std::string_view field) { return currentField<bool>(field, &Row::logical); }

// A pending deletion mark counts at once, since the current image is the edited one when there is
// one.
bool View::deleted() const { return !eof() && currentImage().deleted(); }

// ---------------------------------------------------------------- locks

Status View::lockStored(uint32_t recno) {
    // Locks are not counted: two calls are undone by a single releaseLock(). A caller that must
    // leave an earlier lock in place therefore notes whether it was held before calling.
    if (m_locks.count(recno)) return {};
    GARDALIS_RETURN_IF_ERROR(m_table->lockRecord(recno));
    m_locks.insert(recno);
    return {};
}

Status View::releaseLock(uint32_t recno) {
    // The number leaves m_locks before the table is asked to unlock, so even a failed unlock
    // shortens the set; the loops that empty m_locks rely on this to end.
    if (!m_locks.erase(recno)) return {};
    return m_table->unlockRecord(recno);
}

// Gives up the view's own lock on the row while the callback runs, then asks for it again whether
// the callback succeeded or not. The status returned is the callback's.
Status View::lendRowLock(uint32_t recno, const std::function<Status()>& during) {
    const bool held = m_locks.count(recno) != 0;
    if (held) GARDALIS_RETURN_IF_ERROR(releaseLock(recno));
    const Status done = during();
    if (held) {
        // Taken back at once; a refusal leaves the row as any unlocked one.
        Status back = lockStored(recno);
        static_cast<void>(back);
    }
    return done;
}

Status View::lockRow() {
    if (eof()) return {Code::kRecordOutOfRange, "Aucun enregistrement courant dans « " + m_alias + " »"};
    if (m_current.isNew()) return {};  // nobody else sees it
    return lockStored(m_current.recno());
}

// ---------------------------------------------------------------- changes

// An unbuffered change: under the row's lock (kept when the view already
// held it), then the row read again.
Status View::writeAtOnce(const std::function<Status(Record&)>& change) {
    const uint32_t recno = m_current.recno();
    // Must be noted before lockStored(), which adds the number to m_locks and would make every row
    // look held.
    const bool held = m_locks.count(recno) != 0;
    GARDALIS_RETURN_IF_ERROR(lockStored(recno));
    Record rec;
    // Read again under the lock instead of taken from m_row, so the write does not put back old
    // values over what another user stored meanwhile.
    Status st = readRow(recno, rec);
    if (st) st = change(rec);
    // The lock taken here goes back even when the read or the change failed; a failing unlock is
    // reported only if nothing failed before it.
    if (!held) {
        Status unlocked = releaseLock(recno);
        if (st) st = unlocked;
    }
    GARDALIS_RETURN_IF_ERROR(st);
    // Hands over the record just changed as the new row image, and the move brings related
    // children to the possibly new link value.
    return moveTo(m_current, std::move(rec));
}

Result<View::Pending*> View::pendingForChange() {
    // A new row is always found here because appendBlank() made its entry, so the steps below deal
    // with stored rows only. Callers have already refused eof.
    auto it = m_buffer.find(m_current);
    if (it != m_buffer.end()) return &it->second;
    const uint32_t recno = m_current.recno();
    const bool held = m_locks.count(recno) != 0;
    // Locked before the read, so the original image is the one the lock protects. The lock then
    // stays with the pending row until a commit or revert releases it.
    if (m_options.locking == RowLocking::kOnFirstChange) GARDALIS_RETURN_IF_ERROR(lockStored(recno));
    Pending p;
    Status st = readRow(recno, p.original);
    if (!st) {
        if (!held) static_cast<void>(releaseLock(recno));  // the read's failure is the one to report
        return st;
    }
    // The two images part from here: setters touch only the edited one, while original() reads the
    // other.
    p.edited = p.original;
    // One flag per table field, since the commit lays only the flagged fields over the row as
    // stored at that time. With 3 fields and only field 1 set, another user's changes to fields 0
    // and 2 survive.
    p.changed.assign(static_cast<size_t>(m_table->fieldCount()), false);
    m_row = p.original;
    return &m_buffer.emplace(m_current, std::move(p)).first->second;
}

Status View::set(int field, const Value& v) {
    if (eof()) return {Code::kRecordOutOfRange, "Aucun enregistrement courant dans « " + m_alias + " »"};
    // Checked before anything is locked or buffered, so a wrong number leaves no pending row
    // behind.
    GARDALIS_RETURN_IF_ERROR(m_description.checkField(field));
    if (m_options.buffering == Buffering::kNone)
        return writeAtOnce([&](Record& rec) {
            GARDALIS_RETURN_IF_ERROR(m_table->setValue(rec, field, v));
            return m_table->writeRecord(rec);
        });
    auto p = pendingForChange();
    if (!p) return p.status();
    // The field is flagged only once its value was accepted; a refusal returns before that.
    GARDALIS_RETURN_IF_ERROR(m_table->setValue((*p)->edited, field, v));
    (*p)->changed[static_cast<size_t>(field)] = true;
    // The cached cells come from the image before this change. They must go before afterMove(),
    // which reads the link fields through them.
    forgetDecoded();
    return afterMove();  // a related child follows a change of its link
}

Status View::set(std::string_view field, const Value& v) {
    auto f = m_description.requireField(field);
    if (!f) return f.status();
    return set(*f, v);
}

Status View::setDeleted(bool deleted) {
    if (eof()) return {Code::kRecordOutOfRange, "Aucun enregistrement courant dans « " + m_alias + " »"};
    if (m_options.buffering == Buffering::kNone)
        return writeAtOnce([&](Record& rec) {
            // The table stores the mark itself here, so no writeRecord() follows; the byte set
            // next only keeps the image passed on to moveTo() in step.
            GARDALIS_RETURN_IF_ERROR(m_table->setDeleted(rec.recno, deleted));
            rec.bytes[0] = deleted ? '*' : ' ';
            return Status();
        });
    // Byte 0 of a record holds the deletion mark, '*' or a space. It belongs to no field, hence
    // its own flag instead of one in the changed list.
    auto p = pendingForChange();
    if (!p) return p.status();
    (*p)->edited.bytes[0] = deleted ? '*' : ' ';
    (*p)->deletedChanged = true;
    // Children need no repositioning here, because their links come from fields and not from the
    // deletion mark.
    forgetDecoded();
    return {};
}

Status View::appendBlank() {
    Record blank = m_table->blankRecord();
    if (m_options.buffering == Buffering::kNone) {
        // The append fills in blank.recno, which the row list and the move below depend on.
        GARDALIS_RETURN_IF_ERROR(m_table->appendRecord(blank));
        m_scoped = false;
        if (m_keepsRows) m_rows.appendStored({blank.recno});
        return moveTo(RowId::stored(blank.recno), std::move(blank));
    }
    // Serials count on and are not given back: if row 4 was reverted, the next one is still 5. The
    // serial names the row until commitDone() learns its record number.
    const RowId id = RowId::pending(++m_lastSerial);
    Pending p;
    p.original = blank;
    p.edited = std::move(blank);
    p.changed.assign(static_cast<size_t>(m_table->fieldCount()), false);
    // The entry must exist before the move, which is given an empty record and finds the row's
    // image in the buffer.
    m_buffer.emplace(id, std::move(p));
    if (m_keepsRows) m_rows.addPending(id.serial());
    return moveTo(id, Record());
}

// ---------------------------------------------------------------- named values

Result<NamedValues> View::scatter(const std::vector<std::string>& fields) {
    NamedValues out;
    // No names means all fields in table order; otherwise the result follows the order given, with
    // a repeated name repeated. The first field that fails to read ends the call without a partial
    // result.
    if (fields.empty()) {
        for (int i = 0; i < m_description.fieldCount(); ++i) {
            auto v = get(i);
            if (!v) return v.status();
            out.emplace_back(m_description.field(i).name, std::move(*v));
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

// Stops at the first refused value and may leave the record half filled, so callers must not write
// it after a failure. When a name comes twice, the later value wins.
Status View::setNamed(Record& rec, const NamedValues& values) {
    for (const auto& [name, v] : values) {
        auto f = m_description.requireField(name);
        if (!f) return f.status();
        GARDALIS_RETURN_IF_ERROR(m_table->setValue(rec, *f, v));
    }
    return {};
}

Status View::gather(const NamedValues& values) {
    if (eof()) return {Code::kRecordOutOfRange, "Aucun enregistrement courant dans « " + m_alias + " »"};
    if (m_options.buffering == Buffering::kNone)
        return writeAtOnce([&](Record& rec) {  // one write for all the values
            GARDALIS_RETURN_IF_ERROR(setNamed(rec, values));
            return m_table->writeRecord(rec);
        });
    // Here each value is a change of its own: if the second of three is refused, the first stays
    // pending. insert() undoes this by reverting the row.
    for (const auto& [name, v] : values) GARDALIS_RETURN_IF_ERROR(set(std::string_view(name), v));
    return {};
}

Status View::insert(const NamedValues& values) {
    if (m_options.buffering == Buffering::kNone) {
        Record rec = m_table->blankRecord();
        // Filled before the append, so a refused value adds no record to the table.
        GARDALIS_RETURN_IF_ERROR(setNamed(rec, values));
        GARDALIS_RETURN_IF_ERROR(m_table->appendRecord(rec));
        m_scoped = false;
        if (m_keepsRows) m_rows.appendStored({rec.recno});
        return moveTo(RowId::stored(rec.recno), std::move(rec));
    }
    GARDALIS_RETURN_IF_ERROR(appendBlank());
    Status st = gather(values);
    // After this the view stands at eof, not on the row it had before the insert.
    if (!st) static_cast<void>(revert());  // drops the new row; the gather's failure is reported
    return st;
}

// ---------------------------------------------------------------- change state

RowChange View::changeOf(RowId row) const {
    auto it = m_buffer.find(row);
    if (it == m_buffer.end()) return RowChange::kNone;
    return it->second.isNew() ? RowChange::kNew : RowChange::kChanged;
}

bool View::fieldChanged(RowId row, int field) const {
    auto it = m_buffer.find(row);
    // The bounds test also covers an unknown name, whose index is negative: the answer is then
    // false, not an error.
    return it != m_buffer.end() && field >= 0 && static_cast<size_t>(field) < it->second.changed.size() &&
           it->second.changed[static_cast<size_t>(field)];
}

bool View::fieldChanged(std::string_view field) const { return fieldChanged(m_current, m_description.fieldIndex(field)); }

bool View::deletionChanged(RowId row) const {
    auto it = m_buffer.find(row);
    return it != m_buffer.end() && it->second.deletedChanged;
}

Result<Value> View::original(int field) {
    auto it = m_buffer.find(m_current);
    // Without a pending entry the current value is the original one. For a new row the original is
    // the blank record it started from.
    if (it == m_buffer.end()) return get(field);
    GARDALIS_RETURN_IF_ERROR(m_description.checkField(field));
    Row row;
    GARDALIS_RETURN_IF_ERROR(decodeRow(m_current, it->second.original, m_description.field(field).isMemo(), row));
    return row.value(field);
}

Result<Value> View::original(std::string_view field) {
    auto f = m_description.requireField(field);
    if (!f) return f.status();
    return original(*f);
}

std::vector<RowId> View::changedRows() const {
    std::vector<RowId> rows;
    for (const auto& [id, p] : m_buffer) rows.push_back(id);
    return rows;
}

// ---------------------------------------------------------------- reverts

Status View::revert() {
    auto it = m_buffer.find(m_current);
    // Noted first, because erasing the entry makes the iterator unusable.
    const bool wasNew = it != m_buffer.end() && it->second.isNew();
    if (it != m_buffer.end()) m_buffer.erase(it);
    forgetDecoded();
    if (wasNew) {
        m_rows.removePending(m_current.serial());
        return moveTo(RowId());
    }
    // Releases a lock taken through lockRow() too, even if the row had no pending change.
    if (m_current.isStored()) GARDALIS_RETURN_IF_ERROR(releaseLock(m_current.recno()));
    // Reads the row from the table again, so it shows what others have stored since and not the
    // image from before the change.
    return refresh();
}

Status View::revertAll() {
    Status unlocked;
    // Goes on past a failed unlock and keeps the first failure, which is returned only after the
    // pending changes are dropped.
    while (!m_locks.empty()) {
        Status st = releaseLock(*m_locks.begin());
        if (!st && unlocked) unlocked = st;
    }
    // Walks a copy, since removePending() alters the list being read.
    for (uint32_t serial : std::vector<uint32_t>(m_rows.pending())) m_rows.removePending(serial);
    const bool currentNew = m_current.isNew();
    m_buffer.clear();
    forgetDecoded();
    GARDALIS_RETURN_IF_ERROR(unlocked);
    if (currentNew) return moveTo(RowId());
    return refresh();
}

}  // namespace gardalis::xbase
