// What the list grid asks of the record form that holds it: the grid
// reaches the list page and the record page only through this.
#pragma once

#include <QString>

#include "platform/forms/dialogs.h"
#include "platform/xbase/status.h"

namespace gardalis::grid {

class GridHost {
public:
    virtual ~GridHost() = default;

    virtual forms::Dialogs& dialogs() = 0;
    // ChampSel: the field of the header last clicked.
    virtual void setSelectedField(const QString& field) = 0;
    // The refresh of the form, and of every form of its set.
    virtual void refreshForm() = 0;
    virtual void refreshFormSet() = 0;
    // The list page's filter mode, and its choice of a condition for a field.
    virtual bool filterModeOn() const = 0;
    virtual void chooseFilterCondition(const QString& field, const QString& caption) = 0;
    // The record page, shown by a double-click or Enter when it is enabled.
    virtual bool recordPageEnabled() const = 0;
    virtual void openRecordPage() = 0;
    // An engine failure the grid met (a missing tag, a row it cannot read).
    virtual void reportError(const xbase::Status& status) = 0;
};

}  // namespace gardalis::grid
