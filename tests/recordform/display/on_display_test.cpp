// On a real X display with a window manager (see run_on_display.sh): the
// password form, a message box and the test record form, driven by key
// presses and mouse clicks that go through the X server (xdotool), as a
// user's do; the report designer and a print preview, drawn. Each window is grabbed by its id and saved as a PNG in the
// build folder (display/), so that anyone can look at them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>

#include "core/context/app_context.h"
#include "core/datafolder.h"
#include "core/definitions.h"
#include "platform/report/designer_fields.h"
#include "platform/report/presenter.h"
#include "platform/report/rep_file.h"
#include "platform/forms/qt_dialogs.h"
#include "shell/report_fields.h"
#include "shell/shell_forms.h"
#include "tests/grid/table_fixture.h"
#include "tests/qtsupport/display_support.h"
#include "tests/qtsupport/qt_test_support.h"
#include "tests/recordform/essai_form.h"
#include "tests/recordform/form_harness.h"
#include "tests/support/forms/fixed_clock.h"
#include "tests/support/forms/fixed_screen.h"
#include "tests/support/temp_dir.h"

namespace gardalis::test {
namespace {

// The keys go to the X server, not to a widget, so they land in whichever window has the keyboard
// focus. A caller waits for that focus first, then polls with runEventsUntil for the text, since
// xdotool returning does not mean that Qt has handled the keys. The delay of 20 is in milliseconds
// between keystrokes.
void typeText(const QString& text) {
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

// Takes an X key name such as "BackSpace" or a combination such as "ctrl+a", not text to type.
void pressKey(const QString& key) {
    xdotool({QStringLiteral("key"), key});
}

// xdotool works in screen coordinates, so the widget's centre is mapped to global ones before the
// pointer moves. The widget has to be visible and not covered, because the click goes to whatever
// lies at that point. Button 1 is the left one.
void clickAt(QWidget* w, int clicks = 1) {
    const QPoint at = w->mapToGlobal(w->rect().center());
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks), QStringLiteral("1")});
}

// Being exposed is enough for a grab, but typed keys need the active window, so both are waited
// for. False when either wait times out.
bool shown(QWidget* w) {
    return QTest::qWaitForWindowExposed(w) && QTest::qWaitForWindowActive(w);
}

// The order of the members matters. ctx is built last, from the path of programDir and references
// to dialogs, screen and clock, and it is destroyed first, while all of these and the two folders
// still exist.
struct DisplayHarness {
    DisplayHarness() {
        EXPECT_TRUE(core::createDataFolder(xbase::FileSystem::local(), dataDir.path()).isOk());
        makeTable(dataDir.file("essai.dbf"), essaiFields(), essaiRows());
        // The folder is set with its trailing slash, as essai_main.cpp does too.
        ctx.setChoix(QString::fromStdString(dataDir.path()) + QLatin1Char('/'));
        shell::registerShellForms(ctx);
        recordform::registerRecordForm<EssaiForm>(ctx.forms(), QStringLiteral("essai"), ctx);
    }
    ~DisplayHarness() {
        // The forms are released while ctx and the data folder are alive, and the pending events
        // then get a last turn before the members go.
        ctx.forms().releaseAll();
        runEvents();
    }
    TempDir programDir;
    TempDir dataDir;
    forms::QtDialogs dialogs;
    FixedScreenInfo screen{QSize(1024, 768)};
    FixedClock clock{QDate(2024, 5, 17), 0.01};
    core::AppContext ctx{xbase::FileSystem::local(), dialogs, screen, clock,
                         QString::fromStdString(programDir.path())};
};

TEST(OnADisplay, PasswordFormTakesTheTypingAndCancelOpensTheBackground) {
    DisplayHarness h;
    forms::Form* demarrage = h.ctx.forms().open(QStringLiteral("demarrage"));
    ASSERT_NE(demarrage, nullptr);
    QWidget* w = demarrage->window();
    ASSERT_TRUE(shown(w));
    auto* entry = child<QLineEdit>(w, QStringLiteral("Text1"));
    ASSERT_NE(entry, nullptr);
    // Without this wait the first letters could be sent before the box has the focus, and be lost.
    ASSERT_TRUE(runEventsUntil([&] { return QApplication::focusWidget() == entry; }));
    typeText(QStringLiteral("abc"));
    // The box turns what is typed into capitals: "abc" reads "ABC".
    EXPECT_TRUE(runEventsUntil([&] { return entry->text() == QStringLiteral("ABC"); }))
        << entry->text().toStdString();
    EXPECT_TRUE(grab(w, QStringLiteral("demarrage")));
    // One press for each of the three letters typed above.
    for (int i = 0; i < 3; ++i) pressKey(QStringLiteral("BackSpace"));
    ASSERT_TRUE(runEventsUntil([&] { return entry->text().isEmpty(); }));
    clickAt(child<QPushButton>(w, QStringLiteral("Optiongroup1/Option2")));
    EXPECT_TRUE(runEventsUntil([&] { return h.ctx.forms().find(QStringLiteral("fondacc")) != nullptr; }));
    // The form may already be destroyed here, so the registry is asked about the pointer and
    // nothing is read through it.
    EXPECT_FALSE(h.ctx.forms().contains(demarrage));
}

TEST(OnADisplay, MessageBoxIsDrawnAndAnsweredFromTheKeyboard) {
    DisplayHarness h;
    bool drawn = false;
    // inform() blocks until the box is answered, so the code that answers has to be queued
    // beforehand. It runs inside the box's own event loop.
    QTimer::singleShot(0, [&] {
        QWidget* box = nullptr;
        runEventsUntil([&] { return (box = QApplication::activeModalWidget()) != nullptr; });
        if (!box || !shown(box)) return;
        drawn = grab(box, QStringLiteral("message"));
        // Return presses the default button, which ends the box and lets inform() come back.
        pressKey(QStringLiteral("Return"));
    });
    h.dialogs.inform(forms::MessageIcon::kExclamation, QStringLiteral("Tri"),
                     QStringLiteral("Pas de tri possible sur un champ mémo"));
    EXPECT_TRUE(drawn);
}

TEST(OnADisplay, RecordFormIsDrivenByMouseAndKeyboard) {
    DisplayHarness h;
    // Editing needs access rights, so they are granted on the chosen folder before the form is
    // opened.
    h.ctx.access().grantAdministrator(h.ctx.choix());
    auto* form = dynamic_cast<EssaiForm*>(h.ctx.forms().open(QStringLiteral("essai")));
    ASSERT_NE(form, nullptr);
    QWidget* w = form->window();
    ASSERT_TRUE(shown(w));
    EXPECT_TRUE(grab(w, QStringLiteral("essai_liste")));
    // A double-click on the third row opens it on the record page.
    grid::RecordGrid& grid = form->grid();
    // Model indexes start at 0, so (2, 2) is the third column of the third row. visualRect gives
    // viewport coordinates, hence the mapping from the viewport; mapping from the grid itself
    // would be off by the height of its header.
    const QRect cell = grid.visualRect(grid.model()->index(2, 2));
    const QPoint at = grid.viewport()->mapToGlobal(cell.center());
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
    ASSERT_TRUE(runEventsUntil([&] { return form->formWindow()->pageframe()->currentWidget() == &form->recordPage(); }));
    EXPECT_EQ(form->recordPage().txtref->text(), QStringLiteral("0003"));
    clickAt(form->recordPage().cmdModif);
    // The click is handled later, in the event loop, so the mode is awaited before the text box is
    // used.
    ASSERT_TRUE(runEventsUntil([&] { return form->mode() == recordform::Mode::kEdit; }));
    clickAt(form->txtDesign);
    ASSERT_TRUE(runEventsUntil([&] { return QApplication::focusWidget() == form->txtDesign; }));
    // Selects the old text, so that the typing replaces it instead of adding to it.
    pressKey(QStringLiteral("ctrl+a"));
    typeText(QStringLiteral("Saisie au clavier"));
    EXPECT_TRUE(runEventsUntil([&] { return form->txtDesign->text() == QStringLiteral("Saisie au clavier"); }))
        << form->txtDesign->text().toStdString();
    EXPECT_TRUE(grab(w, QStringLiteral("essai_fiche")));
    clickAt(form->recordPage().cmdValid);
    ASSERT_TRUE(runEventsUntil([&] { return form->mode() == recordform::Mode::kView; }));
    // Reads the table on disk and not the form: index 2 is the third record, the one opened by the
    // double-click.
    EXPECT_EQ(storedTexts(h.dataDir.file("essai.dbf"), "design")[2], "Saisie au clavier");
}

// GARDALIS_SOURCE_DIR has to be defined by the build as a string literal, since it is joined to
// "/layouts" at compile time.
const QString kLayouts = QStringLiteral(GARDALIS_SOURCE_DIR "/layouts");

TEST(OnADisplay, ReportDesignerShowsTheLayoutAndItsTableFields) {
    forms::QtDialogs dialogs;
    report::DesignerWindow designer(dialogs, kLayouts, shell::reportTableFields);
    ASSERT_TRUE(designer.open(kLayouts + QStringLiteral("/MAT_liste.rep")));
    designer.showMaximized();
    ASSERT_TRUE(shown(&designer));
    // The list offers one entry for each field of the materiel definition.
    EXPECT_EQ(designer.fieldList()->list()->count(), int(core::findTable("materiel")->fields.size()));
    // front() needs a layout with at least one band, and at least one item in it.
    EXPECT_TRUE(designer.unknownFields(designer.layout().bands.front().items.front()).isEmpty());
    EXPECT_TRUE(shell::reportTableFields(QStringLiteral("pas_une_table")).empty());
    EXPECT_TRUE(grab(&designer, QStringLiteral("concepteur_etat")));
    designer.close();
}

// The machines list over rows held in memory: the materiel fields and the
// related ones the list prints.
std::unique_ptr<report::MemoryRowSource> machineRows(int count) {
    std::vector<report::FieldDesc> fields = shell::reportTableFields(QStringLiteral("materiel"));
    for (const char* related : {"marques.detail", "utilisat.utilisateu", "utilisat.prenom"})
        fields.push_back({QString::fromUtf8(related)});
    auto rows = std::make_unique<report::MemoryRowSource>(fields);
    // Finds a column by its name. The name has to be one of the fields above, since the result
    // indexes the row directly.
    auto at = [&](const char* name) { return size_t(rows->fieldIndex(QString::fromUtf8(name))); };
    for (int i = 1; i <= count; ++i) {
        report::RowCells row(fields.size());
        // Padded with zeros to four digits: 1 gives "0001", 80 gives "0080".
        row[at("refmat")] = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
        row[at("typemat")] = QStringLiteral("pc");
        row[at("designmat")] = QStringLiteral("Poste de travail n° %1").arg(i);
        row[at("marques.detail")] = QStringLiteral("Hewlett-Packard");
        row[at("pxeuro")] = report::Number{100000 + i, 2};
        // Months run from 1 to 12 and days from 1 to 28, so the date is valid even in February:
        // row 80 gets 25 September 2023.
        row[at("dachat")] = QDate(2023, 1 + i % 12, 1 + i % 28);
        rows->addRow(std::move(row));
    }
    return rows;
}

TEST(OnADisplay, PrintPreviewShowsTheReportPages) {
    forms::QtDialogs dialogs;
    QString error;
    auto layout = report::loadLayout(kLayouts + QStringLiteral("/MAT_liste.rep"), &error);
    ASSERT_TRUE(layout) << error.toStdString();
    auto rows = machineRows(80);
    report::RenderOptions options;
    options.fileName = QStringLiteral("MAT_liste.rep");
    // A fixed date, so that a printed date does not change from one run to the next.
    options.printDate = QDate(2024, 5, 17);
    report::Renderer renderer(*layout, *rows, options);
    ASSERT_TRUE(renderer.prepare(&error)) << error.toStdString();
    bool drawn = false;
    int pages = 0;
    // Queued before preview() for the same reason as with the message box: the call returns only
    // once the dialog is closed.
    QTimer::singleShot(0, [&] {
        QWidget* box = nullptr;
        runEventsUntil([&] { return (box = QApplication::activeModalWidget()) != nullptr; });
        // Gives null for a null box as well as for another kind of dialog, so one test below
        // covers both.
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(box);
        if (!dialog || !shown(dialog)) return;
        auto* preview = dialog->findChild<QPrintPreviewWidget*>();
        // The preview lays out its pages after it is shown, so a count read at once could still be
        // 0.
        runEventsUntil([&] { return preview && preview->pageCount() > 0; });
        pages = preview ? preview->pageCount() : 0;
        drawn = grab(dialog, QStringLiteral("apercu_etat"));
        // Closes the dialog, so that preview() returns and the checks below can run.
        dialog->reject();
    });
    report::QtPresenter(dialogs).preview(renderer, QStringLiteral("Liste du matériel"));
    EXPECT_TRUE(drawn);
    EXPECT_EQ(pages, renderer.pageCount());
    // 80 rows are meant to need a page break; a report of one page would not exercise it.
    EXPECT_GE(pages, 2);
}

}  // namespace
}  // namespace gardalis::test
