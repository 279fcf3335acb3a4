// The game view on the sample data root's scenarios, as scripts/run.sh
// opens them: the terrain names of their TERRAIN.DAT give every terrain the
// cost the game view's table has for it, and the path preview under the
// pointer goes round water, mountains and lava as a player expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/view/gameview.h"
#include "lib/draw/redraw.h"
#include "lib/frontend/frontend_session.h"
#include "lib/frontend/hud.h"
#include "lib/mechanics/movement.h"
#include "lib/mechanics/stack.h"
#include "tests/sample/sample_root.h"
#include "tests/sample/sample_scenario.h"

namespace toskavel_test {
namespace {

constexpr uint16_t kNo = 65535;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Every scenario folder of the sample root that names its terrains.
std::vector<std::filesystem::path> scenarios_with_terrain() {
    std::vector<std::filesystem::path> out;
    for (const auto& folder : std::filesystem::directory_iterator(shared_sample_root() / "Scenario")) {
        if (!folder.is_directory()) continue;
        for (const auto& f : std::filesystem::directory_iterator(folder.path()))
            if (lower(f.path().filename().string()) == "terrain.dat") out.push_back(folder.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct Opened {
    std::unique_ptr<toskavel_frontend_session> fs = std::make_unique<toskavel_frontend_session>();
    explicit Opened(const std::filesystem::path& folder, uint32_t tile = 16) {
        const std::string dir = folder.string();
        toskavel_frontend_opts o{};
        o.scenario_dir = dir.c_str();
        o.seed = 7;
        o.tile_size = tile;
        o.ai_mask_given = 1;
        EXPECT_EQ(toskavel_frontend_session_open(fs.get(), &o), TOSKAVEL_OK) << dir;
    }
    ~Opened() { toskavel_frontend_session_close(fs.get()); }
};

TEST(GameviewSample, TheSampleTerrainsCostWhatTheirNamesSay) {
    // Terrain i of the sample art (plains, forest, hills, mountains, swamp,
    // desert, tundra, lava, water, shore, bridge) and the costs the game
    // view's table gives such a terrain: land, naval; flying always 2.
    struct Want {
        uint8_t terrain;
        uint16_t land, naval;
    };
    const Want wants[] = {
        {kPlains, 2, kNo}, {kForest, 3, kNo}, {kHills, 4, kNo},  {kMount, kNo, kNo},
        {kSwamp, 4, kNo},  {kDesert, 2, kNo}, {kTundra, 2, kNo}, {kLava, kNo, kNo},
        {kWater, 4, 2},    {kShore, 4, 2},    {kBridge, 2, kNo},
    };
    const auto folders = scenarios_with_terrain();
    ASSERT_FALSE(folders.empty());
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder.filename().string());
        Opened o(folder);
        toskavel_move_costs costs{};
        ASSERT_EQ(toskavel_gameview_cost_table(o.fs.get(), &costs), 1);
        for (const Want& w : wants) {
            EXPECT_EQ(costs.cost[TOSKAVEL_MOVE_LAND][w.terrain], w.land) << int(w.terrain);
            EXPECT_EQ(costs.cost[TOSKAVEL_MOVE_NAVAL][w.terrain], w.naval) << int(w.terrain);
            EXPECT_EQ(costs.cost[TOSKAVEL_MOVE_FLYING][w.terrain], 2) << int(w.terrain);
        }
    }
}

// The path preview from a land stack of side 1 at `from` to the tile under
// the pointer at `to`, on Vale at 16-pixel tiles (the whole map in view).
std::vector<std::pair<uint16_t, uint16_t>> preview(std::pair<uint16_t, uint16_t> from, std::pair<uint16_t, uint16_t> to,
                                                   uint8_t* cursor = nullptr) {
    Opened o(shared_sample_root() / kSampleScenarioDir);
    toskavel_game& g = o.fs->session.game;
    toskavel_stack_pool_init(&g.stacks);
    g.current_side = 1;
    const int32_t s = toskavel_stack_spawn(&g.stacks, 1, from.first, from.second, TOSKAVEL_MOVE_LAND);
    EXPECT_GE(s, 0);
    EXPECT_EQ(toskavel_stack_add_unit(&g.stacks.slots[s], toskavel_unit{40, 40, 0, 0}), TOSKAVEL_OK);
    toskavel_frontend_session_set_viewport(o.fs.get(), 640, 480);
    toskavel_redraw redraw{};
    const toskavel_redraw_config rc{640, 480, 0};
    toskavel_redraw_init(&redraw, &rc);
    auto hud = std::make_unique<toskavel_hud>();
    toskavel_hud_config config{};
    config.redraw = &redraw;
    toskavel_hud_init(hud.get(), &config);
    hud->selected = s;
    const toskavel_gameview_layout layout{0, 0, 0, 640, 480};
    toskavel_gameview_hover(o.fs.get(), hud.get(), 16 * to.first + 8, 16 * to.second + 8, &layout, 0);
    if (cursor) *cursor = hud->cursor_kind;
    std::vector<std::pair<uint16_t, uint16_t>> nodes;
    for (int32_t i = 0; i < hud->path_count; ++i) nodes.emplace_back(hud->path_x[i], hud->path_y[i]);
    return nodes;
}

TEST(GameviewSample, ThePathPreviewGoesRoundWaterMountainsAndLava) {
    SampleScenario vale = sample_scenario();
    auto terrain = [&](const std::pair<uint16_t, uint16_t>& t) { return vale.map.cell(t.first, t.second)[1]; };
    struct Case {
        const char* what;
        std::pair<uint16_t, uint16_t> from, to;
        std::vector<uint8_t> avoided;
    };
    const Case cases[] = {
        // Over the river (column 9) near the bridge at (9, 11): straight
        // over the water costs 4 + 2, round by the road over the bridge
        // 2 + 1 + 2 (with every terrain at 2 the straight way would win).
        {"over the river", {8, 9}, {10, 10}, {kWater}},
        // Straight through the mountains (columns 10 to 12, rows 3 to 5).
        {"through the mountains", {9, 4}, {13, 4}, {kMount}},
        // Diagonally over the lava at (11, 7).
        {"over the lava", {10, 6}, {12, 8}, {kLava}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto nodes = preview(c.from, c.to);
        ASSERT_GE(nodes.size(), 2u);
        EXPECT_EQ(nodes.front(), c.from);
        EXPECT_EQ(nodes.back(), c.to);
        for (const auto& n : nodes)
            for (const uint8_t t : c.avoided)
                EXPECT_NE(terrain(n), t) << "the path crosses (" << n.first << ", " << n.second << ")";
    }
    // A mountain tile itself cannot be reached by land.
    uint8_t cursor = 0;
    EXPECT_TRUE(preview({9, 4}, {11, 4}, &cursor).empty());
    EXPECT_EQ(cursor, TOSKAVEL_CURSOR_NO_PATH);
}

}  // namespace
}  // namespace toskavel_test
