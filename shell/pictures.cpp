#include "shell/pictures.h"

#include <QFile>

#include "platform/forms/cursor_files.h"

// Resources of a static library are registered by name, outside any namespace.
static void registerPictures() {
    Q_INIT_RESOURCE(pictures);
}

namespace gardalis::shell {

namespace {

void ensureRegistered() {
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
    ensureRegistered();
    return QPixmap(picturePath(file));
}

QCursor gardalisPointer() {
    return forms::cursorFromAni(fileBytes(QStringLiteral("gardalis.ani")), QCursor(Qt::ArrowCursor));
}

QCursor helpPointer() {
    return forms::cursorFromCur(fileBytes(QStringLiteral("help.cur")), QCursor(Qt::WhatsThisCursor));
}

}  // namespace gardalis::shell
