// New records and copies of the record form set: each new row takes the
// next reference of the form's counter before edit mode starts, so that a
// reference that cannot be taken leaves the form as it was.
#include <QTabWidget>

#include "core/context/app_context.h"
#include "recordform/form_services.h"
#include "recordform/numbering.h"
#include "recordform/record_form_set.h"

namespace gardalis::recordform {

namespace {

using forms::MessageIcon;

const QString kNothingToCopy = QStringLiteral("La liste est vide : il n'y a pas de fiche à copier.");
const QString kCopyQuestion = QStringLiteral("Voulez-vous faire un double de cette fiche ?");

}  // namespace

void RecordFormSet::connectNewControls() {
    QToolButton* button = m_recordPage->cmdNelleFiche;
    connect(button, &QToolButton::clicked, this, [this] { newRecord(); });
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QWidget::customContextMenuRequested, this,
            [this, button](const QPoint& pos) { copyRecord(button->mapToGlobal(pos)); });
}

// ------------------------------------------------------------ New

bool RecordFormSet::newRecord() {
    if (!m_main || m_mode == Mode::kEdit || m_deletionMode || !mayChange() || !beforeNew()) return false;
    const bool made = newRecordStep();
    afterNew(made);
    return made;
}

bool RecordFormSet::frameworkNewRecord() {
    const std::optional<QString> reference = takeReference();
    if (!reference) return false;
    const xbase::RowId before = m_main->rowId();
    if (!enterEditMode(EditEntry::kNewRows)) return false;
    m_rowBeforeNew = before;
    if (xbase::Status st = appendRow(*reference, nullptr); !st) {
        showError(st);
        dropNewRows();
        return false;
    }
    showNewRows();
    return true;
}

bool RecordFormSet::frameworkNewRow(const QString& key) {
    const xbase::RowId before = m_main->rowId();
    if (!enterEditMode(EditEntry::kNewRows)) return false;
    m_rowBeforeNew = before;
    xbase::Status st = m_main->appendBlank();
    if (st && !key.isNull()) st = m_main->set(0, xbase::Value(key.toStdString()));
    if (!st) {
        showError(st);
        dropNewRows();
        return false;
    }
    showNewRows();
    return true;
}

std::optional<QString> RecordFormSet::takeReference() {
    if (!m_definition.counter.isEmpty()) return takeCounterReference(m_ctx, m_definition.counter);
    // A form without a counter numbers after the highest reference of its
    // table, so that its new rows never take one already held.
    auto next = referenceAfterHighest(*m_main);
    if (!next) {
        showError(next.status());
        return std::nullopt;
    }
    return QString::fromStdString(*next);
}

xbase::Status RecordFormSet::appendRow(const QString& reference, const xbase::NamedValues* copy) {
    GARDALIS_RETURN_IF_ERROR(m_main->appendBlank());
    if (copy) GARDALIS_RETURN_IF_ERROR(m_main->gather(*copy));
    return m_main->set(0, xbase::Value(reference.toStdString()));
}

void RecordFormSet::showNewRows() {
    if (xbase::Status st = m_main->setShowDeleted(false); !st) showError(st);
    reloadRows();
    recount(false);
    if (xbase::Status st = m_recordPage->load(*m_main); !st) showError(st);
    refresh();
    m_recordPage->cmdSupprFiche->hide();
}

void RecordFormSet::dropNewRows() {
    if (xbase::Status st = m_main->revertAll(); !st) showError(st);
    leaveEditMode();
    reloadRows();
    showRowBeforeNew();
    m_rowBeforeNew.reset();
    refresh();
}

void RecordFormSet::showRowBeforeNew() {
    const xbase::RowId row = m_rowBeforeNew.value_or(xbase::RowId());
    xbase::Status st = row.isStored() ? m_main->goTo(row) : m_main->top();
    if (!st) showError(st);
    recount(false);
}

// The plain form asks whether the row shown is copied; its memo fields
// never are.
bool RecordFormSet::frameworkPlainNew() {
    const xbase::RowId before = m_main->rowId();
    std::vector<std::string> plainFields;
    for (const xbase::FieldInfo& f : m_main->description().fields())
        if (!f.isMemo()) plainFields.push_back(f.name);
    auto copy = before.isStored() ? m_main->scatter(plainFields)
                                  : xbase::Result<xbase::NamedValues>(xbase::NamedValues());
    if (!copy) {
        showError(copy.status());
        return false;
    }
    // Every row, in reference order, the highest last.
    xbase::Status st = m_rows->clearFilter();
    if (st) st = m_main->setOrder(m_main->description().field(0).name);
    if (st) st = m_main->refreshRows();
    if (st) st = m_main->bottom();
    if (!st) showError(st);
    const bool empty = m_main->eof();
    const std::optional<QString> reference = takeReference();
    if (!reference || !enterEditMode(EditEntry::kNewRows)) {
        reloadRows();
        recount(false);
        refresh();
        return false;
    }
    m_rowBeforeNew = before;
    const bool copied = !empty && !copy->empty() &&
                        m_ctx.dialogs().askYesNo(MessageIcon::kQuestion, QStringLiteral("Gagner du temps"),
                                                 kCopyQuestion, /*defaultNo=*/true);
    if (xbase::Status added = appendRow(*reference, copied ? &*copy : nullptr); !added) {
        showError(added);
        dropNewRows();
        return false;
    }
    showNewRows();
    return true;
}

// ------------------------------------------------------------ copies

void RecordFormSet::copyRecord(const QPoint& at) {
    if (!m_main || m_mode == Mode::kEdit || m_deletionMode) return;
    copiesStep(at);
}

// A form that names no counter makes no copies.
void RecordFormSet::frameworkCopies(const QPoint& at) {
    if (m_definition.counter.isEmpty()) return;
    if (!m_main->rowId().isStored() || m_rows->rowCount() == 0) {
        m_ctx.dialogs().inform(MessageIcon::kInformation, QStringLiteral("Gardalis"), kNothingToCopy);
        return;
    }
    const int copies = FormServices::of(m_ctx).copies().chooseCopies(m_window.get(), at);
    if (copies > 0) makeCopies(copies);
}

bool RecordFormSet::makeCopies(int copies) {
    if (!m_main || m_mode == Mode::kEdit || m_deletionMode || copies <= 0) return false;
    if (!m_main->rowId().isStored() || !mayChange()) return false;
    copies = std::min(copies, kMaxCopies);
    // Every field, memo texts included, as the current row holds them.
    auto fields = m_main->scatter();
    if (!fields) {
        showError(fields.status());
        return false;
    }
    // The first reference before edit mode, as for New.
    std::optional<QString> reference = takeReference();
    if (!reference) return false;
    const xbase::RowId before = m_main->rowId();
    if (!enterEditMode(EditEntry::kNewRows)) return false;
    m_rowBeforeNew = before;
    for (int i = 0; i < copies; ++i) {
        // Each copy has its own reference; a run cut short goes whole.
        if (i > 0) reference = takeReference();
        xbase::Status st = reference ? appendRow(*reference, &*fields) : xbase::Status();
        if (!reference || !st) {
            if (!st) showError(st);
            dropNewRows();
            return false;
        }
    }
    showNewRows();
    return true;
}

}  // namespace gardalis::recordform
