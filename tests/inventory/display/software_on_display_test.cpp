// The software form and the assignment dialog on a real X display with a
// window manager (see tests/recordform/display/run_on_display.sh), driven by
// key presses and mouse clicks that go through the X server, as a user's
// do. Each window is grabbed by its id and saved as a PNG in the build
// folder (display/).
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QTest>

#include "tests/inventory/software_harness.h"
#include "tests/qtsupport/display_support.h"

namespace gardalis::test {
namespace {

void moveTo(const QPoint& at) {
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

void clickAt(QWidget* w, int clicks = 1) {
    moveTo(w->mapToGlobal(w->rect().center()));
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks), QStringLiteral("1")});
}

void typeText(const QString& text) {
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

void pressKey(const QString& key) {
    xdotool({QStringLiteral("key"), key});
}

bool shown(QWidget* w) {
    return QTest::qWaitForWindowExposed(w) && QTest::qWaitForWindowActive(w);
}

TEST(SoftwareOnADisplay, TheCardTakesAPriceAndTheToggleFromTheUser) {
    SoftwareHarness h;
    inventory::LogivrnForm* form = h.openLogivrn();
    ASSERT_NE(form, nullptr);
    QWidget* w = form->window();
    ASSERT_TRUE(shown(w));
    EXPECT_TRUE(grab(w, QStringLiteral("logivrn_liste")));
    // A double-click on the title 0001 (third in type order) opens its card.
    grid::RecordGrid& grid = form->grid();
    const QRect cell = grid.visualRect(grid.model()->index(2, 2));
    moveTo(grid.viewport()->mapToGlobal(cell.center()));
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
    ASSERT_TRUE(runEventsUntil([&] { return form->recordPage().txtref->text() == QStringLiteral("0001"); }));
    clickAt(form->recordPage().cmdModif);
    ASSERT_TRUE(runEventsUntil([&] { return form->mode() == recordform::Mode::kEdit; }));
    clickAt(form->txtPrix);
    ASSERT_TRUE(runEventsUntil([&] { return QApplication::focusWidget() == form->txtPrix; }));
    pressKey(QStringLiteral("ctrl+a"));
    typeText(QStringLiteral("1000"));
    pressKey(QStringLiteral("Tab"));
    EXPECT_TRUE(runEventsUntil([&] { return form->txtPxeuro->text() == QStringLiteral("152,45"); }))
        << form->txtPxeuro->text().toStdString();
    clickAt(form->chkDispo);
    EXPECT_TRUE(runEventsUntil([&] { return form->chkDispo->text() == QStringLiteral("Indisponible"); }));
    EXPECT_TRUE(grab(w, QStringLiteral("logivrn_fiche")));
    clickAt(form->recordPage().cmdValid);
    ASSERT_TRUE(runEventsUntil([&] { return form->mode() == recordform::Mode::kView; }));
    EXPECT_EQ(storedTexts(h.path("logiciel"), "pxeuro")[0], "152.45");
    EXPECT_EQ(storedTexts(h.path("logiciel"), "dispo")[0], "F");
}

TEST(SoftwareOnADisplay, TheDialogAssignsByDoubleClickAndOkWrites) {
    SoftwareHarness h;
    inventory::ChoixlogDialog* d = h.openChoixlog(QStringLiteral("0045"));
    ASSERT_NE(d, nullptr);
    QWidget* w = d->window();
    ASSERT_TRUE(shown(w));
    const QRect cell = d->grdLogiciel->visualRect(d->titles()->index(1, 1));
    moveTo(d->grdLogiciel->viewport()->mapToGlobal(cell.center()));
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
    ASSERT_TRUE(runEventsUntil([&] { return d->text1->text() == QStringLiteral("1"); }));
    EXPECT_TRUE(grab(w, QStringLiteral("choixlog")));
    clickAt(d->command1);
    ASSERT_TRUE(runEventsUntil([&] { return h.ctx.forms().find(QStringLiteral("choixlog")) == nullptr; }));
    const auto written = h.installations();
    EXPECT_EQ(std::count(written.begin(), written.end(), Pair{"0002", "0045"}), 1);
}

// What the window manager says of the frame it draws around `w`.
QString frameExtents(QWidget* w) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()),
                                          QStringLiteral("_NET_FRAME_EXTENTS")});
    xprop.waitForFinished();
    return QString::fromLocal8Bit(xprop.readAllStandardOutput()).trimmed();
}

// The window manager would draw minimise and maximise buttons on any frame
// it draws: it draws none, and the dialog's own close box closes it
// without writing.
TEST(SoftwareOnADisplay, TheDialogHasItsOwnCloseBoxAndNoOtherWindowButton) {
    SoftwareHarness h;
    const auto before = h.installations();
    inventory::ChoixlogDialog* d = h.openChoixlog(QStringLiteral("0045"));
    ASSERT_NE(d, nullptr);
    QWidget* w = d->window();
    ASSERT_TRUE(shown(w));
    EXPECT_TRUE(frameExtents(w).endsWith(QStringLiteral("= 0, 0, 0, 0"))) << frameExtents(w).toStdString();
    d->assign(0);
    // Where the window manager put the centred window comes after it shows.
    ASSERT_TRUE(runEventsUntil([&] { return w->pos() != QPoint(0, 0); }));
    clickAt(d->closeBox);
    ASSERT_TRUE(runEventsUntil([&] { return h.ctx.forms().find(QStringLiteral("choixlog")) == nullptr; }));
    EXPECT_EQ(h.installations(), before);
}

// The software form opened from the dialog takes the user's input while
// the dialog waits; the title made there is listed when it closes.
TEST(SoftwareOnADisplay, ATitleCreatedFromTheDialogIsAssignedThere) {
    SoftwareHarness h;
    inventory::ChoixlogDialog* d = h.openChoixlog(QStringLiteral("0045"));
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(shown(d->window()));
    clickAt(d->command2);
    inventory::LogivrnForm* form = nullptr;
    ASSERT_TRUE(runEventsUntil([&] {
        form = dynamic_cast<inventory::LogivrnForm*>(h.ctx.forms().find(QStringLiteral("logivrn")));
        return form != nullptr;
    }));
    ASSERT_TRUE(shown(form->window()));
    EXPECT_TRUE(d->window()->isHidden());
    form->showRecordPage();
    clickAt(form->recordPage().cmdNelleFiche);
    ASSERT_TRUE(runEventsUntil([&] { return QApplication::focusWidget() == form->txtTitre; }));
    typeText(QStringLiteral("Logiciel neuf"));
    ASSERT_TRUE(runEventsUntil([&] { return form->txtTitre->text() == QStringLiteral("Logiciel neuf"); }));
    EXPECT_TRUE(grab(form->window(), QStringLiteral("logivrn_nouveau")));
    clickAt(form->recordPage().cmdValid);
    ASSERT_TRUE(runEventsUntil([&] { return form->mode() == recordform::Mode::kView; }));
    clickAt(form->formWindow()->closeButton());
    ASSERT_TRUE(runEventsUntil([&] { return !d->window()->isHidden() && d->titles()->rowCount() == 5; }));
    ASSERT_TRUE(shown(d->window()));
    const QRect cell = d->grdLogiciel->visualRect(d->titles()->index(4, 1));
    moveTo(d->grdLogiciel->viewport()->mapToGlobal(cell.center()));
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
    ASSERT_TRUE(runEventsUntil([&] { return d->text1->text() == QStringLiteral("1"); }));
    EXPECT_TRUE(grab(d->window(), QStringLiteral("choixlog_nouveau")));
    clickAt(d->command1);
    ASSERT_TRUE(runEventsUntil([&] { return h.ctx.forms().find(QStringLiteral("choixlog")) == nullptr; }));
    const auto written = h.installations();
    EXPECT_EQ(std::count(written.begin(), written.end(), Pair{"0021", "0045"}), 1);
}

}  // namespace
}  // namespace gardalis::test
