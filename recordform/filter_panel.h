// The list page's filter conditions: which field each of the three holds
// (Champ1 to Champ3, "rien" while free), the field of the header last
// clicked (ChampSel), the operator boxes and phrases, and the condition
// each value box makes. A condition's value is fixed when it is made, so
// what the list shows is what the boxes said when Enter was pressed.
#pragma once

#include <QObject>
#include <array>
#include <functional>
#include <optional>

#include "grid/row_source.h"
#include "platform/forms/dialogs.h"
#include "recordform/filter_core.h"
#include "recordform/list_page.h"

namespace gardalis::recordform {

class FilterPanel : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> runFilter;  // CmdFiltrer
        std::function<void()> rowMoved;   // the type-ahead search moved the current row
        bool filterWhileTyping = false;   // each letter of a text condition filters at once
    };

    FilterPanel(ListPage& page, grid::RowSource& source, forms::Dialogs& dialogs, Hooks hooks);

    bool filterMode() const { return m_filterMode; }
    const QString& selectedField() const { return m_selectedField; }  // ChampSel
    void setSelectedField(const QString& field) { m_selectedField = field; }
    const QString& holder(int slot) const { return m_slots[size_t(slot)].holder; }  // Champ1..3
    // The condition a slot holds for the next filter (none: "rien").
    const std::optional<xbase::Condition>& draft(int slot) const { return m_slots[size_t(slot)].draft; }
    OperatorTicks ticks(int slot) const;
    // What the filter button applies: condition 1, then 2 and 3 while
    // each one before them is set; empty when condition 1 is not.
    xbase::Filter conditions() const;
    // The value box of the last condition made, for the focus after filtering.
    ConditionValueEdit* lastValueBox() const;

    // -- steps of the list page
    void reset();      // the form's initialisation: every condition free
    void switchOn();   // filter mode on: conditions free, prompt shown
    void switchOff();  // filter mode off: every condition control hidden
    // A header click in filter mode hands its field to a condition.
    void assign(const QString& field, const QString& caption);
    void valueFocused(int slot);
    void tick(int slot, OperatorBox box, bool on);
    // The user typed into a value box (text and memo fields).
    void typed(int slot, const QString& text);
    // Enter in a value box: makes the condition and runs the filter;
    // false when the value is refused (the filter stays as it was).
    bool enter(int slot);
    // Sets condition `slot` whole, as if the user had chosen its column,
    // its operator and typed its value; the later conditions are freed.
    // The filter takes it at the next filter button.
    void setCondition(int slot, const QString& field, const QString& caption, const xbase::Condition& condition);

private:
    struct Slot {
        QString holder = kNoField;
        QString caption;  // the header's caption, for messages
        std::optional<xbase::Condition> draft;
    };
    FieldKind kindOf(const QString& field) const;
    char typeOf(const QString& field) const;
    void connectControls(int slot);
    void showSlot(int slot, const QString& field, const QString& caption);
    void freeSlot(int slot);
    void freeAfter(int slot);
    void setTicks(int slot, OperatorTicks ticks, std::optional<bool> enabled = std::nullopt);
    void textDraft(int slot, const QString& text);
    void blankTexts();

    ListPage& m_page;
    grid::RowSource& m_source;
    forms::Dialogs& m_dialogs;
    Hooks m_hooks;
    std::array<Slot, 3> m_slots;
    QString m_selectedField;
    bool m_filterMode = false;
    int m_lastSlot = 0;
};

}  // namespace gardalis::recordform
