// toskavel-mapview as a user runs it: every message and exit status, and the
// PPM it writes read back by Pillow and netpbm and compared at pixels worked
// out by hand from the sample scenario's description (terrain ramps, road
// crosses, feature squares, the minimap taken from STRAT_L.BMP as Pillow
// decodes it).
#include <gtest/gtest.h>

#include <strings.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/sample/sample_realm.h"
#include "tests/sample/sample_scenario.h"
#include "tests/support/files.h"
#include "tests/tools/hostile_files.h"
#include "tests/tools/tool_sample.h"

namespace {

using namespace toskavel_test;
namespace fs = std::filesystem;

const char* const kUsage =
    "usage: toskavel-mapview DIR [--tile N] [--dump-ppm OUT [--scroll X Y]]\n"
    "                            [--fullscreen]\n"
    "  DIR          a Vestrani III scenario directory (MAP.DAT ...)\n"
    "  --tile N     tile pixel size / zoom (default 8)\n"
    "  --dump-ppm   headless: render one frame to a PPM (no SDL)\n"
    "  --scroll X Y top-left scroll in framebuffer pixels (dump mode)\n";

std::string vale() { return (sample().path() / "root" / kSampleScenarioDir).string(); }

std::string run_out(const std::string& cmd) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    if (!p) return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
    return out;
}

// An image's RGB pixels, top row first, as Pillow decodes it.
struct Rgb {
    int w = 0, h = 0;
    std::string px;
    std::array<int, 3> at(int x, int y) const {
        const size_t i = 3 * (size_t(y) * w + x);
        return {uint8_t(px[i]), uint8_t(px[i + 1]), uint8_t(px[i + 2])};
    }
};

Rgb pillow(const std::string& file) {
    const std::string cmd =
        "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('RGB'); "
        "sys.stdout.write('%d %d\\n' % im.size); sys.stdout.flush(); sys.stdout.buffer.write(im.tobytes())\" '" +
        file + "'";
    const std::string out = run_out(cmd);
    Rgb r;
    const size_t nl = out.find('\n');
    if (nl == std::string::npos || std::sscanf(out.c_str(), "%d %d", &r.w, &r.h) != 2) return r;
    r.px = out.substr(nl + 1);
    return r;
}

// Palette entry i of the Vale's palette, from its minimap as Pillow reads it.
std::array<int, 3> vale_palette(int i) {
    static const std::string pal = run_out(
        "/usr/bin/python3 -c \"import sys; from PIL import Image; "
        "sys.stdout.buffer.write(bytes(Image.open(sys.argv[1]).getpalette()[:768]))\" '" +
        vale() + "/Strat_L.bmp'");
    return {uint8_t(pal.at(3 * i)), uint8_t(pal.at(3 * i + 1)), uint8_t(pal.at(3 * i + 2))};
}

// The Vale's ramp index of terrain t at step k (its TERRCOL.DAT).
int ramp(int t, int k) { return 32 + 7 * t + k; }

TEST(MapviewTool, CommandLineErrors) {
    TempDir dir;
    const std::string out = (dir / "o.ppm").string();
    struct Case {
        std::vector<std::string> args;
        std::string err;
        int status;
    } cases[] = {
        {{}, kUsage, 2},
        {{"--fullscreen"}, kUsage, 2},
        {{"--bogus", vale()}, std::string("toskavel-mapview: unknown option '--bogus'\n") + kUsage, 2},
        {{vale(), "--tile"}, std::string("toskavel-mapview: unknown option '--tile'\n") + kUsage, 2},
        {{vale(), "--dump-ppm"}, std::string("toskavel-mapview: unknown option '--dump-ppm'\n") + kUsage, 2},
        {{vale(), "--scroll", "1"}, std::string("toskavel-mapview: unknown option '--scroll'\n") + kUsage, 2},
        {{vale(), "other"}, std::string("toskavel-mapview: unexpected argument 'other'\n") + kUsage, 2},
        {{vale(), "--tile", "4294967296"}, std::string("toskavel-mapview: bad tile size '4294967296'\n") + kUsage, 2},
        {{vale(), "--tile", "-1"}, std::string("toskavel-mapview: bad tile size '-1'\n") + kUsage, 2},
        {{vale(), "--tile", "8x"}, std::string("toskavel-mapview: bad tile size '8x'\n") + kUsage, 2},
        {{vale(), "--scroll", "1", "9223372036854775808"},
         std::string("toskavel-mapview: bad scroll '1 9223372036854775808'\n") + kUsage,
         2},
        {{vale()}, "toskavel-mapview: built without SDL2; use --dump-ppm OUT\n", 2},
        {{vale(), "--fullscreen", "--tile", "3"}, "toskavel-mapview: built without SDL2; use --dump-ppm OUT\n", 2},
        {{(dir / "absent").string(), "--dump-ppm", out},
         "toskavel-mapview: cannot open '" + (dir / "absent").string() + "': No such file or directory\n",
         1},
        {{dir.str(), "--dump-ppm", out},
         "toskavel-mapview: cannot open '" + dir.str() + "': '" + dir.str() + "/MAP.DAT': No such file or directory\n",
         1},
        {{vale(), "--dump-ppm", (dir / "no/such/o.ppm").string()},
         "toskavel-mapview: cannot write '" + (dir / "no/such/o.ppm").string() + "': No such file or directory\n",
         1},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        ToolRun r = run_tool("toskavel-mapview", c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(fs::exists(out));
}

TEST(MapviewTool, ValeAtTile8) {
    TempDir dir;
    const std::string out = (dir / "vale.ppm").string();
    ToolRun r = run_tool("toskavel-mapview", {vale(), "--dump-ppm", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "map 24x16 tiles, tile=8 -> " + out + " (640x480)\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(run_out("pamfile '" + out + "'"), out + ":\tPPM raw, 640 by 480  maxval 255\n");
    // netpbm reads every pixel and writes the same file back.
    EXPECT_EQ(run_out("ppmtoppm < '" + out + "' 2>/dev/null"), read_file(out));
    const Rgb img = pillow(out);
    ASSERT_EQ(img.w, 640);
    ASSERT_EQ(img.h, 480);
    // Terrain: plains (8, 7) step 0; forest (5, 5) step 1; mountains (11, 4) step 3.
    EXPECT_EQ(img.at(8 * 8 + 1, 7 * 8 + 1), vale_palette(ramp(0, 0)));
    EXPECT_EQ(img.at(5 * 8 + 6, 5 * 8 + 6), vale_palette(ramp(1, 1)));
    EXPECT_EQ(img.at(11 * 8, 4 * 8), vale_palette(ramp(3, 3)));
    // Road (2, 5): a cross of bars 2 wide at offset 3 in the road colour 2.
    EXPECT_EQ(img.at(2 * 8 + 3, 5 * 8), vale_palette(2));
    EXPECT_EQ(img.at(2 * 8, 5 * 8 + 4), vale_palette(2));
    EXPECT_EQ(img.at(2 * 8, 5 * 8), vale_palette(ramp(0, 0)));
    // Aldmoor's tiles (2..3, 1..2): city squares of side 4 at offset 2.
    EXPECT_EQ(img.at(3 * 8 + 2, 2 * 8 + 2), vale_palette(4));
    EXPECT_EQ(img.at(3 * 8 + 1, 2 * 8 + 1), vale_palette(ramp(0, 0)));
    // Old Henge (6, 9): a ruin square; Goldmine (11, 14): a site square.
    EXPECT_EQ(img.at(6 * 8 + 4, 9 * 8 + 4), vale_palette(3));
    EXPECT_EQ(img.at(11 * 8 + 4, 14 * 8 + 4), vale_palette(5));
    // Beyond the map (192 x 128): colour 0.
    EXPECT_EQ(img.at(300, 300), vale_palette(0));
    EXPECT_EQ(img.at(192, 10), vale_palette(0));
    // The minimap at (472, 8), 160 x 200, from STRAT_L.BMP (200 x 250).
    const Rgb strat = pillow(vale() + "/Strat_L.bmp");
    ASSERT_EQ(strat.w, 200);
    for (int j = 1; j < 199; j += 7)
        for (int i = 1; i < 159; i += 5)
            ASSERT_EQ(img.at(472 + i, 8 + j), strat.at(200 * i / 160, 250 * j / 200)) << i << "," << j;
    // Its outline: the whole map is in view, so the corners held to the minimap.
    for (int i = 0; i < 160; ++i) {
        EXPECT_EQ(img.at(472 + i, 8), vale_palette(4));
        EXPECT_EQ(img.at(472 + i, 8 + 199), vale_palette(4));
    }
    EXPECT_EQ(img.at(471, 50), vale_palette(0));
}

// A device is written into as it is (a link to one stays a link), and an
// output that cannot take the picture is named with the system's reason.
TEST(MapviewTool, AnOutputThatIsNoFileIsWrittenIntoOrNamedWithTheReason) {
    for (const HostileOutput& h : hostile_outputs()) {
        SCOPED_TRACE(h.what);
        TempDir dir;
        const std::string out = h.make(dir.path());
        const ToolRun r = run_tool_within("toskavel-mapview", {vale(), "--dump-ppm", out}, kToolLimit);
        if (h.why[0] == '\0') {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out, "map 24x16 tiles, tile=8 -> " + out + " (640x480)\n");
            EXPECT_TRUE(fs::is_character_file(out));
            EXPECT_EQ(fs::is_symlink(out), out != "/dev/null");
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "toskavel-mapview: cannot write '" + out + "': " + h.why + "\n");
        }
    }
}

TEST(MapviewTool, ScrollTileAndLargeMaps) {
    TempDir dir;
    const std::string out = (dir / "v.ppm").string();
    // Tile 48: the world is 1152 x 768; the scroll is clamped to (512, 0).
    ToolRun r = run_tool("toskavel-mapview", {vale(), "--tile", "48", "--dump-ppm", out, "--scroll", "2000", "-5"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "map 24x16 tiles, tile=48 -> " + out + " (640x480)\n");
    Rgb img = pillow(out);
    // Tile (10, 3) (mountains) covers screen x -32..15; tile (11, 3) 16..63.
    EXPECT_EQ(img.at(1, 3 * 48 + 2), vale_palette(ramp(3, 3)));
    // The river (9, 6..) is left of the view; the coast (20, *) at x 448..495.
    EXPECT_EQ(img.at(450, 5 * 48 + 2), vale_palette(ramp(9, 9 % 7)));
    EXPECT_EQ(img.at(500, 5 * 48 + 2), vale_palette(ramp(8, 8 % 7)));

    // Tile 0 counts as 1; the largest tile renders one tile over the view.
    r = run_tool("toskavel-mapview", {vale(), "--tile", "0", "--dump-ppm", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "map 24x16 tiles, tile=1 -> " + out + " (640x480)\n");
    img = pillow(out);
    EXPECT_EQ(img.at(8, 7), vale_palette(ramp(0, 0)));
    EXPECT_EQ(img.at(24, 0), vale_palette(0));
    r = run_tool("toskavel-mapview", {vale(), "--tile", "4294967295", "--scroll", "-9223372036854775808",
                                      "9223372036854775807", "--dump-ppm", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "map 24x16 tiles, tile=4294967295 -> " + out + " (640x480)\n");
    img = pillow(out);
    // Scroll clamped to (0, 16 * tile - 480): tile (0, 15) (tundra, step 6) fills the view.
    EXPECT_EQ(img.at(100, 100), vale_palette(ramp(6, 6)));

    // The large sample scenario renders too.
    r = run_tool("toskavel-mapview",
                 {(sample().path() / "root" / kRealmDir).string(), "--tile", "4", "--dump-ppm", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "map 128x96 tiles, tile=4 -> " + out + " (640x480)\n");
    EXPECT_EQ(pillow(out).w, 640);

    // An existing file is replaced whole.
    r = run_tool("toskavel-mapview", {vale(), "--dump-ppm", out});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(read_file(out).size(), 15u + 640 * 480 * 3);
}

}  // namespace

// A scenario that does not open names the map file and what is wrong with
// it, or the folder's own fault, as the engine does; nothing is written.
TEST(MapviewTool, AScenarioThatDoesNotOpenSaysWhy) {
    TempDir dir;
    const std::string out = (dir / "o.ppm").string();
    std::string map_name;
    for (const auto& e : fs::directory_iterator(vale()))
        if (::strcasecmp(e.path().filename().c_str(), "map.dat") == 0) map_name = e.path().filename().string();
    ASSERT_FALSE(map_name.empty());
    for (const HostileInput& h : hostile_files()) {
        SCOPED_TRACE(h.what);
        const fs::path copy = dir / (std::string("map-") + h.what);
        fs::copy(vale(), copy, fs::copy_options::recursive);
        fs::remove(copy / map_name);
        h.make(copy / map_name);
        const ToolRun r = run_tool_within("toskavel-mapview", {copy.string(), "--dump-ppm", out}, kToolLimit);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "toskavel-mapview: cannot open '" + copy.string() + "': '" + (copy / map_name).string() +
                             "': " + h.why + "\n");
    }
    for (const HostileInput& h : hostile_folders()) {
        SCOPED_TRACE(h.what);
        const fs::path folder = dir / (std::string("folder-") + h.what);
        h.make(folder);
        const ToolRun r = run_tool_within("toskavel-mapview", {folder.string(), "--dump-ppm", out}, kToolLimit);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "toskavel-mapview: cannot open '" + folder.string() + "': " + h.why + "\n");
    }
    EXPECT_FALSE(fs::exists(out));
}

// Only a user whom permissions bind is refused: as root the tool runs as
// another user, or the test is skipped.
TEST(MapviewTool, AnUnreadableMapFileOrFolderSaysPermissionDenied) {
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    const fs::path closed_map = dir / "closed-map", closed = dir / "closed";
    fs::copy(vale(), closed_map, fs::copy_options::recursive);
    fs::copy(vale(), closed, fs::copy_options::recursive);
    std::string map_name;
    for (const auto& e : fs::directory_iterator(closed_map))
        if (::strcasecmp(e.path().filename().c_str(), "map.dat") == 0) map_name = e.path().filename().string();
    ASSERT_FALSE(map_name.empty());
    fs::permissions(closed_map / map_name, fs::perms::none);
    fs::permissions(closed, fs::perms::none);
    // Where the other user may write: the picture is refused before the map
    // is read when it cannot be written.
    const std::string out = "/dev/null";
    for (const auto& [folder, why] :
         {std::pair<fs::path, std::string>{closed_map, "'" + (closed_map / map_name).string() + "': Permission denied"},
          {closed, "Permission denied"}}) {
        const auto u = run_tool_unprivileged("toskavel-mapview", {folder.string(), "--dump-ppm", out}, dir.path());
        if (!u.ran) GTEST_SKIP() << u.why;
        EXPECT_EQ(u.run.status, 1) << folder;
        EXPECT_EQ(u.run.err, "toskavel-mapview: cannot open '" + folder.string() + "': " + why + "\n");
    }
}

// Names and arguments with the bytes a terminal acts on are shown escaped.
TEST(MapviewTool, NamesAreShownEscaped) {
    TempDir dir;
    const std::string name = (dir / kHostileName).string(), shown = dir.str() + "/" + kHostileShown;
    const std::string arg = std::string("-") + kHostileName, arg_shown = std::string("-") + kHostileShown;
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{name, "--dump-ppm", (dir / "o.ppm").string()},
         "toskavel-mapview: cannot open '" + shown + "': No such file or directory\n"},
        {{vale(), arg}, "toskavel-mapview: unknown option '" + arg_shown + "'\n" + kUsage},
        {{vale(), vale() + kHostileName},
         "toskavel-mapview: unexpected argument '" + vale() + kHostileShown + "'\n" + kUsage},
        {{vale(), "--tile", kHostileName},
         std::string("toskavel-mapview: bad tile size '") + kHostileShown + "'\n" + kUsage},
        {{vale(), "--scroll", "1", kHostileName},
         std::string("toskavel-mapview: bad scroll '1 ") + kHostileShown + "'\n" + kUsage},
        {{vale(), "--dump-ppm", name + "/o.ppm"},
         "toskavel-mapview: cannot write '" + shown + "/o.ppm': No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const ToolRun r = run_tool("toskavel-mapview", c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.err, c.err);
    }
    // A written file under such a name: only the name in the line changes.
    const ToolRun r = run_tool("toskavel-mapview", {vale(), "--dump-ppm", name});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "map 24x16 tiles, tile=8 -> " + shown + " (640x480)\n");
}

namespace {

// A copy of the Vale in `at` with the file spelt `name` (its name in the
// Vale, any letter case) taken out; its path there.
fs::path vale_without(const fs::path& at, const std::string& name) {
    fs::copy(vale(), at, fs::copy_options::recursive);
    for (const auto& e : fs::directory_iterator(at))
        if (::strcasecmp(e.path().filename().c_str(), name.c_str()) == 0) {
            fs::remove(e.path());
            return e.path();
        }
    ADD_FAILURE() << name;
    return at / name;
}

}  // namespace

// A file the map is drawn from that is there but cannot be used (no regular
// file, above its format's size, damaged) is named with the reason, one
// line each in the folder's file order, and the map is drawn as without it:
// status 0 and the picture of the folder that lacks the file, which goes
// unsaid.
TEST(MapviewTool, AFileThereThatCannotBeUsedIsNamedAndLeftOut) {
    TempDir dir;
    const std::string out = (dir / "o.ppm").string();
    const std::string files[3] = {"CITY.DAT", "TERRCOL.DAT", "STRAT_L.BMP"};
    std::string without[3];
    for (int i = 0; i < 3; ++i) {
        const fs::path folder = dir / ("without-" + files[i]);
        vale_without(folder, files[i]);
        const ToolRun r = run_tool("toskavel-mapview", {folder.string(), "--dump-ppm", out});
        ASSERT_EQ(r.status, 0) << files[i];
        EXPECT_EQ(r.err, "") << files[i];
        without[i] = read_file(out);
    }
    // Without the terrain colours every tile is drawn in palette index 1:
    // plains (8, 7) among them.
    fs::remove(out);
    ASSERT_EQ(run_tool("toskavel-mapview", {(dir / "without-TERRCOL.DAT").string(), "--dump-ppm", out}).status, 0);
    EXPECT_EQ(pillow(out).at(8 * 8 + 1, 7 * 8 + 1), vale_palette(1));

    struct Case {
        int file;
        std::string what;
        std::function<void(const fs::path&)> make;
        std::string why;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 3; ++i)
        for (const HostileInput& h : hostile_files()) cases.push_back({i, h.what, h.make, h.why});
    const auto bytes = [](size_t n, char c) { return [n, c](const fs::path& p) { write_file(p, std::string(n, c)); }; };
    // The largest city file: 2 + 65535 records of 208 bytes.
    cases.push_back({0, "a file of 100 MB",
                     [](const fs::path& p) {
                         write_file(p, "");
                         fs::resize_file(p, uint64_t{100} << 20);
                     },
                     "too large: 104857600 bytes, at most 13631282"});
    cases.push_back({0, "a record cut short",
                     [](const fs::path& p) { write_file(p, std::string("\x01\x00", 2) + std::string(207, '\0')); },
                     "truncated input"});
    cases.push_back({1, "one byte short", bytes(1941, '\0'), "truncated input"});
    cases.push_back({1, "one byte long", bytes(1943, '\0'), "invalid data"});
    cases.push_back({2, "shorter than a header", bytes(53, 'B'), "truncated input"});
    cases.push_back({2, "no BMP signature", bytes(1000, 'B'), "invalid data"});
    for (const Case& c : cases) {
        SCOPED_TRACE(files[c.file] + ": " + c.what);
        const fs::path folder = dir / "scn";
        fs::remove_all(folder);
        const fs::path file = vale_without(folder, files[c.file]);
        c.make(file);
        fs::remove(out);
        const ToolRun r = run_tool_within("toskavel-mapview", {folder.string(), "--dump-ppm", out}, kToolLimit);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "toskavel-mapview: '" + file.string() + "': " + c.why + "\n");
        EXPECT_EQ(r.out, "map 24x16 tiles, tile=8 -> " + out + " (640x480)\n");
        EXPECT_TRUE(read_file(out) == without[c.file]);
    }

    // Two at once: a line for each, the city file first.
    const fs::path folder = dir / "two";
    const fs::path city = vale_without(folder, "city.dat");
    fs::create_directory(city);
    const fs::path strat = folder / "Strat_L.bmp";
    fs::remove(strat);
    ASSERT_EQ(mkfifo(strat.c_str(), 0600), 0);
    const ToolRun r = run_tool_within("toskavel-mapview", {folder.string(), "--dump-ppm", out}, kToolLimit);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "toskavel-mapview: '" + city.string() + "': not a regular file\ntoskavel-mapview: '" +
                         strat.string() + "': not a regular file\n");
}

// Only a user whom permissions bind is refused: as root the tool runs as
// another user, or the test is skipped.
TEST(MapviewTool, AFileItMayNotReadIsNamedAndLeftOut) {
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
    // A folder the other user may write the picture into.
    const fs::path box = dir / "box";
    fs::create_directory(box);
    fs::permissions(box, fs::perms::all);
    const std::string out = (box / "o.ppm").string();
    for (const std::string name : {"CITY.DAT", "TERRCOL.DAT", "STRAT_L.BMP"}) {
        SCOPED_TRACE(name);
        const fs::path folder = dir / name;
        fs::copy(vale(), folder, fs::copy_options::recursive);
        fs::path file;
        for (const auto& e : fs::directory_iterator(folder))
            if (::strcasecmp(e.path().filename().c_str(), name.c_str()) == 0) file = e.path();
        ASSERT_FALSE(file.empty());
        fs::permissions(file, fs::perms::none);
        const auto u = run_tool_unprivileged("toskavel-mapview", {folder.string(), "--dump-ppm", out}, dir.path());
        if (!u.ran) GTEST_SKIP() << u.why;
        EXPECT_EQ(u.run.status, 0);
        EXPECT_EQ(u.run.err, "toskavel-mapview: '" + file.string() + "': Permission denied\n");
        EXPECT_EQ(u.run.out, "map 24x16 tiles, tile=8 -> " + out + " (640x480)\n");
    }
}
