/*
 * Keeps one process-wide pointer to a caller-owned list and appends time-stamped messages to it;
 * while no list is attached, logging does nothing.
 */
#include "model/Log.h"

#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

namespace {
QStringList *g_logTarget = nullptr;
}

void SetLogTarget(QStringList *target)
{
    g_logTarget = target;
}

QStringList *LogTarget()
{
    return g_logTarget;
}

void log(const QString &message)
{
    if (!g_logTarget)
        return;
    // Only the time of day of the current clock is stamped, in the long time format of the
    // process-wide format settings.
    const QString time = rtl::FormatDateTime(rtl::FormatSettings().LongTimeFormat, rtl::TimeOf(rtl::Now()));
    g_logTarget->append(time + QStringLiteral(":") + message);
}
