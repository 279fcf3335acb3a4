/*
 * Maps each status code to a constant message, falling back to "unknown error" for any value the
 * switch does not list.
 */
#include "lib/core/error.h"

const char* toskavel_strerror(toskavel_status status) {
    switch (status) {
    case TOSKAVEL_OK: return "ok";
    case TOSKAVEL_NOT_FOUND: return "not found";
    case TOSKAVEL_IO: return "I/O error";
    case TOSKAVEL_INVALID: return "invalid data";
    case TOSKAVEL_TRUNCATED: return "truncated input";
    case TOSKAVEL_OVERRUN: return "decoded data overruns declared bounds";
    case TOSKAVEL_UNSUPPORTED: return "unsupported";
    case TOSKAVEL_NO_MEMORY: return "out of memory";
    default: return "unknown error";
    }
}
