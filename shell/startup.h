// The start-up program executer and its two tests: it finds the data
// folder (asking for it at the first start), proves that the folder can be
// written, checks that no other workstation holds the four main tables,
// rebuilds the indexes and asks the administrator password. A data folder
// that cannot be written makes a read-only run instead: no password, no
// rebuild, straight to the background screen.
#pragma once

#include <array>

#include "core/context/errors.h"

namespace gardalis::core {
class AppContext;
}

namespace gardalis::shell {

// The tables of the exclusive-use test, in the order they are tried.
inline constexpr std::array<const char*, 4> kExclusiveTables = {"logiciel.dbf", "materiel.dbf",
                                                                "utilisat.dbf", "fourniss.dbf"};

// Returns once the password form has closed, or the background screen has
// opened in a read-only run, or the run has ended (ctx.ended()).
void executer(core::AppContext& ctx);

// Writes droits.mem into the data folder under gesterr3: ctx.vars().erreur
// stays 0 when the folder can be written.
void writeTest(core::AppContext& ctx);

// Opens the four tables for exclusive use one after the other, each under
// gesterr2, and stops at the first that fails: ctx.vars().erreur stays 0
// when no other workstation holds one of them. Releases every open form
// before it tries the tables.
void exclusiveUseTest(core::AppContext& ctx);

// The handler of the write test of the data folder.
void gesterr3(core::AppContext& ctx, const core::ErrorFacts& facts);
// The handler of the exclusive-use test of the four main tables.
void gesterr2(core::AppContext& ctx, const core::ErrorFacts& facts);

}  // namespace gardalis::shell
