// On a real X display with a window manager (see run_on_display.sh): the
// password form, a message box and the test record form, driven by key
// presses and mouse clicks that go through the X server (xdotool), as a
// user's do. Each window is grabbed by its id and saved as a PNG in the
// build folder (display/), so that anyone can look at them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>

#include "core/context/app_context.h"
#include "core/datafolder.h"
#include "platform/forms/qt_dialogs.h"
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

void typeText(const QString& text) {
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

void pressKey(const QString& key) {
    xdotool({QStringLiteral("key"), key});
}

void clickAt(QWidget* w, int clicks = 1) {
    const QPoint at = w->mapToGlobal(w->rect().center());
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks), QStringLiteral("1")});
}

bool shown(QWidget* w) {
    return QTest::qWaitForWindowExposed(w) && QTest::qWaitForWindowActive(w);
}

struct DisplayHarness {
    DisplayHarness() {
        EXPECT_TRUE(core::createDataFolder(xbase::FileSystem::local(), dataDir.path()).isOk());
        makeTable(dataDir.file("essai.dbf"), essaiFields(), essaiRows());
        ctx.setChoix(QString::fromStdString(dataDir.path()) + QLatin1Char('/'));
        shell::registerShellForms(ctx);
        recordform::registerRecordForm<EssaiForm>(ctx.forms(), QStringLiteral("essai"), ctx);
    }
    ~DisplayHarness() {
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
    ASSERT_TRUE(runEventsUntil([&] { return QApplication::focusWidget() == entry; }));
    typeText(QStringLiteral("abc"));
    EXPECT_TRUE(runEventsUntil([&] { return entry->text() == QStringLiteral("ABC"); }))
        << entry->text().toStdString();
    EXPECT_TRUE(grab(w, QStringLiteral("demarrage")));
    for (int i = 0; i < 3; ++i) pressKey(QStringLiteral("BackSpace"));
    ASSERT_TRUE(runEventsUntil([&] { return entry->text().isEmpty(); }));
    clickAt(child<QPushButton>(w, QStringLiteral("Optiongroup1/Option2")));
    EXPECT_TRUE(runEventsUntil([&] { return h.ctx.forms().find(QStringLiteral("fondacc")) != nullptr; }));
    EXPECT_FALSE(h.ctx.forms().contains(demarrage));
}

TEST(OnADisplay, MessageBoxIsDrawnAndAnsweredFromTheKeyboard) {
    DisplayHarness h;
    bool drawn = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = nullptr;
        runEventsUntil([&] { return (box = QApplication::activeModalWidget()) != nullptr; });
        if (!box || !shown(box)) return;
        drawn = grab(box, QStringLiteral("message"));
        pressKey(QStringLiteral("Return"));
    });
    h.dialogs.inform(forms::MessageIcon::kExclamation, QStringLiteral("Tri"),
                     QStringLiteral("Pas de tri possible sur un champ mémo"));
    EXPECT_TRUE(drawn);
}

TEST(OnADisplay, RecordFormIsDrivenByMouseAndKeyboard) {
    DisplayHarness h;
    h.ctx.access().grantAdministrator(h.ctx.choix());
    auto* form = dynamic_cast<EssaiForm*>(h.ctx.forms().open(QStringLiteral("essai")));
    ASSERT_NE(form, nullptr);
    QWidget* w = form->window();
    ASSERT_TRUE(shown(w));
    EXPECT_TRUE(grab(w, QStringLiteral("essai_liste")));
    // A double-click on the third row opens it on the record page.
    grid::RecordGrid& grid = form->grid();
    const QRect cell = grid.visualRect(grid.model()->index(2, 2));
    const QPoint at = grid.viewport()->mapToGlobal(cell.center());
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
    ASSERT_TRUE(runEventsUntil([&] { return form->formWindow()->pageframe()->currentWidget() == &form->recordPage(); }));
    EXPECT_EQ(form->recordPage().txtref->text(), QStringLiteral("0003"));
    clickAt(form->recordPage().cmdModif);
    ASSERT_TRUE(runEventsUntil([&] { return form->mode() == recordform::Mode::kEdit; }));
    clickAt(form->txtDesign);
    ASSERT_TRUE(runEventsUntil([&] { return QApplication::focusWidget() == form->txtDesign; }));
    pressKey(QStringLiteral("ctrl+a"));
    typeText(QStringLiteral("Saisie au clavier"));
    EXPECT_TRUE(runEventsUntil([&] { return form->txtDesign->text() == QStringLiteral("Saisie au clavier"); }))
        << form->txtDesign->text().toStdString();
    EXPECT_TRUE(grab(w, QStringLiteral("essai_fiche")));
    clickAt(form->recordPage().cmdValid);
    ASSERT_TRUE(runEventsUntil([&] { return form->mode() == recordform::Mode::kView; }));
    EXPECT_EQ(storedTexts(h.dataDir.file("essai.dbf"), "design")[2], "Saisie au clavier");
}

}  // namespace
}  // namespace gardalis::test
