// Case-insensitive index of a game data root, with an optional overlay root
// that is searched first. Requests may use '\' or '/' and any letter case;
// results are host paths built from the on-disk spelling.
//
// The index is a snapshot taken when it is opened and never refreshed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "lib/core/error.h"

// One opened data root (opaque; heap-allocated by toskavel_vfs_open).
struct toskavel_vfs;

// Longest normalised request, in characters, that lookups accept.
inline constexpr size_t TOSKAVEL_VFS_MAX_REQUEST = 1023;

// Walks root (and overlay_root when not null) and hands a new index to *out
// on success only. *duplicates_out (optional) receives the number of files
// dropped because another file of the same tree differs from them only in
// letter case. A directory that cannot be opened fails the open with
// TOSKAVEL_IO. Symbolic links are followed, but a directory already on the
// path being walked (a link cycle) is not entered again.
toskavel_status toskavel_vfs_open(toskavel_vfs** out, const char* root, const char* overlay_root,
                                  uint64_t* duplicates_out);
void toskavel_vfs_close(toskavel_vfs* vfs);

// Base entries plus overlay entries.
uint64_t toskavel_vfs_entry_count(const toskavel_vfs* vfs);
// Lower-case relative path of entry i (base entries first, each index in
// sorted order), cut to dst_size - 1 characters and always terminated.
toskavel_status toskavel_vfs_entry(const toskavel_vfs* vfs, uint64_t i, char* dst, size_t dst_size);

// Host path of the file named by request, overlay first.
toskavel_status toskavel_vfs_resolve(const toskavel_vfs* vfs, const char* request, char* out, size_t out_size);
// 1 when at least one indexed file lies below the directory dir.
int toskavel_vfs_dir_exists(const toskavel_vfs* vfs, const char* dir);
// Reads the whole file into a new buffer that the caller releases with
// free(). An empty file gives size 0 and a valid one-byte buffer. The
// outputs are written only on success.
toskavel_status toskavel_vfs_read_file(const toskavel_vfs* vfs, const char* request, uint8_t** data_out,
                                       size_t* size_out);

// Works out and creates the per-user save directory:
// $XDG_DATA_HOME/toskavel, else $HOME/.local/share/toskavel.
toskavel_status toskavel_vfs_save_dir(char* out, size_t out_size);

struct toskavel_vfs_closer {
    void operator()(toskavel_vfs* vfs) const { toskavel_vfs_close(vfs); }
};
// Owns an opened index and closes it on every way out.
using toskavel_vfs_owner = std::unique_ptr<toskavel_vfs, toskavel_vfs_closer>;
