// What a caller steers of a record form once it has opened it: the
// drill-downs and open-item buttons of the welcome screen and the links
// between record forms. Every record form set implements it beside
// forms::Form; the steps run the form's own operations, also on controls
// that are hidden or disabled.
#pragma once

#include <QString>
#include <vector>

#include "platform/forms/form_registry.h"
#include "platform/xbase/session.h"
#include "platform/xbase/value.h"

namespace gardalis::core {

// A filter condition handed to a record form (chmp1 / valeur1): a field of
// its main table, an operator and a typed value. A text key is handed at
// the full width of its field, so that it matches that key alone.
struct HandedCondition {
    QString field;
    xbase::CompareOp op = xbase::CompareOp::kEqual;
    xbase::Value value;

    friend bool operator==(const HandedCondition&, const HandedCondition&) = default;
};

class RecordTarget {
public:
    virtual ~RecordTarget() = default;
    // Page3.PageOrder = 1: the record page first, and shown.
    virtual void putRecordPageFirst() = 0;
    // Page1.Enabled.
    virtual void setListPageEnabled(bool enabled) = 0;
    // chmp1/valeur1 to chmp3/valeur3 (at most three, the others "rien"),
    // set after the opening since the form's initialisation resets them.
    virtual void handConditions(const std::vector<HandedCondition>& conditions) = 0;
    // Page1.CmdFiltrer pressed: the list filtered on the handed conditions.
    virtual void pressFilter() = 0;
    // Page1.CacheFiltre shown over the list page's filter controls.
    virtual void showFilterCover() = 0;
    // Page1.Command2 pressed: the open items of the loans form ("Logiciels
    // non rentrés") and of the contracts form ("Contrats périmés").
    virtual void pressOpenItems() = 0;
    // Page3.BtnDeb, BtnFin, BtnSuiv and BtnPrec hidden for the life of the form.
    virtual void hideNavigation() = 0;
    // Page3.CmdNelleFiche.Enabled.
    virtual void setNewEnabled(bool enabled) = 0;
};

// The record form behind an open form, or null for another kind of form.
inline RecordTarget* recordTargetOf(forms::Form* form) {
    return dynamic_cast<RecordTarget*>(form);
}

}  // namespace gardalis::core
