// A user's double-click on a cell of an item view, through the view's own
// mouse handling.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>

namespace gardalis::test {

inline void doubleClickCell(QAbstractItemView* view, const QModelIndex& cell) {
    view->show();
    view->scrollTo(cell);
    const QPoint at = view->visualRect(cell).center();
    // The press that begins the double-click picks the row, as the user's does.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    // Apart from the next click, so that two double-clicks are not one.
    QTest::qWait(QApplication::doubleClickInterval() + 10);
}

}  // namespace gardalis::test
