/*
 * Keeps the three filter conditions in step with their controls on the page. A header click gives
 * a field to a slot, the boxes set its operator, and typing or Enter makes its draft, the
 * condition the next filter will use; the runFilter hook then has the list filtered. Slots depend
 * on those before them: assigning a field to one or making its draft frees the later ones.
 * Operator ticks live only in the check boxes and are read back from there, while field, caption
 * and draft live in m_slots.
 */
#include "recordform/filter_panel.h"

#include "grid/cell_text.h"

namespace gardalis::recordform {

namespace {

const QString kBlank = QStringLiteral(" ");
const QString kDatePlaceholder = QStringLiteral("jj/mm/aaaa");
const QString kAnd = QStringLiteral("et ");

}  // namespace

FilterPanel::FilterPanel(ListPage& page, grid::RowSource& source, forms::Dialogs& dialogs, Hooks hooks)
    : m_page(page), m_source(source), m_dialogs(dialogs), m_hooks(std::move(hooks)) {
    for (int slot = 0; slot < 3; ++slot) connectControls(slot);
}

void FilterPanel::connectControls(int slot) {
    const ConditionControls& c = m_page.conditions[size_t(slot)];
    // The slot number is captured by value, as the lambda runs long after this call has returned.
    connect(c.value, &ConditionValueEdit::focused, this, [this, slot] { valueFocused(slot); });
    connect(c.value, &ConditionValueEdit::entered, this, [this, slot] { enter(slot); });
    // textEdited fires for the user's edits only, so the setText calls of this class never come
    // back through typed() and make no draft.
    connect(c.value, &QLineEdit::textEdited, this, [this, slot](const QString& t) { typed(slot, t); });
    const std::pair<QCheckBox*, OperatorBox> boxes[] = {
        {c.greater, OperatorBox::kGreater}, {c.equal, OperatorBox::kEqual}, {c.less, OperatorBox::kLess}};
    for (const auto& [box, which] : boxes) {
        const OperatorBox op = which;
        // clicked, unlike toggled, is not emitted by setChecked; setTicks can thus set all three
        // boxes without calling tick again.
        connect(box, &QCheckBox::clicked, this, [this, slot, op](bool on) { tick(slot, op, on); });
    }
}

// A free slot has no field to look up, so it is answered before the source is asked.
FieldKind FilterPanel::kindOf(const QString& field) const {
    return field == kNoField ? FieldKind::kOther : fieldKindOf(typeOf(field));
}

char FilterPanel::typeOf(const QString& field) const {
    const int index = m_source.fieldIndex(field);
    // '?' is no known type letter: fieldKindOf sends it to kOther, and Enter on such a field ends
    // in buildCondition's refusal.
    return index < 0 ? '?' : m_source.fields()[size_t(index)].type;
}

OperatorTicks FilterPanel::ticks(int slot) const {
    const ConditionControls& c = m_page.conditions[size_t(slot)];
    return {c.greater->isChecked(), c.equal->isChecked(), c.less->isChecked()};
}

xbase::Filter FilterPanel::conditions() const {
    xbase::Filter filter;
    for (const Slot& s : m_slots) {
        // Stops at the first gap rather than skipping it. If conditions 1 and 2 both have a field
        // but only 2 was entered, the filter is empty, not condition 2 alone.
        if (!s.draft) break;
        filter.push_back(*s.draft);
    }
    return filter;
}

ConditionValueEdit* FilterPanel::lastValueBox() const {
    return m_page.conditions[size_t(m_lastSlot)].value;
}

void FilterPanel::blankTexts() {
    for (const ConditionControls& c : m_page.conditions) {
        c.caption->setText(kBlank);
        c.value->setText(kBlank);
    }
}

// Clears fields, captions and drafts but leaves visibility, ticks and the selected field as they
// are; switchOff hides the controls itself.
void FilterPanel::reset() {
    blankTexts();
    for (Slot& s : m_slots) s = Slot{};
    m_lastSlot = 0;
}

void FilterPanel::switchOn() {
    reset();
    m_filterMode = true;
    m_page.filterToggle->setChecked(true);
    m_page.lblSelect->show();
}

void FilterPanel::switchOff() {
    reset();
    m_filterMode = false;
    m_page.filterToggle->setChecked(false);
    for (const ConditionControls& c : m_page.conditions) {
        for (QWidget* w : {static_cast<QWidget*>(c.caption), static_cast<QWidget*>(c.value),
                           static_cast<QWidget*>(c.phrase), static_cast<QWidget*>(c.greater),
                           static_cast<QWidget*>(c.equal), static_cast<QWidget*>(c.less),
                           static_cast<QWidget*>(c.captionFrame), static_cast<QWidget*>(c.valueFrame)})
            w->hide();
    }
    m_page.lblSelect->hide();
}

// A freed condition is hidden whole, operator boxes and frames included,
// and loses what it held, so that the filter never holds a condition the
// screen does not show.
void FilterPanel::freeSlot(int slot) {
    // The value box keeps its old text while hidden; showSlot blanks it before the slot is used
    // again.
    m_slots[size_t(slot)] = Slot{};
    const ConditionControls& c = m_page.conditions[size_t(slot)];
    c.caption->setText(kBlank);
    for (QWidget* w : {static_cast<QWidget*>(c.caption), static_cast<QWidget*>(c.value),
                       static_cast<QWidget*>(c.phrase), static_cast<QWidget*>(c.greater),
                       static_cast<QWidget*>(c.equal), static_cast<QWidget*>(c.less),
                       static_cast<QWidget*>(c.captionFrame), static_cast<QWidget*>(c.valueFrame)})
        w->hide();
}

void FilterPanel::freeAfter(int slot) {
    for (int later = slot + 1; later < 3; ++later) freeSlot(later);
}

void FilterPanel::assign(const QString& field, const QString& caption) {
    const auto slot = chooseCondition({m_slots[0].holder, m_slots[1].holder, m_slots[2].holder}, field);
    // All three slots hold other fields: the click changes nothing, and no condition is replaced.
    if (!slot) return;
    showSlot(*slot, field, caption);
}

// Gives a slot its field and starts it afresh. Whatever the slot held is lost, even when the same
// header is clicked again, so a caller that has a value or a draft to put in must do so after this
// call.
void FilterPanel::showSlot(int slot, const QString& field, const QString& caption) {
    Slot& s = m_slots[size_t(slot)];
    s.holder = field;
    s.caption = caption;
    s.draft.reset();  // the value box is blank again: it holds no condition
    const ConditionControls& c = m_page.conditions[size_t(slot)];
    // The "et " joins the conditions on the screen only; s.caption stays without it, since
    // messages quote the caption.
    c.caption->setText(slot == 0 ? caption : kAnd + caption);
    m_page.lblSelect->hide();
    const bool date = typeOf(field) == 'D';
    c.value->setPlaceholderText(date ? kDatePlaceholder : QString());
    c.value->setProperty("format", date ? QStringLiteral("YS") : QString());
    // Choosing a field again for condition 1 thus drops conditions 2 and 3 as well.
    freeAfter(slot);
    for (QWidget* w : {static_cast<QWidget*>(c.caption), static_cast<QWidget*>(c.value),
                       static_cast<QWidget*>(c.phrase), static_cast<QWidget*>(c.greater),
                       static_cast<QWidget*>(c.equal), static_cast<QWidget*>(c.less),
                       static_cast<QWidget*>(c.captionFrame), static_cast<QWidget*>(c.valueFrame)})
        w->show();
    c.value->setText(kBlank);
    c.value->setFocus();
    // The focus may not arrive (a window not active): its step runs all the same.
    valueFocused(slot);
}

// With no `enabled` given, the boxes keep the enabled state that the last focus step gave them.
void FilterPanel::setTicks(int slot, OperatorTicks t, std::optional<bool> enabled) {
    const ConditionControls& c = m_page.conditions[size_t(slot)];
    c.greater->setChecked(t.greater);
    c.equal->setChecked(t.equal);
    c.less->setChecked(t.less);
    if (enabled)
        for (QCheckBox* box : {c.greater, c.equal, c.less}) box->setEnabled(*enabled);
}

// May run twice for one click, from the focus signal and from showSlot. The second run changes
// nothing: the ticks are either fixed by the kind of field or handed back as they were.
void FilterPanel::valueFocused(int slot) {
    const OperatorState state = operatorStateOnFocus(kindOf(m_slots[size_t(slot)].holder), ticks(slot));
    setTicks(slot, state.ticks, state.enabled);
}

void FilterPanel::tick(int slot, OperatorBox box, bool on) {
    // Qt has already switched the clicked box when this runs, so ticks() includes the new state;
    // withTick's part is to clear the opposite box. The slot's draft keeps its former operator
    // until Enter makes a new one.
    const OperatorTicks t = withTick(ticks(slot), box, on);
    setTicks(slot, t);
    m_page.conditions[size_t(slot)].phrase->setText(phraseOf(t));
    m_page.conditions[size_t(slot)].value->setFocus();
}

// Emptied text still makes a draft, with an empty value, so the slot counts as set in
// conditions(). The operator is equality whatever the boxes show, as in textCondition.
void FilterPanel::textDraft(int slot, const QString& text) {
    Slot& s = m_slots[size_t(slot)];
    s.draft = xbase::Condition{s.holder.toStdString(), xbase::CompareOp::kEqual,
                               text.trimmed().toStdString(), {}};
    m_lastSlot = slot;
    freeAfter(slot);
}

void FilterPanel::typed(int slot, const QString& text) {
    const Slot& s = m_slots[size_t(slot)];
    const FieldKind kind = kindOf(s.holder);
    // Numbers, dates and truth words wait for Enter: half typed, "12/0" is no date yet, and each
    // letter would bring a refusal or a warning.
    if (s.holder == kNoField || kind == FieldKind::kNumber || kind == FieldKind::kDate ||
        kind == FieldKind::kLogical)
        return;
    textDraft(slot, text);
    // Filtering at each letter takes the place of the type-ahead search; the two never run for the
    // same keystroke.
    if (m_hooks.filterWhileTyping) {
        if (m_hooks.runFilter) m_hooks.runFilter();
        return;
    }
    xbase::View& view = m_source.view();
    // The seek goes through the view's current order, so it means something only when the list is
    // sorted on this very field. Otherwise the draft is made and the current row stays put.
    if (QString::fromStdString(view.orderName()) == s.holder) {
        // Type-ahead: the first row of the list that begins with the text.
        xbase::Status st = view.seek(text.trimmed().toStdString());
        static_cast<void>(st);  // a failed search leaves no current row, as a miss does
        if (m_hooks.rowMoved) m_hooks.rowMoved();
    }
}

void FilterPanel::setCondition(int slot, const QString& field, const QString& caption,
                               const xbase::Condition& condition) {
    // Comes first because it blanks the box, drops the draft and frees the later slots; done last,
    // it would wipe out everything set below.
    showSlot(slot, field, caption);
    const int index = m_source.fieldIndex(field);
    // For a field the source does not know, the box stays blank but the condition is stored all
    // the same.
    if (index >= 0)
        m_page.conditions[size_t(slot)].value->setText(
            grid::valueText(m_source.fields()[size_t(index)], condition.value).trimmed());
    const OperatorTicks ticks = ticksOf(condition.op);
    setTicks(slot, ticks);
    m_page.conditions[size_t(slot)].phrase->setText(phraseOf(ticks));
    m_slots[size_t(slot)].draft = condition;
    m_lastSlot = slot;
}

bool FilterPanel::enter(int slot) {
    const Slot& s = m_slots[size_t(slot)];
    if (s.holder == kNoField) return false;
    const ConditionControls& c = m_page.conditions[size_t(slot)];
    const FieldKind kind = kindOf(s.holder);
    // Text and memo values take the same path as typing and are never refused.
    if (kind == FieldKind::kText || kind == FieldKind::kMemo) {
        textDraft(slot, c.value->text());
    } else {
        const BuiltCondition built = buildCondition({s.holder, s.caption, typeOf(s.holder), ticks(slot),
                                                     c.value->text()});
        // Shown before the condition is tested, since a logical value can bring both: "abc" warns,
        // then filters on true.
        if (!built.message.isEmpty())
            m_dialogs.inform(forms::MessageIcon::kExclamation, QString(), built.message);
        // The slot's earlier draft and the later slots are untouched at this point, which is what
        // leaves the filter as it was.
        if (!built.condition) return false;
        // After "abc" in a logical field the box reads "VRAI", matching the condition really
        // applied.
        if (!built.boxText.isEmpty()) c.value->setText(built.boxText);
        m_slots[size_t(slot)].draft = built.condition;
        m_lastSlot = slot;
        freeAfter(slot);
    }
    if (m_hooks.runFilter) m_hooks.runFilter();
    return true;
}

}  // namespace gardalis::recordform
