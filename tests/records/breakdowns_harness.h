// The breakdowns form to test with: the inventory's small fleet (the
// machine 0042 "PC Compta" with its components 0107 and 0108) and a few
// breakdowns, the machines form and the breakdowns form registered by
// name, the other forms as stand-ins.
#pragma once

#include "records/panvrn_form.h"
#include "records/records_forms.h"
#include "tests/inventory/inventory_harness.h"

namespace gardalis::test {

// 0003: open, of 0043; 0007: repaired, of 0044; 0009: repaired, of 0042.
inline Fixture fleetBreakdowns() {
    return {{{{"numpanne", "0003"}, {"datepanne", "20240102"}, {"refmatos", "0043"}, {"matricule", "0007"},
              {"anomalie", "Ecran noir"}, {"niveaudurg", "5"}, {"pxrepf", "100.00"}, {"pxrepe", "15.24"}}},
            {{{"numpanne", "0007"}, {"datepanne", "20240105"}, {"refmatos", "0044"}, {"anomalie", "Bruit"},
              {"dateinterv", "20240110"}, {"interventi", "Ventilateur"}, {"niveaudurg", "1"},
              {"pxrepf", "50.40"}, {"pxrepe", "7.68"}}},
            {{{"numpanne", "0009"}, {"datepanne", "20230301"}, {"refmatos", "0042"}, {"anomalie", "Clavier"},
              {"dateinterv", "20230302"}, {"interventi", "Réparé"}, {"niveaudurg", "2"}}}};
}

struct BreakdownsHarness : InventoryHarness {
    BreakdownsHarness() {
        registerStandIns();
        records::registerRecordsForms(ctx);
        const xbase::Status filled = appendFixtureRows(fs, table("panne"), fleetBreakdowns());
        EXPECT_TRUE(filled.isOk()) << filled.message();
    }

    records::PanvrnForm* breakdowns() { return open<records::PanvrnForm>(QStringLiteral("panvrn")); }
    records::PanvrnForm* openBreakdowns() {
        return dynamic_cast<records::PanvrnForm*>(ctx.forms().find(QStringLiteral("panvrn")));
    }
    std::string flag(const char* tableName, const char* key) {
        return storedField(this->table(tableName), "refmat", key, "panne");
    }
    // A field of the stored breakdown of that number, memo texts read.
    std::string breakdownField(const char* numpanne, const char* field) {
        xbase::Session session(xbase::FileSystem::local());
        auto view = session.open(table("panne"), "lecture");
        if (!view) return "?" + view.status().message();
        std::string out = "<absent>";
        xbase::Status st = (*view)->forEachRow(
            [&](const xbase::Row& row) -> xbase::Result<xbase::Visit> {
                auto key = row.text("numpanne");
                if (!key || *key != numpanne) return xbase::Visit::kContinue;
                auto v = row.value(field);
                out = v ? xbase::toDisplayText(*v) : std::string("?");
                while (!out.empty() && out.back() == ' ') out.pop_back();
                return xbase::Visit::kStop;
            },
            xbase::MemoTexts::kRead);
        return st ? out : "?" + st.message();
    }
};

}  // namespace gardalis::test
