// The breakdown declarations of the machines form, end to end through the
// breakdowns form: a component's, the machine's, and the open breakdowns
// of a machine opened from its "En panne" label; the tables after each step.
#include "tests/records/breakdowns_harness.h"

namespace gardalis::test {
namespace {

using recordform::Mode;

// Each test starts with the machines form on 0042. The harness holds breakdowns 0003, 0007 and
// 0009 with the counter nbpan at 0015, so a declaration gets the number 0016.
class DeclarationTest : public ::testing::Test {
protected:
    void SetUp() override {
        machines = h.machines();
        ASSERT_NE(machines, nullptr);
        goToKey(*machines, "0042");
    }

    // The save the declaration pressed was refused for the urgency alone.
    void expectUrgencyAsked(records::PanvrnForm& form) {
        // The last message is the one to check, as the yes/no question of the declaration may come
        // before it.
        const auto shown = h.dialogs.messages();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().text, QStringLiteral("Renseignez le niveau d'urgence"));
        EXPECT_EQ(shown.back().title, QStringLiteral("Saisie incomplète"));
        EXPECT_EQ(shown.back().icon, forms::MessageIcon::kExclamation);
        EXPECT_EQ(form.mode(), Mode::kEdit);
        EXPECT_EQ(stored(h.table("panne"), "numpanne"), (std::vector<std::string>{"0003", "0007", "0009"}));
        // The counter already stands at 0016 although the table has no such row: the number is
        // taken when the declaration begins, not when it is saved.
        EXPECT_EQ(h.counter("nbpan"), "0016");
    }

    // Supplies the one value the refused save lacked, then saves again. The spinner also drives
    // the text box, so 2 shows as "2/5".
    void saveAtUrgency(records::PanvrnForm& form, int level) {
        form.card().spinner1->setValue(level);
        EXPECT_EQ(form.card().txtNiveaudurg->text(), QString::number(level) + QStringLiteral("/5"));
        EXPECT_TRUE(form.save().saved);
        EXPECT_EQ(form.mode(), Mode::kView);
    }

    BreakdownsHarness h;
    inventory::MaterielvrnForm* machines = nullptr;
};

TEST_F(DeclarationTest, ComponentDeclarationFlagsTheComponentAndTheMachine) {
    // A component is declared while its machine is being edited, so the machines form holds the
    // lock on the row that the breakdown's save must also write.
    ASSERT_TRUE(machines->modify());
    h.dialogs.answerMessage(forms::Answer::kYes);  // "Voulez vous déclarer ce composant en panne ?"
    // The two answers are used in the order they are queued: the question first, then the message
    // of the refused save.
    h.dialogs.answerMessage();                    // the urgency
    // Component 1 is 0108; the other one, 0107, serves to check that its flag does not move.
    machines->declareComponentBreakdown(1);
    records::PanvrnForm* form = h.openBreakdowns();
    ASSERT_NE(form, nullptr);
    expectUrgencyAsked(*form);
    EXPECT_EQ(form->card().edtAnomalie->toPlainText(), QStringLiteral("Carte réseau Carte 100 Mb"));
    EXPECT_EQ(form->card().txtrefcomp->text(), QStringLiteral("0108"));
    EXPECT_EQ(form->card().txtDesignmat->text(), QStringLiteral("PC Compta"));
    EXPECT_FALSE(form->card().lblsgar->isHidden());
    // Nothing is flagged yet, as the flags are written with the accepted save.
    EXPECT_EQ(h.flag("materiel", "0042"), "F");

    saveAtUrgency(*form, 2);
    EXPECT_EQ(h.breakdownField("0016", "refmatos"), "0042");
    EXPECT_EQ(h.breakdownField("0016", "anomalie"), "Carte réseau Carte 100 Mb");
    EXPECT_EQ(h.breakdownField("0016", "niveaudurg"), "2");
    // An empty intervention date marks the breakdown as still open.
    EXPECT_EQ(h.breakdownField("0016", "dateinterv"), "");
    EXPECT_EQ(h.flag("materiel", "0042"), "T");
    EXPECT_EQ(h.flag("composan", "0108"), "T");
    EXPECT_EQ(h.flag("composan", "0107"), "F");
    // The machines form lent its lock for that commit and holds it again.
    EXPECT_TRUE(machines->mainView().rowLocked());

    // The machine's own save writes only what it changed: the flag stays.
    machines->card().adm.txtRefconstr->setText(QStringLiteral("SN-43"));
    // setText() does not count as typing in Qt, so the box is marked as changed by hand for the
    // save to write it.
    machines->recordPage().binding(machines->card().adm.txtRefconstr)->setDirty(true);
    EXPECT_TRUE(machines->save().saved);
    // The edit began when the flag was still F. A save that wrote the whole record back would undo
    // the declaration.
    EXPECT_EQ(h.flag("materiel", "0042"), "T");
    EXPECT_EQ(storedField(h.table("materiel"), "refmat", "0042", "refconstr"), "SN-43");
    EXPECT_FALSE(machines->card().lblPanne->isHidden());
    EXPECT_FALSE(machines->card().cmdPanne->isEnabled());

    // The repair clears every component of the machine, and the machine.
    goToKey(*form, "0016");
    ASSERT_TRUE(form->modify());
    EXPECT_FALSE(form->card().cmdReparer->isHidden());
    // repair() fills in the card and hides its button; the date and the cleared flags are checked
    // after the save that follows.
    form->repair();
    EXPECT_EQ(form->card().edtInterventi->toPlainText(), QStringLiteral("Réparé"));
    EXPECT_TRUE(form->card().cmdReparer->isHidden());
    EXPECT_TRUE(form->save().saved);
    EXPECT_EQ(h.breakdownField("0016", "dateinterv"), "2024-05-17");
    EXPECT_EQ(h.breakdownField("0016", "niveaudurg"), "2");
    EXPECT_EQ(h.flag("materiel", "0042"), "F");
    EXPECT_EQ(h.flag("composan", "0108"), "F");
    EXPECT_EQ(h.flag("composan", "0107"), "F");
}

TEST_F(DeclarationTest, MachineDeclarationFlagsTheMachineAlone) {
    h.dialogs.answerMessage(forms::Answer::kNo);
    machines->declareBreakdown();
    EXPECT_EQ(h.openBreakdowns(), nullptr);
    // A "no" takes no number: the counter is still at 0015.
    EXPECT_EQ(h.counter("nbpan"), "0015");

    h.dialogs.answerMessage(forms::Answer::kYes);
    h.dialogs.answerMessage();
    machines->declareBreakdown();
    records::PanvrnForm* form = h.openBreakdowns();
    ASSERT_NE(form, nullptr);
    expectUrgencyAsked(*form);
    EXPECT_EQ(form->card().edtAnomalie->toPlainText(), QStringLiteral("En panne"));
    // A single space, not an empty text, is what the box shows when the breakdown concerns no
    // component.
    EXPECT_EQ(form->card().txtrefcomp->text(), QStringLiteral(" "));

    saveAtUrgency(*form, 4);
    EXPECT_EQ(h.breakdownField("0016", "anomalie"), "En panne");
    EXPECT_EQ(h.breakdownField("0016", "niveaudurg"), "4");
    EXPECT_EQ(h.breakdownField("0016", "datepanne"), "2024-05-17");
    EXPECT_EQ(h.flag("materiel", "0042"), "T");
    EXPECT_EQ(h.flag("composan", "0107"), "F");
    EXPECT_EQ(h.flag("composan", "0108"), "F");

    // 4.C: the open breakdowns of the machine, the repaired one left out.
    machines->activate();
    machines->refresh();
    EXPECT_FALSE(machines->card().lblPanne->isHidden());
    machines->openBreakdowns();
    runEvents();
    // Opening the breakdowns this way closes the machines form, so "machines" is only compared as
    // a pointer here and must not be used any more.
    EXPECT_FALSE(h.ctx.forms().contains(machines));
    records::PanvrnForm* open = h.openBreakdowns();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->rows().rowCount(), 1);
    EXPECT_EQ(open->recordPage().txtref->text(), QStringLiteral("0016"));
    EXPECT_TRUE(open->recordPage().btnSuiv->isHidden());
    // Opened on one machine's breakdowns, the form does not offer New.
    EXPECT_FALSE(open->recordPage().cmdNelleFiche->isEnabled());
    EXPECT_EQ(stored(h.table("panne"), "numpanne"), (std::vector<std::string>{"0003", "0007", "0009", "0016"}));
}

TEST_F(DeclarationTest, CancelledDeclarationWritesNothing) {
    h.dialogs.answerMessage(forms::Answer::kYes);
    h.dialogs.answerMessage();
    machines->declareBreakdown();
    records::PanvrnForm* form = h.openBreakdowns();
    ASSERT_NE(form, nullptr);
    // The refused save left the form in edit mode, and the cancel drops the breakdown before a row
    // or a flag is written.
    form->cancel();
    EXPECT_EQ(form->mode(), Mode::kView);
    EXPECT_EQ(stored(h.table("panne"), "numpanne"), (std::vector<std::string>{"0003", "0007", "0009"}));
    EXPECT_EQ(h.flag("materiel", "0042"), "F");
    // A number once taken is not given back, so the next declaration would get 0017.
    EXPECT_EQ(h.counter("nbpan"), "0016");  // the gap remains
}

}  // namespace
}  // namespace gardalis::test
