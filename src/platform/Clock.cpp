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

TDateTime MachineNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QTime time = now.time();
    return FromQDate(now.date()) + double(time.msecsSinceStartOfDay()) / 86400000.0;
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
