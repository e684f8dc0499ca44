// The machine card's links to the other forms: the drill-down labels and
// grids (each opening as one table of cases), the "+" buttons, the
// components list, the breakdown declarations and the open breakdowns.
#include "tests/inventory/inventory_harness.h"

namespace gardalis::test {
namespace {

using inventory::MaterielvrnForm;
using recordform::OpeningProtocol;

// One drill-down to try. When module is nullptr the members after it are not read, which is why
// those rows stop there.
struct LinkCase {
    const char* name;
    const char* machine;
    // Receives the form when it is called, so the table can be built before the case's machine has
    // been selected.
    std::function<void(MaterielvrnForm&)> click;
    const char* module;  // nullptr: nothing opens
    const char* field = "";
    const char* key = "";
    QStringList shown = {};  // the keys the opened form lists
};

class MachineLinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the links are followed: without registered forms a link shows a "not
        // yet available" message instead of opening anything, as MachineLinksNotBuilt checks.
        h.registerStandIns();
        form = h.machines();
        ASSERT_NE(form, nullptr);
        form->showRecordPage();
    }
    InventoryHarness h;
    MaterielvrnForm* form = nullptr;
};

TEST_F(MachineLinksTest, DrillDownsOpenTheOneLinkedRecord) {
    const LinkCase cases[] = {
        {"Lieu", "0042", [](MaterielvrnForm& f) { f.drillToRoom(); }, "sallvrn", "numsalle", "B12", texts({"B12"})},
        {"Contrat", "0042", [](MaterielvrnForm& f) { f.drillToContract(); }, "contrvrn", "numcontrt", "C-2001",
         texts({"C-2001"})},
        {"Fournisseur", "0042", [](MaterielvrnForm& f) { f.drillToSupplier(); }, "fournvrn", "reffour", "0003",
         texts({"0003"})},
        {"Utilisateur", "0042", [](MaterielvrnForm& f) { f.drillToUser(); }, "utilivrn", "matricule", "0007",
         texts({"0007"})},
        {"second software", "0042", [](MaterielvrnForm& f) { f.openSoftware(1); }, "logivrn", "reflog", "0202",
         texts({"0202"})},
        {"component", "0042", [](MaterielvrnForm& f) { f.openComponent(0); }, "compvrn", "refmat", "0107",
         texts({"0107"})},
        // Blank codes, and a name that is not there: nothing opens.
        {"no supplier", "0045", [](MaterielvrnForm& f) { f.drillToSupplier(); }, nullptr},
        {"no contract", "0045", [](MaterielvrnForm& f) { f.drillToContract(); }, nullptr},
        {"no user", "0045", [](MaterielvrnForm& f) { f.drillToUser(); }, nullptr},
        {"no room name", "0044", [](MaterielvrnForm& f) { f.drillToRoom(); }, nullptr},
        {"no such software row", "0045", [](MaterielvrnForm& f) { f.openSoftware(3); }, nullptr},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Selects the machine first, since the link reads its key from the record on the card.
        goToKey(*form, c.machine);
        // Counted anew for each case, so the check is "one more form" or "no more forms" and does
        // not depend on how many were open already.
        const size_t before = h.ctx.forms().openForms().size();
        c.click(*form);
        runEvents();
        auto open = h.ctx.forms().openForms();
        if (!c.module) {
            EXPECT_EQ(open.size(), before);
            continue;
        }
        ASSERT_EQ(open.size(), before + 1);
        // The open forms are held by a more general type; the cast gives access to the opening and
        // the record page, and null means that something other than a record form was opened.
        auto* target = dynamic_cast<recordform::RecordFormSet*>(open.back());
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->moduleName(), QString::fromLatin1(c.module));
        EXPECT_EQ(target->opening().protocol, OpeningProtocol::kDrillDown);
        // A drill-down opens on a single condition, field equal to key, such as numsalle = B12.
        // The same key must also be in the shared variable filtre.
        ASSERT_EQ(target->opening().conditions.size(), 1u);
        EXPECT_EQ(target->opening().conditions[0].field, QString::fromLatin1(c.field));
        EXPECT_EQ(xbase::toDisplayText(target->opening().conditions[0].key), c.key);
        EXPECT_EQ(h.ctx.vars().filtre, QString::fromLatin1(c.key));
        // List cells may be padded with blanks, so trailing spaces are removed before comparing:
        // "B12   " becomes "B12".
        EXPECT_EQ(listColumn(*target, 1).replaceInStrings(QRegularExpression(QStringLiteral(" +$")), QString()),
                  c.shown);
        // With one record there is nowhere to move to, so the navigation button is hidden, and New
        // is disabled so that the opened form stays on the linked record.
        EXPECT_TRUE(target->recordPage().btnDeb->isHidden());
        EXPECT_FALSE(target->recordPage().cmdNelleFiche->isEnabled());
        // Closes the opened form and lets pending events run before the next case takes its count.
        target->release();
        runEvents();
    }
}

TEST_F(MachineLinksTest, UserCodeThatNamesNobodyOpensNothing) {
    // Writes to the table directly, behind the form's back, so goToKey() must follow to load the
    // changed record. The code 0099 is filled in but matches no user, which is a different case
    // from the blank codes in the table above.
    h.setStored("materiel", "refmat", "0042", "utilisateu", std::string("0099"));
    goToKey(*form, "0042");
    EXPECT_EQ(form->card().adm.text1->text(), QString());
    form->drillToUser();
    EXPECT_EQ(h.standIn("utilivrn"), nullptr);
}

TEST_F(MachineLinksTest, ComponentsLabelListsTheMachinesComponents) {
    goToKey(*form, "0042");
    form->listComponents();
    runEvents();
    auto* components = dynamic_cast<inventory::CompvrnForm*>(h.ctx.forms().find(QStringLiteral("compvrn")));
    ASSERT_NE(components, nullptr);
    // A filtered list is the looser relative of the drill-down: it can match several records, here
    // 0107 and 0108. The list page and the navigation buttons therefore stay available, and only
    // New is disabled.
    EXPECT_EQ(components->opening().protocol, OpeningProtocol::kFilteredList);
    EXPECT_EQ(listColumn(*components, 1), texts({"0107", "0108"}));
    EXPECT_FALSE(components->recordPage().cmdNelleFiche->isEnabled());
    QTabWidget* frame = components->formWindow()->pageframe();
    EXPECT_TRUE(frame->isTabEnabled(frame->indexOf(&components->listPage())));
    EXPECT_FALSE(components->recordPage().btnDeb->isHidden());
}

TEST_F(MachineLinksTest, ReferenceButtonsOpenTheirFormsOnTheRecordPage) {
    struct Case {
        std::function<void(MaterielvrnForm&)> click;
        const char* module;
        // Whether the opened form is to stay above the others: true for contracts and rooms, false
        // for suppliers and users.
        bool onTop;
    };
    const Case cases[] = {{[](MaterielvrnForm& f) { f.createSupplier(); }, "fournvrn", false},
                          {[](MaterielvrnForm& f) { f.createContract(); }, "contrvrn", true},
                          {[](MaterielvrnForm& f) { f.createRoom(); }, "sallvrn", true},
                          {[](MaterielvrnForm& f) { f.createUser(); }, "utilivrn", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        c.click(*form);
        StandInForm* target = h.standIn(c.module);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->opening().protocol, OpeningProtocol::kCreateReference);
        EXPECT_EQ(target->opening().keptOnTop, c.onTop);
        QTabWidget* frame = target->formWindow()->pageframe();
        // Creating a reference puts the record page first, at index 0, so the user lands on the
        // form to fill in and not on the list.
        EXPECT_EQ(frame->widget(0), &target->recordPage());
    }
}

// Uses its own harness and does not call registerStandIns(), so the room form is unknown. The link
// must then tell the user which form is lacking, by title and module name, rather than do nothing.
TEST(MachineLinksNotBuilt, FormsNotInThisBuildAreNamed) {
    InventoryHarness h;
    MaterielvrnForm* form = h.machines();
    ASSERT_NE(form, nullptr);
    goToKey(*form, "0042");
    h.dialogs.answerMessage();
    form->drillToRoom();
    EXPECT_EQ(h.dialogs.messages().back().text,
              QStringLiteral("Le formulaire « Salles » (sallvrn) n'est pas encore disponible dans cette version de "
                             "Gardalis."));
}

// ------------------------------------------------------------ breakdowns

TEST_F(MachineLinksTest, DeclaringTheMachineBrokenDown) {
    goToKey(*form, "0042");
    // The answer is queued before the call because the question is asked while declareBreakdown()
    // is running.
    h.dialogs.answerMessage(forms::Answer::kNo);
    form->declareBreakdown();
    EXPECT_EQ(h.dialogs.messages().back().text, QStringLiteral("Voulez vous déclarer ce matériel en panne ?"));
    EXPECT_EQ(h.dialogs.messages().back().icon, forms::MessageIcon::kQuestion);
    EXPECT_EQ(h.dialogs.messages().back().title, QString());
    EXPECT_EQ(h.standIn("panvrn"), nullptr);
    // Answering No must not use up a breakdown number. The counter stays at 0015 here and moves to
    // 0016 only after the Yes below.
    EXPECT_EQ(h.counter("nbpan"), "0015");
    h.dialogs.answerMessage(forms::Answer::kYes);
    form->declareBreakdown();
    auto* breakdowns = h.standIn<StandInBreakdowns>("panvrn");
    ASSERT_NE(breakdowns, nullptr);
    EXPECT_EQ(breakdowns->opening().protocol, OpeningProtocol::kNewRecord);
    EXPECT_EQ(breakdowns->opening().filtre, QStringLiteral("0042"));
    EXPECT_EQ(breakdowns->mode(), recordform::Mode::kEdit);
    EXPECT_EQ(breakdowns->steps, texts({"machine 0042", "fault En panne", "component [ ]", "save"}));
    EXPECT_EQ(h.counter("nbpan"), "0016");
}

TEST_F(MachineLinksTest, BrokenDownMachineDeclaresNothingMore) {
    goToKey(*form, "0043");
    // No answer is queued, because a machine that is already broken down is not to reach the point
    // of opening the breakdowns form.
    form->declareBreakdown();
    EXPECT_EQ(h.standIn("panvrn"), nullptr);
}

TEST_F(MachineLinksTest, DeclaringAComponentBrokenDownFromEditMode) {
    goToKey(*form, "0042");
    form->declareComponentBreakdown(1);  // view mode: the column is out of reach
    EXPECT_EQ(h.standIn("panvrn"), nullptr);
    ASSERT_TRUE(form->modify());
    h.dialogs.answerMessage(forms::Answer::kYes);
    // Row 1 is the machine's second component, 0108; rows count from 0.
    form->declareComponentBreakdown(1);
    EXPECT_EQ(h.dialogs.messages().back().text, QStringLiteral("Voulez vous déclarer ce composant en panne ?"));
    auto* breakdowns = h.standIn<StandInBreakdowns>("panvrn");
    ASSERT_NE(breakdowns, nullptr);
    // For a component, filtre carries the component and filtre2 the machine it sits in. When the
    // machine itself is declared, filtre carries the machine.
    EXPECT_EQ(breakdowns->opening().filtre, QStringLiteral("0108"));
    EXPECT_EQ(breakdowns->opening().filtre2, QStringLiteral("0042"));
    // The type's designation, one space, the component's.
    EXPECT_EQ(breakdowns->steps,
              texts({"machine 0042", "fault Carte réseau Carte 100 Mb", "component [0108]", "save"}));
    // The declaration is saved in the other form, and the card must still be in edit mode
    // afterwards, so the user's changes in progress are not cut short.
    EXPECT_EQ(form->mode(), recordform::Mode::kEdit);
    form->cancel();
}

TEST_F(MachineLinksTest, BrokenDownComponentDeclaresNothing) {
    goToKey(*form, "0043");
    ASSERT_TRUE(form->modify());
    ASSERT_EQ(form->card().conf.grdComposan->rows().size(), 1u);
    // Confirms that the test data really hold a broken-down component. Without this check, the
    // test could pass merely because nothing was there to declare.
    EXPECT_TRUE(form->card().conf.grdComposan->rows()[0].flag);
    EXPECT_EQ(form->card().conf.grdComposan->rows()[0].text, QColor(255, 0, 0));
    form->declareComponentBreakdown(0);
    EXPECT_EQ(h.standIn("panvrn"), nullptr);
    form->cancel();
}

TEST_F(MachineLinksTest, OpenBreakdownsInViewModeOnlyThenTheFormCloses) {
    goToKey(*form, "0043");
    ASSERT_TRUE(form->modify());
    form->openBreakdowns();  // its edits would go unsaved
    EXPECT_EQ(h.standIn("panvrn"), nullptr);
    form->cancel();
    form->openBreakdowns();
    auto* breakdowns = h.standIn<StandInBreakdowns>("panvrn");
    ASSERT_NE(breakdowns, nullptr);
    const auto& conditions = breakdowns->opening().conditions;
    // Two conditions pick the open breakdowns: those of machine 0043 whose dateinterv is an empty
    // date. A breakdown with a date in that field does not match.
    ASSERT_EQ(conditions.size(), 2u);
    EXPECT_EQ(conditions[0].field, QStringLiteral("refmatos"));
    EXPECT_EQ(xbase::toDisplayText(conditions[0].key), "0043");
    EXPECT_EQ(conditions[1].field, QStringLiteral("dateinterv"));
    EXPECT_EQ(conditions[1].key, xbase::Value(xbase::Date()));
    runEvents();
    // Opening the breakdowns closes the machine card, which is checked once pending events have
    // run. The pointer is only compared here; form must not be used after this point.
    EXPECT_FALSE(h.ctx.forms().contains(form));
}

}  // namespace
}  // namespace gardalis::test
