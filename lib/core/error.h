// Status codes returned by every fallible function of the game library.
#pragma once

#include <cstdint>

using toskavel_status = int32_t;

enum : toskavel_status {
    TOSKAVEL_OK = 0,
    TOSKAVEL_NOT_FOUND = 1,
    TOSKAVEL_IO = 2,
    TOSKAVEL_INVALID = 3,
    TOSKAVEL_TRUNCATED = 4,
    TOSKAVEL_OVERRUN = 5,
    TOSKAVEL_UNSUPPORTED = 6,
    TOSKAVEL_NO_MEMORY = 7,
};

// Constant text of a status; "unknown error" for any value outside 0..7.
const char* toskavel_strerror(toskavel_status status);
