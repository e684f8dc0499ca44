// Mouse pointers read from Windows pointer files: a .cur file, and the
// first frame of an animated .ani file (a RIFF "ACON" container of .cur
// frames), shown still. A file that cannot be read gives the fallback.
#pragma once

#include <QByteArray>
#include <QCursor>
#include <QPoint>
#include <optional>

namespace gardalis::forms {

struct PointerImage {
    QImage image;
    QPoint hotspot;
};

// The first image of a .cur file with its hotspot.
std::optional<PointerImage> readCur(const QByteArray& bytes);
// The first frame of an .ani file.
std::optional<PointerImage> readAniFirstFrame(const QByteArray& bytes);

QCursor cursorFromCur(const QByteArray& bytes, const QCursor& fallback);
QCursor cursorFromAni(const QByteArray& bytes, const QCursor& fallback);

}  // namespace gardalis::forms
