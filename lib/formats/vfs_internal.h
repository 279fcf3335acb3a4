// The data-root index's open with the per-tree file limit as a parameter, so
// that the limit's refusal can be tried on small trees. Not part of the
// library's interface: toskavel_vfs_open_report is this with
// TOSKAVEL_VFS_MAX_ENTRIES.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/error.h"
#include "lib/formats/vfs.h"

namespace toskavel_vfs_internal {

toskavel_status open_capped(toskavel_vfs** out, const char* root, const char* overlay_root, uint64_t* duplicates_out,
                            char* failed_dir, size_t failed_dir_size, uint64_t max_entries);

}  // namespace toskavel_vfs_internal
