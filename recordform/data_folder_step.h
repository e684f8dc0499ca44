// The data-folder step every entity record form and the software
// assignment dialog run before their tables open. The run's own choix is
// kept when it has one: repertoire.mem may have been rewritten since by
// another run of the program, and a form that followed it would work in
// another folder than the forms already open (an installation row written
// for a machine of one folder into the other). A run without one takes it
// from repertoire.mem in the program folder, or asks for it with the folder
// dialog when that file is missing (a chosen folder is remembered there; a
// cancelled dialog writes nothing, so that the next start asks again).
// Then the folder must hold the machines table, whatever the form's own
// tables are: else "Mauvais répertoire !" and the form does not open, while
// the other forms and their edits stay.
#pragma once

namespace gardalis::core {
class AppContext;
}

namespace gardalis::recordform {

// True when the form may open its tables in ctx.choix().
bool runDataFolderStep(core::AppContext& ctx);

}  // namespace gardalis::recordform
