// The setup screen as a person meets it: `toskavel --setup --scenario DIR`
// in a real window on a private Xvfb display with a window manager, clicked
// with xdotool and checked in xwd grabs at exact pixels. The scenario folder
// is the sample root's, copied away from any data root with the setup art
// beside it, so the screen finds its art through the scenario folder.
// Expected colours are the sample art's palette entries, taken by nearest
// colour by hand.
#include <gtest/gtest.h>

#include <signal.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/sdl/banner_read.h"
#include "tests/sample/sample_root.h"
#include "tests/sample/sample_scenario.h"
#include "tests/support/files.h"
#include "tests/support/save_bytes.h"
#include "tests/support/xwindow.h"

namespace {

using namespace toskavel_test;
using namespace toskavel_xwindow;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The sample setup art's colours (tests/sample/sample_setup_art.cpp).
constexpr Px kWood = {96, 66, 38};
constexpr Px kText = {245, 240, 220};
constexpr Px kYellow = {240, 210, 40};  // slot 1; also the nearest to the gold shield face (230, 190, 70)
constexpr Px kDimWhite = {78, 78, 78};  // slot 0's colour button not in use
constexpr Px kBg = {20, 20, 24};        // nearest to the crest's (20, 20, 20)
constexpr Px kRaised = {68, 56, 42};
constexpr Px kHighlight = {250, 220, 90};

struct Probe {
    int x, y;
    Px want;
    const char* what;
};

// Pixels of the opening screen: the background's planks, seat 0's colour
// button dim (not in use) and seat 1's bright, seat 1's human mark, and
// seat 1's shield as composed: the yellow base's face beside the black sun.
const Probe kOpening[] = {
    {620, 100, kWood, "background plank"},
    {119, 60, kDimWhite, "seat 0 colour button, not in use"},
    {119, 166, kYellow, "seat 1 colour button"},
    {126, 173, kText, "seat 1 colour button's dot"},
    {67, 199, kText, "seat 1 human mark, head"},
    {66, 210, kText, "seat 1 human mark, body"},
    {199, 198, kYellow, "seat 1 shield base"},
    {212, 201, kBg, "seat 1 shield crest"},
    {71, 321, kRaised, "seat 2 lord mark: no third pip"},
};

// The engine opens its window at twice the 640 x 480 picture: logical pixel
// (x, y) covers window pixels 2x..2x+1 by 2y..2y+1.
constexpr int kScale = 2;
// The screen leaves room for the window manager's title bar and borders
// around the window, so that it keeps the window's size.
constexpr int kScreenWidth = 640 * kScale + 320, kScreenHeight = 480 * kScale + 240;

std::string mismatches(const Shot& s, const Probe* probes, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        const Probe& p = probes[i];
        if (kScale * p.x + 1 >= s.width || kScale * p.y + 1 >= s.height) return "grab too small";
        const Px got = s.px(kScale * p.x + 1, kScale * p.y + 1);
        if (got != p.want)
            out += std::string(p.what) + " at (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                   "): " + std::to_string(got[0]) + "," + std::to_string(got[1]) + "," + std::to_string(got[2]) + "; ";
    }
    return out;
}

// The lines of `text`, each without its newline.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

Px logical(const Shot& s, int x, int y) { return s.px(kScale * x + 1, kScale * y + 1); }

std::string show(const Px& p) { return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]); }

// What is wrong with the hand-over banner in a grab; empty when it is right.
std::string banner_problem(const Shot& s) {
    if (kScale * 520 >= s.width || kScale * 300 >= s.height) return "grab too small";
    const Px side = logical(s, 120, 180);
    // Yellow: strong red and green, little blue.
    if (side[0] < 200 || side[1] < 160 || side[2] > 120) return "outline not yellow: " + show(side);
    const int outline[][2] = {{320, 180}, {519, 180}, {120, 240}, {519, 299}, {121, 181}, {518, 298}};
    for (const auto& o : outline)
        if (logical(s, o[0], o[1]) != side)
            return "outline at (" + std::to_string(o[0]) + ", " + std::to_string(o[1]) + ")";
    const Px ink = logical(s, 122, 182);
    const Px paper = logical(s, 125, 290);
    // Without the data root's art the palette is small: ink and side colour
    // may be one entry, the paper never is.
    if (paper == side || ink == paper) return "ink " + show(ink) + ", paper " + show(paper);
    // The paper is dark (24, 20, 16), the ink light (250, 230, 140).
    if (paper[0] + paper[1] + paper[2] > 150) return "paper not dark: " + show(paper);
    if (ink[0] + ink[1] + ink[2] < 450) return "ink not light: " + show(ink);
    // Just outside the box the map shows, not the box.
    if (logical(s, 118, 240) == side && logical(s, 119, 240) == side) return "outline wider than two pixels";
    return "";
}

// Voluntary context switches of a process's main thread so far.
long switches(pid_t pid) {
    const std::string status = read_text("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    const size_t at = status.find("voluntary_ctxt_switches:");
    return at == std::string::npos ? -1 : std::stol(status.substr(at + 24));
}

class SetupWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string missing = missing_tool({"Xvfb", "xwd", "xwininfo", "xprop", "xdotool", "openbox"});
        ASSERT_EQ(missing, "") << missing << " is needed (scripts/deps.sh installs it)";
        write_sample_root(dir_ / "root", dir_ / "manifest");
        // The scenario alone, with the screen's art in it: no data root
        // above it, so the engine goes straight to the setup screen.
        fs::create_directories(play_.parent_path());
        fs::copy(dir_ / "root" / kSampleScenarioDir, play_, fs::copy_options::recursive);
        for (const auto& e : fs::directory_iterator(dir_ / "root")) {
            std::string name = e.path().filename().string();
            for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (name != "scenario" && name != "campaign")
                fs::copy(e.path(), play_ / e.path().filename(), fs::copy_options::recursive);
        }
        fs::create_directories(dir_ / "state");
    }

    Child start(const Xvfb& x) {
        return spawn({tool_path("toskavel"), "--setup", "--scenario", play_.string(), "--no-audio"},
                     {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software", kNoLeakCheck,
                      "XDG_STATE_HOME=" + (dir_ / "state").string(), "HOME=" + dir_.str()},
                     dir_.path(), "toskavel");
    }

    // The same setup screen with the data root around the scenario, so that
    // the game draws with the root's art too.
    Child start_in_root(const Xvfb& x) {
        return spawn({tool_path("toskavel"), "--data", (dir_ / "root").string(), "--setup", "--scenario",
                      (dir_ / "root" / kSampleScenarioDir).string(), "--no-audio"},
                     {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software", kNoLeakCheck,
                      "XDG_STATE_HOME=" + (dir_ / "state").string(), "XDG_CACHE_HOME=" + (dir_ / "cache").string(),
                      "HOME=" + dir_.str()},
                     dir_.path(), "toskavel");
    }

    // Marrak becomes a second person (lord, overlord, nobody, person);
    // START.
    static void start_with_two_people(const Xvfb& x, const std::string& id) {
        for (int i = 0; i < 3; ++i) {
            x.click(id, 60 * kScale, 300 * kScale);
            std::this_thread::sleep_for(150ms);
        }
        x.click(id, 470 * kScale, 440 * kScale);
    }

    std::optional<Shot> grab(const Xvfb& x, std::string& id) { return x.grab_titled("toskavel", id); }

    // TOSKAVEL_KEEP_SHOTS=DIR keeps a copy of each grab (PPM).
    void save(const std::optional<Shot>& s, const std::string& name) {
        if (!s) return;
        s->save_ppm((dir_ / (name + ".ppm")).string());
        if (const char* keep = std::getenv("TOSKAVEL_KEEP_SHOTS")) s->save_ppm(std::string(keep) + "/" + name + ".ppm");
    }

    TempDir dir_;
    fs::path play_ = dir_ / "play" / "Vale";
};

TEST_F(SetupWindow, ShowsTheSidesTakesClicksAndStarts) {
    Xvfb x(kScreenWidth, kScreenHeight, dir_ / "xvfb.log");
    ASSERT_FALSE(x.display().empty()) << x.state();
    ASSERT_TRUE(x.manage()) << x.state();
    Child c = start(x);
    std::string id = x.window("toskavel");
    ASSERT_FALSE(id.empty()) << diagnose(x, c);

    auto shot = grab_until([&] { return grab(x, id); },
                           [&](const Shot& s) { return mismatches(s, kOpening, std::size(kOpening)).empty(); });
    save(shot, "opening");
    ASSERT_TRUE(shot) << diagnose(x, c);
    EXPECT_EQ(mismatches(*shot, kOpening, std::size(kOpening)), "") << diagnose(x, c);

    // Idle, the screen sleeps until the next event: a loop that woke every
    // 16 ms would switch out about 60 times a second.
    std::this_thread::sleep_for(300ms);
    const long before = switches(c.pid);
    std::this_thread::sleep_for(1s);
    const long after = switches(c.pid);
    ASSERT_GE(before, 0);
    EXPECT_LT(after - before, 20) << "wake-ups in one idle second";

    // Seat 2's kind box: lord becomes overlord, whose mark has a third pip.
    x.click(id, 60 * kScale, 300 * kScale);
    const Probe overlord[] = {{71, 321, kHighlight, "seat 2 overlord mark: third pip"}};
    shot = grab_until([&] { return grab(x, id); }, [&](const Shot& s) { return mismatches(s, overlord, 1).empty(); });
    save(shot, "overlord");
    ASSERT_TRUE(shot);
    EXPECT_EQ(mismatches(*shot, overlord, 1), "") << diagnose(x, c);

    // Seat 4's kind box: lord, overlord, nobody, then a second person, so
    // the game passes the screen between two people with its hand-over
    // banner.
    for (int i = 0; i < 3; ++i) {
        x.click(id, 265 * kScale, 90 * kScale);
        std::this_thread::sleep_for(150ms);
    }

    // START: the game opens in the same window and the line-up is kept.
    x.click(id, 470 * kScale, 440 * kScale);
    const fs::path last = dir_ / "state" / "toskavel" / "last_setup.seats";
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!fs::exists(last) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(fs::exists(last)) << diagnose(x, c);
    const std::string text = read_file(last);
    EXPECT_NE(text.find("s2.type=ai\ns2.name=Marrak\ns2.colour=2\ns2.unused=1\ns2.ai=3\n"), std::string::npos) << text;
    shot = grab_until([&] { return grab(x, id); }, [&](const Shot& s) { return !mismatches(s, kOpening, 1).empty(); });
    EXPECT_NE(text.find("s4.type=human\n"), std::string::npos) << text;
    save(shot, "game");
    ASSERT_TRUE(shot);
    EXPECT_NE(mismatches(*shot, kOpening, 1), "") << "the setup screen is still shown";

    // The first person's hand-over banner: a box at (120, 180) of 400 x 120
    // outlined twice in the side's colour (Hollin's yellow), ink inside that
    // and paper within, over a map whose cities are hidden.
    shot = grab_until([&] { return grab(x, id); }, [&](const Shot& s) { return banner_problem(s).empty(); });
    save(shot, "banner");
    ASSERT_TRUE(shot) << diagnose(x, c);
    EXPECT_EQ(banner_problem(*shot), "") << diagnose(x, c);
    stop(c);
}

// Logical pixels of a rectangle where two grabs differ, as "x,y" of the
// first and a count; empty when they agree.
std::string differences(const Shot& a, const Shot& b, int x0, int y0, int w, int h) {
    int n = 0;
    std::string first;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (logical(a, x, y) != logical(b, x, y) && n++ == 0)
                first = std::to_string(x) + "," + std::to_string(y) + ": " + show(logical(a, x, y)) + " then " +
                        show(logical(b, x, y));
    return n ? std::to_string(n) + " pixels, first at " + first : "";
}

// Vale has sides 1 to 4: SIDE 6 (slot 5, the right column's second panel
// at (240, 162), 205 x 90) is nobody's. Clicked on its kind box three
// times it stays as it was drawn at first: "not used", no mark of a
// player, no shield.
TEST_F(SetupWindow, ASideTheScenarioLacksStaysUnplayable) {
    Xvfb x(kScreenWidth, kScreenHeight, dir_ / "xvfb.log");
    ASSERT_FALSE(x.display().empty()) << x.state();
    ASSERT_TRUE(x.manage()) << x.state();
    Child c = start(x);
    std::string id = x.window("toskavel");
    ASSERT_FALSE(id.empty()) << diagnose(x, c);
    const auto opening =
        grab_until([&] { return grab(x, id); },
                   [&](const Shot& s) { return mismatches(s, kOpening, std::size(kOpening)).empty(); });
    save(opening, "absent-opening");
    ASSERT_TRUE(opening) << diagnose(x, c);

    for (int i = 0; i < 3; ++i) {
        x.click(id, 270 * kScale, 200 * kScale);
        std::this_thread::sleep_for(150ms);
    }
    // Then seat 2's kind box: once its overlord mark shows, the clicks
    // before it were taken too (and the focus left SIDE 6 again).
    x.click(id, 60 * kScale, 300 * kScale);
    const Probe overlord[] = {{71, 321, kHighlight, "seat 2 overlord mark: third pip"}};
    const auto shot =
        grab_until([&] { return grab(x, id); }, [&](const Shot& s) { return mismatches(s, overlord, 1).empty(); });
    save(shot, "absent-clicked");
    ASSERT_TRUE(shot) << diagnose(x, c);
    EXPECT_EQ(differences(*opening, *shot, 240, 162, 205, 90), "") << diagnose(x, c);
    stop(c);
}

// The side colours by colour number: white, yellow, orange, red, green,
// blue, cyan, black, and the neutral side's.
constexpr int kSideRgb[9][3] = {{235, 235, 235}, {245, 215, 45}, {235, 135, 30}, {215, 45, 45},  {50, 185, 65},
                                {55, 115, 230},  {70, 205, 225}, {75, 75, 85},   {165, 160, 150}};

// The side colour a pixel shows: the nearest of the table.
int side_colour_of(const Px& p) {
    int best = 0, best_d = 1 << 30;
    for (int c = 0; c < 9; ++c) {
        const int dr = p[0] - kSideRgb[c][0], dg = p[1] - kSideRgb[c][1], db = p[2] - kSideRgb[c][2];
        if (dr * dr + dg * dg + db * db < best_d) best_d = dr * dr + dg * dg + db * db, best = c;
    }
    return best;
}

// The hand-over banner in a side's colour: a box at (120, 180) outlined in
// that colour.
auto banner_of(int colour) {
    return [colour](const Shot& s) {
        const Px edge = logical(s, 120, 180);
        for (const auto& o : {std::pair{320, 180}, {519, 180}, {120, 240}, {519, 299}})
            if (logical(s, o.first, o.second) != edge) return false;
        return side_colour_of(edge) == colour;
    };
}

// Each side shows one colour everywhere: Hollin, Marrak, Ysolde and Tarn
// play slots 1 to 4, so yellow, orange, red and green on the setup screen
// (colour button and shield), and in the game on the top bar's shields, on
// their cities' banners and shields, and on the hand-over banners; within
// the game these are the very same screen colour.
TEST_F(SetupWindow, EachSideShowsOneColourEverywhere) {
    Xvfb x(kScreenWidth, kScreenHeight, dir_ / "xvfb.log");
    ASSERT_FALSE(x.display().empty()) << x.state();
    ASSERT_TRUE(x.manage()) << x.state();
    Child c = start_in_root(x);
    std::string id = x.window("toskavel");
    ASSERT_FALSE(id.empty()) << diagnose(x, c);
    auto shot = grab_until([&] { return grab(x, id); },
                           [&](const Shot& s) { return mismatches(s, kOpening, std::size(kOpening)).empty(); });
    save(shot, "setup-colours");
    ASSERT_TRUE(shot) << diagnose(x, c);
    // Slot k's colour button at (117, y + 2) and its shield's face, the
    // 31 x 36 cell centred in the 41 x 47 box at (192, y + 20); slot 4
    // heads the right column (210 further right).
    const int row_y[5] = {0, 162, 268, 373, 56};
    for (int k = 1; k <= 4; ++k) {
        const int dx = k == 4 ? 210 : 0, y = row_y[k];
        EXPECT_EQ(side_colour_of(logical(*shot, 119 + dx, y + 4)), k) << "slot " << k << " colour button";
        EXPECT_EQ(side_colour_of(logical(*shot, 199 + dx, y + 36)), k) << "slot " << k << " shield";
    }

    // Marrak a second person, so that the game hands the screen over with a
    // banner in each person's colour.
    start_with_two_people(x, id);
    shot = grab_until([&] { return grab(x, id); }, banner_of(1));
    save(shot, "banner-hollin");
    ASSERT_TRUE(shot && banner_of(1)(*shot)) << diagnose(x, c);
    const Px hollin_banner = logical(*shot, 120, 180);
    toskavel_test::read_the_banner();

    // Taken: the map, scrolled to its top-left corner at (16, 52) in tiles
    // of 48, and the top bar, whose shield of the k-th side is at
    // (60 + 15k, 18), its face inside a gold edge.
    x.key(id, "Return");
    auto in_game = [&](const Shot& s) {
        return side_colour_of(logical(s, 65, 23)) == 1 && side_colour_of(logical(s, 162, 87)) == 1;
    };
    shot = grab_until([&] { return grab(x, id); }, in_game);
    const auto in_play = std::chrono::steady_clock::now();
    save(shot, "game-colours");
    ASSERT_TRUE(shot && in_game(*shot)) << diagnose(x, c);
    Px shield[5];
    for (int side = 1; side <= 4; ++side) {
        shield[side] = logical(*shot, 60 + 15 * (side - 1) + 5, 23);
        EXPECT_EQ(side_colour_of(shield[side]), side) << "side " << side << " top-bar shield " << show(shield[side]);
    }
    EXPECT_EQ(hollin_banner, shield[1]) << "Hollin's hand-over banner";
    // Hollin's city Aldmoor (level 3) on tile (2, 1), at (112, 100): its
    // banner from (152, 72), its shield from (116, 172).
    EXPECT_EQ(logical(*shot, 162, 87), shield[1]) << "Aldmoor's banner";
    EXPECT_EQ(logical(*shot, 121, 174), shield[1]) << "Aldmoor's shield";

    // Hollin ends the turn: Marrak's banner is orange, as Marrak's shield.
    toskavel_test::look_at_the_turn(in_play);
    x.key(id, "space");
    shot = grab_until([&] { return grab(x, id); }, banner_of(2));
    save(shot, "banner-marrak");
    ASSERT_TRUE(shot && banner_of(2)(*shot)) << diagnose(x, c);
    EXPECT_EQ(logical(*shot, 120, 180), shield[2]) << "Marrak's hand-over banner";
    stop(c);
}

// Behind the hand-over banner the message line below the map (58..301 by
// 465..471) shows nothing of the map: Hollin's army, selected when Hollin
// ends the turn, is not Marrak's to see. The line's gold is the key
// hints' beside it (the '[' at (302, 465) lights its column 303).
TEST_F(SetupWindow, TheHandOverBannerShowsNoArmyLine) {
    Xvfb x(kScreenWidth, kScreenHeight, dir_ / "xvfb.log");
    ASSERT_FALSE(x.display().empty()) << x.state();
    ASSERT_TRUE(x.manage()) << x.state();
    Child c = start_in_root(x);
    std::string id = x.window("toskavel");
    ASSERT_FALSE(id.empty()) << diagnose(x, c);
    auto shot = grab_until([&] { return grab(x, id); },
                           [&](const Shot& s) { return mismatches(s, kOpening, std::size(kOpening)).empty(); });
    ASSERT_TRUE(shot) << diagnose(x, c);
    start_with_two_people(x, id);
    // Gold pixels of the message line, in the key hints' gold.
    auto line_gold = [](const Shot& s) {
        const Px gold = logical(s, 303, 465);
        int n = 0;
        for (int y = 465; y < 472; ++y)
            for (int px = 58; px < 302; ++px) n += logical(s, px, y) == gold;
        return n;
    };
    shot = grab_until([&] { return grab(x, id); }, banner_of(1));
    save(shot, "handover-hollin");
    ASSERT_TRUE(shot && banner_of(1)(*shot)) << diagnose(x, c);
    EXPECT_EQ(line_gold(*shot), 0) << "Hollin's banner";
    // Hollin takes the screen and selects an army: the line tells of it.
    toskavel_test::read_the_banner();
    x.key(id, "Return");
    std::this_thread::sleep_for(300ms);
    x.key(id, "n");
    shot =
        grab_until([&] { return grab(x, id); }, [&](const Shot& s) { return !banner_of(1)(s) && line_gold(s) > 20; });
    save(shot, "handover-army");
    ASSERT_TRUE(shot && line_gold(*shot) > 20) << "no army line in Hollin's turn; " << diagnose(x, c);
    // Hollin ends the turn: behind Marrak's banner the line is bare.
    toskavel_test::look_at_the_turn();
    x.key(id, "space");
    shot = grab_until([&] { return grab(x, id); }, banner_of(2));
    save(shot, "handover-marrak");
    ASSERT_TRUE(shot && banner_of(2)(*shot)) << diagnose(x, c);
    std::this_thread::sleep_for(300ms);
    shot = grab(x, id);
    ASSERT_TRUE(shot);
    save(shot, "handover-marrak-settled");
    EXPECT_EQ(line_gold(*shot), 0) << "the line below the map shows the last player's army";
    stop(c);
}

TEST_F(SetupWindow, EscapeLeavesWithoutAGame) {
    Xvfb x(kScreenWidth, kScreenHeight, dir_ / "xvfb.log");
    ASSERT_FALSE(x.display().empty()) << x.state();
    ASSERT_TRUE(x.manage()) << x.state();
    Child c = start(x);
    std::string id = x.window("toskavel");
    ASSERT_FALSE(id.empty()) << diagnose(x, c);
    auto shot =
        grab_until([&] { return grab(x, id); }, [&](const Shot& s) { return mismatches(s, kOpening, 1).empty(); });
    ASSERT_TRUE(shot) << diagnose(x, c);
    x.key(id, "Escape");
    const auto status = wait_exit(c.pid, 60s);
    ASSERT_TRUE(status) << diagnose(x, c);
    EXPECT_EQ(*status, 0) << diagnose(x, c);
    EXPECT_FALSE(fs::exists(dir_ / "state" / "toskavel" / "last_setup.seats"));
}

// `toskavel --setup --scenario VALE --rules R --save S`, Return on START:
// the game says of its rules what `--scenario` says, once, on standard
// error, and its save (written as the game is ended) names the rules it
// was played with: none on the placeholder rules of a rules file that is
// not there, none with the scenario outside any data root.
TEST_F(SetupWindow, StartSaysWhatRulesTheGameIsPlayedWith) {
    const std::string root = (dir_ / "root").string();
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string err, named;
    } cases[] = {
        {"a data root, rules not there",
         {"--data", root, "--scenario", root + "/" + kSampleScenarioDir, "--rules", "nothere.rul"},
         "toskavel: --rules: cannot read or parse 'nothere.rul': '" + root +
             "/nothere.rul': No such file or directory; using the placeholder rules\n",
         "\x01"},
        {"outside a data root",
         {"--scenario", play_.string(), "--rules", "Default.rul"},
         "toskavel: --rules 'Default.rul' is not used: there is no data root to read it from\n",
         std::string(1, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Xvfb x(kScreenWidth, kScreenHeight, dir_ / "xvfb.log");
        ASSERT_FALSE(x.display().empty()) << x.state();
        ASSERT_TRUE(x.manage()) << x.state();
        const fs::path written = dir_ / "game.sav", last = dir_ / "state" / "toskavel" / "last_setup.seats";
        fs::remove(written);
        fs::remove(last);
        std::vector<std::string> argv = {tool_path("toskavel"), "--setup", "--no-audio", "--save", written.string()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Child g = spawn(argv,
                        {"DISPLAY=" + x.display(), "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software", kNoLeakCheck,
                         "XDG_STATE_HOME=" + (dir_ / "state").string(), "XDG_CACHE_HOME=" + (dir_ / "cache").string(),
                         "HOME=" + dir_.str()},
                        dir_.path(), "toskavel");
        std::string id = x.window("toskavel");
        ASSERT_FALSE(id.empty()) << diagnose(x, g);
        auto shot =
            grab_until([&] { return grab(x, id); }, [&](const Shot& s) { return mismatches(s, kOpening, 1).empty(); });
        ASSERT_TRUE(shot) << diagnose(x, g);
        x.key(id, "Return");
        // The line-up is kept as the game starts; the game then shows.
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (!fs::exists(last) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(fs::exists(last)) << diagnose(x, g);
        shot =
            grab_until([&] { return grab(x, id); }, [&](const Shot& s) { return !mismatches(s, kOpening, 1).empty(); });
        save(shot, std::string("rules-game-") + (&c == cases ? "root" : "alone"));
        ASSERT_TRUE(shot) << diagnose(x, g);
        kill(g.pid, SIGTERM);
        const auto status = wait_exit(g.pid, 60s);
        ASSERT_TRUE(status) << diagnose(x, g);
        EXPECT_EQ(*status, 0) << diagnose(x, g);
        // The renderer the game took is said too; it is no concern here.
        std::string err;
        for (const std::string& line : lines_of(read_file(g.err_path)))
            if (line.rfind("toskavel: renderer=", 0) != 0) err += line + "\n";
        EXPECT_EQ(err, c.err);
        const auto sections = sections_of(read_file(written));
        EXPECT_EQ(sections.count(13) ? sections.at(13) : "none", c.named);
    }
}

}  // namespace
