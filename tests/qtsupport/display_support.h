// Helpers of the tests on a real X display (run_on_display.sh): input sent
// through the X server with xdotool, and windows grabbed as the server
// shows them, saved as PNG files in the build folder (display/).
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include "tests/qtsupport/qt_test_support.h"

namespace gardalis::test {

inline const QString kDisplayPictures = QStringLiteral(GARDALIS_BINARY_DIR "/display");

inline void xdotool(const QStringList& args) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0)
        << args.join(QLatin1Char(' ')).toStdString();
}

// The window as the X server shows it, saved under `name`; whether it is
// drawn (more than a few colours) at its own size.
inline bool grab(QWidget* window, const QString& name) {
    runEvents();
    QDir().mkpath(kDisplayPictures);
    const QImage image = window->screen()->grabWindow(window->winId()).toImage();
    EXPECT_TRUE(image.save(kDisplayPictures + QLatin1Char('/') + name + QStringLiteral(".png")));
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
    return !image.isNull() && image.size() == window->size() && colours.size() > 8;
}

}  // namespace gardalis::test
