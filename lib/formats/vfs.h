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
// Most files one tree may hold: far above any game's data, so that an open
// fails (5) rather than exhausting memory on a tree that is not one.
inline constexpr uint64_t TOSKAVEL_VFS_MAX_ENTRIES = uint64_t{1} << 22;
// Largest file toskavel_vfs_read_file reads whole; readers that know their
// files' sizes pass a tighter limit to toskavel_vfs_read_file_max.
inline constexpr uint64_t TOSKAVEL_VFS_MAX_FILE = uint64_t{1} << 30;

// Walks root (and overlay_root when not null) and hands a new index to *out
// on success only. *duplicates_out (optional) receives the number of files
// dropped because another file of the same tree differs from them only in
// letter case. A directory that cannot be opened fails the open with
// TOSKAVEL_IO; a tree of more than TOSKAVEL_VFS_MAX_ENTRIES files fails it
// with TOSKAVEL_OVERRUN. Symbolic links are followed, but every real
// directory (device and inode) is entered once: a folder reached both by its
// own path and through links is indexed under its own path, one reached only
// through links under the shortest (then smallest) of them. So cycles end and
// links that share targets cost nothing more.
toskavel_status toskavel_vfs_open(toskavel_vfs** out, const char* root, const char* overlay_root,
                                  uint64_t* duplicates_out);
// toskavel_vfs_open that also names, in failed_dir (optional; cut to
// failed_dir_size - 1 characters, always terminated, empty when no folder
// failed), the host path of the folder that could not be read.
toskavel_status toskavel_vfs_open_report(toskavel_vfs** out, const char* root, const char* overlay_root,
                                         uint64_t* duplicates_out, char* failed_dir, size_t failed_dir_size);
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
// outputs are written only on success. 2 when the file cannot be opened or
// read or is no longer a regular file, 5 when it is larger than
// TOSKAVEL_VFS_MAX_FILE (checked before anything is allocated), 7 for memory.
// The host path has no length limit of its own.
toskavel_status toskavel_vfs_read_file(const toskavel_vfs* vfs, const char* request, uint8_t** data_out,
                                       size_t* size_out);
// The same with the caller's size limit.
toskavel_status toskavel_vfs_read_file_max(const toskavel_vfs* vfs, const char* request, uint64_t max_size,
                                           uint8_t** data_out, size_t* size_out);

// Works out and creates the per-user save directory:
// $XDG_DATA_HOME/toskavel, else $HOME/.local/share/toskavel.
toskavel_status toskavel_vfs_save_dir(char* out, size_t out_size);

struct toskavel_vfs_closer {
    void operator()(toskavel_vfs* vfs) const { toskavel_vfs_close(vfs); }
};
// Owns an opened index and closes it on every way out.
using toskavel_vfs_owner = std::unique_ptr<toskavel_vfs, toskavel_vfs_closer>;
