// The record page of the record form set: navigation, edit mode, save,
// cancel and the deletion of one record.
#include <QTabWidget>
#include <functional>

#include "recordform/record_form_set.h"
#include "core/context/app_context.h"
#include "core/context/errors.h"

namespace gardalis::recordform {

namespace {

using forms::MessageIcon;

// The save's own error handler, in force for its commit only.
class SaveErrorHandler {
public:
    explicit SaveErrorHandler(core::AppContext& ctx) : m_ctx(ctx) {
        // The row stays as typed: the user corrects it or cancels.
        m_ctx.errors().install([this](const core::ErrorFacts& facts) { core::gesterr(m_ctx, facts, {}); });
    }
    ~SaveErrorHandler() { m_ctx.errors().clear(); }
    SaveErrorHandler(const SaveErrorHandler&) = delete;
    SaveErrorHandler& operator=(const SaveErrorHandler&) = delete;

private:
    core::AppContext& m_ctx;
};

}  // namespace

// ------------------------------------------------------------ navigation

void RecordFormSet::goToRow(int row) {
    if (xbase::Status st = m_rows->moveToRow(row); !st) showError(st);
    refresh();
}

void RecordFormSet::goFirst() {
    if (!m_main || m_mode == Mode::kEdit || m_rows->rowCount() == 0) return;
    goToRow(0);
}

void RecordFormSet::goPrevious() {
    if (!m_main || m_mode == Mode::kEdit || m_rows->rowCount() == 0) return;
    const int row = m_rows->currentRow();
    if (row > 0) goToRow(row - 1);
    else if (row < 0 && m_main->recno() == 0) goToRow(m_rows->rowCount() - 1);  // from past the end
    else refresh();
}

void RecordFormSet::goNext() {
    if (!m_main || m_mode == Mode::kEdit || m_rows->rowCount() == 0) return;
    const int row = m_rows->currentRow();
    if (row >= 0) goToRow(std::min(row + 1, m_rows->rowCount() - 1));
    else refresh();
}

void RecordFormSet::goLast() {
    if (!m_main || m_mode == Mode::kEdit || m_rows->rowCount() == 0) return;
    goToRow(m_rows->rowCount() - 1);
}

// ------------------------------------------------------------ edit mode

bool RecordFormSet::modify() {
    return enterEditMode(EditEntry::kModify);
}

// New rows need no current row and lock none: they are nobody else's yet.
bool RecordFormSet::enterEditMode(EditEntry entry) {
    if (!m_main) return false;
    if (m_mode == Mode::kEdit) return true;
    const bool modifying = entry == EditEntry::kModify;
    if (m_deletionMode || (modifying && m_main->recno() == 0) || !mayChange() || !beforeModify())
        return false;
    if (modifying) {
        // The row is locked before anything changes, and read again under the lock.
        if (xbase::Status st = m_rows->lockCurrent(); !st) {
            if (st.code() == xbase::Code::kAccessDenied)
                m_ctx.dialogs().inform(MessageIcon::kExclamation, QStringLiteral("Gardalis"), kLockedElsewhere);
            else
                showError(st);
            return false;
        }
        if (xbase::Status st = m_main->refresh(); !st) showError(st);
        if (xbase::Status st = m_recordPage->load(*m_main); !st) showError(st);
    }
    m_mode = Mode::kEdit;
    showModeControls(Mode::kEdit);
    refresh();
    emit modeChanged(m_mode);
    afterModify();
    return true;
}

// The buttons, pages and close button of a mode, and the look of the
// record page's controls.
void RecordFormSet::showModeControls(Mode mode) {
    const bool edit = mode == Mode::kEdit;
    QTabWidget* frame = m_window->pageframe();
    frame->setTabEnabled(frame->indexOf(m_listPage), !edit);
    RecordPage* r = m_recordPage;
    for (QWidget* w : {r->cmdValid, r->cmdAnnul, r->cmdSupprFiche}) w->setVisible(edit);
    for (QWidget* w : {r->cmdNelleFiche, r->cmdModif}) w->setVisible(!edit);
    for (QWidget* w : {r->btnDeb, r->btnPrec, r->btnSuiv, r->btnFin}) w->setEnabled(!edit);
    m_window->closeButton()->setEnabled(!edit);
    applyMode(*r, mode, m_definition.plain ? kPlainEditBackground : kEditBackground);
}

void RecordFormSet::leaveEditMode() {
    showModeControls(Mode::kView);
    m_rows->unlockLocked();
    const bool changed = m_mode != Mode::kView;
    m_mode = Mode::kView;
    if (changed) emit modeChanged(m_mode);
}

// ------------------------------------------------------------ save and cancel

SaveOutcome RecordFormSet::save() {
    SaveContext context;
    return save(context);
}

SaveOutcome RecordFormSet::save(SaveContext& context) {
    SaveOutcome outcome;
    if (!m_main || !mayChange() || !beforeSave(context)) {
        outcome.refused = true;
    } else {
        outcome = frameworkSave(context);
    }
    afterSave(context, outcome);
    return outcome;
}

// Writes all or nothing; on failure the page stays in edit mode with what
// the user typed, the table unchanged.
SaveOutcome RecordFormSet::frameworkSave(const SaveContext&) {
    if (auto refusal = m_recordPage->write(*m_main)) {
        m_ctx.dialogs().inform(MessageIcon::kExclamation, QStringLiteral("Erreur"),
                               QString::fromStdString(refusal->status.message()));
        if (refusal->control) refusal->control->setFocus();
        SaveOutcome outcome;
        outcome.errorCode = refusal->status.number();
        outcome.message = QString::fromStdString(refusal->status.message());
        return outcome;
    }
    std::vector<xbase::View*> with;
    const xbase::Status staged = stageWithSave(with);
    SaveOutcome outcome;
    if (staged) {
        outcome = commitMain(with);
    } else {
        showError(staged);
        outcome.errorCode = staged.number();
        outcome.message = QString::fromStdString(staged.message());
    }
    if (!outcome.saved) {
        // Staged again at the next save, from what the page holds then.
        for (xbase::View* view : with) {
            if (xbase::Status st = view->revertAll(); !st) showError(st);
        }
        return outcome;
    }
    m_rowBeforeNew.reset();
    leaveEditMode();
    reloadRows();
    recount(true);
    refresh();
    return outcome;
}

SaveOutcome RecordFormSet::commitMain(const std::vector<xbase::View*>& with) {
    SaveOutcome outcome;
    SaveErrorHandler handler(m_ctx);
    std::vector<xbase::View*> views{m_main};
    views.insert(views.end(), with.begin(), with.end());
    const xbase::Status st = commitViews(views);
    if (st) {
        outcome.saved = true;
        return outcome;
    }
    outcome.errorCode = st.number();
    outcome.message = QString::fromStdString(st.message());
    for (const xbase::CommitFault& fault : m_main->commitFaults()) outcome.failedRows.push_back(fault.row);
    m_ctx.errors().raise(core::ErrorFacts::of(st));
    return outcome;
}

xbase::Status RecordFormSet::commitViews(const std::vector<xbase::View*>& views) {
    struct Lent {
        xbase::View* holder;
        uint32_t recno;
    };
    std::vector<Lent> lent;
    for (forms::Form* form : m_ctx.forms().openForms()) {
        auto* other = dynamic_cast<RecordFormSet*>(form);
        if (!other || other == this || !other->m_main || other->m_mode != Mode::kEdit) continue;
        for (xbase::View* view : views) {
            if (view->description().path() != other->m_main->description().path()) continue;
            for (const xbase::RowId& row : view->changedRows())
                if (row.isStored() && other->m_main->holdsLock(row.recno())) lent.push_back({other->m_main, row.recno()});
        }
    }
    std::function<xbase::Status(size_t)> commitFrom = [&](size_t i) -> xbase::Status {
        if (i == lent.size()) return m_session.commit(views);
        return lent[i].holder->lendRowLock(lent[i].recno, [&] { return commitFrom(i + 1); });
    };
    return commitFrom(0);
}

void RecordFormSet::cancel() {
    if (!m_main || !beforeCancel()) return;
    const bool newRow = m_main->rowId().isNew();
    // Every pending row goes, a whole run of copies included.
    if (xbase::Status st = m_main->revertAll(); !st) showError(st);
    leaveEditMode();
    if (newRow) {
        reloadRows();
        showRowBeforeNew();
    }
    m_rowBeforeNew.reset();
    refresh();
    afterCancel();
}

// ------------------------------------------------------------ deleting a record

void RecordFormSet::deleteRecord() {
    if (!m_main || m_mode != Mode::kEdit || !mayChange() || !beforeDeleteRecord()) return;
    if (!m_ctx.dialogs().askYesNo(MessageIcon::kInformation, QStringLiteral("Attention"),
                                  QStringLiteral("Etes vous certain de vouloir supprimer cette fiche ?")))
        return;
    const int row = m_rows->currentRow();
    if (xbase::Status st = m_main->setDeleted(true); !st) {
        showError(st);
        return;
    }
    // What goes with the record is staged once its deletion is confirmed
    // and written in the same commit: all of it or nothing.
    std::vector<xbase::View*> with;
    const xbase::Status staged = stageWithDeletion(with);
    if (!staged) showError(staged);
    if (!staged || !commitMain(with).saved) {
        // Nothing went: the mark is taken back and the page stays as it was.
        if (xbase::Status st = m_main->setDeleted(false); !st) showError(st);
        for (xbase::View* view : with) {
            if (xbase::Status st = view->revertAll(); !st) showError(st);
        }
        return;
    }
    reloadRows();
    // The next row takes the deleted one's place; after the last, the new last.
    goToRow(row >= 0 && row < m_rows->rowCount() ? row : m_rows->rowCount() - 1);
    // What was typed for the deleted row is not saved into the next one.
    if (xbase::Status st = m_recordPage->load(*m_main); !st) showError(st);
    SaveContext ends;
    ends.endsDeletion = true;
    static_cast<void>(save(ends));  // the save's outcome goes to the form's afterSave
    afterDeleteRecord();
}

}  // namespace gardalis::recordform
