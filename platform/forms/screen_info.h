// The full-screen size the forms fit themselves to, injected because the
// offscreen platform reports a screen of its own.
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

class FixedScreenInfo : public ScreenInfo {
public:
    explicit FixedScreenInfo(QSize size) : m_size(size) {}
    void setSize(QSize size) { m_size = size; }
    QSize fullScreenSize() const override { return m_size; }

private:
    QSize m_size;
};

}  // namespace gardalis::forms
