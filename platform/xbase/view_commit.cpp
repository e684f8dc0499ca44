// The commit of the pending rows of one or several views of a session,
// all or nothing: every check of every view before the first write.
#include <algorithm>
#include <filesystem>

#include "platform/xbase/journal.h"
#include "platform/xbase/view_walk.h"

namespace gardalis::xbase {

// One commit: the views taking part sorted by table path (so two
// workstations committing the same tables take their header locks in the
// same order), the final image of each pending row, the faults found.
// Each table's writes are one commit batch of it (Table::beginCommit): they
// reach no file before every check of every view has passed, and then every
// table's journal is written before the first change of any, so that a
// failure at any point before the commit points puts every table back.
class CommitPlan {
public:
    CommitPlan(std::vector<View*> views, std::vector<CommitFault>& faults)
        : m_views(std::move(views)), m_faults(faults) {
        std::sort(m_views.begin(), m_views.end(),
                  [](const View* a, const View* b) { return a->m_table->path() < b->m_table->path(); });
    }

    // Writes everything or nothing; `written` gets, per view, the rows
    // written with their images as stored.
    Status run(std::map<View*, std::vector<std::pair<RowId, Record>>>& written);

private:
    struct Final {
        View* view;
        RowId id;
        Record image;   // what goes to the table
        Record stored;  // what the table held before (existing rows)
    };

    Status beginCommits();
    void abandonCommits();
    Status endCommits();
    std::unique_ptr<SharedJournal> sharedJournal() const;
    void takeRowLocks();
    void prepare();
    void checkKeys();
    void checkKeysBetweenRows(View& view);
    Status write();
    Status releaseLocksTakenHere();
    void fault(const View& view, RowId row, Status status);
    Status refusal() const;
    Status withCleanup(Status primary, const Status& cleanup) const;

    std::vector<View*> m_views;
    std::vector<CommitFault>& m_faults;
    std::vector<Final> m_finals;
    std::vector<std::pair<View*, uint32_t>> m_lockedHere;
    size_t m_begun = 0;  // views whose table's commit is open
};

namespace {

// The stored row with the fields this view changed laid over it.
Record mergedImage(const Table& table, const Record& stored, const Record& edited, const std::vector<bool>& changed,
                   bool deletedChanged) {
    Record image = stored;
    for (int i = 0; i < table.fieldCount(); ++i) {
        if (!changed[static_cast<size_t>(i)]) continue;
        const FieldInfo& fi = table.field(i);
        image.bytes.replace(fi.offset, static_cast<size_t>(fi.width), edited.bytes, fi.offset,
                            static_cast<size_t>(fi.width));
    }
    for (const auto& pm : edited.pendingMemos) {
        if (!changed[static_cast<size_t>(pm.field)]) continue;
        // The stored pointer stays: the memo file reuses its blocks when it can.
        const FieldInfo& fi = table.field(pm.field);
        image.bytes.replace(fi.offset, static_cast<size_t>(fi.width), stored.bytes, fi.offset,
                            static_cast<size_t>(fi.width));
        image.pendingMemos.push_back(pm);
    }
    if (deletedChanged) image.bytes[0] = edited.bytes[0];
    return image;
}

std::string normalPath(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }

}  // namespace

void CommitPlan::fault(const View& view, RowId row, Status status) {
    for (const auto& f : m_faults)
        if (f.alias == view.alias() && f.row == row) return;  // named once, for its first fault
    m_faults.push_back({view.alias(), row, std::move(status)});
}

Status CommitPlan::refusal() const {
    std::string message;
    for (const auto& f : m_faults) {
        if (!message.empty()) message += " ; ";
        message += "« " + f.alias + " », " + f.row.describe() + " : " + f.status.message();
    }
    return {m_faults.front().status.code(), message};
}

// A failure of the clean-up after `primary` is told with it, not instead.
Status CommitPlan::withCleanup(Status primary, const Status& cleanup) const {
    if (cleanup) return primary;
    return {primary.code(), primary.message() + " ; " + cleanup.message()};
}

Status CommitPlan::beginCommits() {
    for (View* v : m_views) {
        Status st = v->m_table->beginCommit();
        if (!st) {
            abandonCommits();
            return st;
        }
        ++m_begun;
    }
    return {};
}

// Nothing reached any file: every table's batch is dropped.
void CommitPlan::abandonCommits() {
    for (; m_begun > 0; --m_begun) m_views[m_begun - 1]->m_table->abandonCommit();
}

// Every journal, then every table's changes, then the commit point. For a
// commit over several tables of one folder that is the removal of its
// shared journal, which commits them all at once; a failure before it puts
// every table back. Without one, each table's own commit point comes in
// turn, and a failure at one after the first leaves the tables before it
// committed, and says so.
Status CommitPlan::endCommits() {
    std::unique_ptr<SharedJournal> shared = sharedJournal();
    const std::string sharedName = shared ? shared->name() : std::string();
    Status st;
    size_t failing = 0;
    for (size_t i = 0; st && i < m_begun; ++i) {
        failing = i;
        st = m_views[i]->m_table->stageCommit(sharedName);
    }
    if (st && shared) st = shared->create();
    for (size_t i = 0; st && i < m_begun; ++i) {
        failing = i;
        st = m_views[i]->m_table->applyCommit();
    }
    if (st && shared) {
        failing = 0;
        st = shared->commitPoint();
        if (st) {
            // Done: what is left only ends each table's commit.
            for (size_t i = 0; i < m_begun; ++i) static_cast<void>(m_views[i]->m_table->finishCommit());
            m_begun = 0;
            return {};
        }
    }
    size_t finished = 0;
    for (; st && finished < m_begun; ++finished) {
        failing = finished;
        st = m_views[finished]->m_table->finishCommit();
        if (!st) break;
    }
    if (st) {
        m_begun = 0;
        return {};
    }
    View& v = *m_views[failing];
    for (const Final& f : m_finals)
        if (f.view == &v) {
            fault(v, f.id, st);
            break;
        }
    Status undone;
    for (size_t i = finished; i < m_begun; ++i) {
        Status u = m_views[i]->m_table->undoCommit();
        if (!u && undone) undone = u;
    }
    // A table not put back plays its journal back later, which needs the shared one.
    if (!undone && shared) shared->keep();
    m_begun = 0;
    Status refused = withCleanup(refusal(), undone);
    if (finished == 0) return refused;
    return {refused.code(), refused.message() + " ; les tables validées avant elle le restent"};
}

// A shared journal for a commit over several tables of one folder that
// keep journals; none otherwise (tables in several folders commit in turn).
std::unique_ptr<SharedJournal> CommitPlan::sharedJournal() const {
    if (m_begun < 2) return nullptr;
    const Table& first = *m_views[0]->m_table;
    const std::string dir = dirName(first.path());
    bool journaled = false, syncs = false;
    for (size_t i = 0; i < m_begun; ++i) {
        const Table& t = *m_views[i]->m_table;
        if (dirName(t.path()) != dir || &t.fileSystem() != &first.fileSystem()) return nullptr;
        journaled = journaled || t.durability() != Durability::kNone;
        syncs = syncs || t.durability() == Durability::kPowerCut;
    }
    if (!journaled) return nullptr;
    return std::make_unique<SharedJournal>(first.fileSystem(), dir, syncs);
}

// Views that lock at commit take their rows' locks now; a refusal is a fault.
void CommitPlan::takeRowLocks() {
    for (View* v : m_views) {
        if (v->m_options.locking != RowLocking::kAtCommit) continue;
        for (const auto& [id, p] : v->m_buffer) {
            if (!id.isStored() || v->m_locks.count(id.recno())) continue;
            Status st = v->lockStored(id.recno());
            if (st) m_lockedHere.emplace_back(v, id.recno());
            else fault(*v, id, st);
        }
    }
}

Status CommitPlan::releaseLocksTakenHere() {
    Status first;
    for (auto& [v, recno] : m_lockedHere) {
        Status st = v->releaseLock(recno);
        if (!st && first) first = st;
    }
    m_lockedHere.clear();
    return first;
}

void CommitPlan::prepare() {
    for (View* v : m_views) {
        for (const auto& [id, p] : v->m_buffer) {
            Final f{v, id, {}, {}};
            if (p.isNew()) {
                f.image = p.edited;
                f.image.recno = 0;
            } else {
                Status st = v->readRow(id.recno(), f.stored);
                if (!st) {
                    fault(*v, id, st);
                    continue;
                }
                f.image = mergedImage(*v->m_table, f.stored, p.edited, p.changed, p.deletedChanged);
            }
            m_finals.push_back(std::move(f));
        }
    }
}

// Candidate keys: against the tables, then between the rows of the commit.
void CommitPlan::checkKeys() {
    for (const Final& f : m_finals) {
        Status st = f.view->m_table->checkKeys(f.image);
        if (!st) fault(*f.view, f.id, st);
    }
    for (View* v : m_views) checkKeysBetweenRows(*v);
}

void CommitPlan::checkKeysBetweenRows(View& view) {
    Table& t = *view.m_table;
    if (!t.index()) return;
    for (Order* o : t.index()->orders()) {
        if (!o->candidate()) continue;
        const FieldInfo& field = t.field(o->field());
        std::map<std::string, const Final*> taken;
        for (const Final& f : m_finals) {
            if (f.view != &view) continue;
            std::string key = orderKey(field, t.rawField(f.image, o->field()));
            if (!f.stored.bytes.empty() && key == orderKey(field, t.rawField(f.stored, o->field()))) continue;
            auto [at, fresh] = taken.emplace(std::move(key), &f);
            if (fresh) continue;
            Status dup{Code::kDuplicateKey,
                       "Référence en double dans le champ « " + field.name + " » de « " + t.path() + " »"};
            fault(view, at->second->id, dup);
            fault(view, f.id, dup);
        }
    }
}

// The rows into their tables' batches: a failure here changes no file.
Status CommitPlan::write() {
    for (Final& f : m_finals) {
        Table& t = *f.view->m_table;
        Status st;
        if (f.id.isNew()) {
            st = t.appendRecord(f.image);
        } else {
            f.image.recno = f.id.recno();
            st = t.writeRecord(f.image);
        }
        if (!st) {
            fault(*f.view, f.id, st);
            return refusal();
        }
    }
    return {};
}

Status CommitPlan::run(std::map<View*, std::vector<std::pair<RowId, Record>>>& written) {
    GARDALIS_RETURN_IF_ERROR(beginCommits());
    takeRowLocks();
    prepare();
    checkKeys();
    Status st = m_faults.empty() ? write() : refusal();
    if (st) st = endCommits();
    else abandonCommits();
    if (!st) {
        // Nothing is written; the rows stay pending, with the locks they had before.
        return withCleanup(st, releaseLocksTakenHere());
    }
    for (Final& f : m_finals) written[f.view].emplace_back(f.id, std::move(f.image));
    return {};
}

// ---------------------------------------------------------------- session and view

Status Session::commit(const std::vector<View*>& views) {
    m_faults.clear();
    std::vector<View*> taking;
    for (View* v : views) {
        if (!v || &v->m_session != this)
            return {Code::kInvalidArgument, "Validation de vues d'une autre session"};
        if (std::find(taking.begin(), taking.end(), v) == taking.end()) taking.push_back(v);
    }
    std::vector<View*> changed;
    for (View* v : taking) {
        v->m_faults.clear();
        if (!v->hasChanges()) continue;
        for (View* other : changed)
            if (normalPath(other->m_table->path()) == normalPath(v->m_table->path()))
                return {Code::kInvalidArgument, "Les vues « " + other->alias() + " » et « " + v->alias() +
                                                    " » de la même table ne se valident pas ensemble"};
        changed.push_back(v);
    }
    std::map<View*, std::vector<std::pair<RowId, Record>>> written;
    Status st = changed.empty() ? Status() : CommitPlan(changed, m_faults).run(written);
    if (!m_faults.empty()) {
        for (View* v : taking)
            for (const auto& f : m_faults)
                if (f.alias == v->alias()) v->m_faults.push_back(f);
    }
    const bool committed = changed.empty() || !written.empty();
    if (committed) {
        // Committed (or nothing to write): every view leaves its rows and locks.
        for (View* v : taking) {
            Status done = v->commitDone(written[v]);
            if (st) st = done;
        }
    }
    return st;
}

Status View::commit() { return m_session.commit({this}); }

Status View::commitDone(const std::vector<std::pair<RowId, Record>>& written) {
    Status unlocked;
    while (!m_locks.empty()) {
        Status st = releaseLock(*m_locks.begin());
        if (!st && unlocked) unlocked = st;
    }
    std::map<uint32_t, uint32_t> recnoOfSerial;
    const std::pair<RowId, Record>* currentRow = nullptr;
    for (const auto& w : written) {
        if (w.first.isNew()) recnoOfSerial[w.first.serial()] = w.second.recno;
        if (w.first == m_current) currentRow = &w;
    }
    std::vector<uint32_t> listed;
    for (uint32_t serial : m_rows.pending())
        if (recnoOfSerial.count(serial)) listed.push_back(recnoOfSerial[serial]);
    m_rows.pendingCommitted(listed);
    m_buffer.clear();
    forgetDecoded();
    GARDALIS_RETURN_IF_ERROR(unlocked);
    if (currentRow) return moveTo(RowId::stored(currentRow->second.recno), currentRow->second);
    return {};
}

}  // namespace gardalis::xbase
