// The setup screen's steps through the new-game setup model on copies of the
// sample scenario whose side records are switched on and off: a line-up
// kept from another scenario goes onto this one's sides by slot, and the game
// that starts plays every side as the seats showed it (side s shows the
// slot of its colour). Expected line-ups are worked out by hand from the
// slot rules: a slot the scenario lacks stays unused, a slot the line-up
// lacks keeps the prefill (first active side a person, the rest computer
// lords), at most six people.
#include "engine/menus/setup_game.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/start/run_config.h"
#include "lib/frontend/frontend_session.h"
#include "lib/session/seat_file.h"
#include "lib/session/seats.h"
#include "tests/sample/sample_root.h"
#include "tests/sample/sample_scenario.h"
#include "tests/support/files.h"

namespace {

using namespace toskavel_test;
namespace fs = std::filesystem;

// Who plays a slot: 0 nobody, 1 a person, 2..4 the computer at strength 1..3.
int kind_of(const toskavel_seat& s) {
    if (s.type == TOSKAVEL_SEAT_HUMAN) return 1;
    return s.type == TOSKAVEL_SEAT_AI ? 1 + static_cast<int>(s.ai_level) : 0;
}

// The sample scenario with exactly the side records 0..7 of `active` on,
// each named "Side<k>".
fs::path write_scenario(const fs::path& dir, std::initializer_list<int> active) {
    SampleScenario s = sample_scenario();
    for (int k = 0; k < 8; ++k) {
        s.sides[static_cast<size_t>(k)].active = 0;
        s.sides[static_cast<size_t>(k)].name = "Side" + std::to_string(k);
    }
    for (int k : active) s.sides[static_cast<size_t>(k)].active = 1;
    Bytes sides;
    for (const auto& side : s.sides) sides.raw(scn_side_record(side));
    fs::create_directories(dir);
    for (auto& [name, bytes] : s.files) {
        if (name == "Sides.DAT") bytes = sides.vec();
        write_file(dir / name, std::string(bytes.begin(), bytes.end()));
    }
    return dir;
}

// A last-setup text: "h" a person on the keyboard, "p" a person on the
// controller with GUID "CAFE", "a1".."a3" the computer, "u" nobody.
std::string last_text(const std::vector<std::string>& seats) {
    std::string t = "# toskavel last-setup\nversion=1\nsides=" + std::to_string(seats.size()) + "\n";
    int player = 0;
    for (size_t i = 0; i < seats.size(); ++i) {
        const std::string s = "s" + std::to_string(i) + ".";
        const std::string& w = seats[i];
        t += s + "name=Elsewhere" + std::to_string(i) + "\n" + s + "colour=" + std::to_string((i + 3) % 8) + "\n";
        if (w[0] == 'a') t += s + "type=ai\n" + s + "ai=" + w.substr(1) + "\n";
        if (w[0] == 'u') t += s + "type=unused\n";
        if (w[0] == 'h' || w[0] == 'p') {
            t += s + "type=human\n" + s + "player=" + std::to_string(++player) + "\n" + s + "pname=Someone\n";
            t += w[0] == 'p' ? s + "dev=controller\n" + s + "guid=CAFE\n" + s + "serial=\n" : s + "dev=kmt\n";
        }
    }
    return t;
}

class SetupGame : public ::testing::Test {
  protected:
    void TearDown() override { toskavel_frontend_session_close(session_.get()); }

    toskavel_scenario_owner open(const fs::path& dir) {
        toskavel_scenario* opened = nullptr;
        EXPECT_EQ(toskavel_scenario_open(&opened, dir.c_str()), TOSKAVEL_OK);
        return toskavel_scenario_owner(opened);
    }

    TempDir dir_;
    std::unique_ptr<toskavel_frontend_session> session_ = std::make_unique<toskavel_frontend_session>();
};

TEST_F(SetupGame, ALastLineUpGoesOnBySlotAndTheGameMatches) {
    struct Case {
        const char* what;
        std::initializer_list<int> active;
        std::vector<std::string> last;
        int shown[8];
    } cases[] = {
        {"sides 1 to 4 from eight", {0, 1, 2}, {"u", "h", "a3", "a1", "a2", "h", "a1", "a1"}, {0, 1, 4, 0, 0, 0, 0, 0}},
        {"two sides onto three, slot 0 played", {0, 1, 2}, {"a2", "h"}, {3, 1, 3, 0, 0, 0, 0, 0}},
        {"slots the scenario lacks stay unused",
         {2, 5, 6, 7},
         {"h", "h", "a1", "h", "h", "u", "a3"},
         {0, 0, 2, 0, 0, 0, 4, 3}},
        {"eight people: six fit",
         {0, 1, 2, 3, 4, 5, 6, 7},
         {"h", "h", "h", "h", "h", "h", "h", "h"},
         {1, 1, 1, 1, 1, 1, 3, 3}},
        {"nobody a person", {1, 2, 3}, {"a1", "a3"}, {0, 4, 3, 3, 0, 0, 0, 0}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = write_scenario(dir_.path() / ("scn" + std::to_string(n++)), c.active);
        toskavel_scenario_owner scenario = open(dir);
        toskavel_seats seats{};
        ASSERT_EQ(toskavel_setup_seats_prefill(scenario.get(), &seats), TOSKAVEL_OK);
        toskavel_seats last{};
        const std::string text = last_text(c.last);
        ASSERT_EQ(toskavel_seats_deserialize(text.data(), text.size(), &last), TOSKAVEL_OK);
        ASSERT_EQ(toskavel_setup_seats_apply_last(scenario.get(), &last, &seats), TOSKAVEL_OK);
        ASSERT_EQ(seats.side_count, 8);
        EXPECT_EQ(seats.hotseat, 1u);
        EXPECT_TRUE(toskavel_seats_invariants_ok(&seats));
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(kind_of(seats.seats[k]), c.shown[k]) << "slot " << k;
            EXPECT_EQ(seats.seats[k].colour, k) << "slot " << k;
            EXPECT_EQ(std::string(seats.seats[k].side_name), "Side" + std::to_string(k)) << "slot " << k;
            // A person keeps the name the line-up gave them; a person the
            // line-up had not, the prefill's, who goes by the side's name.
            if (c.shown[k] == 1) {
                const bool kept = static_cast<size_t>(k) < c.last.size() && c.last[static_cast<size_t>(k)][0] == 'h';
                EXPECT_STREQ(seats.seats[k].player_name, kept ? "Someone" : seats.seats[k].side_name) << "slot " << k;
            }
        }

        // The game: each of its sides played as the slot of its colour showed.
        const std::string path = dir.string();
        toskavel_run_config config{};
        config.scenario_dir = path.c_str();
        int32_t failure = -1;
        ASSERT_EQ(toskavel_setup_open_game(scenario, &seats, &config, session_.get(), &failure), TOSKAVEL_OK);
        EXPECT_EQ(failure, TOSKAVEL_SETUP_STARTED);
        int played = 0, wanted = 0;
        for (int k : c.shown) wanted += k != 0;
        for (int side = 1; side < seats.side_count; ++side) {
            const toskavel_seat& s = seats.seats[side];
            if (s.type == TOSKAVEL_SEAT_UNUSED) continue;
            ++played;
            ASSERT_GE(s.colour, 0);
            ASSERT_LT(s.colour, 8);
            EXPECT_EQ(kind_of(s), c.shown[s.colour]) << "side " << side;
            EXPECT_EQ((session_->ai_mask >> side) & 1u, s.type == TOSKAVEL_SEAT_AI ? 1u : 0u) << "side " << side;
        }
        // A game has seven sides: with eight slots played the last computer one sits out.
        EXPECT_EQ(played, wanted > 7 ? 7 : wanted);
        toskavel_frontend_session_close(session_.get());
    }
}

// The line-up as the screen keeps it when its game starts.
toskavel_seats kept(const toskavel_seats& shown) {
    char text[8192];
    size_t len = 0;
    EXPECT_EQ(toskavel_seats_serialize(&shown, text, sizeof text, &len), TOSKAVEL_OK);
    toskavel_seats back{};
    EXPECT_EQ(toskavel_seats_deserialize(text, len, &back), TOSKAVEL_OK);
    return back;
}

std::string kinds(const toskavel_seats& s) {
    std::string out;
    for (int k = 0; k < 8; ++k) out += static_cast<char>('0' + kind_of(s.seats[k]));
    return out;
}

// The sample's Vale has sides 1 to 4, its Crag sides 1 and 5. A side the
// last game lacked keeps what the screen shows (the prefill's computer
// lord); a side the players switched off stays off; a side the scenario
// lacks cannot be played (nobody is given it), whatever the line-up says.
TEST_F(SetupGame, ASideTheLastGameLackedKeepsWhatTheScreenShows) {
    const fs::path root = shared_sample_root();
    toskavel_scenario_owner vale = open(root / "Scenario" / "Vale");
    toskavel_scenario_owner crag = open(root / "Scenario" / "Crag");
    auto prefilled = [](const toskavel_scenario_owner& scn) {
        toskavel_seats s{};
        EXPECT_EQ(toskavel_setup_seats_prefill(scn.get(), &s), TOSKAVEL_OK);
        return s;
    };
    auto same_as_last = [&](const toskavel_scenario_owner& scn, const toskavel_seats& last) {
        toskavel_seats s = prefilled(scn);
        EXPECT_EQ(toskavel_setup_seats_apply_last(scn.get(), &last, &s), TOSKAVEL_OK);
        EXPECT_TRUE(toskavel_seats_invariants_ok(&s));
        return s;
    };
    auto absent = [](const toskavel_seats& s) {
        std::string out;
        for (int k = 0; k < 8; ++k) out += static_cast<char>('0' + toskavel_setup_seat_absent(&s, k));
        return out;
    };
    const toskavel_seats vale_game = prefilled(vale);
    EXPECT_EQ(kinds(vale_game), "01333000");
    EXPECT_EQ(absent(vale_game), "10000111");
    EXPECT_EQ(absent(prefilled(crag)), "10111011");

    // Vale, then Crag: ORRIN keeps its computer lord.
    const toskavel_seats on_crag = same_as_last(crag, kept(vale_game));
    EXPECT_EQ(kinds(on_crag), "01000300");
    EXPECT_EQ(absent(on_crag), "10111011");
    // Crag, then Vale: Marrak, Ysolde and Tarn keep theirs.
    const toskavel_seats back = same_as_last(vale, kept(on_crag));
    EXPECT_EQ(kinds(back), "01333000");
    EXPECT_EQ(absent(back), "10000111");
    // And round again: the marks survive each keeping.
    EXPECT_EQ(kinds(same_as_last(crag, kept(back))), "01000300");

    // Vale with Ysolde switched off and Tarn a knight: the same again on
    // Vale keeps both; on Crag ORRIN still keeps its lord.
    toskavel_seats edited = prefilled(vale);
    ASSERT_EQ(toskavel_seats_set_unused(&edited, 3), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_seats_set_ai(&edited, 4, 1), TOSKAVEL_OK);
    EXPECT_EQ(kinds(same_as_last(vale, kept(edited))), "01302000");
    EXPECT_EQ(kinds(same_as_last(crag, kept(edited))), "01000300");

    // Crag with ORRIN switched off: on Crag it stays off.
    toskavel_seats crag_off = prefilled(crag);
    ASSERT_EQ(toskavel_seats_set_ai(&crag_off, 1, 3), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_seats_set_unused(&crag_off, 5), TOSKAVEL_OK);
    EXPECT_EQ(kinds(same_as_last(crag, kept(crag_off))), "04000000");

    // A line-up kept before sides were marked (every seat "unused=1")
    // cannot tell a side its game lacked from one switched off: it is
    // taken as it says.
    toskavel_seats old = kept(vale_game);
    for (toskavel_seat& seat : old.seats) seat.unused_allowed = 1;
    EXPECT_EQ(kinds(same_as_last(crag, old)), "01000000");
    EXPECT_EQ(kinds(same_as_last(vale, old)), "01333000");
}

TEST_F(SetupGame, APersonOnAControllerWaitsForItAndTakesItByGuid) {
    toskavel_scenario_owner scenario = open(write_scenario(dir_.path() / "scn", {1, 2, 3}));
    toskavel_seats seats{};
    ASSERT_EQ(toskavel_setup_seats_prefill(scenario.get(), &seats), TOSKAVEL_OK);
    toskavel_seats last{};
    const std::string text = last_text({"u", "a1", "p"});
    ASSERT_EQ(toskavel_seats_deserialize(text.data(), text.size(), &last), TOSKAVEL_OK);
    ASSERT_EQ(toskavel_setup_seats_apply_last(scenario.get(), &last, &seats), TOSKAVEL_OK);
    const toskavel_seat& s = seats.seats[2];
    EXPECT_EQ(s.type, TOSKAVEL_SEAT_HUMAN);
    EXPECT_EQ(s.device, TOSKAVEL_DEVICE_PAD);
    EXPECT_EQ(s.pad, TOSKAVEL_PAD_NONE);
    EXPECT_EQ(s.conn, TOSKAVEL_CONN_WAITING);
    EXPECT_STREQ(s.guid, "CAFE");
    EXPECT_EQ(toskavel_seats_pad_count(&seats), 0);
    EXPECT_FALSE(toskavel_seats_can_start(&seats));
    ASSERT_EQ(toskavel_seats_pad_added(&seats, 5, "CAFE", "", nullptr), TOSKAVEL_OK);
    EXPECT_EQ(s.pad, 5);
    EXPECT_EQ(s.conn, TOSKAVEL_CONN_OK);
    EXPECT_TRUE(toskavel_seats_can_start(&seats));
    // Slot 3, which the line-up lacks, keeps the prefill's computer lord.
    EXPECT_EQ(kind_of(seats.seats[3]), 3);
}

TEST_F(SetupGame, ALineUpThatLeavesNobodyPlayingChangesNothing) {
    toskavel_scenario_owner scenario = open(write_scenario(dir_.path() / "scn", {1, 2}));
    toskavel_seats seats{};
    ASSERT_EQ(toskavel_setup_seats_prefill(scenario.get(), &seats), TOSKAVEL_OK);
    const toskavel_seats before = seats;
    toskavel_seats last{};
    const std::string text = last_text({"h", "u", "u"});
    ASSERT_EQ(toskavel_seats_deserialize(text.data(), text.size(), &last), TOSKAVEL_OK);
    EXPECT_EQ(toskavel_setup_seats_apply_last(scenario.get(), &last, &seats), TOSKAVEL_INVALID);
    EXPECT_EQ(std::memcmp(&before, &seats, sizeof seats), 0);
    EXPECT_EQ(toskavel_setup_seats_apply_last(scenario.get(), nullptr, &seats), TOSKAVEL_INVALID);
    EXPECT_EQ(toskavel_setup_seats_apply_last(scenario.get(), &last, nullptr), TOSKAVEL_INVALID);
}

}  // namespace
