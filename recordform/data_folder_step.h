// The data-folder step every record form of the inventory and the
// software assignment dialog run before their tables open: choix from
// repertoire.mem in the program folder, or asked for with the folder
// dialog when that file is missing (a chosen folder is remembered there; a
// cancelled dialog writes nothing, so that the next start asks again);
// then the folder must hold the machines table, whatever the form's own
// tables are. A folder without it gets "Mauvais répertoire !" and the form
// does not open, while the other forms and their edits stay.
#pragma once

namespace gardalis::core {
class AppContext;
}

namespace gardalis::recordform {

// True when the form may open its tables in ctx.choix().
bool runDataFolderStep(core::AppContext& ctx);

}  // namespace gardalis::recordform
