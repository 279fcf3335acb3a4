// An index over a data root for tests, with an overlay folder (or none),
// closed with the object.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lib/formats/vfs.h"

namespace toskavel_test {

struct VfsIndex {
    toskavel_vfs* vfs = nullptr;
    explicit VfsIndex(const std::string& root, const std::string& overlay = "") {
        EXPECT_EQ(toskavel_vfs_open(&vfs, root.c_str(), overlay.empty() ? nullptr : overlay.c_str(), nullptr), 0);
        owner.reset(vfs);
    }
    toskavel_vfs_owner owner;
};

}  // namespace toskavel_test
