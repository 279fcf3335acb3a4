// Global allocation functions that count, track the blocks alive and fail
// on demand, for the tests that prove a code path allocates nothing.
#include "tests/support/alloc_counter.h"

#include <cstdlib>
#include <new>

namespace toskavel_test {
std::size_t alloc_count = 0;
long alloc_live = 0;
long alloc_peak = 0;
bool alloc_fail = false;
}  // namespace toskavel_test

namespace {

void* counted(std::size_t n) {
    using namespace toskavel_test;
    ++alloc_count;
    if (alloc_fail) return nullptr;
    void* p = std::malloc(n ? n : 1);
    if (p && ++alloc_live > alloc_peak) alloc_peak = alloc_live;
    return p;
}

void release(void* p) {
    if (!p) return;
    --toskavel_test::alloc_live;
    std::free(p);
}

void* counted_or_throw(std::size_t n) {
    void* p = counted(n);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

// The replacements pair malloc with free themselves; GCC at -O3 may inline
// them into the standard library and take that for a new/free mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t n) { return counted_or_throw(n); }
void* operator new[](std::size_t n) { return counted_or_throw(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
