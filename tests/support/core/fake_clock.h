// A clock that tests stand at a moment and move by hand, and the guard that installs it.
#pragma once

#include "platform/core/datetime.h"

namespace avisora {

// A clock standing at a fixed moment that tests move by hand.
class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }
    void set(const QDateTime &at) { m_at = at; }
    void advance(qint64 msecs) { m_at = m_at.addMSecs(msecs); }

private:
    QDateTime m_at;
};

// Installs a clock for the lifetime of the guard and restores the previous one.
class ClockOverride {
public:
    explicit ClockOverride(const Clock &clock) : m_previous(&Clock::current()) { Clock::install(&clock); }
    ~ClockOverride() { Clock::install(m_previous); }
    ClockOverride(const ClockOverride &) = delete;
    ClockOverride &operator=(const ClockOverride &) = delete;

private:
    const Clock *m_previous;
};

} // namespace avisora
