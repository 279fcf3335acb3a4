// The game view over a scenario whose TERRAIN.DAT names, map cells, tile
// size, scroll, layout and pointer come from the input: hover, steps in the
// eight directions, a walk, taps and clicks, the next stack and the starting
// stacks. Every position and scroll sum must stay inside 64 bits (UBSan
// guards that) and every array access inside its array (ASan). The session
// is opened once; each input restores the game's cities and stacks. The HUD
// and the TERRAIN.DAT buffer are kept too and set afresh for every input:
// under ASan a fresh block per input costs more than the whole input.
#include <sanitizer/asan_interface.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/view/gameview.h"
#include "engine/start/run_config.h"
#include "lib/draw/redraw.h"
#include "lib/frontend/frontend_session.h"
#include "lib/frontend/hud.h"
#include "tests/support/scenario_bytes.h"

namespace {

using namespace toskavel_test;
namespace fs = std::filesystem;

constexpr uint16_t kW = 20, kH = 14;

void put(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Fixed {
    std::unique_ptr<toskavel_frontend_session> session = std::make_unique<toskavel_frontend_session>();
    toskavel_city_table cities{};
    std::vector<uint8_t> cells;  // the map's cells as read
    std::unique_ptr<toskavel_hud> hud = std::make_unique<toskavel_hud>();
    std::vector<uint8_t> terrain = std::vector<uint8_t>(255 * 4);
    Fixed() {
        char tmpl[] = "/tmp/toskavel-gameview-fuzz-XXXXXX";
        const char* dir = mkdtemp(tmpl);
        if (!dir) std::abort();
        const fs::path folder(dir);
        ScnMap map(kW, kH);
        std::vector<std::vector<uint8_t>> records;
        const uint16_t at[4][3] = {{2, 2, 1}, {14, 3, 2}, {6, 10, 0}, {18, 12, 3}};
        for (const auto& c : at) {
            ScnCity city;
            city.name = "City";
            city.x = c[0];
            city.y = c[1];
            city.owner = static_cast<uint8_t>(c[2]);
            records.push_back(scn_city_record(city));
        }
        Bytes sides;
        for (uint32_t i = 0; i < 9; ++i) {
            ScnSide s;
            s.active = i >= 1 && i <= 3 ? 1 : i == 8;
            s.name = "Side";
            sides.raw(scn_side_record(s));
        }
        put(folder / "MAP.DAT", map.bytes());
        put(folder / "CITY.DAT", scn_placement_file(records));
        put(folder / "RUIN.DAT", scn_placement_file({scn_ruin_record("Ruin", 5, 5)}));
        put(folder / "SIDES.DAT", sides.vec());
        put(folder / "TERRAIN.DAT", std::vector<uint8_t>(508, 0));
        const std::string path = folder.string();
        toskavel_frontend_opts o{};
        o.scenario_dir = path.c_str();
        o.seed = 3;
        o.ai_mask_given = 1;
        if (toskavel_frontend_session_open(session.get(), &o) != TOSKAVEL_OK) std::abort();
        fs::remove_all(folder);
        cities = session->session.game.cities;
        const toskavel_scenario_slot& slot = session->scenario->files[TOSKAVEL_SCN_MAP];
        cells.assign(slot.data, slot.data + slot.size);
    }
    ~Fixed() { toskavel_frontend_session_close(session.get()); }
    Fixed(const Fixed&) = delete;
    Fixed& operator=(const Fixed&) = delete;
};

struct Reader {
    const uint8_t* p;
    size_t n;
    uint64_t take(int bytes) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            v = v << 8 | (n ? *p : 0);
            if (n) ++p, --n;
        }
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(static_cast<uint32_t>(take(4))); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixed fixed;
    toskavel_frontend_session* s = fixed.session.get();
    toskavel_game& g = s->session.game;
    Reader r{data, size};

    // TERRAIN.DAT: a length byte times 4, then that many bytes. They end
    // where the kept buffer ends and the bytes before them are poisoned, so
    // ASan still stops a read outside the file on either side.
    const size_t terrain_size = static_cast<size_t>(r.take(1)) * 4;
    std::vector<uint8_t>& buffer = fixed.terrain;
    ASAN_UNPOISON_MEMORY_REGION(buffer.data(), buffer.size());
    uint8_t* const terrain = terrain_size ? buffer.data() + buffer.size() - terrain_size : nullptr;
    for (size_t i = 0; i < terrain_size; ++i) terrain[i] = static_cast<uint8_t>(r.take(1));
    ASAN_POISON_MEMORY_REGION(buffer.data(), buffer.size() - terrain_size);
    // The first 40 cells' terrain, road and feature bytes.
    toskavel_scenario_slot& map_slot = s->scenario->files[TOSKAVEL_SCN_MAP];
    std::memcpy(map_slot.data, fixed.cells.data(), fixed.cells.size());
    for (uint32_t c = 0; c < 40; ++c) {
        uint8_t* cell = map_slot.data + TOSKAVEL_MAP_HEADER_BYTES + 10 * ((c * 7) % (32 * kH));
        cell[0] = static_cast<uint8_t>(r.take(1));
        cell[1] = static_cast<uint8_t>(r.take(1));
        cell[3] = static_cast<uint8_t>(r.take(1));
        cell[9] = static_cast<uint8_t>(r.take(1));
    }
    toskavel_scenario_slot& terrain_slot = s->scenario->files[TOSKAVEL_SCN_TERRAIN];
    uint8_t* const kept = terrain_slot.data;
    const size_t kept_size = terrain_slot.size;
    terrain_slot.data = terrain;
    terrain_slot.size = terrain_size;

    g.cities = fixed.cities;
    g.turn = static_cast<int32_t>(r.take(1) % 3);
    g.current_side = static_cast<int32_t>(r.take(1) % 5);
    toskavel_stack_pool_init(&g.stacks);
    for (int k = 0; k < 4; ++k) {
        const uint32_t owner = static_cast<uint32_t>(r.take(1) % 4);
        const auto x = static_cast<uint16_t>(r.take(1) % kW), y = static_cast<uint16_t>(r.take(1) % kH);
        const int32_t i = toskavel_stack_spawn(&g.stacks, owner, x, y, static_cast<uint32_t>(r.take(1) % 4));
        const int units = static_cast<int>(r.take(1) % 9);
        for (int u = 0; u < units; ++u)
            toskavel_stack_add_unit(toskavel_stack_at(&g.stacks, static_cast<uint32_t>(i)),
                                    toskavel_unit{static_cast<uint16_t>(r.take(1)), 12, 0, 0});
    }
    s->map_view.tile = static_cast<uint32_t>(r.take(4));
    s->map_view.view_w = std::max(1, static_cast<int32_t>(r.take(2)));
    s->map_view.view_h = std::max(1, static_cast<int32_t>(r.take(2)));
    s->map_view.scroll_x = static_cast<int64_t>(r.take(6));
    s->map_view.scroll_y = static_cast<int64_t>(r.take(6));

    toskavel_redraw redraw{};
    const toskavel_redraw_config rc{640, 480, 0};
    toskavel_redraw_init(&redraw, &rc);
    toskavel_hud* const hud = fixed.hud.get();
    toskavel_hud_config hc{};
    hc.redraw = &redraw;
    toskavel_hud_init(hud, &hc);
    hud->selected = static_cast<int32_t>(r.take(2)) - 1;
    const toskavel_gameview_layout layout{static_cast<int32_t>(r.take(1) & 1), r.i32(), r.i32(), r.i32(), r.i32()};

    toskavel_move_costs costs{};
    toskavel_gameview_cost_table(s, &costs);
    toskavel_run_config config{};
    config.session = s;
    while (r.n > 0) {
        const uint32_t op = static_cast<uint32_t>(r.take(1) % 6);
        const int32_t x = r.i32(), y = r.i32();
        int32_t action = 0;
        switch (op) {
        case 0: toskavel_gameview_hover(s, hud, x, y, &layout, 0); break;
        case 1: toskavel_gameview_step(s, hud, &redraw, x % 3 - 1, y % 3 - 1); break;
        case 2: toskavel_gameview_walk(nullptr, s, hud, &redraw, x, y); break;
        case 3:
            toskavel_gameview_click(nullptr, &config, hud, &redraw, &layout, 0, 0, 0, x & 1, x >> 1, y, &action);
            break;
        case 4: toskavel_gameview_next_stack(s, hud); break;
        default: toskavel_gameview_seed_stacks(s, hud); break;
        }
    }
    terrain_slot.data = kept;
    terrain_slot.size = kept_size;
    return 0;
}
