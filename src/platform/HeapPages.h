#pragma once
// The heap of a short-lived, memory-hungry process on large pages.

namespace rtl {

// Reserves address space for the heap at once and asks the kernel to back it with large
// (2 MiB) pages where it can. Call it first thing in main, in a process that loads a
// statement, converts it and ends: a large statement then costs a few hundred page faults
// instead of tens of thousands, each of which the kernel must take and zero 4 KiB for.
//
// Only the address space is reserved: memory is taken as it is first written, as before,
// though in steps of 2 MiB. The heap is never handed back while the process lives, which
// suits a process that ends when its work is done, not one that stays open.
// Does nothing where the C library, the kernel or a sanitizer's allocator does not allow it;
// allocation then works as it always did.
void UseLargePagesForTheHeap();

} // namespace rtl
