// The screen of the tests: a full-screen size the test chooses, and the
// room forms are shown in (the whole screen unless the test says less).
#pragma once

#include "platform/forms/screen_info.h"

namespace gardalis::test {

class FixedScreenInfo : public forms::ScreenInfo {
public:
    explicit FixedScreenInfo(QSize size) : m_size(size) {}
    void setSize(QSize size) { m_size = size; }
    QSize fullScreenSize() const override { return m_size; }
    void setFormArea(QSize area) { m_area = area; }
    QSize formArea(bool) const override { return m_area.isValid() ? m_area : m_size; }

private:
    QSize m_size;
    QSize m_area;
};

}  // namespace gardalis::test
