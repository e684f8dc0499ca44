// Qt's print preview shows the report's pages; a report whose rows fail
// says so through the dialogs service. The designer window runs until it
// is closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>

#include "platform/report/designer_window.h"
#include "platform/report/presenter.h"
#include "tests/qtsupport/qt_test_support.h"
#include "tests/report/report_test_support.h"

namespace gardalis::report {
namespace {

// Lengths are in millimetres. The detail band prints once per row, and its single field is bound
// to the column "nom" that both row sources declare.
const char* kLayout = R"(report-layout 1
band page-header height=8
  label x=0 y=0 w=50 h=6 text="En-tête"
band detail height=10
  field x=0 y=0 w=50 h=6 name=nom
)";

class BrokenSource : public MemoryRowSource {
public:
    using MemoryRowSource::MemoryRowSource;
    // Fails before visiting a row, so the visitor is never called and the text left in error is
    // all the caller gets.
    bool forEachRow(const std::vector<int>&, const std::function<bool(const RowCells&)>&, QString* error) override {
        *error = QStringLiteral("table endommagée");
        return false;
    }
};

// Runs `inspect` on the first top-level window of that name once it shows, then closes it.
template <class W>
void whenShown(const QString& name, std::function<void(W*)> inspect) {
    // preview() and design() block until their window closes, so the window can only be reached
    // from a timer armed beforehand. Call whenShown() before them, never after.
    auto timer = new QTimer;
    timer->setInterval(20);
    // Captures by copy, since name and inspect must outlive this function, which returns long
    // before the first tick.
    QObject::connect(timer, &QTimer::timeout, [=] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto target = qobject_cast<W*>(w);
            if (!target || target->objectName() != name || !target->isVisible()) continue;
            // Stopped before inspect runs, so a nested event loop cannot fire it again. The timer
            // is in the middle of its own signal here, hence deleteLater() rather than delete.
            timer->stop();
            timer->deleteLater();
            inspect(target);
            target->close();
            return;
        }
    });
    timer->start();
}

TEST(QtPresenter, ThePreviewShowsEveryPage) {
    MemoryRowSource rows({{QStringLiteral("nom")}});
    // On an A4 sheet of 297 mm at most 28 rows of 10 mm fit under the 8 mm header, so two pages
    // hold 56 and sixty rows need a third.
    for (int i = 0; i < 60; ++i) rows.addRow({QStringLiteral("Ligne %1").arg(i)});
    Renderer renderer(test::layoutOf(QString::fromUtf8(kLayout)), rows, {});
    QString error;
    ASSERT_TRUE(renderer.prepare(&error));
    test::ScriptedDialogs dialogs(test::failTest());
    int pages = -1;
    QString title;
    whenShown<QPrintPreviewDialog>(QStringLiteral("ApercuEtat"), [&](QPrintPreviewDialog* d) {
        title = d->windowTitle();
        if (auto w = d->findChild<QPrintPreviewWidget*>()) pages = w->pageCount();
    });
    QtPresenter(dialogs).preview(renderer, QStringLiteral("Liste"));
    EXPECT_EQ(title, QStringLiteral("Aperçu : Liste"));
    EXPECT_EQ(pages, renderer.pageCount());
    EXPECT_GE(pages, 3);
}

TEST(QtPresenter, RowsThatCannotBeReadAreToldOnce) {
    BrokenSource rows({{QStringLiteral("nom")}});
    Renderer renderer(test::layoutOf(QString::fromUtf8(kLayout)), rows, {});
    QString error;
    ASSERT_TRUE(renderer.prepare(&error));
    test::ScriptedDialogs dialogs(test::failTest());
    dialogs.answerMessage();
    // Nothing to inspect, but the call is still needed: it closes the preview, which would
    // otherwise block the test.
    whenShown<QPrintPreviewDialog>(QStringLiteral("ApercuEtat"), [](QPrintPreviewDialog*) {});
    QtPresenter(dialogs).preview(renderer, QStringLiteral("Liste"));
    // Comparing the whole list also proves the message came once, not once per page or repaint.
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{QStringLiteral("Les lignes de l'état n'ont pas pu être lues : table endommagée")});
}

TEST(QtPresenter, TheDesignerRunsUntilClosed) {
    test::ScriptedDialogs dialogs(test::failTest());
    test::TempDir dir;
    bool seen = false;
    whenShown<DesignerWindow>(QStringLiteral("ConcepteurEtat"), [&](DesignerWindow*) { seen = true; });
    QtPresenter(dialogs).design(QString::fromStdString(dir.path()));
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace gardalis::report
