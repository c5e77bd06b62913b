// alloc_count.h - counts the heap allocations the whole process makes (malloc, calloc, realloc and
// everything built on them, operator new included), for measuring what one pass allocates.
//
// The counting replaces malloc, calloc, realloc and free of the executable it is linked into; every
// shared library's calls resolve to them too. A sanitizer build keeps its own allocator, and the count
// then stays at -1 (unknown).
#pragma once

#include <cstdint>

// Allocations made so far, or -1 when the count is not kept (a sanitizer build).
std::int64_t AllocationsSoFar();
