// The loans form: its controls, the save's rules and the availability of
// the titles it keeps, the return, "Logiciels non rentrés", the delete-all
// that gives titles back, printing and the links.
#include <QHeaderView>
#include <QPushButton>
#include <QTest>

#include "tests/records/pretvrn_sallvrn_harness.h"

using namespace gardalis;
using namespace gardalis::test;
using forms::Answer;
using forms::MessageIcon;
using records::PretvrnForm;

namespace {

// Reads the flag from the table file and not from the form, so it shows what was really written:
// "T" for in, "F" for out.
std::string dispoOf(RecordsHarness& h, const char* reflog) {
    return storedField(h.table("logiciel"), "reflog", reflog, "dispo");
}

// A new loan of `reflog` to `matricule`, due on `due` (as typed), saved.
recordform::SaveOutcome lend(PretvrnForm& f, const QString& reflog, const QString& matricule, const QString& due) {
    // The start date is not set here, so a loan made this way keeps the one newRecord() gives it.
    EXPECT_TRUE(f.newRecord());
    f.software->takeCode(reflog);
    f.borrower->takeCode(matricule);
    f.txtRetour->setText(due);
    // Text set from code is not an edit by the user, so the binding is marked as changed by hand
    // before the save.
    f.recordPage().binding(f.txtRetour)->setDirty(true);
    return f.save();
}

}  // namespace

// The form opens in view mode on the only loan, so the controls that serve editing are expected
// hidden. A null text in the table leaves the caption unchecked, for instance where a box shows
// data.
TEST(PretvrnTest, ControlsAsTheFormNamesThem) {
    RecordsHarness h;
    PretvrnForm* f = h.loansForm();
    ASSERT_NE(f, nullptr);
    QWidget* w = f->window();
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("Prêts")));
    struct Control {
        const char* path;
        const char* text;  // nullptr: not checked
        bool hidden;
    } controls[] = {
        {"Page1/Command2", "Logiciels non rentrés", false},
        {"Page1/CmdFiltrer", "Filtrer", true},
        {"Page3/Label1", nullptr, true},
        {"Page3/txtref", nullptr, true},
        {"Page3/Label2", "Emprunteur :", false},
        {"Page3/Label3", "Logiciel :", false},
        {"Page3/lblDepuis", "Sortie :", false},
        {"Page3/lblRetour", "Retour :", false},
        {"Page3/lblTitre", "Titre :", false},
        {"Page3/lblVersion", "Version :", false},
        {"Page3/Command2", "Valider retour", true},
        {"Page3/CmdPlus4", "+", true},
        {"Page3/Command1", "+", true},
        {"Page3/Combo1", nullptr, true},
        {"Page3/Combo2", nullptr, true},
        {"Page3/txtReflog", nullptr, true},
        {"Page3/txtMatricule", nullptr, true},
        {"Page3/chkDispo", "Logiciel non disponible", false},
    };
    for (const Control& c : controls) {
        QWidget* control = child<QWidget>(w, QString::fromLatin1(c.path));
        ASSERT_NE(control, nullptr) << c.path;
        // isHidden() tells whether the control itself was hidden. It stays false for a shown
        // control on a page that is not in front, which isVisible() would not.
        EXPECT_EQ(control->isHidden(), c.hidden) << c.path;
        if (!c.text) continue;
        // A row with a text must name a button or a label, because any other class leaves the
        // second cast null.
        const QString text = qobject_cast<QAbstractButton*>(control) ? qobject_cast<QAbstractButton*>(control)->text()
                                                                     : qobject_cast<QLabel*>(control)->text();
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.path;
    }
    EXPECT_EQ(f->cmdPlus4->toolTip(), recordform::kCreateReferenceTip);
    EXPECT_EQ(f->command1->toolTip(), recordform::kCreateReferenceTip);
    EXPECT_TRUE(f->label2->toolTip().isEmpty());  // a plain label
    // The list: the captions, and each title and borrower as two cells.
    const QStringList captions = texts({"Départ", "Logiciel", "Emprunteur", "Retour"});
    // Captions are checked from model column 1, hence the shift by one: column 2 is captions[1],
    // "Logiciel".
    for (int c = 1; c <= 4; ++c) EXPECT_EQ(f->grid().viewModel()->caption(c), captions[c - 1]);
    auto* titles = qobject_cast<recordform::NestedCellDelegate*>(f->grid().itemDelegateForColumn(2));
    auto* borrowers = qobject_cast<recordform::NestedCellDelegate*>(f->grid().itemDelegateForColumn(3));
    ASSERT_TRUE(titles && borrowers);
    // The loan stores only the codes 0203 and 0007. "Dessin" and "Martin" come from the titles and
    // users tables, so these cells also prove the lookups.
    const QModelIndex first = f->grid().model()->index(0, 2);
    EXPECT_EQ(titles->cells(first), texts({"0203", "Dessin"}));
    EXPECT_EQ(borrowers->cells(first.siblingAtColumn(3)), texts({"0007", "Martin"}));
    // The expected width is the design width times the form's horizontal factor, cut to a whole
    // number. A form that rounded instead could differ by one pixel.
    EXPECT_EQ(f->grid().columnWidth(2), int(209 * f->fitFactors().coefl));
    EXPECT_EQ(f->grid().columnWidth(3), int(226 * f->fitFactors().coefl));
    // The card of the loan: its borrower and its title, out on loan.
    EXPECT_EQ(f->txtUtilisateu->text(), QStringLiteral("Martin"));
    EXPECT_EQ(f->txtPrenom->text(), QStringLiteral("Anne"));
    EXPECT_EQ(f->txtSexe->text(), QStringLiteral("Mme"));
    EXPECT_EQ(f->txtTitre->text(), QStringLiteral("Dessin"));
    EXPECT_EQ(f->txtDepuis->text(), QStringLiteral("01/05/2024"));
}

// Today is 17 May 2024 and a new loan starts today. Due on 16/05 is therefore refused, while due
// on 17/05, the same day, is accepted.
TEST(PretvrnTest, ANewLoanIsDueAndTakesItsTitleOut) {
    struct Case {
        const char* name;
        const char* due;
        const char* message;  // nullptr: saved
    } cases[] = {
        {"no due date", "", "Saisissez une date de retour"},
        {"due before the start", "16/05/2024", "Date de retour antérieure à date de sortie"},
        {"a day that does not exist", "32/05/2024", "« 32/05/2024 » n'est pas une date"},
        {"due the day it starts", "17/05/2024", nullptr},
        {"due later", "01/06/2024", nullptr},
    };
    for (const Case& c : cases) {
        // A new harness for each case starts again from one loan and title 0201 in, so a saved
        // case cannot affect the next.
        RecordsHarness h;
        PretvrnForm* f = h.loansForm();
        // The answer is queued only when a refusal is expected. In the accepted cases any dialog
        // fails the test.
        if (c.message) h.dialogs.answerMessage();
        const recordform::SaveOutcome outcome = lend(*f, QStringLiteral("0201"), QStringLiteral("0008"),
                                                     QString::fromLatin1(c.due));
        EXPECT_EQ(outcome.saved, c.message == nullptr) << c.name;
        if (c.message) {
            ASSERT_EQ(h.dialogs.messages().size(), 1u) << c.name;
            EXPECT_TRUE(h.dialogs.messages()[0].text.startsWith(QString::fromUtf8(c.message)))
                << c.name << ": " << h.dialogs.messages()[0].text.toStdString();
            EXPECT_EQ(h.dialogs.messages()[0].title, QStringLiteral("Erreur"));
            EXPECT_EQ(h.dialogs.messages()[0].icon, MessageIcon::kExclamation);
            // A refusal keeps the user in edit mode and writes nothing: the loans table still
            // holds only 0203 and title 0201 is still in.
            EXPECT_EQ(f->mode(), recordform::Mode::kEdit) << c.name;
            EXPECT_EQ(stored(h.table("prets"), "reflog"), (std::vector<std::string>{"0203"})) << c.name;
            EXPECT_EQ(dispoOf(h, "0201"), "T") << c.name;
            f->cancel();
        } else {
            // The new loan is appended after the existing one, so back() reads its fields below.
            EXPECT_EQ(stored(h.table("prets"), "reflog"), (std::vector<std::string>{"0203", "0201"})) << c.name;
            EXPECT_EQ(stored(h.table("prets"), "depuis").back(), "2024-05-17") << c.name;
            EXPECT_EQ(stored(h.table("prets"), "matricule").back(), "0008") << c.name;
            EXPECT_EQ(dispoOf(h, "0201"), "F") << c.name;
            EXPECT_EQ(f->chkDispo->text(), QStringLiteral("Logiciel non disponible")) << c.name;
            // Out on loan, the title is no longer offered.
            EXPECT_EQ(f->combo2->findData(QStringLiteral("0201")), -1) << c.name;
        }
    }
}

// Title 0203 is out on this very loan, so the list of available titles cannot offer it, although
// the loan being edited refers to it.
TEST(PretvrnTest, TheListOffersAvailableTitlesAndKeepsTheLoansOwn) {
    RecordsHarness h;
    PretvrnForm* f = h.loansForm();
    ASSERT_TRUE(f->modify());
    QStringList offered;
    for (int i = 0; i < f->combo2->count(); ++i) offered << f->combo2->itemData(i).toString();
    EXPECT_EQ(offered, texts({"0201", "0202"}));
    // The loan's own title is not in the list; changing the due date alone keeps it.
    EXPECT_EQ(f->combo2->currentIndex(), -1);
    // The list has no current entry at this point. The save must not read that as "no title", so
    // the stored code is compared again afterwards and must still be 0203.
    f->txtRetour->setText(QStringLiteral("15/06/2024"));
    f->recordPage().binding(f->txtRetour)->setDirty(true);
    ASSERT_TRUE(f->save().saved);
    EXPECT_EQ(stored(h.table("prets"), "reflog"), (std::vector<std::string>{"0203"}));
    EXPECT_EQ(stored(h.table("prets"), "retour"), (std::vector<std::string>{"2024-06-15"}));
}

// Follows title 0203 through a whole cycle: out, returned, then out again when the loan is saved
// once more. No answer is queued, so a return that asked for confirmation would fail here.
TEST(PretvrnTest, AReturnMakesTheTitleAvailableAgain) {
    RecordsHarness h;
    PretvrnForm* f = h.loansForm();
    ASSERT_TRUE(f->modify());
    EXPECT_FALSE(f->cmdReturn->isHidden());  // due date set, title out
    // The return writes today's date over the due date, so 2024-06-01 becomes 2024-05-17. It also
    // saves and leaves edit mode, with no separate call to save().
    f->validateReturn();
    EXPECT_EQ(f->mode(), recordform::Mode::kView);
    EXPECT_EQ(stored(h.table("prets"), "retour"), (std::vector<std::string>{"2024-05-17"}));
    EXPECT_EQ(dispoOf(h, "0203"), "T");
    EXPECT_TRUE(f->cmdReturn->isHidden());
    EXPECT_EQ(f->chkDispo->text(), QStringLiteral("Logiciel disponible"));
    // Saved again, the returned loan takes its title out again and offers the return.
    ASSERT_TRUE(f->modify());
    // The title is in, so the return button stays hidden even in edit mode.
    EXPECT_TRUE(f->cmdReturn->isHidden());
    // Nothing was changed before this save; saving the loan is enough to set the title's flag back
    // to "F".
    ASSERT_TRUE(f->save().saved);
    EXPECT_EQ(dispoOf(h, "0203"), "F");
    ASSERT_TRUE(f->modify());
    EXPECT_FALSE(f->cmdReturn->isHidden());
    f->cancel();
    EXPECT_TRUE(f->cmdReturn->isHidden());
}

// The start is moved to 20 May, so a return dated today, 17 May, would come before it. The return
// follows the same date rule as the save.
TEST(PretvrnTest, AReturnBeforeTheLoanStartsIsRefused) {
    RecordsHarness h;
    PretvrnForm* f = h.loansForm();
    ASSERT_TRUE(f->modify());
    f->txtDepuis->setText(QStringLiteral("20/05/2024"));
    f->recordPage().binding(f->txtDepuis)->setDirty(true);
    h.dialogs.answerMessage();
    f->validateReturn();
    ASSERT_EQ(h.dialogs.messageTexts(), texts({"Date de retour antérieure à date de sortie"}));
    // The refused return leaves both tables as they were: the title is still out and the due date
    // is still 1 June, not today.
    EXPECT_EQ(f->mode(), recordform::Mode::kEdit);
    EXPECT_EQ(dispoOf(h, "0203"), "F");
    EXPECT_EQ(stored(h.table("prets"), "retour"), (std::vector<std::string>{"2024-06-01"}));
    f->cancel();
}

// A loan is listed when its due date is today or earlier, or when its title is still out. The loan
// due 10 March qualifies by date although its title is in, and the one due 1 June qualifies
// because 0203 is out. The loan due 1 September meets neither condition and is left out.
TEST(PretvrnTest, NotReturnedListsLoansDueOrStillOut) {
    RecordsHarness h;
    ASSERT_TRUE(appendFixtureRows(h.fs, h.table("prets"),
                                  {{{{"depuis", "20240301"}, {"reflog", "0201"}, {"retour", "20240310"}}},    // returned, past
                                   {{{"depuis", "20240510"}, {"reflog", "0202"}, {"retour", "20240901"}}},    // not due, title in
                                   {{{"depuis", "20240515"}, {"reflog", "0202"}, {"retour", "20240517"}}}})  // due today
                    .isOk());
    PretvrnForm* f = h.loansForm();
    f->showNotReturned();
    // Field 3 is the due date, and the rows come in its order. By start date, the loan due 1 June
    // would come before the one due 17 May.
    EXPECT_EQ(listed(*f, 3), (std::vector<std::string>{"2024-03-10", "2024-05-17", "2024-06-01"}));
    EXPECT_EQ(f->counts().shown, 3);
    EXPECT_TRUE(f->filterMode());
    EXPECT_TRUE(f->cmdNotReturned->isHidden());
    // The first condition shows only the date half of the filter. The loan due 1 June is listed
    // although it does not meet the condition on screen.
    const recordform::ConditionControls& c = f->listPage().conditions[0];
    EXPECT_EQ(c.caption->text(), QStringLiteral("Retour"));
    EXPECT_EQ(c.phrase->text(), QStringLiteral("est inférieur ou égal à"));
    EXPECT_EQ(c.value->text(), QStringLiteral("17/05/2024"));
    // The phrase "est inférieur ou égal à" goes with the equal and less boxes ticked and the
    // greater box clear.
    EXPECT_FALSE(c.greater->isChecked());
    EXPECT_TRUE(c.equal->isChecked());
    EXPECT_TRUE(c.less->isChecked());
    ASSERT_FALSE(h.dialogs.waits().empty());
    EXPECT_EQ(h.dialogs.waits().back().text, recordform::kFilterWait);
    // Switched off, the button is back.
    f->toggleFilterMode();
    EXPECT_FALSE(f->cmdNotReturned->isHidden());
}

// Covers two ways in from outside: opening the form with its own filter, and opening it plain and
// then handing it conditions. With a single loan both give the same list, so the other checks tell
// the two apart.
TEST(PretvrnTest, TheWelcomeScreensCallsReachTheForm) {
    RecordsHarness h;
    // "Voir l'ensemble des logiciels prêtés plus en détail".
    auto* f = dynamic_cast<PretvrnForm*>(recordform::openForm(h.ctx, recordform::Opening::ownFilter(QStringLiteral("pretvrn"))));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(listed(*f, 1), (std::vector<std::string>{"0203"}));
    EXPECT_FALSE(f->listPage().cacheFiltre->isHidden());
    // Releasing the forms makes the second part start from a newly opened one. `f` must not be
    // used again until it is looked up below.
    h.ctx.forms().releaseAll();
    // A double-click in its list of lent titles: that title's loans.
    core::RecordTarget* target = core::recordTargetOf(h.ctx.forms().open(QStringLiteral("pretvrn")));
    ASSERT_NE(target, nullptr);
    // The conditions must be handed over before the filter is pressed, since pressing it is what
    // applies them.
    target->handConditions({{QStringLiteral("reflog"), xbase::CompareOp::kEqual, std::string("0203")}});
    target->pressFilter();
    target->setNewEnabled(false);
    f = dynamic_cast<PretvrnForm*>(h.ctx.forms().find(QStringLiteral("pretvrn")));
    EXPECT_EQ(listed(*f, 1), (std::vector<std::string>{"0203"}));
    EXPECT_FALSE(f->recordPage().cmdNelleFiche->isEnabled());
}

// All three loans are for title 0203, so the title comes back only once however many of its loans
// are deleted. Answering no keeps every loan and leaves the title out, but the form leaves
// deletion mode in both cases.
TEST(PretvrnTest, DeleteAllGivesTheirTitlesBack) {
    struct Case {
        const char* name;
        Answer answer;
        std::vector<std::string> loansLeft;
    } cases[] = {
        {"yes", Answer::kYes, {}},
        {"no", Answer::kNo, {"0203", "0203", "0203"}},
    };
    for (const Case& c : cases) {
        RecordsHarness h;
        ASSERT_TRUE(appendFixtureRows(h.fs, h.table("prets"),
                                      {{{{"depuis", "20240510"}, {"reflog", "0203"}, {"retour", "20240901"}}},
                                       {{{"depuis", "20240511"}, {"reflog", "0203"}, {"retour", "20240902"}}}})
                        .isOk());
        PretvrnForm* f = h.loansForm();
        ASSERT_TRUE(f->views().logiciel3);
        f->enterDeletionMode();
        h.dialogs.answerMessage(c.answer);
        f->deleteAllShown();
        const auto messages = h.dialogs.messages();
        // One question covers the whole list; a second one for any loan would have no answer
        // queued and would fail the test.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title, QStringLiteral("Attention")) << c.name;
        EXPECT_EQ(messages[0].icon, MessageIcon::kQuestion) << c.name;
        EXPECT_TRUE(messages[0].text.endsWith(QStringLiteral("et rendre disponible les logiciels qui ne l'étaient pas ?")));
        EXPECT_EQ(stored(h.table("prets"), "reflog"), c.loansLeft) << c.name;
        EXPECT_EQ(dispoOf(h, "0203"), c.answer == Answer::kYes ? "T" : "F") << c.name;
        EXPECT_FALSE(f->deletionMode()) << c.name;
    }
}

// Unlike the delete-all above, deleting from the card removes only the loan and does not touch the
// title's flag. The two paths must stay distinct: "F" is the expected value here.
TEST(PretvrnTest, DeletingAnOutstandingLoanFromItsCardKeepsItsTitleOut) {
    RecordsHarness h;
    PretvrnForm* f = h.loansForm();
    ASSERT_TRUE(f->modify());
    h.dialogs.answerMessage(Answer::kYes);
    f->deleteRecord();
    EXPECT_TRUE(stored(h.table("prets"), "reflog").empty());
    EXPECT_EQ(dispoOf(h, "0203"), "F");
    EXPECT_EQ(f->mode(), recordform::Mode::kView);
}

// On this form copyRecord() does nothing: it stays in view mode, adds no row and opens no dialog.
TEST(PretvrnTest, NewNeitherCopiesNorNumbers) {
    RecordsHarness h;
    PretvrnForm* f = h.loansForm();
    f->copyRecord(QPoint(10, 10));
    EXPECT_EQ(f->mode(), recordform::Mode::kView);
    EXPECT_EQ(stored(h.table("prets"), "reflog").size(), 1u);
    ASSERT_TRUE(f->newRecord());
    // The start date is filled with today's date, while the delete and return buttons stay hidden
    // because the loan is not stored yet.
    EXPECT_EQ(f->txtDepuis->text(), QStringLiteral("17/05/2024"));
    EXPECT_TRUE(f->recordPage().cmdSupprFiche->isHidden());
    EXPECT_TRUE(f->cmdReturn->isHidden());
    f->cancel();
    // Cancelling a new loan leaves no empty row behind.
    EXPECT_EQ(stored(h.table("prets"), "reflog").size(), 1u);
}

// With the two added rows the list holds three loans, and its print must count them all. Two of
// them start on 1 May, so the start date, which the card's print gives as its key field, does not
// single out a loan.
TEST(PretvrnTest, PrintsByItsPrefix) {
    RecordsHarness h;
    ASSERT_TRUE(appendFixtureRows(h.fs, h.table("prets"),
                                  {{{{"depuis", "20240501"}, {"reflog", "0202"}, {"retour", "20240901"}}},
                                   {{{"depuis", "20240502"}, {"reflog", "0201"}, {"retour", "20240901"}}}})
                    .isOk());
    PretvrnForm* f = h.loansForm();
    QTest::mouseClick(f->listPage().cmdImpr, Qt::LeftButton);
    QTest::mouseClick(f->recordPage().cmdImpr, Qt::LeftButton);
    ASSERT_EQ(h.reports.calls.size(), 2u);
    EXPECT_EQ(h.reports.calls[0].prefix, QStringLiteral("PRET"));
    EXPECT_EQ(h.reports.calls[0].rows, 3);
    EXPECT_EQ(h.reports.calls[1].prefix, QStringLiteral("PRET"));
    EXPECT_EQ(h.reports.calls[1].keyField, QStringLiteral("depuis"));
}

TEST(PretvrnTest, TheLabelsOpenTheBorrowerAndTheTitle) {
    RecordsHarness h;
    PretvrnForm* f = h.loansForm();
    QTest::mouseClick(f->label2, Qt::LeftButton);
    StandInForm* users = h.standIn("utilivrn");
    // A null pointer here means that the click did not open the form registered under that name.
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->shownKeys(), texts({"0007"}));
    QTest::mouseClick(f->label3, Qt::LeftButton);
    StandInForm* titles = h.standIn("logivrn");
    ASSERT_NE(titles, nullptr);
    EXPECT_EQ(titles->shownKeys(), texts({"0203"}));
}

// The loan and the title's flag are in two tables. When the loan cannot be written the flag must
// not change, or 0201 would be out with no loan to account for it.
TEST(PretvrnTest, ALoanThatCannotBeWrittenLeavesItsTitleIn) {
    RecordsHarness h;
    PretvrnForm* f = h.loansForm();
    ASSERT_TRUE(f->newRecord());
    f->software->takeCode(QStringLiteral("0201"));
    f->txtRetour->setText(QStringLiteral("01/06/2024"));
    f->recordPage().binding(f->txtRetour)->setDirty(true);
    // With 0 the very next write fails. It is set only now so that opening the form and filling in
    // the loan are not affected, and the failure falls on the save.
    h.fs.failWritesAfter(0);
    h.dialogs.answerMessage();
    EXPECT_FALSE(f->save().saved);
    // -1 lets writes through again before the checks and the cancel.
    h.fs.failWritesAfter(-1);
    EXPECT_EQ(h.dialogs.messages().size(), 1u);
    // The form stays in edit mode, so what was typed is not lost and the save can be tried again.
    EXPECT_EQ(f->mode(), recordform::Mode::kEdit);
    EXPECT_EQ(stored(h.table("prets"), "reflog"), (std::vector<std::string>{"0203"}));
    EXPECT_EQ(dispoOf(h, "0201"), "T");
    f->cancel();
}
