// The clock of the tests: a fixed date, and waits that last as long as the
// test says.
#pragma once

#include "platform/forms/clock.h"

namespace gardalis::test {

// A fixed date; waits last `nominal` times `scale` (1 keeps them as meant).
class FixedClock : public forms::Clock {
public:
    explicit FixedClock(QDate today, double scale = 1.0) : m_today(today), m_scale(scale) {}
    void setToday(QDate today) { m_today = today; }
    void setScale(double scale) { m_scale = scale; }
    QDate today() const override { return m_today; }
    std::chrono::milliseconds waitDuration(std::chrono::milliseconds nominal) const override {
        return std::chrono::milliseconds(static_cast<long long>(nominal.count() * m_scale));
    }

private:
    QDate m_today;
    double m_scale;
};

}  // namespace gardalis::test
