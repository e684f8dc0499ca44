// The plain record form formulaire, as a configuration of the record form
// set over the essai table: its New, its live text filter, its look and
// its own texts.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

#include "recordform/plain_form.h"
#include "tests/recordform/form_harness.h"

namespace gardalis::recordform {
namespace {

using test::FormHarness;

// Drives a plain record form over the essai table with simulated clicks, keys and scripted dialog
// answers, then checks the widgets and the rows stored in the file. PlainEssai supplies the table,
// the captions and two bound boxes; PlainHarness registers it under a name and opens it through
// the form registry. Each test builds its own harness, and an answer is queued before the call
// that puts its question up.
constexpr int kDesign = 2;  // the column of design

class PlainEssai : public PlainRecordForm {
public:
    explicit PlainEssai(core::AppContext& ctx) : PlainRecordForm(ctx) {}
    // Both pointers stay null until buildRecordPage runs. The notes box is a child of the page, so
    // it goes when the page goes.
    QLineEdit* txtDesign = nullptr;
    QPlainTextEdit* edtNotes = nullptr;

protected:
    FormDefinition plainDefinition() const override { return {{}, test::essaiCaptions(), {}, {}}; }
    // The Result is returned as it comes, so a failed open is left to the caller to report.
    xbase::Result<xbase::View*> openDataEnvironment(xbase::Session& session) override {
        return session.open(context().dataFile("essai.dbf"), "essai");
    }
    // Both boxes bind to fields of mainView(), so the table must be open before this runs. The
    // tooltip set here is gone once the form is open; ItsLookAndTextsAreItsOwn checks that.
    void buildRecordPage(RecordPage& page) override {
        txtDesign = textBox(&page, QStringLiteral("txtDesign"), {100, 38, 300, 20});
        txtDesign->setToolTip(QStringLiteral("La désignation"));
        edtNotes = new QPlainTextEdit(&page);
        edtNotes->setObjectName(QStringLiteral("edtNotes"));
        EXPECT_TRUE(page.bind(txtDesign, mainView(), QStringLiteral("design")).isOk());
        EXPECT_TRUE(page.bind(edtNotes, mainView(), QStringLiteral("notes")).isOk());
    }
    void printList() override {}
    void printRecord() override {}
};

// The factory captures this and reads ctx when the form opens, not when it is registered, so the
// harness must stay alive and in place as long as forms can be opened.
struct PlainHarness : FormHarness {
    explicit PlainHarness(bool fullAccess = true, std::vector<test::Row> rows = test::essaiRows())
        : FormHarness(fullAccess, std::move(rows)) {
        ctx.forms().registerForm(QStringLiteral("formulaire"), [this] { return std::make_unique<PlainEssai>(ctx); });
    }
    // Gives null when the form did not open, since a dynamic_cast of null is null; callers assert
    // on it before going on. Pending events run before the form is handed back.
    PlainEssai* openPlain() {
        auto* form = dynamic_cast<PlainEssai*>(ctx.forms().open(QStringLiteral("formulaire")));
        test::runEvents();
        return form;
    }
};

QString ref(RecordFormSet& form) { return form.recordPage().txtref->text(); }

// New is called here with a descending order and a filter both active, so a number taken from the
// rows shown would come out wrong. The next reference must come from the whole table.
TEST(PlainForm, NewNumbersAfterTheHighestReferenceWhateverTheFilterAndOrder) {
    PlainHarness h;
    PlainEssai* form = h.openPlain();
    ASSERT_NE(form, nullptr);
    form->grid().headerRightClick(kDesign);  // descending on design
    form->toggleFilterMode();
    form->grid().headerClick(kDesign);
    QTest::keyClicks(form->listPage().conditions[0].value, QStringLiteral("Dell"));
    ASSERT_EQ(form->counts().shown, 3);
    form->showRecordPage();
    form->goFirst();
    // Remembered because New drops the filter and moves to a fresh row; cancel has to find its way
    // back to this one.
    const QString before = ref(*form);
    h.dialogs.answerMessage(forms::Answer::kNo);
    ASSERT_TRUE(form->newRecord());
    ASSERT_EQ(h.dialogs.messages().size(), 1u);
    EXPECT_EQ(h.dialogs.messages()[0].text, QStringLiteral("Voulez-vous faire un double de cette fiche ?"));
    EXPECT_EQ(h.dialogs.messages()[0].title, QStringLiteral("Gagner du temps"));
    EXPECT_EQ(h.dialogs.messages()[0].icon, forms::MessageIcon::kQuestion);
    // 0011 is deleted but not packed: its reference stays taken.
    EXPECT_EQ(ref(*form), QStringLiteral("0012"));
    EXPECT_TRUE(form->txtDesign->text().isEmpty());
    // Every row, the filter gone, the new one listed last.
    EXPECT_TRUE(form->mainView().filter().empty());
    EXPECT_EQ(form->rows().rowCount(), 11);
    // Row ids count from 0, so 10 is the eleventh row: the ten stored ones and then the new one.
    EXPECT_TRUE(form->mainView().rowIdAt(10).isNew());
    EXPECT_EQ(QString::fromStdString(form->mainView().orderName()), QStringLiteral("ref"));
    // The dropped row: the one shown before New shows again.
    form->cancel();
    EXPECT_EQ(ref(*form), before);
    // Still ten after cancel: the new row never reached the file, and the deleted 0011 is not
    // counted among the ten.
    EXPECT_EQ(test::storedTexts(h.essaiPath(), "ref").size(), 10u);
}

// The copy takes the ordinary fields and a fresh reference but leaves the memo blank. It is
// checked twice, first in the boxes and then in the file after the save, where the new row comes
// last.
TEST(PlainForm, YesCopiesTheRowShownExceptItsMemos) {
    PlainHarness h;
    PlainEssai* form = h.openPlain();
    ASSERT_NE(form, nullptr);
    form->showRecordPage();
    form->goFirst();  // 0001, with notes
    h.dialogs.answerMessage(forms::Answer::kYes);
    ASSERT_TRUE(form->newRecord());
    EXPECT_EQ(ref(*form), QStringLiteral("0012"));
    EXPECT_EQ(form->txtDesign->text(), QStringLiteral("Dell Optiplex"));
    EXPECT_TRUE(form->edtNotes->toPlainText().isEmpty());
    ASSERT_TRUE(form->save().saved);
    EXPECT_EQ(test::storedTexts(h.essaiPath(), "design").back(), "Dell Optiplex");
    EXPECT_EQ(test::storedTexts(h.essaiPath(), "notes").back(), "");
}

// With no row there is nothing to copy, so New must not ask about a double, and numbering starts
// at 0001.
TEST(PlainForm, AnEmptyTableStartsAtOneWithoutAQuestion) {
    PlainHarness h(true, {});
    PlainEssai* form = h.openPlain();
    ASSERT_NE(form, nullptr);
    form->showRecordPage();
    ASSERT_TRUE(form->newRecord());
    EXPECT_EQ(ref(*form), QStringLiteral("0001"));
    EXPECT_TRUE(h.dialogs.messages().empty());
    ASSERT_TRUE(form->save().saved);
}

// The count is read straight after each letter, with no key that validates the condition in
// between. The four prefixes of Dell keep the same three rows; adding X leaves one.
TEST(PlainForm, EachLetterOfATextConditionNarrowsTheList) {
    PlainHarness h;
    PlainEssai* form = h.openPlain();
    ASSERT_NE(form, nullptr);
    form->toggleFilterMode();
    form->grid().headerClick(kDesign);
    ConditionValueEdit* value = form->listPage().conditions[0].value;
    value->clear();
    std::vector<int> counts;
    for (const char* letter : {"D", "e", "l", "l", "X"}) {
        QTest::keyClicks(value, QString::fromLatin1(letter));
        counts.push_back(form->counts().shown);
    }
    EXPECT_EQ(counts, (std::vector<int>{3, 3, 3, 3, 1}));  // Dell Optiplex, Dell, DellX; then DellX
    EXPECT_TRUE(h.dialogs.waits().empty());
}

// Settings are checked on the open form, after its pages are built, so a tooltip given during the
// build must have been cleared. The button keeps its accessible name, which a screen reader still
// needs.
TEST(PlainForm, ItsLookAndTextsAreItsOwn) {
    PlainHarness h;
    PlainEssai* form = h.openPlain();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->formWindow()->windowTitle(),
              QStringLiteral("Sans nom - Répertoire : ") + h.choix());
    EXPECT_EQ(form->grid().objectName(), QStringLiteral("Grid1"));
    EXPECT_EQ(form->grid().horizontalHeader()->sectionResizeMode(1), QHeaderView::Fixed);
    EXPECT_EQ(form->listPage().command4->text(), kPlainDeletionHint);
    EXPECT_TRUE(form->txtDesign->toolTip().isEmpty());
    EXPECT_TRUE(form->recordPage().cmdNelleFiche->toolTip().isEmpty());
    EXPECT_FALSE(form->recordPage().cmdNelleFiche->accessibleName().isEmpty());
    form->showFilterCover();
    // Still hidden right after showFilterCover: the plain form lists without the cover.
    EXPECT_TRUE(form->listPage().cacheFiltre->isHidden());
    form->showRecordPage();
    ASSERT_TRUE(form->modify());
    EXPECT_EQ(form->txtDesign->palette().color(QPalette::Base), kPlainEditBackground);
    form->cancel();
    form->copyRecord({});  // no copies by right-click
    EXPECT_EQ(form->mode(), Mode::kView);
    // Its delete-all question.
    form->showListPage();
    form->enterDeletionMode();
    h.dialogs.answerMessage(forms::Answer::kNo);
    form->deleteAllShown();
    // Index 0 being the delete-all question also shows that no earlier step of this test put up a
    // message.
    ASSERT_FALSE(h.dialogs.messages().empty());
    EXPECT_EQ(h.dialogs.messages()[0].text, kPlainDeleteAllQuestion);
    EXPECT_EQ(h.dialogs.messages()[0].icon, forms::MessageIcon::kInformation);
    EXPECT_EQ(test::storedTexts(h.essaiPath(), "ref").size(), 10u);
}

// The buttons are disabled, and newRecord called directly is refused as well, so the gate does not
// rest on the buttons alone. The casts give the braced list one element type, which the loop
// needs.
TEST(PlainForm, WithoutFullAccessNothingChanges) {
    PlainHarness h(false);
    PlainEssai* form = h.openPlain();
    ASSERT_NE(form, nullptr);
    for (QWidget* w : {static_cast<QWidget*>(form->recordPage().cmdModif),
                       static_cast<QWidget*>(form->recordPage().cmdNelleFiche),
                       static_cast<QWidget*>(form->recordPage().cmdSupprFiche),
                       static_cast<QWidget*>(form->listPage().cmdSuppr)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    h.dialogs.answerMessage();
    EXPECT_FALSE(form->newRecord());
}

}  // namespace
}  // namespace gardalis::recordform
