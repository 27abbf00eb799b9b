/* Fixes the wall clock of the program it is preloaded into (LD_PRELOAD) at 2024-06-15
 * 10:30:00 UTC, the "now" the unit tests see, so that a date written without a year gets the
 * same year on every day the program runs. record-outputs.py builds it for the expected
 * outputs; the monotonic clocks stay the machine's. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <sys/time.h>
#include <time.h>

static const time_t kFixedNow = 1718447400;

int clock_gettime(clockid_t id, struct timespec *ts)
{
    static int (*machine)(clockid_t, struct timespec *);
    if (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE) {
        ts->tv_sec = kFixedNow;
        ts->tv_nsec = 0;
        return 0;
    }
    if (!machine)
        machine = (int (*)(clockid_t, struct timespec *))dlsym(RTLD_NEXT, "clock_gettime");
    return machine(id, ts);
}

int gettimeofday(struct timeval *tv, void *tz)
{
    (void)tz;
    if (tv) {
        tv->tv_sec = kFixedNow;
        tv->tv_usec = 0;
    }
    return 0;
}

time_t time(time_t *t)
{
    if (t)
        *t = kFixedNow;
    return kFixedNow;
}
