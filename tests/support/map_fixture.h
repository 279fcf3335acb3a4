// MAP.DAT images for tests, written field by field from the documented
// layout: a 18-byte header, then 10-byte cells row-major with the row stride
// rounded up to a power of two (padding cells included).
#pragma once

#include <cstdint>
#include <vector>

namespace toskavel_test {

class MapFixture {
  public:
    MapFixture(uint16_t width, uint16_t height) { reset(width, height); }
    // A blank map of the new size; the cell memory is kept when it is large
    // enough (fuzz targets build one map per input).
    void reset(uint16_t width, uint16_t height) {
        width_ = width;
        height_ = height;
        stride_ = 1;
        log2_ = 0;
        while (stride_ < width) {
            stride_ = static_cast<uint16_t>(stride_ * 2);
            ++log2_;
        }
        cells_.assign(static_cast<size_t>(stride_) * height * 10, 0);
    }
    uint16_t width() const { return width_; }
    uint16_t height() const { return height_; }
    uint16_t stride() const { return stride_; }
    uint8_t* cell(uint32_t x, uint32_t y) {
        return &cells_[(static_cast<size_t>(x) + static_cast<size_t>(y) * stride_) * 10];
    }
    // Terrain class, byte 1 (what the plain tile cost reads).
    MapFixture& terrain(uint32_t x, uint32_t y, uint8_t cls) {
        cell(x, y)[1] = cls;
        return *this;
    }
    // Terrain index, low 5 bits of byte 0 (what the slot-0 tile cost reads).
    MapFixture& terrain_index(uint32_t x, uint32_t y, uint8_t index) {
        cell(x, y)[0] = static_cast<uint8_t>((cell(x, y)[0] & 0xE0) | (index & 31));
        return *this;
    }
    // Road: low 4 bits of byte 9.
    MapFixture& road(uint32_t x, uint32_t y, uint8_t mark = 1) {
        cell(x, y)[9] = mark;
        return *this;
    }
    // Second road mark: low 6 bits of byte 3 equal to 1.
    MapFixture& road2(uint32_t x, uint32_t y, uint8_t mark = 1) {
        cell(x, y)[3] = mark;
        return *this;
    }
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out;
        write(&out);
        return out;
    }
    // The file into *out, reusing its memory.
    void write(std::vector<uint8_t>* out) const {
        const uint16_t header[9] = {width_, height_, stride_, log2_, static_cast<uint16_t>(stride_ * height_),
                                    250,    200,     0,       0};
        out->clear();
        for (const uint16_t v : header) {
            out->push_back(static_cast<uint8_t>(v & 0xff));
            out->push_back(static_cast<uint8_t>(v >> 8));
        }
        out->insert(out->end(), cells_.begin(), cells_.end());
    }

  private:
    uint16_t width_, height_, stride_, log2_;
    std::vector<uint8_t> cells_;
};

}  // namespace toskavel_test
