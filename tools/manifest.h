// Manifest of a data root: every file it must hold, with its SHA-256 digest
// and a kind word ("base", "mod" or "shim", '?' appended when the file is
// optional), and the check of a data root against it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/error.h"
#include "lib/formats/vfs.h"

// One line of a manifest. The texts point into the manifest's own copy of
// its text (terminated in place), so an entry costs a few words however long
// its path or note: a manifest of millions of lines takes little more memory
// than its text.
struct toskavel_manifest_entry {
    const char* sha256;  // 64 lower-case hex digits
    const char* path;    // at most 255 characters
    const char* kind;    // "base", "mod" or "shim"; empty for a note-only entry, which is never checked
    const char* note;    // at most 255 characters; empty when there is none
    int32_t optional;
};

struct toskavel_manifest {
    toskavel_manifest_entry* entries;
    uint64_t count;
    uint64_t capacity;
    char* text;  // owned: the text the entries point into
};

struct toskavel_manifest_check_result {
    char** missing;
    uint64_t missing_count;
    uint64_t missing_capacity;
    char** mismatch;
    uint64_t mismatch_count;
    uint64_t mismatch_capacity;
};

// Parses manifest text into out (cleared first). 3 with the 1-based number
// of the first bad line in *error_line_out (optional); 7 when memory runs
// out. On failure out stays empty.
toskavel_status toskavel_manifest_parse(const char* text, size_t length, toskavel_manifest* out,
                                        int32_t* error_line_out);
// The same on a buffer of length + 1 bytes from malloc that the manifest
// takes over whatever the outcome (no copy of the text is made).
toskavel_status toskavel_manifest_parse_owned(char* text, size_t length, toskavel_manifest* out,
                                              int32_t* error_line_out);
void toskavel_manifest_free(toskavel_manifest* manifest);

// Checks every entry that has a kind, in manifest order, through the index:
// absent files go to the missing list (an optional entry's absence is not a
// fault and is not listed), files whose digest differs to the mismatch list.
// Any other read error ends the check with its status and an empty result.
toskavel_status toskavel_manifest_check(const toskavel_manifest* manifest, const toskavel_vfs* index,
                                        toskavel_manifest_check_result* result_out);
void toskavel_manifest_check_result_free(toskavel_manifest_check_result* result);
