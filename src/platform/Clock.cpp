#include "platform/Clock.h"

#include <QDateTime>
#include <QTime>

#include <chrono>

namespace rtl {

namespace {

std::function<TDateTime()> &NowSource()
{
    static std::function<TDateTime()> source;
    return source;
}

std::function<quint64()> &TickSource()
{
    static std::function<quint64()> source;
    return source;
}

TDateTime ReadLocalClock()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QTime time = now.time();
    return FromQDate(now.date()) + double(time.msecsSinceStartOfDay()) / 86400000.0;
}

// Reading the local time consults the time-zone database on every call, and the import asks
// for the year once per date it reads. The local clock is read at most once a second; in
// between, the steady clock advances the last reading.
TDateTime MachineNow()
{
    using namespace std::chrono;
    static bool haveReading = false;
    static TDateTime lastReading = 0;
    static steady_clock::time_point lastReadAt;
    const steady_clock::time_point now = steady_clock::now();
    if (!haveReading || now - lastReadAt >= seconds(1) || now < lastReadAt) {
        lastReading = ReadLocalClock();
        lastReadAt = now;
        haveReading = true;
        return lastReading;
    }
    const double elapsedMs = double(duration_cast<milliseconds>(now - lastReadAt).count());
    return lastReading + elapsedMs / 86400000.0;
}

} // namespace

TDateTime Now()
{
    const std::function<TDateTime()> &source = NowSource();
    return source ? source() : MachineNow();
}

TDateTime Today()
{
    return DateOf(Now());
}

int CurrentYear()
{
    return YearOf(Now());
}

quint64 TickCount()
{
    const std::function<quint64()> &source = TickSource();
    if (source)
        return source();
    const auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
    return quint64(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void SetNowSource(std::function<TDateTime()> source)
{
    NowSource() = std::move(source);
}

void SetTickSource(std::function<quint64()> source)
{
    TickSource() = std::move(source);
}

ScopedFixedClock::ScopedFixedClock(TDateTime now) : saved_(NowSource())
{
    NowSource() = [now] { return now; };
}

ScopedFixedClock::~ScopedFixedClock()
{
    NowSource() = std::move(saved_);
}

} // namespace rtl
