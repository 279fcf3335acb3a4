// Writing a whole file so that a reader never sees it half written: the
// bytes go to a fresh temporary in the target's folder, are flushed to disk
// and renamed over the target. The old file stays whole until the new one
// is complete, also when the target is the file the bytes were read from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/error.h"

// A new file gets 0666 less the umask, a replaced one keeps its own
// permissions. 3 for a null or empty path, null data with a size, or a
// target that is not a regular file; 2 when any step of the write fails
// (the temporary is removed then).
toskavel_status toskavel_file_write_atomic(const char* path, const uint8_t* data, size_t size);
