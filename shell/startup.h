// The start-up program executer and its two tests: it finds the data
// folder (asking for it at the first start), proves that the folder can be
// written, checks that no other workstation holds the four main tables,
// rebuilds the indexes and asks the administrator password. A data folder
// that cannot be written makes a read-only run instead: no password, no
// rebuild, straight to the background screen.
#pragma once

#include <array>

#include "core/context/errors.h"
#include "platform/forms/dialogs.h"

namespace gardalis::core {
class AppContext;
}

namespace gardalis::shell {

// The tables of the exclusive-use test, in the order they are tried.
inline constexpr std::array<const char*, 4> kExclusiveTables = {"logiciel.dbf", "materiel.dbf",
                                                                "utilisat.dbf", "fourniss.dbf"};

// What the run has become once the start-up is over.
enum class StartOutcome {
    kEnded,     // no data folder, or the run ended (ctx.ended())
    kReadOnly,  // the data folder cannot be written: the background screen is shown
    kStarted,   // the password form has closed and the background screen is shown
};

// Returns once the password form has closed, or the background screen has
// opened in a read-only run, or the run has ended.
[[nodiscard]] StartOutcome executer(core::AppContext& ctx);

// The outcome of a start-up test: the number of the error that failed it
// (erreur), 0 when it passed.
struct TestOutcome {
    int error = 0;
    bool passed() const { return error == 0; }
};

// Writes droits.mem into the data folder; a failure is shown by gesterr3.
[[nodiscard]] TestOutcome writeTest(core::AppContext& ctx);

// Opens the four tables for exclusive use one after the other and stops at
// the first that fails, shown by gesterr2: passed when no other workstation
// holds one of them. Releases every open form before it tries the tables.
[[nodiscard]] TestOutcome exclusiveUseTest(core::AppContext& ctx);

// The messages of a failed write test and of a failed exclusive-use test.
void gesterr3(forms::Dialogs& dialogs, const core::ErrorFacts& facts);
void gesterr2(forms::Dialogs& dialogs, const core::ErrorFacts& facts);

}  // namespace gardalis::shell
