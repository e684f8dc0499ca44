// The commands of the menu bar. Each runs to its end before the next event
// is taken; the report designer and the preview hold their command until
// the user closes them.
#pragma once

#include <QString>

#include "shell/named_forms.h"

namespace gardalis::core {
class AppContext;
}

namespace gardalis::shell {

inline const QString kRefusal = QStringLiteral("Vous n'avez pas accès à cette rubrique !");
inline const QString kRecordFormName = QStringLiteral("FormMatos");
inline const QString kHelpPage = QStringLiteral("PRÉSENTATION GARDALIS.HTM");

// The access test of the gated commands: full access in this run for the
// current data folder. Shows the refusal (stop icon, no title) when it fails.
bool accessCheck(core::AppContext& ctx);

// "Indexation": refused in a read-only run alone. Otherwise every form is
// closed (their pending changes reverted), the four main tables are tried
// for exclusive use and, when all are free, the tables are rebuilt; then
// the background and a fresh welcome screen open.
void lancerindexation(core::AppContext& ctx);
// "Quitter": the end of the run, through quitter.
void quitterappli(core::AppContext& ctx);
// "Paramétrage documents": the report designer, full access only. From any
// form but a record form, every form is closed first and the background
// opens again afterwards, also after a refusal.
void parametrerdocuments(core::AppContext& ctx);
// "Editer document": every form closed, a layout file chosen in the
// program folder and previewed, then the background again; no check.
void editerdocument(core::AppContext& ctx);
// The ten record-form bars: the form opened over the active one.
void ouvrirFiche(core::AppContext& ctx, const NamedForm& form);
// The probe and import bars: the access check, then the form.
void ouvrirAvecControle(core::AppContext& ctx, const NamedForm& form);
// "Changer de mot de passe": the data folder's conf.dbf deleted.
void effacermotdepasse(core::AppContext& ctx);
// "À propos de Gardalis...": a new about screen.
void ouvrirapropos(core::AppContext& ctx);
// "?": the help page of the program folder in the default browser.
void afficheraide(core::AppContext& ctx);

// The help page's path: the file of the program folder named so, whatever
// the case and the Unicode form of its name; the expected path when none.
QString helpPagePath(core::AppContext& ctx);

}  // namespace gardalis::shell
