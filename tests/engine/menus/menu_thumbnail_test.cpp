// The scenario browser's thumbnail reader on BMP files written by Pillow (an
// encoder independent of toskavel), some of them altered afterwards into
// layouts the reader must refuse: every accepted file draws exactly the
// colours Pillow reads from it, every refused one draws nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/menus/menu_screens.h"
#include "tests/support/files.h"

namespace {

// Run by write_cases with the output folder as its argument. For each case it saves a BMP with
// Pillow, applies the case's byte patch to the saved file, and writes `name.rgb` from the
// unpatched image. It also appends a `name w h ok` line to list.txt. The fixed seed 77 makes every
// run produce the same files.
constexpr const char* kScript = R"(
import random, struct, sys
from PIL import Image
out = sys.argv[1]
rng = random.Random(77)

def paletted(w, h, colours=256):
    im = Image.new("P", (w, h))
    # No colour near magenta or green: those never come out of a search.
    im.putpalette([rng.randrange(30, 220) for _ in range(3 * colours)])
    im.putdata([rng.randrange(colours) for _ in range(w * h)])
    return im

def top_down(data):
    off = struct.unpack_from("<I", data, 10)[0]
    w, h = struct.unpack_from("<ii", data, 18)
    stride = (w + 3) & ~3
    rows = [data[off + r * stride: off + (r + 1) * stride] for r in range(h)]
    struct.pack_into("<i", data, 22, -h)
    data[off:off + h * stride] = b"".join(reversed(rows))

def set_u32(at, v):
    return lambda d: struct.pack_into("<I", d, at, v)

def set_u16(at, v):
    return lambda d: struct.pack_into("<H", d, at, v)

cases = [
    ("bottom_up.bmp", paletted(100, 125), 1, None),
    ("top_down.bmp", paletted(37, 21), 1, top_down),
    ("largest.bmp", paletted(256, 256), 1, None),
    ("sixteen.bmp", paletted(13, 7, 16), 1, None),
    ("too_wide.bmp", paletted(257, 3), 0, None),
    ("too_tall.bmp", paletted(3, 257), 0, None),
    ("rgb.bmp", Image.new("RGB", (4, 3), (10, 200, 30)), 0, None),
    ("rle8.bmp", paletted(8, 8), 0, set_u32(30, 1)),
    ("core_header.bmp", paletted(8, 8), 0, set_u32(14, 12)),
    ("two_planes.bmp", paletted(8, 8), 0, set_u16(26, 2)),
    ("not_bm.bmp", paletted(8, 8), 0, lambda d: d.__setitem__(0, ord("X"))),
    ("short.bmp", paletted(40, 40), 0, lambda d: d.__delitem__(slice(len(d) - 41, len(d)))),
    ("offset_past_end.bmp", paletted(8, 8), 0, set_u32(10, 1 << 30)),
]
with open(out + "/list.txt", "w") as lst:
    for name, im, ok, patch in cases:
        path = out + "/" + name
        im.save(path, format="BMP")
        with open(path, "rb") as f:
            data = bytearray(f.read())
        if patch:
            patch(data)
        with open(path, "wb") as f:
            f.write(data)
        with open(path + ".rgb", "wb") as f:
            f.write(im.convert("RGB").tobytes())
        lst.write("%s %d %d %d\n" % (name, im.width, im.height, ok))
)";

// One line of list.txt plus the case's `.rgb` bytes: w*h RGB triples, row by row from the top.
struct Case {
    std::string name;
    int w, h;
    bool ok;
    std::string rgb;
};

// A script failure is only an EXPECT here, so the list can come back short or empty; the callers'
// size and index checks then stop the test.
std::vector<Case> write_cases(const std::filesystem::path& dir) {
    const toskavel_test::ToolRun run =
        toskavel_test::run_host_program("/usr/bin/python3", {"-c", kScript, dir.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<Case> cases;
    std::ifstream list(dir / "list.txt");
    Case c;
    int ok = 0;
    // Reading stops at end of file or at the first malformed line. `c` is reused, and every field
    // is overwritten before each push_back.
    while (list >> c.name >> c.w >> c.h >> ok) {
        c.ok = ok != 0;
        std::ifstream rgb(dir / (c.name + ".rgb"), std::ios::binary);
        std::ostringstream all;
        all << rgb.rdbuf();
        c.rgb = all.str();
        cases.push_back(c);
    }
    return cases;
}

// The frame's palette: 256 distinct colours, none of them a chroma key.
struct Frame {
    // Every pixel starts at 250, so any pixel the draw never touches must still read 250
    // afterwards.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480, 250);
    toskavel_shell_frame f{640, 480, nullptr, {}};
    Frame() {
        f.pixels = pixels.data();
        for (int i = 0; i < 256; ++i) {
            // For example, entry 1 is (37, 91, 53) and entry 2 is (74, 182, 106).
            f.palette[3 * i] = uint8_t(i * 37 % 241);
            f.palette[3 * i + 1] = uint8_t(i * 91 % 233);
            f.palette[3 * i + 2] = uint8_t(i * 53 % 239);
        }
    }
    // The nearest palette entry by squared distance, the first on ties.
    uint8_t nearest(uint8_t r, uint8_t g, uint8_t b) const {
        // `best_d = -1` means no entry has been seen yet. Only a strictly smaller distance
        // replaces the best, so ties keep the lower index. The largest possible distance is
        // 3*255*255 = 195075.
        int best = 0;
        long best_d = -1;
        for (int i = 0; i < 256; ++i) {
            const long dr = f.palette[3 * i] - r, dg = f.palette[3 * i + 1] - g, db = f.palette[3 * i + 2] - b;
            const long d = dr * dr + dg * dg + db * db;
            if (best_d < 0 || d < best_d) best_d = d, best = i;
        }
        return uint8_t(best);
    }
};

// Each case draws at (400, 130) into a fresh frame. For largest.bmp this clips at the right edge:
// only frame columns 400..639, which are image columns 0..239, are drawn.
TEST(MenuThumbnail, DrawsWhatPillowReadsAndNothingElse) {
    toskavel_test::TempDir dir;
    const std::vector<Case> cases = write_cases(dir.path());
    // Thirteen lines, one per entry in the script's `cases`, in the same order.
    ASSERT_EQ(cases.size(), 13u);
    for (const Case& c : cases) {
        Frame fr;
        const int x0 = 400, y0 = 130;
        const std::string path = (dir.path() / c.name).string();
        EXPECT_EQ(toskavel_menu_thumbnail_draw_file(&fr.f, path.c_str(), x0, y0), c.ok ? 1 : 0) << c.name;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const int ix = x - x0, iy = y - y0;
                uint8_t want = 250;
                // An accepted file must show, inside its rectangle, the frame palette entry
                // nearest to the colour Pillow decoded. A refused file leaves the fill everywhere.
                if (c.ok && ix >= 0 && iy >= 0 && ix < c.w && iy < c.h) {
                    // For example, iy=2, ix=5 and w=100 give byte 3*205 = 615.
                    const size_t at = 3 * (size_t(iy) * size_t(c.w) + size_t(ix));
                    want = fr.nearest(uint8_t(c.rgb[at]), uint8_t(c.rgb[at + 1]), uint8_t(c.rgb[at + 2]));
                }
                ASSERT_EQ(fr.pixels[size_t(y) * 640 + size_t(x)], want) << c.name << " at " << x << "," << y;
            }
    }
}

TEST(MenuThumbnail, ClipsToTheFrameOnEverySide) {
    toskavel_test::TempDir dir;
    const std::vector<Case> cases = write_cases(dir.path());
    // Index 2 relies on list.txt keeping the script's case order; the name check below confirms
    // it.
    const Case& big = cases.at(2);
    ASSERT_EQ(big.name, "largest.bmp");
    const std::string path = (dir.path() / big.name).string();
    // (-255, 479) leaves a single visible pixel at frame (0, 479), which is image (255, 0). (639,
    // -255) shows only image (0, 255) at frame (639, 0). The last four origins place the picture
    // wholly outside the frame.
    for (const auto& [x0, y0] :
         {std::pair{-100, -100}, {500, 400}, {-255, 479}, {639, -255}, {-256, 0}, {640, 0}, {0, -256}, {0, 480}}) {
        Frame fr;
        // The file is accepted even when nothing of it lands in the frame, so the call still
        // returns 1.
        EXPECT_EQ(toskavel_menu_thumbnail_draw_file(&fr.f, path.c_str(), x0, y0), 1);
        // Every pixel of the frame: the picture where it lands, the fill elsewhere.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const int ix = x - x0, iy = y - y0;
                uint8_t want = 250;
                if (ix >= 0 && iy >= 0 && ix < 256 && iy < 256) {
                    const size_t at = 3 * (size_t(iy) * 256 + size_t(ix));
                    want = fr.nearest(uint8_t(big.rgb[at]), uint8_t(big.rgb[at + 1]), uint8_t(big.rgb[at + 2]));
                }
                ASSERT_EQ(fr.pixels[size_t(y) * 640 + size_t(x)], want) << x0 << "," << y0 << " at " << x << "," << y;
            }
    }
}

// One frame serves every call, so a stray write by any of them shows up in the final check.
TEST(MenuThumbnail, MissingOrOddFilesDrawNothing) {
    toskavel_test::TempDir dir;
    Frame fr;
    EXPECT_EQ(toskavel_menu_thumbnail_draw_file(&fr.f, (dir.path() / "none.bmp").string().c_str(), 0, 0), 0);
    // A directory rather than a file.
    EXPECT_EQ(toskavel_menu_thumbnail_draw_file(&fr.f, dir.path().string().c_str(), 0, 0), 0);
    EXPECT_EQ(toskavel_menu_thumbnail_draw_file(&fr.f, "", 0, 0), 0);
    EXPECT_EQ(toskavel_menu_thumbnail_draw_file(&fr.f, nullptr, 0, 0), 0);
    toskavel_test::write_file(dir.path() / "empty.bmp", std::string());
    EXPECT_EQ(toskavel_menu_thumbnail_draw_file(&fr.f, (dir.path() / "empty.bmp").string().c_str(), 0, 0), 0);
    const uint8_t bm[2] = {'B', 'M'};
    // A buffer holding only the two signature bytes, passed straight to the in-memory entry point.
    EXPECT_EQ(toskavel_menu_thumbnail_draw(&fr.f, bm, sizeof bm, 0, 0), 0);
    for (uint8_t p : fr.pixels) ASSERT_EQ(p, 250);
}

}  // namespace
