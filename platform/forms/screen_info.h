// The full-screen size the forms fit themselves to, injected because the
// offscreen platform reports a screen of its own (tests fix it with the
// fixed screen of tests/support).
#pragma once

#include <QSize>

namespace gardalis::forms {

class ScreenInfo {
public:
    virtual ~ScreenInfo() = default;
    virtual QSize fullScreenSize() const = 0;
};

// The primary screen of the running platform.
class QtScreenInfo : public ScreenInfo {
public:
    QSize fullScreenSize() const override;
};

}  // namespace gardalis::forms
