#include "platform/forms/cursor_files.h"

#include <QImage>
#include <QPixmap>
#include <QtEndian>

namespace gardalis::forms {

namespace {

// ICONDIR and ICONDIRENTRY of a .cur file.
constexpr qsizetype kDirSize = 6;
constexpr qsizetype kEntrySize = 16;
constexpr quint16 kCursorType = 2;
constexpr qsizetype kEntryHotspotX = 4;  // in the entry, where an icon keeps its planes
constexpr qsizetype kEntryHotspotY = 6;
// RIFF chunks: a four-letter id and a little-endian length, padded to even.
constexpr qsizetype kChunkHeader = 8;

quint16 u16(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 u32(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// Visits the chunks of bytes[from, to) in order until `visit` returns
// true; false when a chunk runs past the end (a damaged file).
template <class Visit>
bool forChunks(const QByteArray& bytes, qsizetype from, qsizetype to, Visit&& visit) {
    for (qsizetype at = from; at + kChunkHeader <= to;) {
        const quint32 length = u32(bytes, at + 4);
        const qsizetype body = at + kChunkHeader;
        if (length > quint32(to - body)) return false;
        if (visit(bytes.mid(at, 4), body, qsizetype(length))) return true;
        at = body + qsizetype(length) + qsizetype(length % 2);
    }
    return true;
}

}  // namespace

std::optional<PointerImage> readCur(const QByteArray& bytes) {
    if (bytes.size() < kDirSize + kEntrySize || u16(bytes, 0) != 0 || u16(bytes, 2) != kCursorType ||
        u16(bytes, 4) == 0)
        return std::nullopt;
    QImage image = QImage::fromData(bytes, "CUR");
    if (image.isNull()) return std::nullopt;
    QPoint hotspot(u16(bytes, kDirSize + kEntryHotspotX), u16(bytes, kDirSize + kEntryHotspotY));
    if (!image.rect().contains(hotspot)) hotspot = QPoint(0, 0);
    return PointerImage{std::move(image), hotspot};
}

std::optional<PointerImage> readAniFirstFrame(const QByteArray& bytes) {
    if (bytes.size() < 12 || bytes.left(4) != "RIFF" || bytes.mid(8, 4) != "ACON") return std::nullopt;
    const qsizetype end = std::min<qsizetype>(bytes.size(), kChunkHeader + qsizetype(u32(bytes, 4)));
    // The frames are the "icon" chunks of the LIST chunk of type "fram".
    std::optional<QByteArray> frame;
    forChunks(bytes, 12, end, [&](const QByteArray& id, qsizetype body, qsizetype length) {
        if (id != "LIST" || length < 4 || bytes.mid(body, 4) != "fram") return false;
        forChunks(bytes, body + 4, body + length, [&](const QByteArray& inner, qsizetype at, qsizetype n) {
            if (inner != "icon") return false;
            frame = bytes.mid(at, n);
            return true;
        });
        return true;
    });
    return frame ? readCur(*frame) : std::nullopt;
}

QCursor cursorFromCur(const QByteArray& bytes, const QCursor& fallback) {
    auto p = readCur(bytes);
    return p ? QCursor(QPixmap::fromImage(p->image), p->hotspot.x(), p->hotspot.y()) : fallback;
}

QCursor cursorFromAni(const QByteArray& bytes, const QCursor& fallback) {
    auto p = readAniFirstFrame(bytes);
    return p ? QCursor(QPixmap::fromImage(p->image), p->hotspot.x(), p->hotspot.y()) : fallback;
}

}  // namespace gardalis::forms
