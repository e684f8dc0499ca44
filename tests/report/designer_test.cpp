// The designer: items placed, moved and sized with the mouse on the grid,
// band heights by their edge, properties, undo and redo, save and open.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <QListWidget>

#include "platform/report/designer_canvas.h"
#include "platform/report/designer_fields.h"
#include "platform/report/designer_panel.h"
#include "platform/report/designer_window.h"
#include "platform/report/rep_file.h"
#include "tests/qtsupport/qt_test_support.h"
#include "tests/report/report_test_support.h"

namespace gardalis::report {
namespace {

// Drives a real designer window with mouse events and with panel widgets found by object name,
// then checks the window's layout. Positions and sizes in the layout are tenths of a millimetre,
// while the mouse works in canvas pixels, so the tests convert between the two with itemRect,
// pointOf and bandTop. The fixture's window, scripted dialogs and temporary folder are new for
// each test. Answers to dialogs are queued before the action that opens them. Most edits are
// followed through the window's undo stack, its selection or its modified flag.
constexpr int kDetail = 1;  // band of the blank layout: page header, detail, page footer

class DesignerTest : public ::testing::Test {
protected:
    // The mouse tests need a window that is really on screen. A failed assertion here makes the
    // test framework skip the test body.
    void SetUp() override {
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }
    DesignerCanvas* canvas() { return m_window.canvas(); }
    // Indexes are not checked, so the item must exist. The reference points into the window's
    // current layout: fetch it again after an edit instead of keeping it.
    const Item& item(int band, int i) { return m_window.layout().bands[size_t(band)].items[size_t(i)]; }
    // Points are canvas pixels. The move goes through the midpoint before the end point, so a drag
    // sends two move events between press and release.
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(canvas(), Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas(), from + (to - from) / 2);
        QTest::mouseMove(canvas(), to);
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, to);
    }
    // Places a label at (x, y) of the detail band with the mouse.
    void placeLabel(int x, int y) {
        // The tool has to be armed before each click, because placing an item disarms it.
        m_window.setTool(ItemKind::kLabel);
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, canvas()->pointOf(kDetail, x, y));
    }
    QString file(const char* name) const { return QString::fromStdString(m_dir.file(name)); }

    // Members are built in this order and destroyed in reverse: the window takes the dialogs and
    // the folder's path, so it must stay declared after both.
    test::TempDir m_dir;
    test::ScriptedDialogs m_dialogs{test::failTest()};
    // The last argument is the catalogue of fields: it knows materiel with two fields, in this
    // order, and answers with an empty list for other tables.
    DesignerWindow m_window{m_dialogs, QString::fromStdString(m_dir.path()), [](const QString& table) {
                                return table == QLatin1String("materiel")
                                           ? std::vector<FieldDesc>{{QStringLiteral("refmat")},
                                                                    {QStringLiteral("designmat")}}
                                           : std::vector<FieldDesc>{};
                            }};
};

TEST_F(DesignerTest, AClickWithAToolPlacesAnItemOnTheGrid) {
    // Neither coordinate is on the grid, and they round in opposite directions: 123 goes down to
    // 120 and 57 up to 60.
    placeLabel(123, 57);
    ASSERT_EQ(m_window.layout().bands[kDetail].items.size(), 1u);
    EXPECT_EQ(item(kDetail, 0).x, 120);
    EXPECT_EQ(item(kDetail, 0).y, 60);
    EXPECT_EQ(item(kDetail, 0).kind, ItemKind::kLabel);
    // The new item becomes the selection, which other tests rely on to edit it in the panel
    // without selecting it first.
    EXPECT_EQ(m_window.selection(), (Selection{kDetail, 0}));
    EXPECT_FALSE(m_window.tool().has_value());
    EXPECT_TRUE(m_window.isModified());
}

TEST_F(DesignerTest, DraggingMovesAndSizesItemsAndUndoRedoFollow) {
    placeLabel(100, 0);
    // Taken before the drag, in pixels. At 40 pixels for 10 mm, the move below adds 100 tenths to
    // x and 20 to y.
    const QRect r = canvas()->itemRect(kDetail, 0);
    // 10 mm right and 2 mm down, in pixels of the sheet.
    drag(r.center(), r.center() + QPoint(40, 8));
    EXPECT_EQ(item(kDetail, 0).x, 200);
    EXPECT_EQ(item(kDetail, 0).y, 20);
    // The rectangle is read again because the item has moved, and sizing starts from its present
    // corner. 20 pixels are 5 mm, so the width goes from 300 to 350.
    const QRect moved = canvas()->itemRect(kDetail, 0);
    drag(moved.bottomRight(), moved.bottomRight() + QPoint(20, 0));
    EXPECT_EQ(item(kDetail, 0).w, 350);
    // Each drag counts as one undo step although it sends several mouse events.
    EXPECT_EQ(m_window.undoStack().count(), 3);  // place, move, size
    // The first undo takes back the sizing and the second the move, so x returns to 100 while the
    // label itself stays. The redo then brings back the move alone.
    m_window.undoStack().undo();
    EXPECT_EQ(item(kDetail, 0).w, 300);
    m_window.undoStack().undo();
    EXPECT_EQ(item(kDetail, 0).x, 100);
    m_window.undoStack().redo();
    EXPECT_EQ(item(kDetail, 0).x, 200);
}

TEST_F(DesignerTest, ABandIsAsHighAsItsLowerEdgeIsDragged) {
    // The lower edge in pixels: the top of the band plus its blank height of 60 tenths, converted
    // with the canvas scale.
    const int bottom = canvas()->bandTop(kDetail) + int(6 * 10 * DesignerCanvas::kPixelsPerTenth);
    drag(QPoint(300, bottom), QPoint(300, bottom + 20));  // 5 mm lower
    // 20 pixels are 50 tenths, so 60 becomes 110.
    EXPECT_EQ(m_window.layout().bands[kDetail].height, 110);
    m_window.undoStack().undo();
    EXPECT_EQ(m_window.layout().bands[kDetail].height, 60);
}

TEST_F(DesignerTest, ThePropertiesPanelEditsTheSelectedItem) {
    placeLabel(0, 0);
    auto x = test::child<QDoubleSpinBox>(m_window.panel(), QStringLiteral("PositionX"));
    ASSERT_TRUE(x);
    // The panel shows millimetres and the layout holds tenths, hence 42.5 against 425. Setting the
    // value is enough here, with no further signal.
    x->setValue(42.5);
    EXPECT_EQ(item(kDetail, 0).x, 425);
    auto text = test::child<QLineEdit>(m_window.panel(), QStringLiteral("TexteElement"));
    text->setText(QStringLiteral("Référence :"));
    // setText does not emit editingFinished, so the test emits it to have the panel take the text
    // over.
    emit text->editingFinished();
    EXPECT_EQ(item(kDetail, 0).text, QStringLiteral("Référence :"));

    m_window.setTool(ItemKind::kExpression);
    // x=900 is well clear of the label at 0, so the click lands on an empty part of the band and
    // places a second item, with index 1.
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, canvas()->pointOf(kDetail, 900, 0));
    auto expr = test::child<QLineEdit>(m_window.panel(), QStringLiteral("ExpressionElement"));
    auto error = test::child<QLabel>(m_window.panel(), QStringLiteral("ErreurExpression"));
    // A copy, not a reference, so that it still holds the old expression when compared after the
    // refused edit.
    const Expr before = item(kDetail, 1).expr;
    expr->setText(QStringLiteral("shell(\"ls\")"));
    emit expr->editingFinished();
    // Text that does not parse leaves the item's expression as it was, and the panel explains the
    // error with the position of the character.
    EXPECT_TRUE(item(kDetail, 1).expr == before);
    EXPECT_EQ(error->text(), QStringLiteral("expression incorrecte (caractère 1) : élément inconnu « shell »"));
    expr->setText(QStringLiteral("number(sum(pxeuro), 2)"));
    emit expr->editingFinished();
    // The expression is written back to text for the comparison. A valid entry also clears the
    // earlier error.
    EXPECT_EQ(writeExpr(item(kDetail, 1).expr), QStringLiteral("number(sum(pxeuro), 2)"));
    EXPECT_TRUE(error->text().isEmpty());
}

TEST_F(DesignerTest, SavedLayoutsReadBackAndOpenAgain) {
    placeLabel(50, 10);
    // The name is given without an extension, and the path checked below shows that save() adds
    // .rep.
    m_dialogs.answerSaveFile(file("MAT_essai"));
    ASSERT_TRUE(m_window.save());
    EXPECT_FALSE(m_window.isModified());
    EXPECT_EQ(m_window.path(), file("MAT_essai.rep"));
    QString error;
    // The file is read by loadLayout, apart from the window, so the comparison covers what was
    // really written.
    auto saved = loadLayout(file("MAT_essai.rep"), &error);
    ASSERT_TRUE(saved) << error.toStdString();
    EXPECT_TRUE(*saved == m_window.layout());

    // Empties the window first, otherwise the layout would match even if opening did nothing.
    m_window.newLayout();
    m_dialogs.answerOpenFile(file("MAT_essai.rep"));
    test::child<QAction>(&m_window, QStringLiteral("ActionOuvrir"))->trigger();
    EXPECT_TRUE(m_window.layout() == *saved);
    EXPECT_TRUE(m_window.windowTitle().endsWith(QStringLiteral("MAT_essai.rep")));
}

TEST_F(DesignerTest, ADamagedFileIsRefusedAndTheLayoutKept) {
    placeLabel(0, 0);
    // Marks the placed label as saved, so that opening raises no question about changes and the
    // one scripted answer goes to the error message.
    m_window.undoStack().setClean();
    const Layout before = m_window.layout();
    QFile f(file("MAT_abime.rep"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("report-layout 1\nband detail\n");
    f.close();
    m_dialogs.answerMessage();
    EXPECT_FALSE(m_window.open(file("MAT_abime.rep")));
    // The whole list is compared, so a second message would fail the test too.
    EXPECT_EQ(m_dialogs.messageTexts(),
              QStringList{QStringLiteral("Le modèle d'état « MAT_abime.rep » est endommagé (ligne 2) : hauteur "
                                         "de bande manquante.")});
    EXPECT_TRUE(m_window.layout() == before);
}

TEST_F(DesignerTest, ClosingAsksAboutUnsavedChanges) {
    placeLabel(0, 0);
    // Yes, then the name dialog cancelled: nothing saved, the window stays.
    m_dialogs.answerMessage(forms::Answer::kYes);
    // Queued after the Yes, in the order the dialogs come up: the question, then the file name.
    m_dialogs.answerSaveFile(QString());
    EXPECT_FALSE(m_window.close());
    EXPECT_TRUE(m_window.isVisible());
    // No: the changes go and the window closes.
    bool closed = false;
    // Connected after the refused close, so the flag tells about the second close alone.
    QObject::connect(&m_window, &DesignerWindow::closed, [&] { closed = true; });
    m_dialogs.answerMessage(forms::Answer::kNo);
    EXPECT_TRUE(m_window.close());
    EXPECT_TRUE(closed);
    // The layout was never saved under a name, so the question calls it « sans nom ».
    EXPECT_EQ(m_dialogs.messages().back().text,
              QStringLiteral("Enregistrer les modifications du modèle « sans nom » ?"));
}

TEST_F(DesignerTest, GroupsAndFieldsComeFromTheTablesCatalogue) {
    test::child<QLineEdit>(m_window.panel(), QStringLiteral("TableModele"))->setText(QStringLiteral("materiel"));
    emit test::child<QLineEdit>(m_window.panel(), QStringLiteral("TableModele"))->editingFinished();
    m_window.setTool(ItemKind::kField);
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, canvas()->pointOf(kDetail, 0, 0));
    // The field tool was armed without a field, and the new item gets the first one of the table's
    // catalogue.
    EXPECT_EQ(item(kDetail, 0).expr.text, QStringLiteral("refmat"));
    m_window.select({});
    test::child<QComboBox>(m_window.panel(), QStringLiteral("ChoixGroupe"))->setCurrentText(QStringLiteral("designmat"));
    test::child<QAction>(&m_window, QStringLiteral("ActionGroupe"))->trigger();
    const std::vector<QString> groups = groupFields(m_window.layout());
    EXPECT_EQ(groups, std::vector<QString>{QStringLiteral("designmat")});
    // The three bands of the blank layout plus two for the new group.
    EXPECT_EQ(m_window.layout().bands.size(), 5u);
}

TEST_F(DesignerTest, AFieldPickedInTheListIsPlacedOrGivenToTheSelectedItem) {
    QListWidget* list = m_window.fieldList()->list();
    // No table is named yet, so there is nothing to offer.
    EXPECT_EQ(list->count(), 0);
    auto table = test::child<QLineEdit>(m_window.panel(), QStringLiteral("TableModele"));
    table->setText(QStringLiteral("materiel"));
    emit table->editingFinished();
    ASSERT_EQ(list->count(), 2);
    // A double-click with nothing selected arms the field tool with it.
    emit list->itemActivated(list->item(1));
    ASSERT_EQ(m_window.tool(), ItemKind::kField);
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, canvas()->pointOf(kDetail, 0, 0));
    ASSERT_EQ(m_window.layout().bands[kDetail].items.size(), 1u);
    EXPECT_EQ(item(kDetail, 0).expr.text, QStringLiteral("designmat"));
    // With the field item selected, it takes the field picked, undoably.
    emit list->itemActivated(list->item(0));
    EXPECT_EQ(item(kDetail, 0).expr.text, QStringLiteral("refmat"));
    // Still one item: the pick changed the selected one instead of placing another.
    EXPECT_EQ(m_window.layout().bands[kDetail].items.size(), 1u);
    m_window.undoStack().undo();
    EXPECT_EQ(item(kDetail, 0).expr.text, QStringLiteral("designmat"));
}

TEST_F(DesignerTest, NamesTheTableDoesNotHaveAreFlagged) {
    struct Case {
        const char* table;
        const char* itemLine;
        // The names expected to be flagged, spelled as in the item line; empty when none are.
        QStringList unknown;
    };
    // REFMAT passes, so case does not count. The expression uses zz twice, but it is reported
    // once. A name qualified with the layout's own table is checked like a plain one.
    const Case cases[] = {
        {"materiel", "field x=0 y=0 w=30 h=6 name=refmat", {}},
        {"materiel", "field x=0 y=0 w=30 h=6 name=REFMAT", {}},
        {"materiel", "field x=0 y=0 w=30 h=6 name=prixht", {QStringLiteral("prixht")}},
        {"materiel", "expr x=0 y=0 w=30 h=6 value=concat(field(refmat), sum(zz), field(zz))", {QStringLiteral("zz")}},
        {"materiel", "field x=0 y=0 w=30 h=6 name=materiel.nulle", {QStringLiteral("materiel.nulle")}},
        // What the catalogue does not know cannot be judged.
        {"materiel", "field x=0 y=0 w=30 h=6 name=types.design", {}},
        {"inconnue", "field x=0 y=0 w=30 h=6 name=prixht", {}},
    };
    for (const Case& c : cases) {
        const QString text = QStringLiteral("report-layout 1\ntable %1\nband detail height=8\n  %2\n")
                                 .arg(QString::fromUtf8(c.table), QString::fromUtf8(c.itemLine));
        m_window.setLayout(test::layoutOf(text));
        // The detail band is the only one in these layouts, so its index is 0 and not kDetail.
        EXPECT_EQ(m_window.unknownFields(item(0, 0)), c.unknown) << c.itemLine;
        m_window.select({0, 0});
        const QString shown = test::child<QLabel>(m_window.panel(), QStringLiteral("ChampsInconnus"))->text();
        // The panel's warning must be empty exactly when no name is unknown.
        EXPECT_EQ(shown.isEmpty(), c.unknown.isEmpty()) << c.itemLine;
        if (!c.unknown.isEmpty()) {
            EXPECT_TRUE(shown.contains(c.unknown.front())) << shown.toStdString();
        }
        // Drops the selection before the next case replaces the layout.
        m_window.select({});
    }
}

}  // namespace
}  // namespace gardalis::report
