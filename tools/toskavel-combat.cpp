// toskavel-combat: fights a fixed demonstration battle (a hero and a griffin
// against pikemen and militia) and prints its round log. The same seed always
// prints the same battle.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/mechanics/combat.h"
#include "lib/core/error.h"
#include "lib/core/rng.h"
#include "lib/core/text.h"
#include "tools/tool_file.h"

namespace {

// Capacity of the round log. Strikes beyond this many are still resolved but not recorded, and
// log.overflow reports that.
constexpr uint64_t kLogRoom = 256;

// Returns the exit status 2 so that every caller can simply return usage().
int usage() {
    std::fputs("usage: toskavel-combat [--battle] [--seed N] [--terrain TOK] [--city D]\n", stderr);
    return 2;
}

// Unsigned decimal, hexadecimal with 0x or octal with a leading 0; the whole
// text must be the number.
bool parse_seed(const char* text, uint64_t* out) {
    // A leading digit is required because strtoull would otherwise accept leading blanks and a
    // sign, and "-1" would wrap to the largest value. Base 0 reads "0x10" as 16 and "010" as 8.
    if (text[0] < '0' || text[0] > '9') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 0);
    // An out-of-range value sets errno, and *end must be the terminator, so "12abc" is rejected.
    if (errno != 0 || end == text || *end != '\0') return false;
    *out = v;
    return true;
}

// Parses the city defence as decimal within int32. For example, "-5" is accepted, and "3000000000"
// fits a long long but fails the range check.
bool parse_defence(const char* text, int32_t* out) {
    if (text[0] == '\0') return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// The index comes from a log entry, so an index outside the stack or a unit without a name prints
// as "?".
const char* unit_name(const toskavel_combat_stack& s, unsigned index) {
    if (index >= static_cast<unsigned>(s.count) || s.units[index].name[0] == '\0') return "?";
    return s.units[index].name;
}

int run(int argc, char** argv) {
    uint64_t seed = 1;
    const char* terrain = nullptr;
    bool in_city = false;
    int32_t defence = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // An option given as the last argument without its value falls through to usage.
        const bool has_value = i + 1 < argc;
        if (std::strcmp(arg, "--battle") == 0) {
            // --battle is accepted and changes nothing, since the demonstration battle is the only
            // thing the tool does.
            continue;
        } else if (std::strcmp(arg, "--seed") == 0 && has_value) {
            if (!parse_seed(argv[++i], &seed)) return usage();
        } else if (std::strcmp(arg, "--terrain") == 0 && has_value) {
            terrain = argv[++i];
        } else if (std::strcmp(arg, "--city") == 0 && has_value) {
            // The city flag is set only after the defence value parses.
            if (!parse_defence(argv[++i], &defence)) return usage();
            in_city = true;
        } else {
            return usage();
        }
    }

    // The terrain token holds up to 8 bytes, with the zeroed ninth byte as terminator. A longer
    // name is cut, so "mountains" becomes "mountain".
    char token[9] = {};
    if (terrain != nullptr) std::strncpy(token, terrain, 8);

    toskavel_combat_stack attacker;
    toskavel_combat_stack defender;
    toskavel_combat_stack_init(&attacker);
    toskavel_combat_stack_init(&defender);
    toskavel_combat_unit hero = toskavel_combat_unit_make("Hero", 6, 28, 1);
    toskavel_combat_unit griffin = toskavel_combat_unit_make("Griffin", 4, 20, 0);
    // The griffin always carries "fly", whatever terrain is named.
    toskavel_combat_unit_add_token(&griffin, "fly");
    toskavel_combat_unit pikemen = toskavel_combat_unit_make("Pikemen", 4, 22, 0);
    toskavel_combat_unit militia = toskavel_combat_unit_make("Militia", 3, 18, 0);
    // A named terrain token goes only to the griffin and the pikemen. The hero and the militia
    // never get it.
    if (token[0] != '\0') {
        toskavel_combat_unit_add_token(&griffin, token);
        toskavel_combat_unit_add_token(&pikemen, token);
    }
    toskavel_combat_stack_add(&attacker, &hero);
    toskavel_combat_stack_add(&attacker, &griffin);
    toskavel_combat_stack_add(&defender, &pikemen);
    toskavel_combat_stack_add(&defender, &militia);

    toskavel_combat_site site{};
    // The site gets the same token, which is empty when no terrain was named.
    std::memcpy(site.terrain, token, sizeof token);
    site.in_city = in_city ? 1 : 0;
    site.city_defence = defence;

    toskavel_rng rng;
    toskavel_rng_seed(&rng, seed);
    // The entries are static so the log array does not live on the stack. The log starts with no
    // entries recorded.
    static toskavel_combat_log_entry entries[kLogRoom];
    toskavel_combat_log log{entries, kLogRoom, 0, 0};
    toskavel_combat_result result{};
    const toskavel_status st =
        toskavel_combat_resolve(&attacker, &defender, &site, nullptr, &rng, nullptr, 0, &log, &result);
    if (st != TOSKAVEL_OK) {
        std::fprintf(stderr, "toskavel-combat: resolve failed (%s)\n", toskavel_strerror(st));
        return 1;
    }

    // An empty token prints as "(open)". Any other token is escaped the same way as the other
    // names the tools print.
    const std::string shown = token[0] != '\0' ? toskavel_text::escaped(token) : "(open)";
    std::printf("battle: seed=%llu terrain=%s%s (placeholder formulas, no .rul clamps)\n",
                static_cast<unsigned long long>(seed), shown.c_str(), in_city ? " [city]" : "");
    // Only the recorded entries are printed, so at most kLogRoom lines appear.
    for (uint64_t i = 0; i < log.count; ++i) {
        const toskavel_combat_log_entry& e = entries[i];
        // A nonzero losing_side means the defender lost the hit, and loser_index then indexes the
        // defender's stack.
        const bool defender_lost = e.losing_side != 0;
        const toskavel_combat_stack& losers = defender_lost ? defender : attacker;
        std::printf("  r%-3u A#%u vs D#%u -> %s loses a hit: %s now %u\n", static_cast<unsigned>(e.round),
                    static_cast<unsigned>(e.attacker_index), static_cast<unsigned>(e.defender_index),
                    defender_lost ? "defender" : "attacker", unit_name(losers, e.loser_index),
                    static_cast<unsigned>(e.loser_hits));
    }
    if (log.overflow) std::printf("  ... (log buffer full; later strikes resolved but not shown)\n");
    // The winner is read from attacker_lost alone, and the survivor counts come from the same
    // result.
    std::printf("result: %s in %u rounds; survivors A=%d D=%d\n",
                result.attacker_lost ? "DEFENDER wins" : "ATTACKER wins", result.rounds,
                static_cast<int>(result.attackers_alive), static_cast<int>(result.defenders_alive));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Standard output is watched before anything prints, and the final status passes through
    // toskavel_tool_end so that a failed report turns a 0 into 1.
    toskavel_tool_watch_stdout();
    return toskavel_tool_end("toskavel-combat", run(argc, argv));
}
