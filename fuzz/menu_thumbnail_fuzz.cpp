// The scenario browser's thumbnail: BMP bytes of any content and length draw
// inside the frame or not at all, and a refused file leaves it untouched.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/menus/menu_screens.h"

namespace {

constexpr int32_t kW = 320, kH = 240;

struct Frame {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(kW * kH, 0xA5);
    toskavel_shell_frame f{kW, kH, nullptr, {}};
    Frame() {
        f.pixels = pixels.data();
        for (int i = 0; i < 768; ++i) f.palette[i] = static_cast<uint8_t>(i * 7);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Frame frame;
    // Place the picture by the first bytes too, so clipping on every side runs.
    const int32_t x = size > 2 ? static_cast<int32_t>(data[size - 1]) * 2 - 300 : 100;
    const int32_t y = size > 2 ? static_cast<int32_t>(data[size - 2]) * 2 - 260 : 30;
    std::memset(frame.pixels.data(), 0xA5, frame.pixels.size());
    // A refused file leaves the frame as filled. The comparison is one
    // memcmp: a loop here would run a coverage callback for every pixel.
    static const std::vector<uint8_t> untouched(kW * kH, 0xA5);
    if (toskavel_menu_thumbnail_draw(&frame.f, data, size, x, y) == 0 &&
        std::memcmp(frame.pixels.data(), untouched.data(), untouched.size()) != 0)
        std::abort();
    return 0;
}
