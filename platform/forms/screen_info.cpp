#include "platform/forms/screen_info.h"

#include <QGuiApplication>
#include <QScreen>

namespace gardalis::forms {

namespace {
// What a form fits to when the platform has no screen at all.
constexpr QSize kFallbackScreen(1024, 768);
}  // namespace

QSize QtScreenInfo::fullScreenSize() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : kFallbackScreen;
}

}  // namespace gardalis::forms
