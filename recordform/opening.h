// One record form opening another on a key, as a single call on the
// caller's side. The target runs the steps of the protocol in the order
// the forms rely on (the key kept, the form opened, its page order, the
// conditions handed, the filter pressed, navigation hidden, New disabled)
// and keeps the hand-over values as typed state for as long as it is open,
// so that nothing another form does in between can change them.
#pragma once

#include <QString>
#include <vector>

#include "platform/xbase/value.h"

namespace gardalis::core {
class AppContext;
}

namespace gardalis::recordform {

class RecordFormSet;

enum class OpeningProtocol {
    kPlain,            // opened as from the menu
    kDrillDown,        // the one record of a key, on the record page, the list page locked
    kFilteredList,     // the list of a key's rows
    kOwnFilter,        // the target's own open-items filter, its filter controls covered
    kCreateReference,  // on the record page, for the user to create the missing record
    kNewRecord,        // on the record page, a new record begun (breakdown declaration, add-component)
};

// A key condition (chmp1/valeur1): the rows whose field holds exactly that
// key. A text key is taken at the full width of the target's field ("A1"
// does not find "A10"); a blank text key finds no row.
struct KeyCondition {
    QString field;
    xbase::Value key;
};

struct Opening {
    QString module;  // the target's module name ("materielvrn")
    OpeningProtocol protocol = OpeningProtocol::kPlain;
    QString filtre;                        // the key the caller keeps while it opens the target
    std::vector<KeyCondition> conditions;  // chmp1/valeur1, chmp2/valeur2
    QString matos;                         // the machine whose software is being assigned
    QString filtre2;                       // the machine of a component's breakdown declaration
    bool coverFilter = false;              // CacheFiltre shown over the filter controls
    bool newEnabled = false;               // drill-downs and filtered lists disable New unless this
    bool keptOnTop = false;                // above the other windows
    bool refreshAfter = false;             // the target refreshed at the end
    int filterPresses = 1;                 // CmdFiltrer pressed this many times

    static Opening plain(const QString& module);
    static Opening drillDown(const QString& module, std::vector<KeyCondition> conditions);
    static Opening filteredList(const QString& module, std::vector<KeyCondition> conditions);
    static Opening ownFilter(const QString& module);
    static Opening createReference(const QString& module, bool keptOnTop);
    static Opening newRecord(const QString& module);
};

// Opens the form `opening.module` names (one more instance when it is
// open already) and runs the opening's steps on it. The form opened, or
// null when it did not open.
RecordFormSet* openForm(core::AppContext& ctx, const Opening& opening);

}  // namespace gardalis::recordform
