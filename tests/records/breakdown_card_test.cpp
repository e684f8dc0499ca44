// The breakdowns form's record page: the machine chosen through one of
// its components, the urgency, the flags of a deleted breakdown, and a
// save whose input is refused writing nothing at all.
#include <QTest>

#include "tests/records/breakdowns_harness.h"

namespace gardalis::test {
namespace {

using recordform::Mode;

class BreakdownCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = h.breakdowns();
        ASSERT_NE(form, nullptr);
        form->showRecordPage();
    }
    int componentRow(const char* refmat) {
        const auto& list = form->components();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].refmat == QLatin1String(refmat)) return int(i);
        return -1;
    }
    std::vector<std::string> numbers() { return stored(h.table("panne"), "numpanne"); }

    BreakdownsHarness h;
    records::PanvrnForm* form = nullptr;
};

TEST_F(BreakdownCardTest, NewBreakdownThenTheSecondComponentOfAMachine) {
    ASSERT_TRUE(form->newRecord());
    const records::BreakdownCard& c = form->card();
    EXPECT_EQ(form->recordPage().txtref->text(), QStringLiteral("0016"));
    EXPECT_EQ(c.txtDatepanne->text(), QStringLiteral("17/05/2024"));
    EXPECT_EQ(c.txtDesignmat->text(), QString());
    EXPECT_EQ(c.txtDesignmat->placeholderText(), QStringLiteral("Sélectionnez le composant en panne"));
    EXPECT_EQ(c.txtNiveaudurg->text(), QStringLiteral("0/5"));
    EXPECT_TRUE(c.lblsgar->isHidden());

    // The row chosen names its component, not the first one of its machine.
    form->chooseComponent(componentRow("0108"));
    EXPECT_EQ(c.txtRefmatos->text(), QStringLiteral("0042"));
    EXPECT_EQ(c.edtAnomalie->toPlainText(), QStringLiteral("Carte réseau : Carte 100 Mb"));
    EXPECT_EQ(c.txtrefcomp->text(), QStringLiteral("0108"));
    EXPECT_EQ(c.combo2->currentIndex(), componentRow("0108"));
    EXPECT_EQ(c.txtDesign->text(), QStringLiteral("Micro-ordinateur"));
    EXPECT_EQ(c.txtDesignmat->text(), QStringLiteral("PC Compta"));
    EXPECT_FALSE(c.lblsgar->isHidden());
    EXPECT_FALSE(c.lblscrt->isHidden());

    // The urgency typed in its box goes to the spinner.
    c.txtNiveaudurg->selectAll();
    QTest::keyClicks(c.txtNiveaudurg, QStringLiteral("3"));
    EXPECT_EQ(c.spinner1->value(), 3);
    // A designation typed here is the machine's, written by the save.
    c.txtDesignmat->selectAll();
    QTest::keyClicks(c.txtDesignmat, QStringLiteral("PC Compta 2"));
    EXPECT_TRUE(form->save().saved);
    EXPECT_EQ(h.breakdownField("0016", "niveaudurg"), "3");
    EXPECT_EQ(storedField(h.table("materiel"), "refmat", "0042", "designmat"), "PC Compta 2");
    EXPECT_EQ(h.flag("composan", "0108"), "T");
    EXPECT_EQ(h.flag("composan", "0107"), "F");
    EXPECT_EQ(c.txtrefcomp->text(), QString());
}

TEST_F(BreakdownCardTest, DelOnTheComponentListLeavesNoMachineAndFlagsNothing) {
    ASSERT_TRUE(form->newRecord());
    const records::BreakdownCard& c = form->card();
    form->chooseComponent(componentRow("0107"));
    QTest::keyClick(c.combo2, Qt::Key_Delete);
    EXPECT_EQ(c.txtRefmatos->text(), QString());
    EXPECT_EQ(c.txtDesignmat->text(), QString());
    EXPECT_EQ(c.txtDesign->text(), QString());
    EXPECT_TRUE(c.lblsgar->isHidden());
    EXPECT_TRUE(c.lblscrt->isHidden());
    EXPECT_EQ(c.txtrefcomp->text(), QString());
    c.spinner1->setValue(1);
    EXPECT_TRUE(form->save().saved);
    EXPECT_EQ(h.breakdownField("0016", "refmatos"), "");
    EXPECT_EQ(stored(h.table("materiel"), "panne"), (std::vector<std::string>{"F", "T", "F", "F", "F"}));
    EXPECT_EQ(stored(h.table("composan"), "panne"), (std::vector<std::string>{"F", "F", "T"}));
}

// A date the page cannot read refuses the save: neither the breakdown nor
// any flag is written, and the page keeps what was typed.
TEST_F(BreakdownCardTest, RefusedInputWritesNoFlagEither) {
    ASSERT_TRUE(form->newRecord());
    const records::BreakdownCard& c = form->card();
    form->chooseComponent(componentRow("0108"));
    c.spinner1->setValue(2);
    c.txtDateinterv->setText(QStringLiteral("32/13/2024"));
    form->recordPage().binding(c.txtDateinterv)->setDirty(true);
    h.dialogs.answerMessage();
    EXPECT_FALSE(form->save().saved);
    EXPECT_EQ(form->mode(), Mode::kEdit);
    EXPECT_EQ(numbers(), (std::vector<std::string>{"0003", "0007", "0009"}));
    EXPECT_EQ(h.flag("materiel", "0042"), "F");
    EXPECT_EQ(h.flag("composan", "0108"), "F");
    EXPECT_EQ(c.txtDateinterv->text(), QStringLiteral("32/13/2024"));
    // Corrected, the same save goes through with its flags.
    c.txtDateinterv->clear();
    EXPECT_TRUE(form->save().saved);
    EXPECT_EQ(h.flag("materiel", "0042"), "T");
    EXPECT_EQ(h.flag("composan", "0108"), "T");
}

TEST_F(BreakdownCardTest, DeletingAnOpenBreakdownClearsItsMachine) {
    goToKey(*form, "0003");  // open, of 0043, whose component 0110 is broken down
    ASSERT_TRUE(form->modify());
    h.dialogs.answerMessage(forms::Answer::kNo);
    form->deleteRecord();
    EXPECT_EQ(form->mode(), Mode::kEdit);
    EXPECT_EQ(numbers(), (std::vector<std::string>{"0003", "0007", "0009"}));
    EXPECT_EQ(h.flag("materiel", "0043"), "T");
    EXPECT_EQ(h.flag("composan", "0110"), "T");

    h.dialogs.answerMessage(forms::Answer::kYes);
    form->deleteRecord();
    EXPECT_EQ(form->mode(), Mode::kView);
    EXPECT_EQ(numbers(), (std::vector<std::string>{"0007", "0009"}));
    EXPECT_EQ(h.flag("materiel", "0043"), "F");
    EXPECT_EQ(h.flag("composan", "0110"), "F");
    // The next breakdown is shown, its own flags untouched.
    EXPECT_EQ(h.flag("materiel", "0044"), "F");
    EXPECT_EQ(h.breakdownField("0007", "interventi"), "Ventilateur");
}

}  // namespace
}  // namespace gardalis::test
