// Today's date and the durations of timed waits, injected so that tests
// fix the date and shorten the waits (their fixed clock is in tests/support).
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

}  // namespace gardalis::forms
