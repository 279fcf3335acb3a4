// Opening, closing, saving and the small operations of the front-end
// session over the sample data root and scenario folders made from it.
#include <gtest/gtest.h>

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "lib/game/gamedata.h"
#include "lib/session/seat_file.h"
#include "tests/frontend/frontend_test_support.h"
#include "tests/sample/sample_scenario.h"
#include "tests/support/save_bytes.h"

namespace toskavel_test {
namespace {

namespace fs = std::filesystem;

// A copy of the sample scenario without the named files.
fs::path scenario_without(const TempDir& dir, std::initializer_list<const char*> drop) {
    // Files are written under the folder scn inside the temporary directory, so a test can only
    // build one such copy per TempDir.
    const fs::path folder = dir / "scn";
    for (const auto& [name, bytes] : sample_scenario().files) {
        bool skip = false;
        // Names are matched without regard to letter case, so "TerrCol.DAT" drops the file however
        // the sample spells it; a name in drop that matches nothing drops nothing.
        for (const char* d : drop) skip = skip || strcasecmp(name.c_str(), d) == 0;
        if (!skip) write_file(folder / name, bytes);
    }
    return folder;
}

// A save of a new sample game, written by the library's session.
std::vector<uint8_t> sample_save(FrontOptions& fo, toskavel_seats* seats = nullptr) {
    FrontSession fs;
    // The seats are passed only for this one open and cleared at once, so the caller can reuse fo
    // for a later open without binding the same seats again.
    fo.o.seats = seats;
    EXPECT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
    fo.o.seats = nullptr;
    // The buffer is sized by the session's own estimate, then cut to the bytes actually written,
    // so the returned vector holds exactly one save and no trailing zeros.
    const uint64_t size = toskavel_session_save_size(&fs->session);
    std::vector<uint8_t> bytes(size);
    uint64_t written = 0;
    EXPECT_EQ(toskavel_session_save(&fs->session, bytes.data(), size, &written), TOSKAVEL_OK);
    bytes.resize(written);
    return bytes;
}

TEST(FrontendSession, OpensThePlainScenarioWithoutDataRoot) {
    FrontOptions fo(false);
    FrontSession fs;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
    // FrontOptions(false) opens without a data root, so sprites, the file system and the game data
    // tables all stay null while the scenario itself still loads.
    EXPECT_EQ(fs->open, 1u);
    EXPECT_EQ(fs->sprites, nullptr);
    EXPECT_EQ(fs->vfs, nullptr);
    EXPECT_EQ(fs->gamedata, nullptr);
    EXPECT_EQ(fs->map_view.tile, 8u);
    EXPECT_EQ(fs->map_view.view_w, 1);
    // 254 is bits 1 to 7, every side but side 0, yet ai_mask_valid stays 0 because no mask was
    // given in the options.
    EXPECT_EQ(fs->ai_mask, 254u);
    EXPECT_EQ(fs->ai_mask_valid, 0u);
    EXPECT_EQ(fs->terrain_colours_valid, 1u);
    EXPECT_EQ(fs->render.terrain_colours, &fs->terrain_colours);
    EXPECT_NE(fs->render.map, nullptr);
    EXPECT_NE(fs->render.cities, nullptr);
    EXPECT_NE(fs->path_scratch.memory, nullptr);
    ASSERT_EQ(fs->minimap_loaded, 1u);
    EXPECT_EQ(fs->minimap.width, 200);  // the large one
    // The palette is the minimap's 256 entries of three bytes, 768 in all, when a minimap was
    // loaded.
    EXPECT_EQ(std::memcmp(toskavel_frontend_session_palette(fs.get()), fs->minimap.palette, 768), 0);
    EXPECT_EQ(toskavel_frontend_session_current_side(fs.get()), 1);
    EXPECT_EQ(toskavel_frontend_session_side_count(fs.get()), 8);
    // The first side's turn has begun: its gold grew by its cities' income.
    EXPECT_GT(fs.game().sides[1].gold, 100);
}

TEST(FrontendSession, WithoutTerrainColoursAndMinimapsTheFallbackPalette) {
    TempDir dir;
    // With the terrain colours and both minimaps gone, the open still succeeds, and the palette
    // falls back to a built-in table.
    const fs::path folder = scenario_without(dir, {"TerrCol.DAT", "Strat_L.bmp", "strat_s.BMP"});
    FrontOptions fo(false);
    fo.scenario = folder.string();
    fo.o.scenario_dir = fo.scenario.c_str();
    FrontSession fs;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
    EXPECT_EQ(fs->terrain_colours_valid, 0u);
    EXPECT_EQ(fs->render.terrain_colours, nullptr);
    EXPECT_EQ(fs->minimap_loaded, 0u);
    const uint8_t* pal = toskavel_frontend_session_palette(fs.get());
    // The first six entries are fixed colours; from entry 6 on, each is built from its index.
    const uint8_t first[6][3] = {{0, 0, 0},       {80, 80, 80},  {200, 160, 40},
                                 {120, 120, 255}, {255, 80, 80}, {80, 255, 120}};
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(pal[3 * i + c], first[i][c]);
    // (7i, 13i, 23i) modulo 256: entry 6 is (42, 78, 138), entry 200 (1400, 2600, 4600) % 256.
    EXPECT_EQ(pal[18], 42);
    EXPECT_EQ(pal[19], 78);
    EXPECT_EQ(pal[20], 138);
    // Entry 200 starts at byte 600 (3 times 200): 1400 % 256 is 120, 2600 % 256 is 40 and 4600 %
    // 256 is 248.
    EXPECT_EQ(pal[600], 1400 % 256);
    EXPECT_EQ(pal[601], 2600 % 256);
    EXPECT_EQ(pal[602], 4600 % 256);
}

TEST(FrontendSession, SmallMinimapWhenTheLargeOneIsMissing) {
    TempDir dir;
    FrontOptions fo(false);
    fo.scenario = scenario_without(dir, {"Strat_L.bmp"}).string();
    fo.o.scenario_dir = fo.scenario.c_str();
    FrontSession fs;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
    ASSERT_EQ(fs->minimap_loaded, 1u);
    // With only the large minimap removed, the small one, 100 wide, is loaded in its place.
    EXPECT_EQ(fs->minimap.width, 100);
}

TEST(FrontendSession, RefusedOptionsLeaveTheRecordClosed) {
    FrontSession fs;
    // A null record or null options is refused before anything is touched, and the record reads as
    // closed afterwards.
    EXPECT_EQ(toskavel_frontend_session_open(nullptr, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_frontend_session_open(fs.get(), nullptr), TOSKAVEL_INVALID);
    expect_closed(*fs.p);
    struct Case {
        uint32_t level, mask, given;
    } cases[] = {{4, 0, 0}, {UINT32_MAX, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0x100, 0}, {0, 0x80000002u, 1}};
    // Levels above 3 are refused; bit 0 (side 0) is refused whether or not the mask was given; bit
    // 8 lies past the eight sides; and 0x80000002 is refused for its high bit even though bit 1
    // alone would be accepted.
    for (const Case& c : cases) {
        FrontOptions fo;
        fo.o.ai_level = c.level;
        fo.o.ai_mask = c.mask;
        fo.o.ai_mask_given = c.given;
        EXPECT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_INVALID) << c.level << " " << c.mask;
        expect_closed(*fs.p);
    }
    FrontOptions fo;
    fo.o.scenario_dir = nullptr;
    // Without a scenario folder there is nothing to open, so the options are refused.
    EXPECT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_INVALID);
    expect_closed(*fs.p);
}

TEST(FrontendSession, EveryFailedOpenReleasesEverything) {
    // Each case fails after the data root, the catalogue and the scenario
    // were taken; the sanitizer's leak check at exit sees anything kept.
    TempDir dir;
    FrontOptions base;
    // The saves are made from a good open first, so each broken one below differs from a valid
    // save by one known change.
    const std::vector<uint8_t> save = sample_save(base);
    write_file(dir / "good.sav", save);
    std::vector<uint8_t> broken = save;
    // Flipping one byte in the middle with 0x55 keeps the length but breaks the digest of the
    // section that holds it.
    broken[broken.size() / 2] ^= 0x55;  // a section digest no longer matches
    write_file(dir / "broken.sav", broken);
    // Five bytes are too few for any save header, and a folder named like a save cannot be read as
    // a file; both must fail without a specific status being required.
    write_file(dir / "short.sav", std::vector<uint8_t>(save.begin(), save.begin() + 5));
    fs::create_directories(dir / "folder.sav");

    struct Case {
        std::string scenario;
        std::string load;
        toskavel_status want;
    } cases[] = {
        {(dir / "missing").string(), "", TOSKAVEL_IO},  // the folder cannot be indexed
        {sample_scenario_dir(), (dir / "missing.sav").string(), TOSKAVEL_NOT_FOUND},
        {sample_scenario_dir(), (dir / "broken.sav").string(), -1},
        {sample_scenario_dir(), (dir / "short.sav").string(), -1},
        {sample_scenario_dir(), (dir / "folder.sav").string(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.load);
        FrontOptions fo;
        fo.scenario = c.scenario;
        fo.o.scenario_dir = fo.scenario.c_str();
        fo.o.load_path = c.load.empty() ? nullptr : c.load.c_str();
        FrontSession fs;
        const toskavel_status st = toskavel_frontend_session_open(fs.get(), &fo.o);
        // A negative want means any failure is accepted, since these cases can fail at different
        // steps of reading.
        if (c.want >= 0)
            EXPECT_EQ(st, c.want);
        else
            EXPECT_NE(st, TOSKAVEL_OK);
        expect_closed(*fs.p);
    }
    // A setup the game start refuses (no slot filled), with seats given:
    // nothing kept, and the seats are not left bound.
    toskavel_newgame_setup empty{};
    // An empty setup with no slot filled lets the open reach the game start and fail there, after
    // the seats were handed over.
    auto seats = std::make_unique<toskavel_seats>();
    toskavel_seats_init(seats.get(), 8);
    FrontOptions fo;
    fo.o.setup = &empty;
    fo.o.seats = seats.get();
    FrontSession fs;
    EXPECT_NE(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
    expect_closed(*fs.p);
    // game_bound staying 0 shows the failed open unbinds the seats, so the caller may use them
    // again.
    EXPECT_EQ(seats->game_bound, 0u);
}

// A copy of the sample scenario in `to`, with `edit` applied to its file
// `name` (found in any letter case).
void copy_with(const fs::path& to, const char* name, void (*edit)(std::vector<uint8_t>&, int32_t), int32_t arg) {
    // The whole sample folder is copied first, so only the one edited file differs from the
    // original scenario.
    fs::copy(sample_scenario_dir(), to, fs::copy_options::recursive);
    // Every entry whose name matches in any letter case is edited, so the edit applies however the
    // sample spells the file.
    for (const auto& e : fs::directory_iterator(to))
        if (strcasecmp(e.path().filename().c_str(), name) == 0) {
            std::vector<uint8_t> bytes = read_bytes(e.path());
            edit(bytes, arg);
            write_file(e.path(), bytes);
        }
}

// Every sample scenario's save opens in its own scenario. A copy of the
// scenario a save was made from, with a city renamed or without a side the
// save has alive, refuses it as another scenario's, the reason in the
// report, and leaves the caller's seats as they were; a save whose map has
// another size stays one this scenario does not take.
TEST(FrontendSession, ASaveOpensOnlyInTheScenarioItWasMadeFrom) {
    TempDir dir;
    for (const auto& e : fs::directory_iterator(sample_data_root() / "Scenario")) {
        const std::string name = e.path().filename().string(), path = (dir / (name + ".sav")).string();
        FrontOptions fo;
        fo.scenario = e.path().string();
        fo.o.scenario_dir = fo.scenario.c_str();
        write_file(path, sample_save(fo));
        fo.o.load_path = path.c_str();
        FrontSession fs;
        EXPECT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK) << name;
    }
    int32_t last = 0;
    {
        FrontOptions fo;
        FrontSession fs;
        ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
        // last ends as the highest side alive in a new game; it must be above 1 for the side check
        // below to differ from the first side.
        for (int32_t s = 1; s < TOSKAVEL_GAME_SIDES; ++s)
            if (fs.game().sides[s].alive) last = s;
    }
    ASSERT_GT(last, 1);
    // Setting to 0 the byte at 452 times last changes the copy so that it no longer has the side
    // last alive, while the save still has it.
    copy_with(
        dir / "fewer", "SIDES.DAT", [](std::vector<uint8_t>& b, int32_t side) { b.at(452u * side) = 0; }, last);
    // The third byte of CITY.DAT becomes Q, or R when it already is Q, so the name always changes.
    copy_with(
        dir / "renamed", "CITY.DAT", [](std::vector<uint8_t>& b, int32_t) { b.at(2) = b.at(2) == 'Q' ? 'R' : 'Q'; }, 0);
    const std::string vale = (dir / "Vale.sav").string(), realm = (dir / "Realm.sav").string();
    struct Case {
        std::string scenario, save;
        uint32_t step;
        int32_t fit, side;
    } cases[] = {
        {(dir / "fewer").string(), vale, TOSKAVEL_FRONTEND_OPEN_SAVE_FOREIGN, TOSKAVEL_FIT_SIDES, last},
        {(dir / "renamed").string(), vale, TOSKAVEL_FRONTEND_OPEN_SAVE_FOREIGN, TOSKAVEL_FIT_CITIES, 0},
        {sample_scenario_dir(), realm, TOSKAVEL_FRONTEND_OPEN_SAVE_REFUSED, TOSKAVEL_FIT_OK, 0},
    };
    // Realm's save fails with TOSKAVEL_FIT_OK: its map has another size, so the open is refused
    // before any fit check runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        FrontOptions fo;
        fo.scenario = c.scenario;
        fo.o.scenario_dir = fo.scenario.c_str();
        fo.o.load_path = c.save.c_str();
        auto seats = std::make_unique<toskavel_seats>();
        toskavel_seats_init(seats.get(), 8);
        // A byte copy of the initialised seats is kept, so the comparison below can show that no
        // field was changed by the refused open.
        const toskavel_seats seats_before = *seats;
        fo.o.seats = seats.get();
        toskavel_frontend_open_report report{};
        fo.o.report = &report;
        FrontSession fs;
        EXPECT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_INVALID);
        EXPECT_EQ(report.step, c.step);
        EXPECT_EQ(report.fit, c.fit);
        EXPECT_EQ(report.side, c.side);
        expect_closed(*fs.p);
        EXPECT_EQ(std::memcmp(seats.get(), &seats_before, sizeof seats_before), 0);
    }
}

TEST(FrontendSession, SaveFilesUpTo16MiBAreRead) {
    // Sparse files: a save whose version is newer than the reader's, padded
    // to exactly 16 MiB, reaches the save reader (6); one byte more is
    // refused before anything is read (3).
    TempDir dir;
    FrontOptions base;
    std::vector<uint8_t> save = sample_save(base);
    // Bytes 4 and 5 carry the version the save reader compares with its own; these values make it
    // newer than the reader's.
    save[4] = 0xFF;
    save[5] = 0x7F;
    for (const uint64_t size : {uint64_t{16777216}, uint64_t{16777217}}) {
        const fs::path p = dir / ("big" + std::to_string(size));
        write_file(p, save);
        // truncate grows the file to the exact size without writing the padding, so testing 16 MiB
        // costs no disk space.
        ASSERT_EQ(truncate(p.c_str(), static_cast<off_t>(size)), 0);
        ASSERT_EQ(fs::file_size(p), size);
        FrontOptions fo;
        const std::string path = p.string();
        fo.o.load_path = path.c_str();
        FrontSession fs;
        // At exactly 16 MiB the file is read and the reader reports TOSKAVEL_UNSUPPORTED for the
        // version; one byte more gives TOSKAVEL_INVALID from the size check alone.
        EXPECT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o),
                  size == 16777216 ? TOSKAVEL_UNSUPPORTED : TOSKAVEL_INVALID);
        expect_closed(*fs.p);
    }
}

TEST(FrontendSession, ALoadedGameKeepsTheGameDataTables) {
    TempDir dir;
    FrontOptions fo;
    const std::string path = (dir / "game.sav").string();
    {
        FrontSession fs;
        ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
        ASSERT_NE(fs->gamedata, nullptr);
        ASSERT_GT(fs->gamedata->arm_count, 0u);
        ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), path.c_str()), TOSKAVEL_OK);
    }
    fo.o.load_path = path.c_str();
    FrontSession fs;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
    ASSERT_NE(fs->gamedata, nullptr);
    // The loaded game points at the session's own game data tables rather than at copies, so the
    // pointers compare equal.
    EXPECT_EQ(fs.game().arms, fs->gamedata->arms);
    EXPECT_EQ(fs.game().arm_count, fs->gamedata->arm_count);
    EXPECT_EQ(fs.game().items, fs->gamedata->items);
    EXPECT_EQ(fs.game().spells, fs->gamedata->spells);
    EXPECT_EQ(fs.game().rules, fs->gamedata->rules_loaded ? &fs->gamedata->rules : nullptr);
}

TEST(FrontendSession, SavingOverTheLoadedFileKeepsItWhole) {
    TempDir dir;
    FrontOptions fo;
    const fs::path path = dir / "game.sav";
    write_file(path, sample_save(fo));
    // The mode is set to 0640 here so the check after saving shows the save kept it instead of
    // taking a default.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const std::string p = path.string();
    fo.o.load_path = p.c_str();
    {
        FrontSession fs;
        ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
        ASSERT_EQ(toskavel_frontend_session_end_turn(fs.get()), -1);
        ASSERT_EQ(toskavel_frontend_session_save_file(fs.get(), p.c_str()), TOSKAVEL_OK);
        // What is on disk is exactly the session's save, with the seats of
        // a game played without them added.
        std::vector<uint8_t> want(toskavel_session_save_size(&fs->session));
        uint64_t written = 0;
        ASSERT_EQ(toskavel_session_save(&fs->session, want.data(), want.size(), &written), TOSKAVEL_OK);
        // The file holds section 7 once; with it removed, what is left equals the session's own
        // save byte for byte.
        EXPECT_EQ(sections_of(read_file(path)).count(7), 1u);
        EXPECT_EQ(without_section(read_file(path), 7), std::string(want.begin(), want.end()));
        // Only the save itself is in the folder, with its permissions kept.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        // A folder in the way, or a missing folder, fails with 2 and leaves
        // the folder as it was.
        fs::create_directories(dir / "sub");
        // A path that is a folder or lies in a missing folder gives TOSKAVEL_IO, while a null path
        // is refused as TOSKAVEL_INVALID.
        EXPECT_EQ(toskavel_frontend_session_save_file(fs.get(), (dir / "sub").c_str()), TOSKAVEL_IO);
        EXPECT_TRUE(fs::is_directory(dir / "sub"));
        EXPECT_EQ(toskavel_frontend_session_save_file(fs.get(), (dir / "no/such.sav").c_str()), TOSKAVEL_IO);
        EXPECT_EQ(toskavel_frontend_session_save_file(fs.get(), nullptr), TOSKAVEL_INVALID);
    }
    FrontSession again;
    ASSERT_EQ(toskavel_frontend_session_open(again.get(), &fo.o), TOSKAVEL_OK);
    // Reopening finds side 2 to move, so the file on disk holds the turn ended before saving, not
    // the one first loaded.
    EXPECT_EQ(again.game().current_side, 2);
    toskavel_frontend_session closed;
    // A record that was never opened cannot be saved, even to a valid path.
    EXPECT_EQ(toskavel_frontend_session_save_file(&closed, p.c_str()), TOSKAVEL_INVALID);
}

TEST(FrontendSession, SideLists) {
    struct Case {
        const char* text;
        int32_t sides;
        toskavel_status st;
        uint32_t mask;
    } cases[] = {
        {"1,3", 8, 0, 10},
        {"none", 8, 0, 0},
        {"2,2", 8, 0, 4},
        {"7", 8, 0, 128},
        {"1,2,3,4,5,6,7", 8, 0, 254},
        {"1", 2, 0, 2},
        {"007", 8, 0, 128},
        {"0", 8, 3, 0},
        {"8", 8, 3, 0},
        {"1,", 8, 3, 0},
        {",1", 8, 3, 0},
        {"1,,2", 8, 3, 0},
        {" 1", 8, 3, 0},
        {"+1", 8, 3, 0},
        {"1;2", 8, 3, 0},
        {"", 8, 3, 0},
        {"1", 1, 3, 0},
        {"1", 9, 3, 0},
        {"None", 8, 3, 0},
        {"2", 2, 3, 0},
        {"99999999999999999999", 8, 3, 0},
        {"4294967297", 8, 3, 0},
        {"1 ", 8, 3, 0},
    };
    // 0xDEAD is set first so each case shows that the parser writes the mask on failure too: 0
    // when refused, and the bits of the listed sides on success.
    for (const Case& c : cases) {
        uint32_t mask = 0xDEAD;
        // For example, "1,3" gives 2 + 8 = 10; "2,2" gives 4, since a repeated side is accepted;
        // "2" is refused with 2 sides because the sides run only to 1; side counts outside 2 to 8
        // are refused; and "4294967297" is refused rather than wrapping to 1.
        EXPECT_EQ(toskavel_frontend_session_parse_ai_sides(c.text, c.sides, &mask), c.st) << c.text;
        EXPECT_EQ(mask, c.mask) << c.text;
    }
    // A null mask pointer is refused even when the text is valid.
    EXPECT_EQ(toskavel_frontend_session_parse_ai_sides(nullptr, 8, nullptr), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_frontend_session_parse_ai_sides("1", 8, nullptr), TOSKAVEL_INVALID);
    for (int32_t level : {1, 2, 3}) EXPECT_EQ(toskavel_frontend_session_validate_ai_difficulty(level), TOSKAVEL_OK);
    for (int32_t level : {0, 4, -1, INT_MIN})
        EXPECT_EQ(toskavel_frontend_session_validate_ai_difficulty(level), TOSKAVEL_INVALID);
}

TEST(FrontendSession, ZoomAndScroll) {
    FrontOptions fo(false);
    fo.o.tile_size = 48;
    FrontSession fs;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
    toskavel_frontend_session_set_viewport(fs.get(), 320, 240);
    // With tile 48 already set, zoom 0 changes nothing and returns 0, and so does a scroll that
    // cannot move.
    EXPECT_EQ(toskavel_frontend_session_zoom(fs.get(), 0), 0);
    EXPECT_EQ(toskavel_frontend_session_scroll(fs.get(), 100, 50), 1);
    EXPECT_EQ(fs->map_view.scroll_x, 100);
    // Scrolling far past the edge clamps to 0 and still returns 1, because the view moved from
    // 100.
    EXPECT_EQ(toskavel_frontend_session_scroll(fs.get(), -1000, -1000), 1);
    EXPECT_EQ(fs->map_view.scroll_x, 0);
    EXPECT_EQ(toskavel_frontend_session_scroll(fs.get(), -1, 0), 0);
    // Zooming by -100 from 48 stops at the smallest tile, 1.
    EXPECT_EQ(toskavel_frontend_session_zoom(fs.get(), -100), 1);
    EXPECT_EQ(fs->map_view.tile, 1u);
    // INT_MIN at the smallest tile returns 0, so a huge negative step clamps instead of wrapping.
    EXPECT_EQ(toskavel_frontend_session_zoom(fs.get(), INT_MIN), 0);
    EXPECT_EQ(toskavel_frontend_session_zoom(fs.get(), 47), 1);
    EXPECT_EQ(fs->map_view.tile, 48u);
    toskavel_frontend_session closed;
    // A closed record takes zoom and scroll as no-ops, reports side -1, and a null record reports
    // 0 sides.
    EXPECT_EQ(toskavel_frontend_session_zoom(&closed, 1), 0);
    EXPECT_EQ(toskavel_frontend_session_scroll(&closed, 1, 1), 0);
    EXPECT_EQ(toskavel_frontend_session_current_side(&closed), -1);
    EXPECT_EQ(toskavel_frontend_session_side_count(nullptr), 0);
    EXPECT_EQ(toskavel_frontend_session_palette(nullptr), nullptr);
    // A closed record still returns a palette, while a null record returns none.
    EXPECT_NE(toskavel_frontend_session_palette(&closed), nullptr);
    // Closing a record that was never opened, and closing null, must both be harmless.
    toskavel_frontend_session_close(&closed);
    toskavel_frontend_session_close(nullptr);
}

TEST(FrontendSession, AnEmptyGivenMaskMakesEverySideHuman) {
    FrontOptions fo(false);
    fo.o.ai_mask_given = 1;
    FrontSession fs;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
    // A given mask of 0 is in force: no side is the computer's.
    EXPECT_EQ(fs->ai_mask, 0u);
    EXPECT_EQ(fs->ai_mask_valid, 1u);
    // Without seats a specified mask is in force only when given.
    FrontOptions masked(false);
    masked.o.ai_mask = 0x0C;
    FrontSession fs2;
    ASSERT_EQ(toskavel_frontend_session_open(fs2.get(), &masked.o), TOSKAVEL_OK);
    // An ungiven mask is kept as written but marked not valid, so it does not count as a choice.
    EXPECT_EQ(fs2->ai_mask, 0x0Cu);
    EXPECT_EQ(fs2->ai_mask_valid, 0u);
}

TEST(FrontendSession, ConquestsAreReportedOneByOneInOrder) {
    FrontOptions fo(false);
    fo.o.ai_mask = 0x04;  // side 2 is the computer's
    fo.o.ai_mask_given = 1;
    FrontSession fs;
    ASSERT_EQ(toskavel_frontend_session_open(fs.get(), &fo.o), TOSKAVEL_OK);
    toskavel_pending_conquest pc{};
    // Nothing is pending before any city changes hands.
    EXPECT_EQ(toskavel_frontend_session_pending_conquest(fs.get(), &pc), 0);
    toskavel_game& g = fs.game();
    // Aldmoor (0) to side 3, Brenn (1) to the computer's side 2, Eastwatch
    // (4) to side 1, Greyfold (5) to the neutral side.
    ASSERT_EQ(toskavel_game_capture_city(&g, 0, 3), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_game_capture_city(&g, 1, 2), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_game_capture_city(&g, 4, 1), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_game_capture_city(&g, 5, 0), TOSKAVEL_OK);
    // Conquests are numbered in capture order: Aldmoor 1, Brenn 2, Eastwatch 3, Greyfold 4; the
    // earliest one shown comes first.
    ASSERT_EQ(toskavel_frontend_session_pending_conquest(fs.get(), &pc), 1);
    EXPECT_EQ(pc.serial, 1u);
    EXPECT_EQ(pc.city, 0u);
    EXPECT_EQ(pc.previous_owner, 1u);
    EXPECT_EQ(pc.new_owner, 3u);
    EXPECT_STREQ(pc.name, "Aldmoor");
    EXPECT_EQ(toskavel_frontend_session_pending_conquest(fs.get(), &pc), 1);  // until acknowledged
    EXPECT_EQ(pc.serial, 1u);
    toskavel_frontend_session_ack_conquest(fs.get());
    // Serial 2 is skipped because side 2 is the computer's, so the next one shown after
    // acknowledging 1 is Eastwatch, 3.
    ASSERT_EQ(toskavel_frontend_session_pending_conquest(fs.get(), &pc), 1);
    EXPECT_EQ(pc.serial, 3u);  // the computer's conquest is never shown
    EXPECT_STREQ(pc.name, "Eastwatch");
    EXPECT_EQ(pc.previous_owner, 0u);
    toskavel_frontend_session_ack_conquest(fs.get());
    // Greyfold's capture by side 0 is not reported either, so nothing is pending after Eastwatch;
    // a null output also gives 0.
    EXPECT_EQ(toskavel_frontend_session_pending_conquest(fs.get(), &pc), 0);
    EXPECT_EQ(toskavel_frontend_session_pending_conquest(fs.get(), nullptr), 0);
    toskavel_frontend_session_ack_conquest(fs.get());
    // An acknowledgement with nothing pending leaves conquest_seen at 4, past every capture so
    // far, including those never shown.
    EXPECT_EQ(fs->conquest_seen, 4u);
    // A city without a name is reported with "".
    std::memset(g.cities.cities[2].name, 0, sizeof g.cities.cities[2].name);
    // The capture after the name is cleared takes serial 5 and is reported with an empty name.
    ASSERT_EQ(toskavel_game_capture_city(&g, 2, 1), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_frontend_session_pending_conquest(fs.get(), &pc), 1);
    EXPECT_STREQ(pc.name, "");
    EXPECT_EQ(pc.serial, 5u);
}

}  // namespace
}  // namespace toskavel_test
