// alloc_count.cpp - the counting allocator behind alloc_count.h: glibc's own allocator, one counter.
#include "bench/alloc_count.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define QUELLITH_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUELLITH_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef QUELLITH_COUNT_ALLOCATIONS
#define QUELLITH_COUNT_ALLOCATIONS 1
#endif

#if QUELLITH_COUNT_ALLOCATIONS
namespace {
std::atomic<std::int64_t> g_allocations{0};
}

extern "C" {
// glibc's internal allocator entry points; the replacements below call these so they never recurse
// into themselves.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) {
  // Relaxed order is enough: only the running total is read, never ordered against other memory.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
// Every call counts as one allocation, whatever the pointer or size passed.
void* realloc(void* p, std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
// Replaced uncounted, so memory from __libc_malloc goes back to the same allocator.
void free(void* p) { __libc_free(p); }
}

std::int64_t AllocationsSoFar() { return g_allocations.load(std::memory_order_relaxed); }
#else
// BM_Pass treats a negative count as unknown and reports no figure.
std::int64_t AllocationsSoFar() { return -1; }
#endif
