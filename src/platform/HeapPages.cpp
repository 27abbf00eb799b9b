#include "platform/HeapPages.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define MOXWELL_HEAP_PAGES 1
#endif

namespace rtl {

#ifdef MOXWELL_HEAP_PAGES

namespace {

constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
constexpr std::size_t kMostReserved = std::size_t(1) << 30;

// Whether the kernel gives large pages to memory that asks for them ("always" or "madvise").
bool KernelGivesLargePages()
{
    std::FILE *f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!f)
        return false;
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    return read && std::strstr(line, "[never]") == nullptr;
}

// Half the machine's memory, at most 1 GiB: a reservation the kernel's accounting of
// promised memory readily grants.
std::size_t Reservation()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return std::min(kMostReserved, std::size_t(pages) * std::size_t(pageSize) / 2);
}

} // namespace

void UseLargePagesForTheHeap()
{
    if (!KernelGivesLargePages())
        return;
    const std::size_t reserve = Reservation();
    if (reserve < 8 * kLargePage)
        return;

    // The C library grows its heap by what a request lacks plus the "top pad". One request
    // made while the pad is the whole reservation grows the heap once by all of it; the
    // request is served from the heap only while it is below the threshold for a mapping of
    // its own, so that is raised for the moment. Trimming is switched off, or the first
    // free would hand the reservation straight back.
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TOP_PAD, int(reserve));
    void *volatile probe = std::malloc(256 << 10); // volatile: the pair must not be folded away
    std::free(probe);
    // Back to the usual pad and threshold for what comes after (both as the library starts).
    mallopt(M_TOP_PAD, 128 << 10);
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));

    // Large pages only cover whole aligned 2 MiB spans of the heap.
    const std::uintptr_t from = (before + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t to = after & ~(kLargePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
}

#else

void UseLargePagesForTheHeap() {}

#endif

} // namespace rtl
