// The list page of the record form set: filter mode, the filter button
// and list deletion.
#include <QTabWidget>

#include "recordform/record_form_set.h"
#include "core/context/app_context.h"

namespace gardalis::recordform {

namespace {

using forms::MessageIcon;

constexpr std::chrono::milliseconds kFilterWaitTime{5000};

QString deleteAllQuestion(size_t rows) {
    const QString count =
        rows == 1 ? QStringLiteral("1 enregistrement sera supprimé.")
                  : QStringLiteral("%1 enregistrements seront supprimés.").arg(rows);
    return QStringLiteral("Etes vous certain de vouloir\nsupprimer l'ensemble des enregistrements\n"
                          "correspondant au filtre,\nc'est à dire tout ce qui apparait actuellement "
                          "dans ce tableau ?\n\n") +
           count;
}

}  // namespace

// ------------------------------------------------------------ filter

void RecordFormSet::toggleFilterMode() {
    if (!m_main) return;
    const bool on = !filterMode();
    if (on) {
        // The filter in force stays until a condition replaces it.
        m_filter->switchOn();
    } else {
        m_filter->switchOff();
        if (xbase::Status st = m_rows->clearFilter(); !st) showError(st);
    }
    if (xbase::Status st = m_main->top(); !st) showError(st);
    reloadRows();
    recount(true);
    refresh();
    afterFilterToggle(on);
}

void RecordFormSet::applyFilter() {
    applyFilter({});
}

void RecordFormSet::applyFilter(const xbase::Filter& ownConditions) {
    if (!m_main) return;
    xbase::Filter conditions = m_filter->conditions();
    if (!conditions.empty()) conditions.insert(conditions.end(), ownConditions.begin(), ownConditions.end());
    applyListFilter(conditions);
}

void RecordFormSet::applyListFilter(const xbase::Filter& conditions) {
    if (!m_main) return;
    if (!m_definition.plain)
        m_ctx.dialogs().wait(kFilterWait, m_ctx.clock().waitDuration(kFilterWaitTime), forms::WaitStyle::kNoWait);
    if (!conditions.empty()) {
        if (xbase::Status st = m_rows->setFilter(conditions); !st) {
            // The value does not suit its field: the filter in force stays.
            showError(st);
            return;
        }
        grid().setFocus();
        if (!m_filter->lastValueBox()->isHidden()) m_filter->lastValueBox()->setFocus();
    }
    if (xbase::Status st = m_main->top(); !st) showError(st);
    reloadRows();
    recount(false);
    refresh();
}

// ------------------------------------------------------------ deletion

void RecordFormSet::enterDeletionMode() {
    if (!m_main || m_mode == Mode::kEdit || m_deletionMode || !mayChange()) return;
    m_deletionMode = true;
    QTabWidget* frame = m_window->pageframe();
    m_window->closeButton()->setEnabled(false);
    frame->setTabEnabled(frame->indexOf(m_recordPage), false);
    m_listPage->cmdValid->show();
    m_listPage->cmdSuptout->show();
    m_listPage->command4->show();
    grid().setDeletionMarksShown(true);
    if (xbase::Status st = m_main->setShowDeleted(true); !st) showError(st);
    reloadRows();
    m_listPage->cmdSuppr->hide();
    m_listPage->cmdImpr->setEnabled(false);
    refresh();
}

// The rows the list shows that are not deleted yet: what the question counts.
std::vector<uint32_t> RecordFormSet::shownRowsToDelete() {
    std::vector<uint32_t> rows;
    for (int r = 0; r < m_rows->rowCount(); ++r) {
        const grid::RowData row = m_rows->read(r);
        if (row.status && !row.deleted && row.recno != 0) rows.push_back(row.recno);
    }
    return rows;
}

void RecordFormSet::markAndCommit(const std::vector<uint32_t>& rows) {
    const uint32_t current = m_main->recno();
    xbase::Status st;
    for (uint32_t recno : rows) {
        st = m_main->goTo(recno);
        if (st) st = m_main->setDeleted(true);
        if (!st) break;
    }
    if (!st) {
        // Not one row goes when one of them cannot be marked.
        showError(st);
        if (xbase::Status back = m_main->revertAll(); !back) showError(back);
    } else if (!commitMain().saved) {
        if (xbase::Status back = m_main->revertAll(); !back) showError(back);
    }
    if (current != 0) {
        if (xbase::Status back = m_main->goTo(current); !back) showError(back);
    }
}

void RecordFormSet::frameworkDeleteAll() {
    if (!m_main || !m_deletionMode || !mayChange()) return;
    // The filter stays in force while the question is open, and exactly
    // the rows it counted go.
    const std::vector<uint32_t> rows = shownRowsToDelete();
    const bool yes =
        m_definition.plain
            ? m_ctx.dialogs().askYesNo(MessageIcon::kInformation, QStringLiteral("Attention"), kPlainDeleteAllQuestion)
            : m_ctx.dialogs().askYesNo(MessageIcon::kExclamation, QStringLiteral("Attention"),
                                       deleteAllQuestion(rows.size()));
    if (yes) {
        markAndCommit(rows);
        reloadRows();
        refresh();
    }
    m_listPage->cmdSuptout->hide();
    static_cast<void>(commitList());  // its outcome reaches the form through afterListCommit
    afterDeleteAll(yes);
}

void RecordFormSet::deleteAllShown() {
    deleteAllStep();
}

ListCommitOutcome RecordFormSet::commitList() {
    ListCommitOutcome outcome;
    if (!m_main) return outcome;
    const uint32_t remembered = m_main->recno();
    const int rememberedRow = m_rows->currentRow();
    const SaveOutcome written = commitMain();
    outcome.committed = written.saved;
    outcome.errorCode = written.errorCode;
    outcome.message = written.message;
    if (outcome.committed) {
        const std::vector<uint32_t> before = m_rows->recnos();
        leaveDeletionMode();
        reloadRows();
        recount(true);
        placeAfterListCommit(remembered, rememberedRow, before);
        refresh();
    }
    afterListCommit(outcome);
    return outcome;
}

void RecordFormSet::leaveDeletionMode() {
    m_listPage->cmdValid->hide();
    grid().setDeletionMarksShown(false);
    m_listPage->cmdSuptout->hide();
    m_listPage->command4->hide();
    m_listPage->cmdSuppr->show();
    m_listPage->cmdImpr->setEnabled(true);
    m_window->closeButton()->setEnabled(true);
    if (xbase::Status st = m_main->setShowDeleted(false); !st) showError(st);
    QTabWidget* frame = m_window->pageframe();
    frame->setTabEnabled(frame->indexOf(m_recordPage), true);
    m_deletionMode = false;
}

// The row that was current stays so when it is still listed; a row that
// went gives way to the next one listed before the commit, else to the
// one before it, else to none.
void RecordFormSet::placeAfterListCommit(uint32_t remembered, int rememberedRow,
                                         const std::vector<uint32_t>& before) {
    int target = m_rows->rowOf(remembered);
    for (size_t i = size_t(rememberedRow + 1); target < 0 && rememberedRow >= 0 && i < before.size(); ++i)
        target = m_rows->rowOf(before[i]);
    for (int i = rememberedRow - 1; target < 0 && i >= 0; --i) target = m_rows->rowOf(before[size_t(i)]);
    if (xbase::Status st = m_rows->moveToRow(target); !st) showError(st);
}

}  // namespace gardalis::recordform
