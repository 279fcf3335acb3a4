// toskavel-view, run as a program: its PPM dump against Pillow's reading of
// the same files, its messages and exit statuses, and its window for real on
// an Xvfb display, captured with xwd.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/image_bytes.h"
#include "tests/support/pil_images.h"
#include "tests/support/xwindow.h"
#include "tests/tools/hostile_files.h"

namespace {

using namespace toskavel_test;
namespace fs = std::filesystem;

// The expected dump is a binary P6 file: its width and height, a maximum of 255, then the raw RGB
// bytes. Every dump comparison below builds the expected file this way.
std::string ppm(unsigned w, unsigned h, const std::string& rgb) {
    return "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" + rgb;
}

// RGB of top-first rows of indices through a palette.
std::string rgb_of(const std::vector<std::vector<uint8_t>>& rows, const Palette& pal) {
    std::string s;
    for (auto& r : rows)
        for (uint8_t v : r) s.append(reinterpret_cast<const char*>(&pal[3 * v]), 3);
    return s;
}

// Five pixels wide and three high. The rows hold the extremes 0 and 255, runs of equal values, and
// 0xC3, a value with the top two bits set, which PCX run-length coding cannot store as a literal
// byte.
const std::vector<std::vector<uint8_t>> kRows = {{0, 1, 2, 3, 200}, {9, 9, 9, 0xC3, 0xC3}, {255, 254, 7, 7, 1}};

// For each sample image, the dump must hold exactly the RGB that Pillow decoded, and standard
// output must be "name: WxH". An image the tool does not accept must exit 1 with "unsupported" and
// must not create the output file.
TEST(ViewTool, DumpMatchesPillowForEveryImageItAccepts) {
    TempDir dir;
    for (const PilImage& p : write_pil_images(dir.path())) {
        SCOPED_TRACE(p.name);
        const std::string file = (dir / p.name).string();
        const std::string out = (dir / (p.name + ".ppm")).string();
        ToolRun r = run_tool("toskavel-view", {file, "--dump", out});
        if (!p.accepted) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "toskavel-view: cannot decode '" + file + "': unsupported\n");
            EXPECT_FALSE(fs::exists(out));
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, file + ": " + std::to_string(p.width) + "x" + std::to_string(p.height) + "\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_file(out), ppm(p.width, p.height, p.rgb));
    }
}

// Only a final ".bmp" ending, in any letter case (even the bare name ".bmp"), selects the BMP
// decoder; every other name is decoded as PCX. So "photo.bmp.pcx2" and "photobmp", which hold BMP
// bytes, fail, while "photo", which holds PCX bytes, works.
TEST(ViewTool, DecoderFollowsTheFileEnding) {
    TempDir dir;
    const std::string bmp = bmp_of(kRows).bytes().str();
    const std::string pcx = pcx_of(kRows).bytes().str();
    const std::string expect = ppm(5, 3, rgb_of(kRows, distinct_palette()));
    struct Case {
        const char* name;
        const std::string* bytes;
        bool ok;
    } cases[] = {
        {"photo.BMP", &bmp, true}, {"photo.bmp", &bmp, true}, {"photo.bmp.pcx", &pcx, true},   {".bmp", &bmp, true},
        {"photo.pcx", &pcx, true}, {"photo", &pcx, true},     {"photo.bmp.pcx2", &bmp, false},  // read as PCX: not one
        {"photobmp", &bmp, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir / c.name, *c.bytes);
        const std::string out = (dir / "out.ppm").string();
        // The old dump is removed so that a passing case can only be matched by the file this run
        // writes.
        fs::remove(out);
        ToolRun r = run_tool("toskavel-view", {(dir / c.name).string(), "--dump", out});
        EXPECT_EQ(r.status, c.ok ? 0 : 1) << r.err;
        if (c.ok) {
            EXPECT_EQ(read_file(out), expect);
        }
    }
}

TEST(ViewTool, ReadsThroughTheDataRootInAnyLetterCase) {
    TempDir dir;
    write_file(dir / "root/Picts/Town.PCX", pcx_of(kRows).bytes().str());
    const std::string out = (dir / "town.ppm").string();
    // A backslash works as a separator, and "PICTS\\town.pcx" finds root/Picts/Town.PCX whatever
    // the letter case. Standard output echoes the name as it was asked for, not the path that was
    // found.
    ToolRun r = run_tool("toskavel-view", {"--data", (dir / "root").string(), "PICTS\\town.pcx", "--dump", out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "PICTS\\town.pcx: 5x3\n");
    EXPECT_EQ(read_file(out), ppm(5, 3, rgb_of(kRows, distinct_palette())));

    // A name that is not found under the root is reported in the form it was asked for, and exits
    // 1.
    r = run_tool("toskavel-view", {"--data", (dir / "root").string(), "picts/absent.pcx", "--dump", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "toskavel-view: cannot read 'picts/absent.pcx': No such file or directory\n");

    const std::string missing = (dir / "no-root").string();
    // A missing root gets its own message, separate from a file missing under it.
    r = run_tool("toskavel-view", {"--data", missing, "picts/town.pcx"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "toskavel-view: cannot open data root '" + missing + "': No such file or directory\n");
}

// A file that does not read is refused with the system's reason in the same
// words whether it is named on its own or through a data root.
TEST(ViewTool, SaysWhyAFileDoesNotReadWithOrWithoutTheDataRoot) {
    // The size limit is 64 MiB (67108864 bytes); one byte more must be refused, with both numbers
    // given in the message.
    const uint64_t limit = uint64_t{64} << 20;
    const struct {
        const char* what;
        uint64_t size;  // 0: no file
        std::string why;
    } cases[] = {
        {"missing", 0, "No such file or directory"},
        {"too large", limit + 1,
         "too large: " + std::to_string(limit + 1) + " bytes, at most " + std::to_string(limit)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::filesystem::create_directories(dir / "root/picts");
        const std::string path = (dir / "root/picts/x.pcx").string();
        // A size of 0 means the file is not created, which gives the "missing" case.
        if (c.size > 0) {
            write_file(path, std::string());
            std::filesystem::resize_file(path, c.size);  // sparse: nothing is written
        }
        ToolRun r = run_tool("toskavel-view", {path});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "toskavel-view: cannot read '" + path + "': " + c.why + "\n");
        // The request in upper case is found as x.pcx under the root, but the message quotes the
        // request exactly as given.
        r = run_tool("toskavel-view", {"--data", (dir / "root").string(), "PICTS/X.PCX"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "toskavel-view: cannot read 'PICTS/X.PCX': " + c.why + "\n");
    }
}

// The sample data root's art, read through its index in another letter
// case; each pixel is (x / 4 + 3 * (y / 4) + seed) mod 256 through the
// layout's palette.
TEST(ViewTool, ShowsTheSampleRootArt) {
    TempDir dir;
    // A fresh sample root is made in this test's own folder; the test stops here if the maker
    // fails.
    ToolRun made = run_tool("toskavel-make-sample", {(dir / "root").string(), (dir / "manifest").string()});
    ASSERT_EQ(made.status, 0) << made.err;
    struct Art {
        const char* request;
        unsigned w, h, seed;
    } arts[] = {
        {"PICTS\\TOWN.pcx", 64, 48, 1},   {"picts/army.PCX", 32, 32, 2},  {"terrain/data/PLAINS0.PCX", 33, 16, 3},
        {"picts/pattern.pcx", 16, 16, 4}, {"Picts/photo.bmp", 30, 20, 5}, {"PICTS/BANNER.BMP", 7, 3, 6},
    };
    const Palette pal = distinct_palette();
    for (const Art& a : arts) {
        SCOPED_TRACE(a.request);
        std::vector<std::vector<uint8_t>> rows(a.h, std::vector<uint8_t>(a.w));
        // The value is constant over 4 x 4 blocks. For example, TOWN (seed 1) at x = 5, y = 9
        // gives 1 + 2 * 3 + 1 = 8.
        for (unsigned y = 0; y < a.h; ++y)
            for (unsigned x = 0; x < a.w; ++x) rows[y][x] = static_cast<uint8_t>((x / 4 + y / 4 * 3 + a.seed) % 256);
        const std::string out = (dir / "art.ppm").string();
        ToolRun r = run_tool("toskavel-view", {"--data", (dir / "root").string(), a.request, "--dump", out});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(out), ppm(a.w, a.h, rgb_of(rows, pal)));
    }
}

// Every failure here exits with status 1, and the message must match exactly.
TEST(ViewTool, CommandLineErrors) {
    TempDir dir;
    const std::string img = (dir / "a.pcx").string();
    write_file(img, pcx_of(kRows).bytes().str());
    // 40 bytes of 'x' cannot be decoded as PCX and are reported as truncated input.
    write_file(dir / "bad.pcx", std::string(40, 'x'));
    // Nobody ever opens the pipe for writing, so the tool must check the file type before it opens
    // the pipe to read.
    if (mkfifo((dir / "fifo.pcx").c_str(), 0600) != 0) FAIL() << "mkfifo";
    const std::string usage = "usage: toskavel-view [--data DIR] [--fullscreen] FILE.pcx|FILE.bmp [--dump out.ppm]\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, usage},
        {{"--fullscreen"}, usage},
        {{img, "b.pcx"}, "toskavel-view: unexpected argument 'b.pcx'\n"},
        // An option without its value is taken as FILE, or is one too many.
        {{img, "--dump"}, "toskavel-view: unexpected argument '--dump'\n"},
        {{"--data"}, "toskavel-view: cannot read '--data': No such file or directory\n"},
        {{(dir / "absent.pcx").string()},
         "toskavel-view: cannot read '" + (dir / "absent.pcx").string() + "': No such file or directory\n"},
        {{dir.str()}, "toskavel-view: cannot read '" + dir.str() + "': not a regular file\n"},
        // A pipe with no writer is refused at once, never waited on.
        {{(dir / "fifo.pcx").string()},
         "toskavel-view: cannot read '" + (dir / "fifo.pcx").string() + "': not a regular file\n"},
        {{(dir / "bad.pcx").string()},
         "toskavel-view: cannot decode '" + (dir / "bad.pcx").string() + "': truncated input\n"},
    };
    for (const Case& c : cases) {
        ToolRun r = run_tool("toskavel-view", c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
}

// Names with the bytes a terminal acts on (ESC, a newline, DEL) are shown
// escaped in every message and in the report line; nothing else changes.
TEST(ViewTool, NamesAreShownEscaped) {
    TempDir dir;
    // name is the raw name, with terminal-control bytes; shown is how the tool must print it. Only
    // name + ".pcx" and name + "-bad.pcx" are created, so name itself is missing.
    const std::string name = (dir / kHostileName).string(), shown = dir.str() + "/" + kHostileShown;
    write_file(dir / (std::string(kHostileName) + ".pcx"), pcx_of(kRows).bytes().str());
    write_file(dir / (std::string(kHostileName) + "-bad.pcx"), std::string(40, 'x'));
    write_file(dir / "root/a.pcx", pcx_of(kRows).bytes().str());
    const std::string out = (dir / "o.ppm").string();
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{name}, "toskavel-view: cannot read '" + shown + "': No such file or directory\n"},
        {{name + "-bad.pcx"}, "toskavel-view: cannot decode '" + shown + "-bad.pcx': truncated input\n"},
        {{"--data", name, "a.pcx"},
         "toskavel-view: cannot open data root '" + shown + "': No such file or directory\n"},
        {{"--data", (dir / "root").string(), kHostileName},
         std::string("toskavel-view: cannot read '") + kHostileShown + "': No such file or directory\n"},
        {{out, kHostileName}, std::string("toskavel-view: unexpected argument '") + kHostileShown + "'\n"},
        {{name + ".pcx", "--dump", name + "/o.ppm"},
         "toskavel-view: cannot write '" + shown + "/o.ppm': No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const ToolRun r = run_tool("toskavel-view", c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
    }
    // A good file with a hostile name reads normally, and its report line shows the escaped name
    // too.
    const ToolRun r = run_tool("toskavel-view", {name + ".pcx", "--dump", out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, shown + ".pcx: 5x3\n");
    EXPECT_EQ(read_file(out), ppm(5, 3, rgb_of(kRows, distinct_palette())));
}

// The link's target is relative, "real/out.ppm", and is resolved from the link's own folder. The
// dump must replace the target's contents, leave link.ppm a link, and leave no extra file in real.
TEST(ViewTool, DumpThroughALinkKeepsTheLink) {
    TempDir dir;
    const std::string img = (dir / "a.pcx").string();
    write_file(img, pcx_of(kRows).bytes().str());
    std::filesystem::create_directory(dir / "real");
    write_file(dir / "real/out.ppm", std::string("old"));
    std::filesystem::create_symlink("real/out.ppm", dir / "link.ppm");
    ToolRun r = run_tool("toskavel-view", {img, "--dump", (dir / "link.ppm").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ppm"));
    EXPECT_EQ(read_file(dir / "real/out.ppm"), ppm(5, 3, rgb_of(kRows, distinct_palette())));
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir / "real")) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

// The file size limit is set in this process just before the run, so the child started by run_tool
// inherits it. SIGXFSZ is set to its default action, so the tool itself must stop the signal and
// report the error as "File too large".
TEST(ViewTool, DumpPastAFileSizeLimitFailsCleanly) {
    // A 40 x 40 picture (4.8 KB of PPM) under a 1 KiB limit: the limit's
    // signal keeps its default action, which would end the program without
    // a word and leave the temporary behind.
    TempDir dir;
    std::vector<std::vector<uint8_t>> rows(40, std::vector<uint8_t>(40, 7));
    const std::string img = (dir / "big.pcx").string();
    write_file(img, pcx_of(rows).bytes().str());
    const std::string out = (dir / "out.ppm").string();
    write_file(out, std::string("old"));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The old handler is kept and put back after the run, and then the old limit. The old handler
    // is restored first, while the small limit still applies only to this test process.
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_DFL);
    const ToolRun r = run_tool("toskavel-view", {img, "--dump", out});
    std::signal(SIGXFSZ, old_handler);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "toskavel-view: cannot write '" + out + "': File too large\n");
    // A failed dump must not touch the old file, and no temporary may stay behind. 40 x 40 x 3 =
    // 4800 bytes of pixels cannot fit under 1024.
    EXPECT_EQ(read_file(out), "old");
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2u);  // the picture and the old dump
}

TEST(ViewTool, DumpFailuresLeaveNothingBehind) {
    TempDir dir;
    const std::string img = (dir / "a.pcx").string();
    write_file(img, pcx_of(kRows).bytes().str());
    // A missing parent folder is reported with the system's reason and exits 1.
    const std::string out = (dir / "no/such/folder/out.ppm").string();
    ToolRun r = run_tool("toskavel-view", {img, "--dump", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "toskavel-view: cannot write '" + out + "': No such file or directory\n");

    // Replacing an existing dump is all or nothing: no temporary stays.
    const std::string keep = (dir / "keep.ppm").string();
    write_file(keep, std::string("old"));
    r = run_tool("toskavel-view", {img, "--dump", keep});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(keep), ppm(5, 3, rgb_of(kRows, distinct_palette())));
    size_t files = 0;
    for (auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
    // Only the picture and the replaced dump are left as regular files.
    EXPECT_EQ(files, 2u);

    // A dump to a device goes straight into it.
    r = run_tool("toskavel-view", {img, "--dump", "/dev/null"});
    EXPECT_EQ(r.status, 0) << r.err;
}

// A device is written into as it is, a full one says so, and an output
// that cannot take the picture is named with the system's reason.
TEST(ViewTool, ADumpToAnOutputThatIsNoFileIsWrittenIntoOrNamedWithTheReason) {
    // Each case tells how to make its output, whether the tool refuses it before reading the
    // image, and the reason it must give. An empty reason means the dump must succeed.
    for (const HostileOutput& h : hostile_outputs()) {
        SCOPED_TRACE(h.what);
        TempDir dir;
        const std::string img = (dir / "a.pcx").string();
        write_file(img, pcx_of(kRows).bytes().str());
        const std::string out = h.make(dir.path());
        // The run is bounded by kToolLimit.
        const ToolRun r = run_tool_within("toskavel-view", {img, "--dump", out}, kToolLimit);
        // Refused at the start: the image is not read.
        EXPECT_EQ(r.out, h.at_start ? "" : img + ": 5x3\n");
        if (h.why[0] == '\0') {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
            // After a successful dump, the output is still a character device and has not been
            // replaced by a file.
            EXPECT_TRUE(fs::is_character_file(out));
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "toskavel-view: cannot write '" + out + "': " + h.why + "\n");
        }
    }
}

// ---- the window, on a private Xvfb display with a window manager ----

using namespace toskavel_xwindow;

// SetUp stops the test if any of the X tools it needs is missing. Each test's dir_ is the child's
// working folder, so plain names like "Art.PCX" are found there.
class ViewWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string missing = missing_tool({"Xvfb", "xwd", "xwininfo", "xprop", "xdotool", "openbox"});
        ASSERT_EQ(missing, "") << missing << " is needed (scripts/deps.sh installs it)";
    }

    // The arguments follow the tool's path. The child runs in dir_ with the display set, under the
    // tag "view" used for its output files.
    Child start(const Xvfb& x, const std::vector<std::string>& args) {
        std::vector<std::string> argv = {tool_path("toskavel-view")};
        argv.insert(argv.end(), args.begin(), args.end());
        // SDL's software renderer: exact pixels, and no GL driver threads
        // to stall a loaded test machine.
        return spawn(argv,
                     {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software", kNoLeakCheck},
                     dir_.path(), "view");
    }
    TempDir dir_;
};

TEST_F(ViewWindow, ShowsTheImageAtItsSizeAndEndsOnEscape) {
    // Each window test starts its own 320 x 240 display and needs the window manager running
    // before the viewer starts.
    Xvfb x(320, 240, dir_ / "xvfb.log");
    ASSERT_FALSE(x.display().empty());
    ASSERT_TRUE(x.manage()) << x.state();
    const auto rows = std::vector<std::vector<uint8_t>>{{1, 2, 3, 4}, {5, 6, 7, 8}, {200, 201, 202, 203}};
    write_file(dir_ / "Art.PCX", pcx_of(rows).bytes().str());
    const std::string want = rgb_of(rows, distinct_palette());

    Child c = start(x, {"Art.PCX"});
    // The window is found by the file name given on the command line; an empty id means it never
    // appeared.
    const std::string id = x.window("Art.PCX");
    ASSERT_FALSE(id.empty()) << diagnose(x, c);
    // The picture appears some time after the window, so grabs are repeated until the pixels match
    // or grab_until gives up.
    auto shot = grab_until([&] { return x.grab(id); }, [&](const Shot& s) { return s.rgb == want; });
    ASSERT_TRUE(shot && shot->rgb == want) << describe(shot) << "\n" << diagnose(x, c);
    // The window's inside must be exactly the image's 4 x 3 pixels, with no scaling.
    EXPECT_EQ(shot->width, 4);
    EXPECT_EQ(shot->height, 3);
    EXPECT_EQ(shot->rgb, want);

    // Escape must end the viewer within 30 seconds, with status 0 and the size line on standard
    // output. stop(c) runs in either case.
    x.x("xdotool key --window " + id + " Escape");
    auto status = wait_exit(c.pid, std::chrono::seconds(30));
    stop(c);
    ASSERT_TRUE(status) << "Escape did not end the viewer";
    EXPECT_EQ(*status, 0) << read_file(c.err_path);
    EXPECT_EQ(read_file(c.out_path), "Art.PCX: 4x3\n");
}

TEST_F(ViewWindow, ResizedWindowScalesTheImageWholeAndCentred) {
    Xvfb x(320, 240, dir_ / "xvfb.log");
    ASSERT_FALSE(x.display().empty());
    ASSERT_TRUE(x.manage()) << x.state();
    const auto rows = std::vector<std::vector<uint8_t>>{{10, 20}, {30, 40}};
    write_file(dir_ / "m.bmp", bmp_of(rows).bytes().str());
    const Palette pal = distinct_palette();
    auto colour = [&](uint8_t i) { return std::string(reinterpret_cast<const char*>(&pal[3 * i]), 3); };
    const std::string black(3, '\0');

    Child c = start(x, {"m.bmp"});
    const std::string id = x.window("m.bmp");
    ASSERT_FALSE(id.empty()) << diagnose(x, c);
    // 2 x 2 pixels in 50 x 21: the scale is min(25, 10.5) = 10.5, so a
    // 21 x 21 picture at x = 14, each source pixel 10 or 11 wide.
    const std::string natural = colour(10) + colour(20) + colour(30) + colour(40);
    // The test waits for the first picture at natural size so the resize comes after the first
    // frame has been drawn.
    const auto first = grab_until([&] { return x.grab(id); }, [&](const Shot& s) { return s.rgb == natural; });
    ASSERT_TRUE(first && first->rgb == natural) << describe(first) << "\n" << diagnose(x, c);
    auto shot = grab_until(
        [&] {
            // The resize is sent again on each try until a grab shows the 50 x 21 window.
            x.x("xdotool windowsize " + id + " 50 21");
            return x.grab(id);
        },
        [&](const Shot& s) {
            return s.width == 50 && s.height == 21 && s.at(14, 0) == colour(10) && s.at(34, 20) == colour(40);
        });
    ASSERT_TRUE(shot) << describe(shot) << "\n" << diagnose(x, c);
    ASSERT_EQ(shot->width, 50);
    ASSERT_EQ(shot->height, 21);
    // Columns 14 to 34 hold the picture: 14 + 21 = 35, so column 13 and column 35 are black. Each
    // corner holds its source pixel: 10 top left, 20 top right, 30 bottom left, 40 bottom right.
    EXPECT_EQ(shot->at(13, 0), black);
    EXPECT_EQ(shot->at(14, 0), colour(10));
    EXPECT_EQ(shot->at(34, 20), colour(40));
    EXPECT_EQ(shot->at(35, 20), black);
    EXPECT_EQ(shot->at(14, 20), colour(30));
    EXPECT_EQ(shot->at(34, 0), colour(20));

    kill(c.pid, SIGTERM);  // SDL turns it into a quit event
    auto status = wait_exit(c.pid, std::chrono::seconds(30));
    stop(c);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << read_file(c.err_path);
}

// Full screen must cover the whole display, so the root window is grabbed instead of the viewer's
// window.
TEST_F(ViewWindow, FullScreenFillsTheDisplayKeepingTheAspect) {
    Xvfb x(320, 240, dir_ / "xvfb.log");
    ASSERT_FALSE(x.display().empty());
    ASSERT_TRUE(x.manage()) << x.state();
    // 40 x 20 on 320 x 240: scale 8, so 320 x 160 with black bands of 40
    // above and below; nearest sampling keeps every 8 x 8 block one colour.
    std::vector<std::vector<uint8_t>> rows(20, std::vector<uint8_t>(40));
    for (size_t y = 0; y < 20; ++y)
        for (size_t xx = 0; xx < 40; ++xx) rows[y][xx] = static_cast<uint8_t>(y * 40 + xx);
    write_file(dir_ / "f.pcx", pcx_of(rows).bytes().str());
    const Palette pal = distinct_palette();
    auto colour = [&](uint8_t i) { return std::string(reinterpret_cast<const char*>(&pal[3 * i]), 3); };

    // Full screen is the window manager's to grant.
    Child c = start(x, {"--fullscreen", "f.pcx"});
    ASSERT_FALSE(x.window("f.pcx").empty()) << diagnose(x, c);
    const std::string black(3, '\0');
    // Where the picture differs from a black-banded, 8-times enlarged copy
    // ("" when it does not).
    auto mismatch = [&](const Shot& s) -> std::string {
        if (s.width != 320 || s.height != 240)
            return "grab of " + std::to_string(s.width) + "x" + std::to_string(s.height);
        // Every third row and fifth column is checked. For example, y = 47, x = 9 falls in source
        // row 0, column 1, so the colour must be index 1.
        for (int y = 0; y < 240; y += 3)
            for (int xx = 0; xx < 320; xx += 5) {
                const std::string want = y < 40 || y >= 200 ? black : colour(rows[(y - 40) / 8][xx / 8]);
                if (s.at(xx, y) != want) return "first difference at " + std::to_string(xx) + "," + std::to_string(y);
            }
        return "";
    };
    auto shot = grab_until([&] { return x.grab_root(); }, [&](const Shot& s) { return mismatch(s).empty(); });
    ASSERT_TRUE(shot);
    EXPECT_EQ(mismatch(*shot), "") << diagnose(x, c);

    kill(c.pid, SIGTERM);
    auto status = wait_exit(c.pid, std::chrono::seconds(30));
    stop(c);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0) << read_file(c.err_path);
}

TEST_F(ViewWindow, WithoutADisplayVideoCannotStart) {
    write_file(dir_ / "a.pcx", pcx_of(kRows).bytes().str());
    // DISPLAY and WAYLAND_DISPLAY are empty and the x11 driver is forced, so SDL cannot find a
    // display to open.
    Child c = spawn({tool_path("toskavel-view"), "a.pcx"},
                    {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=x11", kNoLeakCheck}, dir_.path(), "nodisplay");
    auto status = wait_exit(c.pid, std::chrono::seconds(60));
    stop(c);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 1);
    // rfind with position 0 checks that the message starts with the prefix; the reason SDL gives
    // after it may be anything.
    EXPECT_EQ(read_file(c.err_path).rfind("toskavel-view: SDL_Init failed: ", 0), 0u) << read_file(c.err_path);
}

}  // namespace
