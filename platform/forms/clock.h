// Today's date and the durations of timed waits, injected so that tests
// fix the date and shorten the waits.
#pragma once

#include <QDate>
#include <chrono>

namespace gardalis::forms {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDate today() const = 0;
    // The time to wait for a wait that the program means to last `nominal`.
    virtual std::chrono::milliseconds waitDuration(std::chrono::milliseconds nominal) const = 0;
};

class SystemClock : public Clock {
public:
    QDate today() const override { return QDate::currentDate(); }
    std::chrono::milliseconds waitDuration(std::chrono::milliseconds nominal) const override {
        return nominal;
    }
};

// A fixed date; waits last `nominal` times `scale` (1 keeps them as meant).
class FixedClock : public Clock {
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

}  // namespace gardalis::forms
