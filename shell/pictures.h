// The pictures and pointers of the shell's screens, compiled in as Qt
// resources under their file names (shell/pictures: icons of Debian's
// adwaita-icon-theme and our own drawings).
#pragma once

#include <QCursor>
#include <QPixmap>
#include <QString>

namespace gardalis::shell {

// ":/pictures/" followed by the file name.
QString picturePath(const QString& file);
// The picture of a file name ("locate.bmp"); a null pixmap for an unknown name.
QPixmap picture(const QString& file);
// gardalis.ani, shown still (its first frame); the arrow when unreadable.
QCursor gardalisPointer();
// help.cur; the "what's this" pointer when unreadable.
QCursor helpPointer();

}  // namespace gardalis::shell
