// Whole files in and out. Reading takes only a regular file no larger than
// its purpose allows, checked before anything is read or allocated (a FIFO
// never blocks the reader, a sparse file never costs its size). Writing puts
// the bytes into a fresh temporary in the target's folder, flushes it to
// disk and renames it over the target, so a reader never sees a half-written
// file and the old file stays whole until the new one is complete, also
// when the target is the file the bytes were read from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/error.h"

// Reads the whole file into a new buffer the caller releases with free()
// (never null on success, also for an empty file). TOSKAVEL_INVALID for
// null arguments or a file larger than max_size; TOSKAVEL_NOT_FOUND when it
// cannot be opened; TOSKAVEL_IO when it is not a regular file or cannot be
// read whole; TOSKAVEL_NO_MEMORY. The outputs change only on success.
toskavel_status toskavel_file_read_whole(const char* path, uint64_t max_size, uint8_t** data_out,
                                         uint64_t* size_out);

// A new file gets 0666 less the umask, a replaced one keeps its own
// permissions; a target that is a symbolic link stays a link and its file
// is replaced. TOSKAVEL_INVALID for a null or empty path, null data with a
// size, a dangling link or a target that is not a regular file;
// TOSKAVEL_IO when any step of the write fails (the temporary is removed).
toskavel_status toskavel_file_write_atomic(const char* path, const uint8_t* data, size_t size);
