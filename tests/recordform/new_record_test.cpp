// New records and copies: the counter rule through the form, a reference
// already taken, a counters file missing, located or not, damaged, two
// processes pressing New at once, and copies with their chooser.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <fstream>
#include <set>

#include "platform/xbase/memvars.h"
#include "recordform/form_services.h"
#include "recordform/numbering.h"
#include "tests/recordform/form_harness.h"

namespace gardalis::recordform {
namespace {

using test::FormHarness;
using test::TempDir;
using test::child;
using xbase::MemVar;

// Tests how new records and copies get their references, by driving the form and reading the table
// and the counters file back from disk. A harness writes the counters before the form opens; a
// test then calls newRecord or copyRecord, checks what is shown, and saves or cancels. The counter
// moves on disk as soon as a reference is given and stays there after a cancel, while rows reach
// the table only at save. Answers to dialogs must be queued before the call that shows them. The
// last test runs this program a second time to share one counter between two processes.
QString ref(test::EssaiForm& form) { return form.recordPage().txtref->text(); }

// Shows the row at that position of the list (from 1).
void goToRow(test::EssaiForm& form, int position) {
    // The start is always the first row, so position 1 makes no step and position 3 makes two.
    form.goFirst();
    for (int i = 1; i < position; ++i) form.goNext();
}

// The essai form advances nbmat; the other six are there to show that its numbering leaves them
// alone.
const std::vector<std::string> kCounterNames = {"nbmat", "nblog", "nbcomp", "nbpan",
                                                "nbfour", "nbutil", "nbres"};

std::string countersPath(const FormHarness& h) { return h.dataDir.file("compteurs.mem"); }

// The seven counters, nbmat holding `nbmat`, the others "0007".
void writeCounters(const std::string& path, const std::string& nbmat) {
    // The text of nbmat is written as given, without a check, so a test can store "42" or "A001".
    std::vector<MemVar> vars;
    for (const std::string& name : kCounterNames)
        vars.push_back(MemVar::ofText(name, name == "nbmat" ? nbmat : "0007"));
    ASSERT_TRUE(xbase::writeMemVars(xbase::FileSystem::local(), path, vars).isOk());
}

// The file is read again at each call, so the value is what is on disk and not what the form
// remembers. "?" stands for an unreadable file or an absent counter and cannot be taken for a
// reference.
std::string counter(const std::string& path, const std::string& name = "nbmat") {
    auto vars = xbase::readMemVars(xbase::FileSystem::local(), path);
    if (!vars) return "?";
    for (const MemVar& v : *vars)
        if (v.name == name) return v.text;
    return "?";
}

// Binary mode keeps the bytes exact for a before and after comparison. A file that cannot be
// opened gives an empty string.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The copies chooser of the tests: answers what it is told, counts its calls.
struct ScriptedCopies : CopiesChooser {
    int chooseCopies(QWidget*, const QPoint&) override {
        ++asked;
        return answer;
    }
    int answer = 0;
    int asked = 0;
};

struct NewHarness : FormHarness {
    // The base class fills the tables and registers the form; the counters and the chooser are
    // then set before a test can open it.
    explicit NewHarness(const std::string& nbmat = "0011", bool fullAccess = true)
        : FormHarness(fullAccess) {
        writeCounters(countersPath(*this), nbmat);
        FormServices::of(ctx).setCopies(&copies);
    }
    test::EssaiForm* openOnRecordPage() {
        test::EssaiForm* form = open();
        // A null form is passed on, so that the test's own assertion reports it.
        if (form) form->showRecordPage();
        return form;
    }
    ScriptedCopies copies;
};

// The value in the file, then the reference of a first New and that of a second New made after a
// cancel.
struct CounterCase {
    const char* counter;
    const char* first;
    const char* second;
};

TEST(NewRecord, TheReferenceFollowsTheCounterAndTheFileKeepsTheOthers) {
    // The cases cover a carry (0009 to 0010), a blank counter taken as zero (0001), a carry into
    // the fourth digit (0999 to 1000) and the wrap at the top, where 9999 + 1 keeps four digits
    // and gives 0000.
    const CounterCase cases[] = {
        {"0009", "0010", "0011"}, {"0123", "0124", "0125"}, {"    ", "0001", "0002"},
        {"9999", "0000", "0001"}, {"0999", "1000", "1001"},
    };
    for (const CounterCase& c : cases) {
        SCOPED_TRACE(c.counter);
        // A new harness for each case gives it a fresh folder, so no case inherits the counter of
        // the one before.
        NewHarness h(c.counter);
        test::EssaiForm* form = h.openOnRecordPage();
        ASSERT_NE(form, nullptr);
        // Row 2 is shown first so that the return after Annuler can be told from a plain jump to
        // the first row.
        goToRow(*form, 2);
        ASSERT_TRUE(form->newRecord());
        EXPECT_EQ(ref(*form), QString::fromLatin1(c.first));
        EXPECT_EQ(form->mode(), Mode::kEdit);
        // isHidden reads the button's own flag, so the check does not depend on whether its
        // parents are on screen.
        EXPECT_TRUE(form->recordPage().cmdSupprFiche->isHidden());
        EXPECT_FALSE(form->recordPage().cmdValid->isHidden());
        EXPECT_TRUE(form->txtDesign->text().isEmpty());
        // Nothing has been saved yet: the file already holds the new number, which keeps another
        // user from getting it.
        EXPECT_EQ(counter(countersPath(h)), c.first);
        for (const char* name : {"nblog", "nbcomp", "nbpan", "nbfour", "nbutil", "nbres"})
            EXPECT_EQ(counter(countersPath(h), name), "0007") << name;
        // Annuler: no row is added, the counter stays advanced, the row
        // shown before New shows again.
        form->cancel();
        EXPECT_EQ(form->mode(), Mode::kView);
        EXPECT_EQ(ref(*form), QStringLiteral("0002"));
        // essaiRows has eleven rows, one of them deleted, and storedTexts leaves that one out,
        // hence ten.
        EXPECT_EQ(test::storedTexts(h.essaiPath(), "ref").size(), 10u);
        ASSERT_TRUE(form->newRecord());
        EXPECT_EQ(ref(*form), QString::fromLatin1(c.second));
        form->cancel();
    }
}

TEST(NewRecord, ANewRowIsSavedUnderItsReference) {
    NewHarness h("0011");
    test::EssaiForm* form = h.openOnRecordPage();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->newRecord());
    // The text goes in as key events, so it takes the same path as a user's typing.
    QTest::keyClicks(form->txtDesign, QStringLiteral("Nouvelle"));
    ASSERT_TRUE(form->save().saved);
    EXPECT_EQ(ref(*form), QStringLiteral("0012"));
    const auto refs = test::storedTexts(h.essaiPath(), "ref");
    // Ten rows and the new one. It is appended at the end, so back() is the new row.
    ASSERT_EQ(refs.size(), 11u);
    EXPECT_EQ(refs.back(), "0012");
    EXPECT_EQ(test::storedTexts(h.essaiPath(), "design").back(), "Nouvelle");
}

TEST(NewRecord, NewWorksOnAnEmptyList) {
    // NewHarness always fills the table, so the plain harness is used with no rows and the
    // counters are written by hand.
    FormHarness h(true, {});
    writeCounters(countersPath(h), "    ");
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    form->showRecordPage();
    ASSERT_TRUE(form->newRecord());
    EXPECT_EQ(ref(*form), QStringLiteral("0001"));
    ASSERT_TRUE(form->save().saved);
    EXPECT_EQ(test::storedTexts(h.essaiPath(), "ref"), std::vector<std::string>{"0001"});
}

TEST(NewRecord, AReferenceAlreadyTakenIsRefusedAtSaveAndTheCounterStaysAdvanced) {
    NewHarness h("0004");  // rows 0001 to 0011 exist
    test::EssaiForm* form = h.openOnRecordPage();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->newRecord());
    // The number follows the counter even though row 0005 exists: New does not look in the table,
    // and the duplicate is found at save.
    EXPECT_EQ(ref(*form), QStringLiteral("0005"));
    QTest::keyClicks(form->txtDesign, QStringLiteral("Double"));
    h.dialogs.answerMessage();
    EXPECT_FALSE(form->save().saved);
    ASSERT_EQ(h.dialogs.messageTexts(), QStringList{QStringLiteral("Erreur, référence en double !")});
    // A refused save leaves the form in edit mode with the typed text, so the user loses nothing.
    EXPECT_EQ(form->mode(), Mode::kEdit);
    EXPECT_EQ(form->txtDesign->text(), QStringLiteral("Double"));
    EXPECT_EQ(test::storedTexts(h.essaiPath(), "ref").size(), 10u);
    form->cancel();
    EXPECT_EQ(counter(countersPath(h)), "0005");
    ASSERT_TRUE(form->newRecord());
    // 0005 is not offered again after the refusal and the cancel. 0006 is taken too, but that
    // would show only at save.
    EXPECT_EQ(ref(*form), QStringLiteral("0006"));
    form->cancel();
}

TEST(NewRecord, AMissingCountersFileIsLocatedAndWrittenBackToTheDataFolder) {
    NewHarness h("0041");
    TempDir elsewhere;
    const std::string copy = elsewhere.file("compteurs.mem");
    // The file is moved, not copied, so the data folder has none when New is pressed.
    ASSERT_EQ(std::rename(countersPath(h).c_str(), copy.c_str()), 0);
    const std::string copyBytes = bytesOf(copy);
    test::EssaiForm* form = h.openOnRecordPage();
    ASSERT_NE(form, nullptr);
    h.dialogs.answerLocate(QString::fromStdString(copy));
    ASSERT_TRUE(form->newRecord());
    EXPECT_EQ(ref(*form), QStringLiteral("0042"));
    ASSERT_EQ(h.dialogs.records().size(), 1u);
    EXPECT_EQ(h.dialogs.records()[0].kind, test::DialogKind::kLocate);
    EXPECT_EQ(h.dialogs.records()[0].text, QStringLiteral("compteurs.mem"));
    // The advanced counter goes to the data folder, while the located file is only read: its bytes
    // are the same as before.
    EXPECT_EQ(counter(countersPath(h)), "0042");
    EXPECT_EQ(bytesOf(copy), copyBytes);
    form->cancel();
}

TEST(NewRecord, ACancelledLocateCreatesNothingAndSaysSo) {
    NewHarness h("0041");
    ASSERT_EQ(std::remove(countersPath(h).c_str()), 0);
    test::EssaiForm* form = h.openOnRecordPage();
    ASSERT_NE(form, nullptr);
    goToRow(*form, 3);
    // Two dialogs follow each other, the locate dialog and then the message, so two answers are
    // queued.
    h.dialogs.answerLocate(QString());
    h.dialogs.answerMessage();
    EXPECT_FALSE(form->newRecord());
    EXPECT_EQ(h.dialogs.messageTexts(), QStringList{kCountersMissing});
    EXPECT_EQ(form->mode(), Mode::kView);
    EXPECT_EQ(ref(*form), QStringLiteral("0003"));
    // The refusal must not leave a new counters file behind, since later numbers would then start
    // from it.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(countersPath(h))));
}

TEST(NewRecord, ADamagedCounterSaysWhyAndNothingIsWritten) {
    struct Damage {
        const char* name;
        std::string nbmat;  // the counter; empty: the file is junk
        // A fragment that the message must contain; the rest of its wording is free.
        const char* said;
    };
    // A001 has the right length but a letter, 42 has digits but only two, and the last case spoils
    // the whole file.
    const Damage cases[] = {
        {"not four digits", "A001", "quatre chiffres"},
        {"too short", "42", "quatre chiffres"},
        {"a damaged file", "", "compteurs.mem"},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        NewHarness h(c.nbmat.empty() ? "0001" : c.nbmat);
        // The harness has just written a valid file, which this replaces with 40 junk bytes. The
        // temporary stream closes at the end of the statement, so the bytes read next are
        // complete.
        if (c.nbmat.empty()) std::ofstream(countersPath(h), std::ios::binary) << std::string(40, '\x7f');
        const std::string before = bytesOf(countersPath(h));
        test::EssaiForm* form = h.openOnRecordPage();
        ASSERT_NE(form, nullptr);
        h.dialogs.answerMessage();
        EXPECT_FALSE(form->newRecord());
        ASSERT_EQ(h.dialogs.messages().size(), 1u);
        EXPECT_TRUE(h.dialogs.messages()[0].text.contains(QString::fromLatin1(c.said)));
        EXPECT_EQ(form->mode(), Mode::kView);
        EXPECT_EQ(bytesOf(countersPath(h)), before);
    }
}

TEST(NewRecord, WithoutFullAccessNothingIsNumbered) {
    NewHarness h("0011", /*fullAccess=*/false);
    test::EssaiForm* form = h.openOnRecordPage();
    ASSERT_NE(form, nullptr);
    // The right is checked twice: the button is disabled, and a direct call to newRecord is
    // refused with a message too.
    EXPECT_FALSE(form->recordPage().cmdNelleFiche->isEnabled());
    h.dialogs.answerMessage();
    EXPECT_FALSE(form->newRecord());
    EXPECT_EQ(counter(countersPath(h)), "0011");
}

// ------------------------------------------------------------ copies

TEST(Copies, EachCopyTakesItsOwnReferenceAndCopiesEveryOtherField) {
    NewHarness h("0011");
    test::EssaiForm* form = h.openOnRecordPage();
    ASSERT_NE(form, nullptr);
    goToRow(*form, 1);  // 0001, with a memo
    h.copies.answer = 3;
    form->copyRecord({10, 10});
    EXPECT_EQ(h.copies.asked, 1);
    EXPECT_EQ(form->mode(), Mode::kEdit);
    // Three copies from 0011 take 0012, 0013 and 0014, and the form ends on the last one.
    EXPECT_EQ(ref(*form), QStringLiteral("0014"));
    EXPECT_EQ(form->txtDesign->text(), QStringLiteral("Dell Optiplex"));
    EXPECT_TRUE(form->recordPage().cmdSupprFiche->isHidden());
    EXPECT_EQ(counter(countersPath(h)), "0014");
    ASSERT_TRUE(form->save().saved);
    const auto refs = test::storedTexts(h.essaiPath(), "ref");
    const auto designs = test::storedTexts(h.essaiPath(), "design");
    const auto notes = test::storedTexts(h.essaiPath(), "notes");
    ASSERT_EQ(refs.size(), 13u);
    // The ten existing rows fill indexes 0 to 9, so the copies are at 10 to 12. Index 10 expects
    // "00" + 12 and index 12 expects "00" + 14.
    for (size_t i = 10; i < 13; ++i) {
        EXPECT_EQ(refs[i], "00" + std::to_string(12 + i - 10));
        EXPECT_EQ(designs[i], "Dell Optiplex");
        EXPECT_EQ(notes[i], "Ecran noir");
    }
}

TEST(Copies, AnnulerAfterTheRunDropsTheWholeRun) {
    NewHarness h("0011");
    test::EssaiForm* form = h.openOnRecordPage();
    ASSERT_NE(form, nullptr);
    goToRow(*form, 4);
    h.copies.answer = 4;
    form->copyRecord({});
    ASSERT_EQ(form->mode(), Mode::kEdit);
    form->cancel();
    EXPECT_EQ(form->mode(), Mode::kView);
    EXPECT_EQ(ref(*form), QStringLiteral("0004"));
    EXPECT_EQ(form->counts().shown, 10);
    // Four copies took 0012 to 0015. The rows are dropped but the numbers are not given back.
    EXPECT_EQ(counter(countersPath(h)), "0015");
    // A later save writes none of the dropped copies.
    ASSERT_TRUE(form->modify());
    ASSERT_TRUE(form->save().saved);
    EXPECT_EQ(test::storedTexts(h.essaiPath(), "ref").size(), 10u);
}

TEST(Copies, NoAnswerNoCopiesAndNoCopiesOfAnEmptyList) {
    NewHarness h("0011");
    test::EssaiForm* form = h.openOnRecordPage();
    ASSERT_NE(form, nullptr);
    h.copies.answer = 0;  // the menu dismissed, or "Autre" answered 0
    form->copyRecord({});
    EXPECT_EQ(form->mode(), Mode::kView);
    EXPECT_EQ(counter(countersPath(h)), "0011");

    // The second half needs an empty table, so it builds a plain harness with its own counters and
    // chooser.
    FormHarness empty(true, {});
    writeCounters(countersPath(empty), "0003");
    ScriptedCopies copies;
    copies.answer = 2;
    FormServices::of(empty.ctx).setCopies(&copies);
    test::EssaiForm* blank = empty.open();
    ASSERT_NE(blank, nullptr);
    blank->showRecordPage();
    empty.dialogs.answerMessage();
    blank->copyRecord({});
    // The empty list is noticed before the chooser is shown, so the user is not asked for a number
    // that cannot be used.
    EXPECT_EQ(copies.asked, 0);
    ASSERT_EQ(empty.dialogs.messages().size(), 1u);
    EXPECT_TRUE(empty.dialogs.messages()[0].text.contains(QStringLiteral("pas de fiche à copier")));
    EXPECT_EQ(blank->mode(), Mode::kView);
    EXPECT_EQ(counter(countersPath(empty)), "0003");
}

TEST(Copies, ARunCutShortByTheCountersFileGoesWhole) {
    NewHarness h("0011");
    test::EssaiForm* form = h.openOnRecordPage();
    ASSERT_NE(form, nullptr);
    goToRow(*form, 2);
    h.copies.answer = 2;
    // The file is damaged once the first copy has its reference.
    int modes = 0;
    // The guard is the context of the connection and is declared after modes, so it is destroyed
    // first and the lambda cannot run on a counter that is gone.
    QObject guard;
    QObject::connect(form, &RecordFormSet::modeChanged, &guard, [&](Mode) {
        // Only the first change of mode spoils the file. The first copy then has its number, and
        // the second finds a file it cannot read.
        if (++modes == 1) std::ofstream(countersPath(h), std::ios::binary) << std::string(40, '\x7f');
    });
    h.dialogs.answerMessage();
    form->copyRecord({});
    EXPECT_EQ(modes, 2);  // into edit mode, and out again
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_EQ(form->mode(), Mode::kView);
    EXPECT_EQ(ref(*form), QStringLiteral("0002"));
    EXPECT_EQ(form->counts().shown, 10);
    // Modifying and saving another row would write the first copy too, if it were still pending in
    // the table's buffer.
    ASSERT_TRUE(form->modify());
    ASSERT_TRUE(form->save().saved);
    EXPECT_EQ(test::storedTexts(h.essaiPath(), "ref").size(), 10u);
}

TEST(Copies, TheMenuOffersItsBarsAndTheQuantityFormOnlyLeavesByOk) {
    QStringList captions;
    std::vector<int> counts;
    for (const CopiesBar& bar : copiesBars()) {
        captions << bar.caption;
        counts.push_back(bar.copies);
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("1 exemplaire"), QStringLiteral("4 exemplaires"),
                                     QStringLiteral("9 exemplaires"), QStringLiteral("19 exemplaires"),
                                     QStringLiteral("49 exemplaires"), QStringLiteral("99 exemplaires"),
                                     QStringLiteral("Autre")}));
    // The counts follow the captions one for one. "Autre" carries 0 because its number is not
    // known from the menu.
    EXPECT_EQ(counts, (std::vector<int>{1, 4, 9, 19, 49, 99, 0}));
    CopiesForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Saisissez la quantité :"));
    EXPECT_EQ(form.spinner()->minimum(), 0);
    EXPECT_EQ(form.spinner()->maximum(), kMaxCopies);
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    // close() returns false when the window refuses to close, so neither Escape nor the window's
    // close button leaves the form without an answer.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    form.spinner()->setValue(7);
    QTest::mouseClick(child<QPushButton>(&form, QStringLiteral("Command1")), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    // The quantity is read after the window has gone, so the form object must outlive its display.
    EXPECT_EQ(form.quantity(), 7);
}

// ------------------------------------------------------------ two processes

// Run by the test below in a process of its own: presses New and Annuler
// `GARDALIS_NEW_TIMES` times on the data folder `GARDALIS_NEW_FOLDER`,
// once the file `GARDALIS_NEW_GO` exists, and writes the references it got
// into `GARDALIS_NEW_OUT`.
TEST(NewInAnotherProcess, DISABLED_PressesNew) {
    // The DISABLED_ prefix keeps this test out of an ordinary run; the parent process asks for it
    // by flag and filter. The variables carry its settings, and without a folder it stops at once.
    const QString folder = qEnvironmentVariable("GARDALIS_NEW_FOLDER");
    const int times = qEnvironmentVariableIntValue("GARDALIS_NEW_TIMES");
    ASSERT_FALSE(folder.isEmpty());
    FormHarness h;
    // The harness has made a folder of its own. The shared one must replace it before the form
    // opens, together with the access right, which is granted per folder.
    h.ctx.setChoix(folder);
    h.ctx.access().grantAdministrator(folder);
    test::EssaiForm* form = h.open();
    ASSERT_NE(form, nullptr);
    // Start-up time differs between the two processes. Waiting for the file with the form already
    // open lets both loops run at the same time.
    ASSERT_TRUE(test::runEventsUntil([] { return QFile::exists(qEnvironmentVariable("GARDALIS_NEW_GO")); }));
    std::ofstream out(qEnvironmentVariable("GARDALIS_NEW_OUT").toStdString());
    for (int i = 0; i < times; ++i) {
        ASSERT_TRUE(form->newRecord());
        out << ref(*form).toStdString() << '\n';
        // Cancel keeps the number used and adds no row, so the two processes compete for the
        // counter alone.
        form->cancel();
    }
}

TEST(NewRecord, TwoProcessesPressingNewAtOnceGetDifferentReferences) {
    constexpr int kTimes = 40;
    // A blank counter makes the first reference 0001, so the expected range is known exactly.
    NewHarness h("    ");
    TempDir work;
    const QString go = QString::fromStdString(work.file("go"));
    const QString childOut = QString::fromStdString(work.file("child.txt"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GARDALIS_NEW_FOLDER"), h.choix());
    env.insert(QStringLiteral("GARDALIS_NEW_TIMES"), QString::number(kTimes));
    env.insert(QStringLiteral("GARDALIS_NEW_GO"), go);
    env.insert(QStringLiteral("GARDALIS_NEW_OUT"), childOut);
    child.setProcessEnvironment(env);
    // The same test program is started again, limited to the one disabled test.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=NewInAnotherProcess.DISABLED_PressesNew")});
    ASSERT_TRUE(child.waitForStarted());
    test::EssaiForm* form = h.openOnRecordPage();
    ASSERT_NE(form, nullptr);
    // The file is created once the form here is open too, and its existence is the signal.
    std::ofstream(go.toStdString()) << "go";
    std::set<std::string> all;
    for (int i = 0; i < kTimes; ++i) {
        ASSERT_TRUE(form->newRecord());
        // insert gives false for a value already in the set, which is how a number given twice is
        // caught.
        EXPECT_TRUE(all.insert(ref(*form).toStdString()).second);
        form->cancel();
    }
    ASSERT_TRUE(child.waitForFinished(30000));
    // A failed test makes the child exit with a code other than 0, and its output is shown to
    // explain why.
    ASSERT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    std::ifstream in(childOut.toStdString());
    int fromChild = 0;
    for (std::string line; std::getline(in, line); ++fromChild)
        EXPECT_TRUE(all.insert(line).second) << line << " given twice";
    // An exit code of 0 would also come from a run in which no test matched the filter; the count
    // proves that the child did its 40.
    EXPECT_EQ(fromChild, kTimes);
    ASSERT_EQ(all.size(), size_t(2 * kTimes));
    // The references are 0001 to 0080 and the file holds the higher.
    EXPECT_EQ(*all.begin(), "0001");
    // The set sorts as text, which is numeric order for four padded digits. With 2 * 40 = 80
    // different values between 0001 and 0080, no number was skipped.
    EXPECT_EQ(*all.rbegin(), "0080");
    EXPECT_EQ(counter(countersPath(h)), "0080");
}

}  // namespace
}  // namespace gardalis::recordform
