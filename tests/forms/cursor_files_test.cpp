// Pointers read from .cur and .ani files: the shipped pointers read with
// their hotspots, and damaged files give the fallback pointer, never a crash.
#include "platform/forms/cursor_files.h"

#include <gtest/gtest.h>

#include <QFile>

#include "tests/qtsupport/qt_test_support.h"

namespace gardalis::forms {
namespace {

QByteArray shipped(const char* name) {
    QFile f(QStringLiteral(GARDALIS_SOURCE_DIR "/shell/pictures/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

TEST(CursorFilesTest, ReadsTheShippedPointersWithTheirHotspots) {
    auto help = readCur(shipped("help.cur"));
    ASSERT_TRUE(help.has_value());
    EXPECT_EQ(help->image.size(), QSize(32, 32));
    EXPECT_EQ(help->hotspot, QPoint(1, 1));
    auto frame = readAniFirstFrame(shipped("gardalis.ani"));
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->image.size(), QSize(32, 32));
    EXPECT_EQ(frame->hotspot, QPoint(1, 1));
    // The arrow's tip is drawn, the corner opposite is clear.
    EXPECT_GT(qAlpha(frame->image.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(frame->image.pixel(31, 0)), 0);
}

TEST(CursorFilesTest, EveryTruncationOfAFileGivesTheFallbackOrAPointer) {
    for (const char* name : {"help.cur", "gardalis.ani"}) {
        const QByteArray whole = shipped(name);
        for (qsizetype n = 0; n < whole.size(); n += 7) {
            const QByteArray part = whole.left(n);
            const QCursor c = QByteArray(name).endsWith(".ani")
                                  ? cursorFromAni(part, QCursor(Qt::ArrowCursor))
                                  : cursorFromCur(part, QCursor(Qt::ArrowCursor));
            EXPECT_TRUE(c.shape() == Qt::ArrowCursor || c.shape() == Qt::BitmapCursor) << name << n;
        }
    }
}

TEST(CursorFilesTest, ChunksThatLieAboutTheirLengthAreRefused) {
    QByteArray ani = shipped("gardalis.ani");
    ASSERT_GT(ani.size(), 40);
    // The anih chunk's length, right after "RIFF" size "ACON" "anih".
    const qsizetype at = ani.indexOf("anih") + 4;
    for (quint32 lie : {0x7FFFFFFFu, 0xFFFFFFFFu, quint32(ani.size())}) {
        QByteArray bad = ani;
        memcpy(bad.data() + at, &lie, 4);
        EXPECT_FALSE(readAniFirstFrame(bad).has_value()) << lie;
    }
    EXPECT_FALSE(readAniFirstFrame(QByteArray("RIFF\x04\0\0\0ACON", 12)).has_value());
    EXPECT_FALSE(readCur(QByteArray(22, '\0')).has_value());
    EXPECT_EQ(cursorFromCur(QByteArray("junk"), QCursor(Qt::WhatsThisCursor)).shape(),
              Qt::WhatsThisCursor);
}

}  // namespace
}  // namespace gardalis::forms
