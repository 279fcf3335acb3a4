// Test images written by Pillow (Debian's python3-pil, run by
// /usr/bin/python3), an encoder independent of toskavel, together with
// Pillow's own reading of each file (see pil_images.py).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace toskavel_test {

struct PilImage {
    std::string name;  // file name below the folder
    unsigned width = 0, height = 0;
    bool accepted = false;  // false: a variant toskavel refuses as unsupported
    std::string rgb;        // Pillow's RGB pixels, top row first
    std::string indices;    // Pillow's palette indices (accepted images)
    std::string palette;    // 768 bytes (accepted images)
};

// Writes the images into dir and returns them with Pillow's readings;
// throws when Pillow cannot be run.
std::vector<PilImage> write_pil_images(const std::filesystem::path& dir);

}  // namespace toskavel_test
