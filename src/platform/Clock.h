#pragma once
// Injectable clock and tick count, so tests can fix "today", the current year and time.

#include <functional>

#include "platform/DateTime.h"

namespace rtl {

// Current local date and time as a day count (the machine's clock unless replaced).
TDateTime Now();
// Today's date without a time.
TDateTime Today();
int CurrentYear();
// Milliseconds since some fixed point (monotonic unless replaced).
quint64 TickCount();

// Replace the sources; an empty function restores the machine's clock.
void SetNowSource(std::function<TDateTime()> source);
void SetTickSource(std::function<quint64()> source);

// Fixes Now() for the lifetime of the object (tests).
class ScopedFixedClock {
public:
    explicit ScopedFixedClock(TDateTime now);
    ~ScopedFixedClock();
    ScopedFixedClock(const ScopedFixedClock &) = delete;
    ScopedFixedClock &operator=(const ScopedFixedClock &) = delete;

private:
    std::function<TDateTime()> saved_;
};

} // namespace rtl
