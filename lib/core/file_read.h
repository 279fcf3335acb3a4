// The one file reader of the project, whole or the first bytes. It opens
// only a regular file (a pipe or a device is never opened, so it neither
// stalls the caller nor wakes a pipe's writer) and refuses one above the
// caller's limit before anything is allocated, so a sparse giant or
// /dev/zero costs nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/error.h"

// Why a read failed, for messages; TOSKAVEL_READ_OK on success.
enum toskavel_read_fault : uint32_t {
    TOSKAVEL_READ_OK = 0,
    TOSKAVEL_READ_OPEN = 1,         // cannot be opened (errno_out tells why)
    TOSKAVEL_READ_NOT_REGULAR = 2,  // a folder, pipe, device or socket
    TOSKAVEL_READ_TOO_LARGE = 3,    // above the limit
    TOSKAVEL_READ_NO_MEMORY = 4,
    TOSKAVEL_READ_SHORT = 5,  // an error or the file shrank while read
};

struct toskavel_read_result {
    toskavel_read_fault fault;
    int error_number;  // errno of a failed open or read, else 0
    uint64_t size;     // the file's size when it was sized, else 0
    uint64_t limit;    // the largest size the read accepted
};

// Why the read failed, for a message ("not a regular file", the system's
// text for its errno, "too large: N bytes, at most M"), cut to cap - 1
// characters and always terminated; "" for a read that did not fail.
// Nothing for a null buf or cap 0.
void toskavel_read_result_text(const toskavel_read_result* result, char* buf, size_t cap);

// Opens `path` with `flags` through `held`, a descriptor that holds what
// the path named without access (O_PATH): what was looked at through
// `held` is what opens, whatever the name has come to name since. Without
// /proc the path is opened again by name. The descriptor, else -1 with
// errno set. The file writer's outputs open the same way.
int toskavel_file_open_held(int held, const char* path, int flags);

// Opens the regular file at path for reading and nothing else: the path is
// held first without access, which opens no pipe (its writer stays
// waiting) nor device, and only once what it holds is seen to be a regular
// file is that opened, through the held descriptor, so that a pipe renamed
// into its place in between is never opened either. The descriptor (the
// caller closes it), with the file's size in result->size; else -1 and
// result's fault: TOSKAVEL_READ_OPEN with the errno, or
// TOSKAVEL_READ_NOT_REGULAR. `result` may be null.
int toskavel_read_open_regular(const char* path, toskavel_read_result* result);

// Only tests set this: called, when set, once the path's file has been
// seen to be a regular file and before it is opened for reading, to change
// what the path names in between.
inline void (*toskavel_read_between_look_and_open)(const char* path) = nullptr;

// Reads the regular file at path, of at most max_size bytes, into a new
// buffer of size + 1 bytes (the last one NUL, so text can be scanned safely)
// that the caller frees with free(). Statuses: 3 for null arguments; 2 when
// it cannot be opened or read or is not a regular file; 5 when it is larger
// than max_size; 7 for memory. The outputs are written only on success;
// result (optional) is always filled.
toskavel_status toskavel_read_file(const char* path, uint64_t max_size, uint8_t** data_out, size_t* size_out,
                                   toskavel_read_result* result);

// Reads the first bytes of the regular file at path, up to cap, into buf
// and their count into *got_out (fewer when the file is shorter). Statuses:
// 3 for null arguments (buf may be null when cap is 0); 2 when it cannot be
// opened or read or is not a regular file. *got_out is written only on
// success; result (optional) is always filled, its size the file's.
toskavel_status toskavel_read_file_prefix(const char* path, uint8_t* buf, size_t cap, size_t* got_out,
                                          toskavel_read_result* result);
