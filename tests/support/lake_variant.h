// A variant of the sample's Vale reached through a link, for the tests of
// the name a save records of such a folder: a copy of Vale kept outside the
// data root in a folder also called Vale, a lake added to its map, and the
// link "Scenario/Vale2" to it in the data root. A game opened on the plain
// Vale has no lake, so the map a load opened tells which folder it was.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/menus/load_game.h"
#include "engine/menus/scenario_list.h"
#include "lib/core/text.h"
#include "lib/formats/scenario.h"
#include "lib/frontend/frontend_session.h"
#include "tests/support/files.h"
#include "tests/support/save_bytes.h"

namespace toskavel_test {

// The lake: tiles (6, 13) to (7, 14), plains in the sample's Vale, water
// (terrain 8) in the variant.
inline constexpr uint32_t kLakeX = 6, kLakeY = 13, kWaterTerrain = 8;

// Copies the Vale folder `vale` to `to` with the lake in its MAP.DAT,
// written from the file's layout: an 18-byte header (width, height, row
// stride as the first three 16-bit words), then 10-byte cells, the terrain
// in byte 0's low five bits and again as byte 1.
inline void make_lake_variant(const std::filesystem::path& vale, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    fs::create_directories(to.parent_path());
    fs::copy(vale, to, fs::copy_options::recursive);
    for (const auto& e : fs::directory_iterator(to)) {
        if (!toskavel_text::equal_fold(e.path().filename().string(), "MAP.DAT")) continue;
        std::string bytes = read_file(e.path());
        const auto u16 = [&](size_t at) {
            return uint32_t(uint8_t(bytes.at(at))) | uint32_t(uint8_t(bytes.at(at + 1))) << 8;
        };
        const uint32_t stride = u16(4);
        for (uint32_t y = kLakeY; y <= kLakeY + 1; ++y)
            for (uint32_t x = kLakeX; x <= kLakeX + 1; ++x) {
                const size_t cell = 18 + (size_t{y} * stride + x) * 10;
                ASSERT_EQ(bytes.at(cell + 1), 0) << "the lake's tiles are plains in Vale";
                bytes.at(cell) = char((uint8_t(bytes.at(cell)) & 0xE0) | kWaterTerrain);
                bytes.at(cell + 1) = char(kWaterTerrain);
            }
        write_file(e.path(), bytes);
        return;
    }
    FAIL() << "no MAP.DAT in " << to;
}

// Whether the opened game's map has the lake.
inline bool has_lake(const toskavel_frontend_session* fs) {
    const toskavel_map* map = fs && fs->scenario ? toskavel_scenario_map(fs->scenario) : nullptr;
    const uint8_t* cell = map ? toskavel_map_cell(map, kLakeX, kLakeY) : nullptr;
    return cell && cell[1] == kWaterTerrain;
}

// The second scenario name (section 14) a save file records, read from
// its bytes; "-" for none.
inline std::string second_name(const std::filesystem::path& save) {
    const auto sections = sections_of(read_file(save));
    return sections.count(14) ? sections.at(14) : "-";
}

// What LOAD GAME on the data root `root` does with `save`, through the
// menus' own search of the listed scenarios: the folder of the listed
// entry it opened ("" when none took it) and whether the map has the lake.
struct LoadGameOpened {
    std::string folder;
    bool lake = false;
};
inline LoadGameOpened load_game(const std::string& root, const std::string& save) {
    auto list = std::make_unique<toskavel_menu_scenario[]>(TOSKAVEL_MENU_MAX_SCENARIOS);
    const int32_t count = toskavel_menu_scan_scenarios(root.c_str(), list.get(), TOSKAVEL_MENU_MAX_SCENARIOS);
    toskavel_frontend_opts o{};
    o.load_path = save.c_str();
    o.data_root = root.c_str();
    o.seed = 1;
    o.start_gold = 100;
    auto fs = std::make_unique<toskavel_frontend_session>();
    auto found = std::make_unique<toskavel_load_game_result>();
    LoadGameOpened opened;
    if (toskavel_menu_load_game(list.get(), count, &o, fs.get(), found.get())) {
        opened.folder = list[found->opened].path;
        opened.lake = has_lake(fs.get());
        toskavel_frontend_session_close(fs.get());
    }
    return opened;
}

}  // namespace toskavel_test
