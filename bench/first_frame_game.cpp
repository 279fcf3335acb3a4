// Start-up to the first frame of a game opened from a scenario folder, as
// `toskavel --scenario DIR --no-audio` does it, ending right after that
// frame is presented: SDL's video is started and a quit is queued before
// the run begins, so the run shows its first frame and then reads the quit.
// Timed as a whole process beside first_frame_reference by
// bench/first_frame.sh.
//   first_frame_game SCENARIO_DIR
//   first_frame_game --write ROOT   (the sample data root, and in it
//                                    Scenario/Wide: the sample's Vale on a
//                                    256 x 255 map)
#include <SDL.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/start/cli.h"
#include "engine/sdl/view/shell.h"
#include "lib/frontend/frontend_session.h"
#include "tests/sample/sample_root.h"
#include "tests/sample/sample_scenario.h"

namespace {

namespace fs = std::filesystem;

// Vale's land in the top-left corner, bands of its terrain beyond.
int write_wide(const fs::path& root) {
    toskavel_test::write_sample_root(root, root.parent_path() / "MANIFEST");
    const fs::path vale = root / toskavel_test::kSampleScenarioDir;
    const fs::path wide = root / "Scenario/Wide";
    fs::create_directories(wide);
    for (const auto& e : fs::directory_iterator(vale)) fs::copy_file(e.path(), wide / e.path().filename());
    const toskavel_test::SampleScenario s = toskavel_test::sample_scenario();
    toskavel_test::ScnMap map(256, 255);
    for (uint32_t y = 0; y < 255; ++y) {
        for (uint32_t x = 0; x < 256; ++x) {
            if (x < s.map.width() && y < s.map.height()) {
                const uint8_t* from = const_cast<toskavel_test::ScnMap&>(s.map).cell(x, y);
                std::copy(from, from + 10, map.cell(x, y));
            } else {
                map.terrain(x, y, static_cast<uint8_t>((x / 16 + y / 16) % 3));
            }
        }
    }
    const std::vector<uint8_t> bytes = map.bytes();
    std::ofstream(wide / "Map.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return 0;
}

int first_frame(const char* scenario) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "first_frame_game: SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    char root[TOSKAVEL_CLI_PATH_MAX];
    const bool derived = toskavel_cli_derive_data_root(scenario, root, sizeof root);
    toskavel_frontend_opts opts{};
    opts.scenario_dir = scenario;
    opts.seed = 1;
    opts.start_gold = 100;
    opts.data_root = derived ? root : nullptr;
    auto session = std::make_unique<toskavel_frontend_session>();
    if (toskavel_frontend_session_open(session.get(), &opts) != TOSKAVEL_OK) {
        std::fprintf(stderr, "first_frame_game: cannot open scenario '%s'\n", scenario);
        SDL_Quit();
        return 1;
    }
    toskavel_run_config config{};
    config.pause_when_hidden = 1;
    config.session = session.get();
    config.scenario_dir = scenario;
    config.data_root = opts.data_root;
    const int result = toskavel_engine_run(&config);
    toskavel_frontend_session_close(session.get());
    SDL_Quit();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::string(argv[1]) == "--write") return write_wide(argv[2]);
        if (argc == 2) return first_frame(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "first_frame_game: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: first_frame_game SCENARIO_DIR | --write ROOT\n");
    return 2;
}
