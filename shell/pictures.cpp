/*
 * Turns a file name into a pixmap or a cursor read from the compiled-in resources. Both kinds of
 * read take their path from picturePath and call ensureRegistered first, since a resource cannot
 * be opened before it is registered. Decoded pixmaps are shared through QPixmapCache, while the
 * pointer images stay in function statics.
 */
#include "shell/pictures.h"

#include <QFile>
#include <QPixmapCache>

#include "platform/forms/cursor_files.h"

// Resources of a static library are registered by name, outside any namespace.
static void registerPictures() {
    Q_INIT_RESOURCE(pictures);
}

namespace gardalis::shell {

namespace {

void ensureRegistered() {
    // The initialiser of a local static runs once, at the first call, so later calls cost nothing.
    static const bool done = [] {
        registerPictures();
        return true;
    }();
    (void)done;
}

QByteArray fileBytes(const QString& file) {
    ensureRegistered();
    QFile f(picturePath(file));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

QString picturePath(const QString& file) {
    return QStringLiteral(":/pictures/") + file;
}

QPixmap picture(const QString& file) {
    // Decoded once: every welcome screen shows the same pictures.
    const QString path = picturePath(file);
    QPixmap pixmap;
    if (QPixmapCache::find(path, &pixmap)) return pixmap;
    ensureRegistered();
    pixmap = QPixmap(path);
    // A null pixmap is not cached, so a failed name is tried again at the next call.
    if (!pixmap.isNull()) QPixmapCache::insert(path, pixmap);
    return pixmap;
}

QCursor gardalisPointer() {
    // A failed read is kept as well: the arrow then serves for the rest of the run.
    static const std::optional<forms::PointerImage> frame =
        forms::readAniFirstFrame(fileBytes(QStringLiteral("gardalis.ani")));
    if (!frame) return QCursor(Qt::ArrowCursor);
    return QCursor(QPixmap::fromImage(frame->image), frame->hotspot.x(), frame->hotspot.y());
}

QCursor helpPointer() {
    static const std::optional<forms::PointerImage> image =
        forms::readCur(fileBytes(QStringLiteral("help.cur")));
    if (!image) return QCursor(Qt::WhatsThisCursor);
    return QCursor(QPixmap::fromImage(image->image), image->hotspot.x(), image->hotspot.y());
}

}  // namespace gardalis::shell
