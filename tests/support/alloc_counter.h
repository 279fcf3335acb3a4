// Counters of the global allocation functions, which tests/alloc_counter/
// replaces in the test programs named *_alloc_test and *_noalloc_test only.
#pragma once

#include <cstddef>

namespace toskavel_test {

extern std::size_t alloc_count;  // every call of a global operator new
extern long alloc_live;          // blocks handed out and not yet freed
extern long alloc_peak;          // the most ever live at once
extern bool alloc_fail;          // while set, every allocation fails

}  // namespace toskavel_test
