// Opening a record form on a key, between the two test forms: every
// protocol as one table of cases (what the target shows, and the caller as
// it was once the target is closed), exact keys, blank keys, several
// instances of one form, and the hand-over values kept by the target.
#include <gtest/gtest.h>

#include <QTabBar>

#include "tests/recordform/linked_harness.h"

namespace gardalis::recordform {
namespace {

using test::LinkedHarness;

// Opens one record form from another and compares what the target shows with what the caller held.
// The table-driven test walks openingCases(), gives each row its own LinkedHarness, snapshots the
// caller with callerOf(), reads the target with stateOf() once pending events have run, then
// closes the target and compares the caller again. The other tests cover what the table does not:
// the shared key against the one a target keeps, label clicks that must open nothing, two
// instances of one form, and a new record filled in by code and saved.
QString ref(RecordFormSet& form) { return form.recordPage().txtref->text(); }

// What the target of an opening shows.
struct TargetState {
    // The cases fill these fields by position, so their order is part of the table: swapping two
    // of the bools would still compile and would change what the rows expect. A row starting
    // {true, false, true, false, false, false} means record page first, list tab disabled,
    // navigation hidden, New disabled, no cover, not kept on top.
    bool recordPageFirst = false;
    bool listPageEnabled = true;
    bool navigationHidden = false;
    bool newEnabled = true;
    bool coverShown = false;
    bool keptOnTop = false;
    Mode mode = Mode::kView;
    std::optional<QStringList> refs;  // the list's first column; none: not checked
    QString shown;     // txtref
};

TargetState stateOf(RecordFormSet& f) {
    QTabWidget* frame = f.formWindow()->pageframe();
    TargetState s;
    // Tests the order of the tabs, not which one is current: page 0 is the record page after a
    // drill-down and the list page after a plain opening.
    s.recordPageFirst = frame->widget(0) == &f.recordPage();
    // The list page has no fixed index, since some protocols put the record page first, so it is
    // looked up before its tab is asked for.
    s.listPageEnabled = frame->isTabEnabled(frame->indexOf(&f.listPage()));
    // isHidden() tells whether the button itself was hidden, whereas isVisible() would also be
    // false for a button on a tab that is not current. All four must be hidden to give true; a
    // single one left showing gives false.
    s.navigationHidden = f.recordPage().btnDeb->isHidden() && f.recordPage().btnPrec->isHidden() &&
                         f.recordPage().btnSuiv->isHidden() && f.recordPage().btnFin->isHidden();
    s.newEnabled = f.recordPage().cmdNelleFiche->isEnabled();
    s.coverShown = !f.listPage().cacheFiltre->isHidden();
    s.keptOnTop = f.formWindow()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    s.mode = f.mode();
    s.refs = test::listColumn(f, 1);
    s.shown = ref(f);
    return s;
}

// What a caller holds, which an opening must leave as it was.
struct CallerState {
    Mode mode;
    QString shown;
    Counts counts;
    bool filterMode;
    QStringList refs;
    // The defaulted comparison takes in every member, so a field added here is compared too,
    // provided callerOf() fills it in the same position.
    friend bool operator==(const CallerState&, const CallerState&) = default;
};

// Taken once before the opening and once after the target is closed; the two results must be
// equal. It only reads the form, so taking the snapshot does not itself move the record.
CallerState callerOf(RecordFormSet& f) {
    return {f.mode(), ref(f), f.counts(), f.filterMode(), test::listColumn(f, 1)};
}

struct OpeningCase {
    const char* name;
    // Name of the form that is opened first and stays open behind the target. It may be the same
    // form the opening names, as in the case with two conditions, where lien opens lien.
    const char* caller;
    Opening opening;
    TargetState expected;
};

// The rows of essai that are not deleted, in record order.
QStringList essaiRefs() {
    QStringList refs;
    // Pads to four digits in base 10, so 1 gives 0001 and 10 gives 0010, the text form in which
    // the list column is compared.
    for (int i = 1; i <= 10; ++i) refs << QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
    return refs;
}

// Builds a condition on a text value only. A condition of another type, such as the empty date in
// the table, is written out as a KeyCondition by hand.
KeyCondition key(const char* field, const char* value) {
    return {QString::fromLatin1(field), xbase::Value(std::string(value))};
}

std::vector<OpeningCase> openingCases() {
    const QString essai = QStringLiteral("essai");
    const QString lien = QStringLiteral("lien");
    Opening twice = Opening::filteredList(lien, {key("typemat", "pc")});
    // Two presses must give the same three rows as the single press of the plain filtered list:
    // 0001, A1 and A10. A press that switched the filter off again would show up here.
    twice.filterPresses = 2;
    Opening openItems = Opening::filteredList(essai, {key("type", "pc")});
    // A filtered list is otherwise expected with New disabled and no cover; these two settings
    // reverse exactly those two expectations.
    openItems.newEnabled = true;
    openItems.coverFilter = true;
    Opening refreshed = Opening::drillDown(essai, {key("ref", "0007")});
    // The refresh comes on top of an ordinary drill-down and must still end on 0007 alone.
    refreshed.refreshAfter = true;
    // The whole lien list, expected where no condition narrows it. A1 and A10 share a beginning,
    // so a key compared only over its own length would bring back both where one is wanted.
    const QStringList all = {QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0003"),
                             QStringLiteral("0004"), QStringLiteral("A1"),   QStringLiteral("A10")};
    // Conditions add up: typemat "pc" alone lists 0001, A1 and A10, and adding marque "HP" leaves
    // A1. A blank or unknown key must give an empty list, not the full one. The new record expects
    // 0021 although essaiRefs() ends at 0010, so its number is not simply one past the last listed
    // row.
    return {
        {"drill-down to one record", "lien", Opening::drillDown(essai, {key("ref", "0004")}),
         {true, false, true, false, false, false, Mode::kView, QStringList{QStringLiteral("0004")}, QStringLiteral("0004")}},
        {"drill-down on a short key: A1 is not A10", "essai", Opening::drillDown(lien, {key("ref", "A1")}),
         {true, false, true, false, false, false, Mode::kView, QStringList{QStringLiteral("A1")}, QStringLiteral("A1")}},
        {"drill-down on a text field's whole value", "lien", Opening::drillDown(essai, {key("design", "Dell")}),
         {true, false, true, false, false, false, Mode::kView, QStringList{QStringLiteral("0002")}, QStringLiteral("0002")}},
        {"drill-down on two conditions", "lien",
         Opening::drillDown(lien, {key("typemat", "pc"), key("marque", "HP")}),
         {true, false, true, false, false, false, Mode::kView, QStringList{QStringLiteral("A1")}, QStringLiteral("A1")}},
        {"drill-down on a key and the empty date", "lien",
         Opening::drillDown(essai, {key("type", "pc"), {QStringLiteral("dachat"), xbase::Value(xbase::Date())}}),
         {true, false, true, false, false, false, Mode::kView,
          QStringList{QStringLiteral("0004"), QStringLiteral("0009")}, QStringLiteral("0004")}},
        {"drill-down then a refresh", "lien", refreshed,
         {true, false, true, false, false, false, Mode::kView, QStringList{QStringLiteral("0007")}, QStringLiteral("0007")}},
        {"drill-down on a blank key finds nothing", "lien", Opening::drillDown(essai, {key("ref", "    ")}),
         {true, false, true, false, false, false, Mode::kView, QStringList(), QString()}},
        {"drill-down on a key no row holds", "essai", Opening::drillDown(lien, {key("ref", "9999")}),
         {true, false, true, false, false, false, Mode::kView, QStringList(), QString()}},
        {"filtered list", "essai", Opening::filteredList(lien, {key("typemat", "pc")}),
         {false, true, false, false, false, false, Mode::kView,
          QStringList{QStringLiteral("0001"), QStringLiteral("A1"), QStringLiteral("A10")}, QStringLiteral("0001")}},
        {"filtered list, the filter pressed twice", "essai", twice,
         {false, true, false, false, false, false, Mode::kView,
          QStringList{QStringLiteral("0001"), QStringLiteral("A1"), QStringLiteral("A10")}, QStringLiteral("0001")}},
        {"filtered list, covered, New left enabled", "lien", openItems,
         {false, true, false, true, true, false, Mode::kView, essaiRefs(), QStringLiteral("0001")}},
        {"own-filter opening", "essai", Opening::ownFilter(lien),
         {false, true, false, true, true, false, Mode::kView,
          QStringList{QStringLiteral("0001"), QStringLiteral("A1")}, QStringLiteral("0001")}},
        {"create-reference, kept on top", "lien", Opening::createReference(essai, true),
         {true, true, false, true, false, true, Mode::kView, essaiRefs(), QStringLiteral("0001")}},
        {"create-reference", "essai", Opening::createReference(lien, false),
         {true, true, false, true, false, false, Mode::kView, all, QStringLiteral("0001")}},
        {"a new record begun", "lien", Opening::newRecord(essai),
         {true, false, false, true, false, false, Mode::kEdit, std::nullopt, QStringLiteral("0021")}},
        {"plain opening", "essai", Opening::plain(lien),
         {false, true, false, true, false, false, Mode::kView, all, QStringLiteral("0001")}},
    };
}

TEST(Opening, EachProtocolShowsTheTargetAsItSaysAndLeavesTheCallerAsItWas) {
    for (const OpeningCase& c : openingCases()) {
        SCOPED_TRACE(c.name);
        // A new harness for each case keeps one opening's forms and shared values out of the next.
        LinkedHarness h;
        auto* caller = h.open(QString::fromLatin1(c.caller));
        // A failed ASSERT returns from the whole test, so the cases after it do not run; the
        // EXPECT checks below let the loop go on.
        ASSERT_NE(caller, nullptr);
        // Moves the caller off its first record, so that an opening which sent it back to the
        // start would be caught by the final comparison.
        caller->goLast();
        const CallerState before = callerOf(*caller);
        RecordFormSet* target = openForm(h.ctx, c.opening);
        ASSERT_NE(target, nullptr);
        test::runEvents();
        // Matters most where caller and target are the same form: lien opened from lien must be a
        // second instance, not the caller reused.
        EXPECT_NE(target, caller);
        EXPECT_EQ(h.ctx.forms().activeForm(), target);
        const TargetState s = stateOf(*target);
        const TargetState& e = c.expected;
        EXPECT_EQ(s.recordPageFirst, e.recordPageFirst);
        EXPECT_EQ(s.listPageEnabled, e.listPageEnabled);
        EXPECT_EQ(s.navigationHidden, e.navigationHidden);
        EXPECT_EQ(s.newEnabled, e.newEnabled);
        EXPECT_EQ(s.coverShown, e.coverShown);
        EXPECT_EQ(s.keptOnTop, e.keptOnTop);
        EXPECT_EQ(s.mode, e.mode);
        if (e.refs) {
            // stateOf() always fills s.refs, so testing the expected side is enough before both
            // are dereferenced.
            EXPECT_EQ(*s.refs, *e.refs);
        }
        EXPECT_EQ(s.shown, e.shown);
        if (e.shown.isEmpty()) {
            // Nothing to show: nothing to change or print either.
            EXPECT_FALSE(target->recordPage().cmdModif->isEnabled());
            EXPECT_FALSE(target->recordPage().cmdImpr->isEnabled());
        }
        EXPECT_EQ(target->opening().protocol, c.opening.protocol);
        // The new-record case is still in edit mode here. Cancelling drops the begun record, so
        // that close() does not meet an unfinished edit.
        if (target->mode() == Mode::kEdit) target->cancel();
        ASSERT_TRUE(target->close());
        test::runEvents();
        EXPECT_EQ(h.ctx.forms().activeForm(), caller);
        // Compared only after the close and its events, so this covers changes made by the closing
        // as well as by the opening.
        EXPECT_EQ(callerOf(*caller), before);
    }
}

// The key lives in two places: h.ctx.vars(), which the next opening overwrites, and the target's
// own opening(). Here the shared one goes from 0001 to 0002 while the target must stay on 0001.
TEST(Opening, TheKeyHoldsAfterTheCallersHandlerEndsAndAnotherFormOpens) {
    LinkedHarness h;
    test::LienForm* caller = h.openLien();
    ASSERT_NE(caller, nullptr);
    caller->showRecordPage();
    caller->goFirst();  // 0001, whose essai row is 0001
    caller->lblEssai->clicked();
    test::runEvents();
    auto* target = dynamic_cast<test::EssaiForm*>(h.ctx.forms().activeForm());
    // The cast gives null when the click opened nothing, because the active form is then still the
    // LienForm.
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(ref(*target), QStringLiteral("0001"));
    EXPECT_EQ(target->opening().filtre, QStringLiteral("0001"));
    EXPECT_EQ(h.ctx.vars().filtre, QStringLiteral("0001"));
    // Another opening changes the shared key; this target keeps its own.
    auto* other = openForm(h.ctx, Opening::drillDown(QStringLiteral("lien"), {key("ref", "0002")}));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(h.ctx.vars().filtre, QStringLiteral("0002"));
    ASSERT_TRUE(other->close());
    test::runEvents();
    // The refresh is the real test: a target that looked its rows up by the last shared key would
    // now list 0002.
    target->refresh();
    EXPECT_EQ(test::listColumn(*target, 1), QStringList{QStringLiteral("0001")});
    // 1 agrees with the single row listed, 10 with the number of rows in essaiRefs().
    EXPECT_EQ(target->counts(), (Counts{1, 10}));
    EXPECT_EQ(target->opening().filtre, QStringLiteral("0001"));
    EXPECT_EQ(target->opening().conditions.size(), 1u);
}

TEST(Opening, ADrillDownLabelOnABlankCodeOpensNothing) {
    LinkedHarness h;
    test::LienForm* caller = h.openLien();
    ASSERT_NE(caller, nullptr);
    caller->showRecordPage();
    caller->goFirst();
    caller->goNext();
    caller->goNext();  // 0003: no essai row
    ASSERT_EQ(ref(*caller), QStringLiteral("0003"));
    // Counted before the first click and compared after the second, so one figure covers both: a
    // form opened by either would raise it.
    const size_t open = h.ctx.forms().openForms().size();
    caller->lblEssai->clicked();
    // 0004 points at an essai row that does not exist: nothing opens either.
    caller->goNext();
    ASSERT_EQ(caller->txtRefessai->text(), QStringLiteral("0999"));
    caller->lblEssai->clicked();
    test::runEvents();
    EXPECT_EQ(h.ctx.forms().openForms().size(), open);
    EXPECT_EQ(h.ctx.forms().activeForm(), caller);
}

TEST(Opening, OneFormOpensSeveralTimesEachWithItsOwnSession) {
    LinkedHarness h;
    ASSERT_NE(h.openLien(), nullptr);
    RecordFormSet* first = openForm(h.ctx, Opening::drillDown(QStringLiteral("essai"), {key("ref", "0002")}));
    RecordFormSet* second = openForm(h.ctx, Opening::drillDown(QStringLiteral("essai"), {key("ref", "0005")}));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Separate sessions are what let the first form edit and save below without moving the second
    // off 0005.
    EXPECT_NE(&first->session(), &second->session());
    EXPECT_EQ(ref(*first), QStringLiteral("0002"));
    EXPECT_EQ(ref(*second), QStringLiteral("0005"));
    // The first changes its record; the second still shows its own.
    ASSERT_TRUE(first->modify());
    auto* essai = dynamic_cast<test::EssaiForm*>(first);
    // With everything selected, insert() replaces the old text instead of adding to it.
    essai->txtDesign->selectAll();
    essai->txtDesign->insert(QStringLiteral("Changée"));
    ASSERT_TRUE(first->save().saved);
    EXPECT_EQ(ref(*second), QStringLiteral("0005"));
    EXPECT_EQ(test::listColumn(*second, 1), QStringList{QStringLiteral("0005")});
}

TEST(Opening, ANewRecordBegunByACallerIsCompletedAndSavedByIt) {
    LinkedHarness h;
    ASSERT_NE(h.openLien(), nullptr);
    Opening opening = Opening::newRecord(QStringLiteral("essai"));
    // Set after the factory call, as hand-over values that newRecord() does not take as arguments.
    opening.filtre = QStringLiteral("0002");
    opening.filtre2 = QStringLiteral("0001");
    auto* target = dynamic_cast<test::EssaiForm*>(openForm(h.ctx, opening));
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(target->mode(), Mode::kEdit);
    EXPECT_EQ(target->opening().filtre2, QStringLiteral("0001"));
    // The caller's steps: values into the target's controls, then Valider.
    target->txtDesign->setText(QStringLiteral("Déclarée"));
    recordform::FieldBinding* binding = target->recordPage().binding(target->txtDesign);
    ASSERT_NE(binding, nullptr);
    // The text was put in by code, so the test marks the binding as changed itself and does not
    // count on setText() to do it before save().
    binding->setDirty(true);
    ASSERT_TRUE(target->save().saved);
    // Read from the table rather than from the form, and from its last row, which is where the new
    // record must have been added.
    EXPECT_EQ(test::storedTexts(h.path("essai"), "ref").back(), "0021");
    EXPECT_EQ(test::storedTexts(h.path("essai"), "design").back(), "Déclarée");
}

}  // namespace
}  // namespace gardalis::recordform
