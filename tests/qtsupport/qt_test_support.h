// Helpers of the tests of Qt code.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QString>
#include <QWidget>
#include <functional>
#include <ostream>

#include "tests/support/forms/scripted_dialogs.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace gardalis::test {

// Scripted dialogs whose unexpected dialogs fail the running test.
inline test::ScriptedDialogs::FailureHandler failTest() {
    return [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
}

// Runs the queued events, deferred deletions included.
inline void runEvents() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Runs the events until `done` holds or `ms` have gone; whether it held.
inline bool runEventsUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The child of that object name, looked up by path ("Optiongroup1/Option2").
template <class T>
T* child(QObject* root, const QString& path) {
    QObject* at = root;
    for (const QString& name : path.split(QLatin1Char('/'))) {
        if (!at) return nullptr;
        at = at->findChild<QObject*>(name);
    }
    return qobject_cast<T*>(at);
}

}  // namespace gardalis::test
