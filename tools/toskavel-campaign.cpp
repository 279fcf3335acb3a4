// toskavel-campaign: checks and exercises a campaign folder without a screen.
// --list prints CAMPAIGN.DAT and whether each episode's scenario folder and
// sidecar files are found; --advance walks the linear episode order; --play
// plays every episode headlessly for a number of turns and moves on when an
// episode is won (or always, with --force-win).
//
// A campaign folder usually sits inside a data root (DATA/CAMPAIGN/NAME) whose
// SCENARIO folder holds the episodes' maps, so when the folder has no
// SCENARIO of its own the data root two, then one, levels up is indexed with
// the campaign folder laid over it.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <string>

#include "engine/start/open_failure.h"
#include "lib/formats/campaign.h"
#include "lib/game/campaign_game.h"
#include "lib/mechanics/city.h"
#include "lib/core/error.h"
#include "lib/game/game.h"
#include "lib/formats/scenario.h"
#include "lib/formats/vfs.h"
#include "tools/tool_file.h"

namespace {

constexpr const char* kScenarioFolder = "SCENARIO";
constexpr const char* kCampaignFile = "CAMPAIGN.DAT";
constexpr size_t kRootMax = 1023;
constexpr int32_t kIntMax = 2147483647;

void usage() {
    std::fputs(
        "usage: toskavel-campaign --list DIR\n"
        "       toskavel-campaign --advance DIR\n"
        "       toskavel-campaign --play DIR [--turns N] [--force-win]\n"
        "  --list:    CAMPAIGN.DAT fields + per-episode scenario/sidecar status\n"
        "  --advance: walk the linear episode advance to the end\n"
        "  --play:    headless run N turns/episode (default 1); --force-win advances on smoke\n",
        stderr);
}

// The turn count reads like atoi: optional blanks and sign, then the leading
// decimal digits; anything else reads 0 and trailing text is ignored. A
// negative count means no turns. Unlike atoi, a count too large for an int
// holds at the int maximum instead of overflowing.
int32_t parse_turns(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > kIntMax) value = kIntMax;
    }
    if (negative) return 0;
    return static_cast<int32_t>(value);
}

struct Loaded {
    toskavel_vfs_owner index;
    toskavel_campaign campaign{};
    std::string root;  // the folder the index was opened on
    // Why no data root around the campaign folder could be indexed when one
    // failed to ("cannot open data root 'R': why"); "" otherwise.
    std::string root_failure;
};

// Opens the campaign folder, reads CAMPAIGN.DAT, and finds the index in which
// the episodes' scenario folders are looked up. False after printing why.
bool load_campaign(const char* dir, Loaded& out) {
    toskavel_vfs* raw = nullptr;
    toskavel_status st = toskavel_vfs_open(&raw, dir, nullptr, nullptr);
    if (st == TOSKAVEL_OK) {
        out.index.reset(raw);
        uint8_t* data = nullptr;
        size_t size = 0;
        st = toskavel_vfs_read_file(out.index.get(), kCampaignFile, &data, &size);
        if (st == TOSKAVEL_OK) {
            st = toskavel_campaign_parse(data, size, &out.campaign);
            std::free(data);
        }
    }
    if (st != TOSKAVEL_OK) {
        // The folder, a folder inside it, or CAMPAIGN.DAT and what is wrong
        // with it.
        char why[4400];
        if (!out.index)
            toskavel_explain_data_root(dir, st, why, sizeof why);
        else
            toskavel_explain_file(dir, kCampaignFile, TOSKAVEL_VFS_MAX_FILE, st, why, sizeof why);
        std::fprintf(stderr, "toskavel-campaign: cannot load '%s': %s\n", toskavel_tool_shown(dir).c_str(), why);
        return false;
    }
    out.root = dir;
    if (toskavel_vfs_dir_exists(out.index.get(), kScenarioFolder)) return true;

    for (const char* up : {"../..", ".."}) {
        const std::string root = std::string(dir) + "/" + up;
        if (root.size() > kRootMax) continue;
        toskavel_vfs* opened = nullptr;
        const toskavel_status wide = toskavel_vfs_open(&opened, root.c_str(), dir, nullptr);
        if (wide != TOSKAVEL_OK) {
            // Kept for the episodes it leaves unfound: a folder of the data
            // root that cannot be read hides every scenario in it.
            if (out.root_failure.empty()) {
                char why[4400];
                toskavel_explain_data_root(root.c_str(), wide, why, sizeof why);
                out.root_failure = "cannot open data root '" + toskavel_tool_shown(root.c_str()) + "': " + why;
            }
            continue;
        }
        toskavel_vfs_owner wider(opened);
        if (toskavel_vfs_dir_exists(wider.get(), kScenarioFolder)) {
            out.index = std::move(wider);
            out.root = root;
            out.root_failure.clear();
            return true;
        }
    }
    return true;
}

// Why episode `episode` did not start with `status`: the status's text,
// then the data root that could not be indexed, the map file that is not
// where the index looks, or the scenario's file at fault, and why.
std::string episode_failure(const Loaded& l, int32_t episode, toskavel_status status) {
    const std::string what = toskavel_strerror(status);
    if (status == TOSKAVEL_NOT_FOUND && !l.root_failure.empty()) return what + ": " + l.root_failure;
    const char* code = toskavel_campaign_scenario_code(&l.campaign, episode);
    if (!code || !code[0]) return what;
    const std::string map =
        std::string(kScenarioFolder) + "/" + code + "/" + toskavel_scenario_file_name(TOSKAVEL_SCN_MAP);
    char host[4096];
    char why[4400];
    if (toskavel_vfs_resolve(l.index.get(), map.c_str(), host, sizeof host) != TOSKAVEL_OK) {
        toskavel_explain_file(l.root.c_str(), map.c_str(), toskavel_scenario_file_max(TOSKAVEL_SCN_MAP), status, why,
                              sizeof why);
        return what + ": " + why;
    }
    *std::strrchr(host, '/') = '\0';
    toskavel_scenario* opened = nullptr;
    const toskavel_status open = toskavel_scenario_open(&opened, host);
    toskavel_scenario_close(opened);
    if (open != TOSKAVEL_OK) {
        toskavel_explain_scenario(host, open, why, sizeof why);
        return what + ": " + why;
    }
    // The game's own words: the status, then the city or side file at fault.
    toskavel_explain_game(host, status, why, sizeof why);
    return why;
}

const char* or_none(const char* s) { return s[0] ? s : "(none)"; }
const char* or_dash(const char* s) { return s[0] ? s : "-"; }

int cmd_list(const char* dir) {
    Loaded l;
    if (!load_campaign(dir, l)) return 1;
    const toskavel_campaign& c = l.campaign;
    std::printf("%s:\n", toskavel_tool_shown(dir).c_str());
    std::printf("  campaign code  %s\n", toskavel_tool_shown(or_none(c.id)).c_str());
    std::printf("  title          %s\n", toskavel_tool_shown(or_none(c.title)).c_str());
    std::printf("  realm          %s\n", toskavel_tool_shown(or_none(c.realm)).c_str());
    std::printf("  episodes       %u\n", static_cast<unsigned>(c.episode_count));
    bool all = true;
    for (int32_t i = 0; i < c.episode_count; ++i) {
        const char* code = toskavel_campaign_scenario_code(&c, i);
        const bool found =
            toskavel_campaign_resolve_scenario(l.index.get(), kScenarioFolder, code, nullptr, 0) == TOSKAVEL_OK;
        if (!found) all = false;
        uint32_t flags[TOSKAVEL_SIDECAR_COUNT] = {0, 0, 0};
        toskavel_campaign_sidecars_detect(l.index.get(), "", i, flags);
        std::printf("    ep %d: scenario %-8s %-12s opt:%d rules:%d reward:%d  start:%s end:%s\n", static_cast<int>(i),
                    toskavel_tool_shown(code).c_str(), found ? "-> SCENARIO/" : "(MISSING)",
                    static_cast<int>(flags[TOSKAVEL_SIDECAR_OPT]), static_cast<int>(flags[TOSKAVEL_SIDECAR_RULES]),
                    static_cast<int>(flags[TOSKAVEL_SIDECAR_REWARD]),
                    toskavel_tool_shown(or_dash(c.start_text[i])).c_str(),
                    toskavel_tool_shown(or_dash(c.end_text[i])).c_str());
    }
    std::printf("  resolution: %s\n", all ? "all scenarios resolve" : "MISSING scenario dir(s)");
    if (!all && !l.root_failure.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "toskavel-campaign: %s\n", l.root_failure.c_str());
    }
    return all ? 0 : 1;
}

int cmd_advance(const char* dir) {
    Loaded l;
    if (!load_campaign(dir, l)) return 1;
    const toskavel_campaign& c = l.campaign;
    const unsigned count = c.episode_count;
    std::printf("%s: linear advance over %u episode(s) (win -> next)\n", toskavel_tool_shown(dir).c_str(), count);
    toskavel_campaign_progress progress;
    toskavel_campaign_progress_init(&progress, &c);
    while (!toskavel_campaign_finished(&progress)) {
        const int32_t i = toskavel_campaign_current(&progress);
        std::printf("  playing episode %d: scenario %s\n", static_cast<int>(i),
                    toskavel_tool_shown(toskavel_campaign_scenario_code(&c, i)).c_str());
        if (toskavel_campaign_advance(&progress) != TOSKAVEL_OK) break;
    }
    std::printf("  campaign finished (%u/%u episodes)\n", count, count);
    return 0;
}

// The campaign game embeds a whole game state; it lives on the heap and is
// freed on every way out.
struct CampaignGameFree {
    void operator()(toskavel_campaign_game* cg) const {
        toskavel_campaign_game_free(cg);
        delete cg;
    }
};

int cmd_play(const char* dir, int32_t turns, bool force_win) {
    Loaded l;
    if (!load_campaign(dir, l)) return 1;
    std::unique_ptr<toskavel_campaign_game, CampaignGameFree> cg(new toskavel_campaign_game{});
    const toskavel_status init = toskavel_campaign_game_init(cg.get(), &l.campaign, l.index.get(), kScenarioFolder);
    if (init != TOSKAVEL_OK) {
        std::fprintf(stderr, "toskavel-campaign: init failed: %s\n", toskavel_strerror(init));
        return 1;
    }
    toskavel_game_config config{};
    config.seed = 1;
    config.start_gold = 100;

    std::printf("%s: headless play, %d turn(s)/episode%s\n", toskavel_tool_shown(dir).c_str(), static_cast<int>(turns),
                force_win ? ", force-win" : "");
    while (!toskavel_campaign_game_finished(cg.get())) {
        const int32_t episode = toskavel_campaign_current(&cg->progress);
        const toskavel_status st = toskavel_campaign_game_start_episode(cg.get(), &config);
        if (st != TOSKAVEL_OK) {
            // Flushed first so that the report and the failure keep their order.
            std::fflush(stdout);
            std::fprintf(stderr, "  episode %d: cannot start: %s\n", static_cast<int>(episode),
                         episode_failure(l, episode, st).c_str());
            return 1;
        }
        toskavel_game* game = toskavel_campaign_game_current(cg.get());
        for (int32_t i = 0; i < game->cities.count; ++i) {
            toskavel_city* city = toskavel_city_at(&game->cities, i);
            if (city && city->owner != 0 && city->slot_count > 0)
                toskavel_city_select(city, 0, config.unit_spec, config.unit_spec_ctx);
        }
        toskavel_game_begin_turn(game);
        int32_t played = 0;
        int32_t winner = -1;
        while (played < turns) {
            ++played;
            winner = toskavel_game_advance(game);
            if (winner >= 0) break;
        }
        const bool advance = winner >= 0 || force_win;
        std::printf("  episode %d: scenario %-8s turns:%d winner:%d rules:%s opt:%d reward:%d -> %s\n",
                    static_cast<int>(episode),
                    toskavel_tool_shown(toskavel_campaign_scenario_code(&l.campaign, episode)).c_str(),
                    static_cast<int>(played), static_cast<int>(winner), cg->rules_from_episode ? "applied" : "-",
                    static_cast<int>(cg->sidecars[TOSKAVEL_SIDECAR_OPT]),
                    static_cast<int>(cg->sidecars[TOSKAVEL_SIDECAR_REWARD]),
                    advance ? "WIN (advance)" : "unresolved (stop)");
        if (!advance) {
            toskavel_campaign_game_end_episode(cg.get());
            return 0;
        }
        toskavel_campaign_game_advance(cg.get());
    }
    const unsigned count = l.campaign.episode_count;
    std::printf("  campaign finished (%u/%u episodes)\n", count, count);
    return 0;
}

int run(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0) return cmd_list(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--advance") == 0) return cmd_advance(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "--play") == 0) {
        int32_t turns = 1;
        bool force_win = false;
        for (int i = 3; i < argc; ++i) {
            if (std::strcmp(argv[i], "--force-win") == 0) {
                force_win = true;
            } else if (std::strcmp(argv[i], "--turns") == 0 && i + 1 < argc) {
                turns = parse_turns(argv[++i]);
            } else {
                usage();
                return 2;
            }
        }
        return cmd_play(argv[2], turns, force_win);
    }
    usage();
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    toskavel_tool_watch_stdout();
    return toskavel_tool_end("toskavel-campaign", run(argc, argv));
}
