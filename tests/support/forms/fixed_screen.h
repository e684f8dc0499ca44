// The screen of the tests: a full-screen size the test chooses.
#pragma once

#include "platform/forms/screen_info.h"

namespace gardalis::test {

class FixedScreenInfo : public forms::ScreenInfo {
public:
    explicit FixedScreenInfo(QSize size) : m_size(size) {}
    void setSize(QSize size) { m_size = size; }
    QSize fullScreenSize() const override { return m_size; }

private:
    QSize m_size;
};

}  // namespace gardalis::test
