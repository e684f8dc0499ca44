// What the machines form steers of the breakdowns form when it declares a
// machine or one of its components broken down, once the breakdowns form
// is open on a new breakdown (an opening on a new record): the machine
// chosen in its machine list (with that list's validation), the fault text
// and the component put in, and its save pressed. The breakdowns form
// implements it beside RecordTarget.
#pragma once

#include <QString>

#include "platform/forms/form_registry.h"

namespace gardalis::core {

class BreakdownTarget {
public:
    virtual ~BreakdownTarget() = default;
    // Combo2 given the machine's reference, then its validation.
    virtual void chooseMachine(const QString& refmat) = 0;
    // edtAnomalie: the fault.
    virtual void setFault(const QString& text) = 0;
    // txtrefcomp: the component broken down, a single blank for none.
    virtual void setComponent(const QString& refmat) = 0;
    // CmdValid: the save, which keeps the breakdown in edit mode while its
    // urgency is missing.
    virtual void pressSave() = 0;
};

inline BreakdownTarget* breakdownTargetOf(forms::Form* form) {
    return dynamic_cast<BreakdownTarget*>(form);
}

}  // namespace gardalis::core
