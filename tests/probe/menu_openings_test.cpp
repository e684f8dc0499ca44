// The Divers menu's commands open the real probe and import forms by
// their module names.
#include <gtest/gtest.h>

#include "core/definitions.h"
#include "probe/import_forms.h"
#include "shell/menu_commands.h"
#include "tests/probe/probe_harness.h"

namespace gardalis::test {
namespace {

// Runs four menu commands on one harness and looks up each opened form by its module name. Every
// form is released after its check, so a form left open cannot satisfy a later lookup.
TEST(MenuOpenings, EachCommandOpensItsForm) {
    ProbeHarness h;
    shell::ouvrirAvecControle(h.ctx, core::kWaitscan);
    runEvents();
    // The kWaitscan command leads on to a second form: once the queued events have run, it is
    // tovane that must be open.
    EXPECT_NE(h.ctx.forms().find(QStringLiteral("tovane")), nullptr);
    h.ctx.forms().releaseAll();

    shell::ouvrirAvecControle(h.ctx, core::kEspiolog);
    runEvents();
    EXPECT_NE(h.ctx.forms().find(QStringLiteral("espiolog")), nullptr);
    h.ctx.forms().releaseAll();

    TempDir probes;
    for (const auto& [form, name, table] :
         {std::tuple{core::kParc, "parc.dbf", "materiel"},
          std::tuple{core::kLogscan, "scanlog.dbf", "logiciel"}}) {
        const std::string path = probes.file(name);
        ASSERT_TRUE(xbase::Table::create(h.fs, path, core::findTable(table)->fields).isOk());
        // Both answers are queued before the command because the dialogs come up while the form
        // opens, and the chosen table must already exist with its defined fields.
        h.dialogs.answerMessage();
        h.dialogs.answerOpenFile(QString::fromStdString(path));
        shell::ouvrirAvecControle(h.ctx, form);
        runEvents();
        auto* opened =
            dynamic_cast<probe::ImportForm*>(h.ctx.forms().find(QString::fromUtf8(form.module)));
        ASSERT_NE(opened, nullptr) << form.module;
        EXPECT_EQ(opened->probeFile(), QString::fromStdString(path));
        h.ctx.forms().releaseAll();
    }
}

}  // namespace
}  // namespace gardalis::test
