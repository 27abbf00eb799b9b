#pragma once
// The bytes the heap holds at the moment, for benchmarks that report the heap a structure keeps.

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// 0 where the C library does not tell.
inline double HeapInUse()
{
#if defined(__GLIBC__)
    return double(mallinfo2().uordblks);
#else
    return 0;
#endif
}
