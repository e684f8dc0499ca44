// The references of new records: the next number of the form's counter in
// the data folder's compteurs.mem, taken under the counters lock before
// anything else changes, or, for a form that names no counter, one more
// than the highest reference its table holds, deleted rows included.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "platform/xbase/session.h"

namespace gardalis::core {
class AppContext;
}

namespace gardalis::recordform {

// The next reference of `counter` ("nbmat"), written back to the data
// folder at once. A counters file missing from the data folder is asked
// for through the file dialog. None when no reference was taken: the user
// was told why and nothing was written.
std::optional<QString> takeCounterReference(core::AppContext& ctx, const QString& counter);

// One more than the highest four-digit first-field value of the view's
// table over all its rows, deleted ones included ("0001" for none; after
// "9999", "0000").
xbase::Result<std::string> referenceAfterHighest(xbase::View& view);

inline const QString kCountersMissing =
    QStringLiteral("Le fichier compteurs.mem est introuvable : aucune fiche n'a été créée.");

}  // namespace gardalis::recordform
