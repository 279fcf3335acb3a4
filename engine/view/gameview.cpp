// The game view's shared look-ups, the terrain cost table, the path preview,
// hover, the map-input block and the automatic confirmation.
#include "engine/view/gameview.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <string_view>

#include "engine/view/gameview_internal.h"
#include "lib/game/ruin_search.h"
#include "lib/mechanics/fog.h"
#include "lib/session/seats.h"

namespace toskavel_gameview_internal {

// Yields the stack at hud->selected only while the session is open, the index lies in
// 0..TOSKAVEL_STACK_SLOTS-1, the stack has units and it belongs to the side whose turn it is.
// Otherwise it yields null, so a selection left from another side's turn or an emptied stack reads
// as no selection.
const toskavel_stack* selected_stack(const toskavel_frontend_session* fs, const toskavel_hud* hud) {
    if (!session_open(fs) || hud == nullptr || hud->selected < 0 ||
        hud->selected >= static_cast<int32_t>(TOSKAVEL_STACK_SLOTS))
        return nullptr;
    const toskavel_stack* s = toskavel_stack_at_const(&fs->session.game.stacks, static_cast<uint32_t>(hud->selected));
    if (!has_units(s) || static_cast<int64_t>(s->owner) != fs->session.game.current_side) return nullptr;
    return s;
}

// Runs the const overload's checks, then fetches the same slot through the mutable accessor, so
// both overloads agree on when a stack counts as selected.
toskavel_stack* selected_stack(toskavel_frontend_session* fs, const toskavel_hud* hud) {
    const toskavel_stack* s = selected_stack(static_cast<const toskavel_frontend_session*>(fs), hud);
    return s ? toskavel_stack_at(&fs->session.game.stacks, static_cast<uint32_t>(hud->selected)) : nullptr;
}

namespace {

// Scans every slot in index order and returns the first one with units on (x, y) whose owner
// matches `own`: true wants `side`'s stacks, false wants any other owner's. When several stacks
// share the tile, the lowest index wins. It returns -1 when there is none or the session is
// closed.
int32_t stack_at(const toskavel_frontend_session* fs, int32_t side, int64_t x, int64_t y, bool own) {
    if (!session_open(fs)) return -1;
    const toskavel_stack_pool& pool = fs->session.game.stacks;
    for (uint32_t i = 0; i < TOSKAVEL_STACK_SLOTS; ++i) {
        const toskavel_stack& s = pool.slots[i];
        if (!has_units(&s) || s.x != x || s.y != y) continue;
        if ((static_cast<int64_t>(s.owner) == side) == own) return static_cast<int32_t>(i);
    }
    return -1;
}

}  // namespace

int32_t own_stack_at(const toskavel_frontend_session* fs, int32_t side, int64_t x, int64_t y) {
    return stack_at(fs, side, x, y, true);
}

int32_t foreign_stack_at(const toskavel_frontend_session* fs, int32_t side, int64_t x, int64_t y) {
    return stack_at(fs, side, x, y, false);
}

// A city covers the 2×2 tiles from (c.x, c.y) to (c.x+1, c.y+1). For example, a city at (10, 4)
// answers for (11, 5) but not for (12, 5). The count is clamped to 0..TOSKAVEL_CITY_MAX, so a
// negative or oversized count reads nothing outside the table. The first city in table order wins.
int32_t city_at(const toskavel_frontend_session* fs, int64_t x, int64_t y) {
    if (!session_open(fs)) return -1;
    const toskavel_city_table& t = fs->session.game.cities;
    const int32_t count = std::clamp(t.count, 0, TOSKAVEL_CITY_MAX);
    for (int32_t i = 0; i < count; ++i) {
        const toskavel_city& c = t.cities[i];
        if (x >= c.x && x <= c.x + 1 && y >= c.y && y <= c.y + 1) return i;
    }
    return -1;
}

// Notes whether the table came from the scenario's terrain names. tile_cost, find_path and
// hover_route use that note to pick the _slot0 calls, so each lookup reads the table the way it
// was filled.
void costs_of(const toskavel_frontend_session* fs, Costs* out) {
    out->by_index = toskavel_gameview_cost_table(fs, &out->table) != 0;
}

uint32_t tile_cost(const Costs& c, const toskavel_map* map, uint32_t type, uint32_t x, uint32_t y) {
    return c.by_index ? toskavel_move_tile_cost_slot0(&c.table, type, map, x, y)
                      : toskavel_move_tile_cost(&c.table, type, map, x, y);
}

// With no map or no stack it returns false and leaves *count as it was. Otherwise it zeroes
// *count, searches with at most kPathNodes nodes, and returns true only for TOSKAVEL_OK.
bool find_path(const toskavel_frontend_session* fs, const Costs& c, const toskavel_stack* s, uint32_t x, uint32_t y,
               toskavel_path_node* nodes, uint64_t* count) {
    const toskavel_map* map = session_map(fs);
    if (map == nullptr || s == nullptr) return false;
    *count = 0;
    const toskavel_status st = c.by_index ? toskavel_path_find_slot0(map, &c.table, s->move_class, s->x, s->y, x, y, 0,
                                                                     nodes, kPathNodes, count, nullptr)
                                          : toskavel_path_find(map, &c.table, s->move_class, s->x, s->y, x, y, 0, nodes,
                                                               kPathNodes, count, nullptr);
    return st == TOSKAVEL_OK;
}

void scroll_by(toskavel_frontend_session* fs, int64_t dx, int64_t dy) {
    // The session scrolls in 32-bit steps; a longer jump (a huge zoom) goes
    // in pieces until the view's clamp stops it.
    constexpr int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    while (dx != 0 || dy != 0) {
        // Each piece fits in int32. For example, dx = 5,000,000,000 sends 2,147,483,647 twice and
        // then 705,032,706.
        const int64_t px = std::clamp(dx, lo, hi), py = std::clamp(dy, lo, hi);
        // Stops when the session refuses a scroll, so the loop cannot spin once the view's clamp
        // is reached.
        if (!toskavel_frontend_session_scroll(fs, static_cast<int32_t>(px), static_cast<int32_t>(py))) return;
        dx -= px;
        dy -= py;
    }
}

// Scrolls by the difference between where the tile's centre sits and where it should sit in the
// middle of the view. For example, t = 32, x = 10, view_w = 400 and scroll_x = 0 give 16 + 320 −
// 200 = 136 pixels right.
void centre_on(toskavel_frontend_session* fs, uint32_t x, uint32_t y) {
    const int64_t t = tile_size(fs);
    const toskavel_map_view& v = fs->map_view;
    scroll_by(fs, t / 2 + t * x - v.view_w / 2 - v.scroll_x, t / 2 + t * y - v.view_h / 2 - v.scroll_y);
}

}  // namespace toskavel_gameview_internal

using namespace toskavel_gameview_internal;

namespace {

// The animated pointer shows frame (ms / 150) mod 4.
constexpr uint32_t kPointerFrameMs = 150;

// For example, now = 1000 gives 1000 / 150 = 6, and 6 mod 4 = 2.
uint8_t pointer_frame(uint32_t now) { return static_cast<uint8_t>(now / kPointerFrameMs % 4); }

// A terrain blob shorter than this is not read at all; the neutral table stays and cost_table
// returns 0.
constexpr uint64_t kTerrainNamesMin = 200;
// Names 0..31 are read, but only the names whose 9-byte field fits in the blob. With a 200-byte
// blob, names 0..20 are read, and 21..31 come back empty and take the default costs.
constexpr uint32_t kTerrainNames = 32;
constexpr uint16_t kBlocked = TOSKAVEL_MOVE_IMPASSABLE;

// The land and naval costs for every terrain name that starts with `prefix`; flying costs are set
// apart from this table.
struct NameCost {
    std::string_view prefix;
    uint16_t land, naval;
};

// Rows are tried in this order; the first prefix that matches decides.
constexpr NameCost kNameCosts[] = {
    {"water", 4, 2},
    {"iwater", 4, 2},
    {"shore", 4, 2},
    {"mntn", kBlocked, kBlocked},
    {"mount", kBlocked, kBlocked},
    {"lava", kBlocked, kBlocked},
    {"hill", 4, kBlocked},
    {"mnthl", 4, kBlocked},
    {"marsh", 4, kBlocked},
    {"swamp", 4, kBlocked},
    {"forest", 3, kBlocked},
    {"wood", 3, kBlocked},
};

// Folds ASCII only: bytes outside 'A'..'Z' pass through unchanged.
char fold(uint8_t c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }

// Terrain name i of TERRAIN.DAT, folded to lower case; empty when the file
// ends before the name's field does.
std::string_view terrain_name(const uint8_t* data, uint64_t size, uint32_t i, char (&buf)[10]) {
    // Names are 9-byte fields after a 6-byte head; name 2, for example, spans bytes 24..32.
    const uint64_t at = 6 + 9 * static_cast<uint64_t>(i);
    if (size < at + 9) return {};
    size_t n = 0;
    // Stops at a NUL or after 9 bytes, so `buf` is never written past index 8. The view carries
    // its own length and needs no terminator.
    while (n < 9 && data[at + n] != 0) {
        buf[n] = fold(data[at + n]);
        ++n;
    }
    return std::string_view(buf, n);
}

// Any name no row matches, the empty name included, keeps land 2 and naval blocked. Flying is 2 on
// every terrain. For example, "Forest2" folds to "forest2" and gets land 3, naval blocked. "shore"
// gets land 4, naval 2.
void set_costs_by_name(toskavel_move_costs* out, uint32_t i, std::string_view name) {
    uint16_t land = 2, naval = kBlocked;
    for (const NameCost& row : kNameCosts) {
        // substr clamps to the name's length, so a name shorter than the prefix compares unequal
        // instead of failing.
        if (name.substr(0, row.prefix.size()) == row.prefix) {
            land = row.land;
            naval = row.naval;
            break;
        }
    }
    out->cost[TOSKAVEL_MOVE_LAND][i] = land;
    out->cost[TOSKAVEL_MOVE_NAVAL][i] = naval;
    out->cost[TOSKAVEL_MOVE_FLYING][i] = 2;
}

// Short local names equal to the public cursor kinds, so hover_tile's results go into
// hud->cursor_kind unchanged.
enum Cursor : uint8_t {
    kPlain = TOSKAVEL_CURSOR_PLAIN,
    kSelect = TOSKAVEL_CURSOR_SELECT,
    kMove = TOSKAVEL_CURSOR_MOVE,
    kMoveAir = TOSKAVEL_CURSOR_MOVE_AIR,
    kAttack = TOSKAVEL_CURSOR_ATTACK,
    kOwnCity = TOSKAVEL_CURSOR_OWN_CITY,
    kSearch = TOSKAVEL_CURSOR_SEARCH,
    kNoPath = TOSKAVEL_CURSOR_NO_PATH,
};

// Half-open: the right and bottom edges fall outside.
bool in_rect(int64_t x, int64_t y, int64_t rx, int64_t ry, int64_t rw, int64_t rh) {
    return x >= rx && x < rx + rw && y >= ry && y < ry + rh;
}

// What stands on the hovered tile, seen from the side whose turn it is.
struct TileFacts {
    // `seen` is set only when a foreign stack stands on the tile and `side` can see it. own_city
    // and foreign_city never both hold.
    bool own = false, seen = false, own_city = false, foreign_city = false;
};

TileFacts facts_of(const toskavel_frontend_session* fs, int32_t side, uint32_t x, uint32_t y) {
    TileFacts f;
    f.own = own_stack_at(fs, side, x, y) >= 0;
    if (foreign_stack_at(fs, side, x, y) >= 0) {
        const toskavel_fog& fog = fs->session.game.fog;
        // A game without fog planes treats every foreign stack as visible.
        f.seen = fog.planes == nullptr || toskavel_fog_visible(&fog, side, x, y) != 0;
    }
    const int32_t city = city_at(fs, x, y);
    if (city >= 0) {
        const bool mine = static_cast<int64_t>(fs->session.game.cities.cities[city].owner) == side;
        f.own_city = mine;
        f.foreign_city = !mine;
    }
    return f;
}

bool search_allowed(const toskavel_frontend_session* fs, int32_t side, uint32_t stack) {
    return toskavel_ruin_search_preview(&fs->ruins_searched, fs->scenario, &fs->session.game, side, stack) ==
           TOSKAVEL_RUIN_SEARCH_POSSIBLE;
}

// The route to the tile under the pointer, read from the session's kept
// flood from the stack: a pointer moving over the map costs one search per
// selection or change, not one per motion. The search of its own serves when
// no flood can be kept.
bool hover_route(toskavel_frontend_session* fs, const Costs& c, const toskavel_stack* s, uint32_t x, uint32_t y,
                 toskavel_path_node* nodes, uint64_t* count) {
    // The session keys the kept flood by cost table, slot mode, move class and start tile. It
    // gives null when it cannot keep one.
    const toskavel_path_flood* flood =
        toskavel_frontend_session_flood(fs, &c.table, c.by_index ? 1 : 0, s->move_class, s->x, s->y);
    if (flood == nullptr) return find_path(fs, c, s, x, y, nodes, count);
    *count = 0;
    return toskavel_path_flood_route(flood, x, y, nodes, kPathNodes, count, nullptr) == TOSKAVEL_OK;
}

// The cursor and preview over a map tile inside the map.
uint8_t hover_tile(toskavel_frontend_session* fs, toskavel_hud* hud, uint32_t x, uint32_t y) {
    const int32_t side = fs->session.game.current_side;
    const TileFacts f = facts_of(fs, side, x, y);
    const toskavel_stack* s = movable_stack(fs, hud);
    // With no stack to move, the cursor only describes the tile. A foreign stack the side cannot
    // see, standing off any city, leaves the cursor plain, so the cursor does not reveal it.
    if (s == nullptr) {
        clear_preview(hud);
        if (f.own) return kSelect;
        if (f.own_city) return kOwnCity;
        return f.seen || f.foreign_city ? kAttack : kPlain;
    }
    // The pointer on the moving stack's own tile offers a ruin search when one is possible; no
    // path is drawn.
    if (s->x == x && s->y == y) {
        clear_preview(hud);
        if (search_allowed(fs, side, static_cast<uint32_t>(hud->selected))) return kSearch;
        return f.own_city ? kOwnCity : kSelect;
    }
    // Another of the side's own stacks, with no visible foreign stack on the tile, shows the
    // select cursor instead of a route.
    if (f.own && !f.seen) {
        clear_preview(hud);
        return kSelect;
    }
    Costs c;
    costs_of(fs, &c);
    toskavel_path_node nodes[kPathNodes];
    uint64_t count = 0;
    // A route of one node is only the start tile, so it counts as no path.
    if (!hover_route(fs, c, s, x, y, nodes, &count) || count < 2) {
        clear_preview(hud);
        return kNoPath;
    }
    // first = 1 keeps the start tile (node 0) out of the cost sum.
    toskavel_gameview_preview_path(fs, hud, nodes, count, 1);
    if (f.seen || f.foreign_city) return kAttack;
    return s->move_class == TOSKAVEL_MOVE_FLYING ? kMoveAir : kMove;
}

// Whether a press stamped `pressed_at` (the clock's low 32 bits) and handled
// at `now` was made the guard or more after `shown_at`. The stamp is read as
// the latest time at or before `now` with those bits, within half a turn of
// the 32-bit clock; one that reads later than `now` is not this clock's and
// counts as made before.
bool made_a_guard_after(uint64_t shown_at, uint32_t pressed_at, uint64_t now) {
    // This is the distance back from now's low 32 bits to the stamp, modulo 2^32. For example, now
    // = 0x1_0000_0010 and pressed_at = 0xFFFFFFF0 give before = 32, so the press was at
    // 0xFFFF_FFF0. A distance of 2^31 or more means the stamp reads as later than now. A distance
    // above `now` would go below zero.
    const uint32_t before = static_cast<uint32_t>(now) - pressed_at;
    if (before >= 0x80000000u || before > now) return false;
    const uint64_t pressed = now - before;
    // Comparing before subtracting keeps the unsigned difference from wrapping. For example,
    // shown_at = 1000 and a press at 1400 give 400, which is under the guard; a press at 1500
    // counts.
    return pressed >= shown_at && pressed - shown_at >= TOSKAVEL_GAMEVIEW_BANNER_GUARD_MS;
}

}  // namespace

int32_t toskavel_gameview_pointer_animates(const toskavel_hud* hud, int32_t over_map) {
    return over_map && toskavel_hud_pointer_animated(hud) ? 1 : 0;
}

int32_t toskavel_gameview_pointer_tick(toskavel_hud* hud, int32_t over_map, uint32_t now) {
    if (!toskavel_gameview_pointer_animates(hud, over_map)) return 0;
    // Nothing else on the screen changes with the pointer's frame.
    return toskavel_hud_pointer_frame(hud, pointer_frame(now));
}

int32_t toskavel_gameview_pointer_due_in(const toskavel_hud* hud, int32_t over_map, uint32_t now) {
    if (!toskavel_gameview_pointer_animates(hud, over_map)) return -1;
    // For example, now = 1000 gives 1000 mod 150 = 100, so the next frame is due in 50 ms.
    return static_cast<int32_t>(kPointerFrameMs - now % kPointerFrameMs);
}

uint32_t toskavel_gameview_ticks() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // Takes steady_clock's milliseconds and keeps their low 32 bits.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

int32_t toskavel_gameview_cost_table(const toskavel_frontend_session* fs, toskavel_move_costs* out) {
    if (out == nullptr) return 0;
    // The neutral table is filled before any early return, so every caller except one passing a
    // null `out` gets a usable table, even when the result is 0.
    toskavel_move_cost_table_neutral(out);
    if (!session_open(fs)) return 0;
    size_t size = 0;
    const uint8_t* data = toskavel_scenario_blob(fs->scenario, TOSKAVEL_SCN_TERRAIN, &size);
    if (data == nullptr || size < kTerrainNamesMin) return 0;
    for (uint32_t i = 0; i < kTerrainNames; ++i) {
        char buf[10];
        set_costs_by_name(out, i, terrain_name(data, size, i, buf));
    }
    // Returns 1 once the blob is long enough, even if some names came back empty and took the
    // defaults.
    return 1;
}

void toskavel_gameview_preview_path(const toskavel_frontend_session* fs, toskavel_hud* hud,
                                    const toskavel_path_node* nodes, uint64_t node_count, int32_t first) {
    if (hud == nullptr) return;
    if (!session_open(fs) || nodes == nullptr || node_count < 2 || first < 0 ||
        static_cast<uint64_t>(first) >= node_count) {
        clear_preview(hud);
        return;
    }
    // Copies at most kPathNodes nodes; any beyond are dropped from the preview.
    const uint64_t n = std::min<uint64_t>(node_count, kPathNodes);
    for (uint64_t k = 0; k < n; ++k) {
        hud->path_x[k] = nodes[k].x;
        hud->path_y[k] = nodes[k].y;
        hud->path_beyond[k] = 0;
    }
    const toskavel_stack* s = selected_stack(fs, hud);
    // With no selected stack, the points are 0 and every costed node is marked beyond reach.
    const uint64_t points = s ? toskavel_stack_move_points(s) : 0;
    const uint32_t type = s ? s->move_class : TOSKAVEL_MOVE_LAND;
    Costs c;
    costs_of(fs, &c);
    uint64_t sum = 0;
    for (uint64_t k = static_cast<uint64_t>(first); k < n; ++k) {
        uint32_t cost = tile_cost(c, fs->render.map, type, nodes[k].x, nodes[k].y);
        // A cost of 0 or one above 65534 is counted as 2 in the sum.
        if (cost == 0 || cost > 65534) cost = 2;
        sum += cost;
        // The marks follow the running sum. For example, 6 points and costs 2, 3, 2 give sums 2,
        // 5, 7, so only the third node is beyond. Nodes before `first` keep 0.
        hud->path_beyond[k] = sum > points ? 1 : 0;
    }
    hud->path_count = static_cast<int32_t>(n);
    hud->path_first = first;
}

void toskavel_gameview_refresh_preview(const toskavel_frontend_session* fs, toskavel_hud* hud) {
    if (hud == nullptr) return;
    const int32_t count = hud->path_count, first = hud->path_first;
    // Returns at once when nothing is drawn (fewer than two nodes and first 0).
    if (count < 2 && first == 0) return;
    // Once the game has a winner, no stack counts as selected and the way is cleared.
    const toskavel_stack* s = toskavel_frontend_session_winner(fs) >= 0 ? nullptr : selected_stack(fs, hud);
    // The way is kept only if the node just before `first` is the stack's current tile; otherwise
    // the stack has moved away from where the way begins.
    if (s == nullptr || count > TOSKAVEL_HUD_PATH_MAX || first < 1 || first >= count ||
        hud->path_x[first - 1] != s->x || hud->path_y[first - 1] != s->y) {
        clear_preview(hud);
        return;
    }
    toskavel_path_node nodes[kPathNodes];
    // Rebuilds the nodes from the HUD so that preview_path recomputes the beyond marks from the
    // stack's current move points.
    for (int32_t k = 0; k < count; ++k) nodes[k] = toskavel_path_node{hud->path_x[k], hud->path_y[k]};
    toskavel_gameview_preview_path(fs, hud, nodes, static_cast<uint64_t>(count), first);
}

void toskavel_gameview_hover(toskavel_frontend_session* fs, toskavel_hud* hud, int32_t x, int32_t y,
                             const toskavel_gameview_layout* layout, int32_t blocked) {
    if (hud == nullptr) return;
    hud->pointer_x = x;
    hud->pointer_y = y;
    hud->cursor_frame = pointer_frame(toskavel_gameview_ticks());
    const toskavel_map* map = session_map(fs);
    if (map != nullptr && !blocked && layout != nullptr &&
        in_rect(x, y, layout->map_x, layout->map_y, layout->map_width, layout->map_height)) {
        const int64_t t = tile_size(fs);
        // The pixel position plus the scroll, divided by the tile size, gives the tile. For
        // example, x = 200, map_x = 10, scroll_x = 64 and t = 32 give 254 / 32 = tile 7.
        const int64_t tx = (static_cast<int64_t>(x) + fs->map_view.scroll_x - layout->map_x) / t;
        const int64_t ty = (static_cast<int64_t>(y) + fs->map_view.scroll_y - layout->map_y) / t;
        if (!in_map(map, tx, ty)) {
            hud->cursor_kind = kPlain;
            clear_preview(hud);
            return;
        }
        hud->cursor_kind = hover_tile(fs, hud, static_cast<uint32_t>(tx), static_cast<uint32_t>(ty));
        return;
    }
    // This is reached when the map is blocked, the layout is null, there is no open map, or the
    // pointer is outside the map rectangle. Inside the rectangle 530..637 × 4..463 the cursor is
    // select; elsewhere it is plain.
    const bool panel = x >= 530 && x <= 637 && y >= 4 && y < 464;
    hud->cursor_kind = panel ? kSelect : kPlain;
}

int32_t toskavel_gameview_map_blocked(const toskavel_frontend_session* fs, const toskavel_hud* hud) {
    if (!session_open(fs)) return 0;
    return toskavel_hud_blocks_map_input(hud) || toskavel_frontend_session_banner_up(fs) ||
                   toskavel_frontend_session_modals_up(fs) || toskavel_frontend_session_is_paused(fs) ||
                   toskavel_frontend_session_is_defeated(fs)
               ? 1
               : 0;
}

void toskavel_gameview_auto_confirm(toskavel_frontend_session* fs, toskavel_hud* hud) {
    if (!session_open(fs)) return;
    // Either confirmation may succeed; the HUD is synced once if any did.
    bool confirmed = false;
    const toskavel_seats* seats = fs->session.seats;
    // One person at the machine (or none) has nobody to hide the screen from.
    if (seats != nullptr && toskavel_seats_alive_human_count(seats) <= 1 && toskavel_frontend_session_banner_up(fs) &&
        toskavel_frontend_session_confirm(fs))
        confirmed = true;
    // Notices the HUD has no dialog for would otherwise wait for nothing.
    if (toskavel_frontend_session_modals_up(fs) && !toskavel_hud_blocks_map_input(hud) &&
        toskavel_frontend_session_confirm(fs))
        confirmed = true;
    if (hud != nullptr && confirmed) toskavel_hud_sync(hud, fs);
}

void toskavel_gameview_banner_presented(toskavel_gameview_banner_seen* seen, int32_t banner_up, uint64_t now) {
    if (seen == nullptr) return;
    // The banner coming down resets the record, so the next banner is timed from its own first
    // present.
    if (!banner_up) {
        toskavel_gameview_banner_forget(seen);
    } else if (!seen->shown) {
        seen->shown = 1;
        seen->shown_at = now;
    }
}

void toskavel_gameview_banner_forget(toskavel_gameview_banner_seen* seen) {
    // Resets to shown 0 and shown_at 0.
    if (seen != nullptr) *seen = toskavel_gameview_banner_seen{};
}

int32_t toskavel_gameview_banner_press_counts(const toskavel_gameview_banner_seen* seen, uint32_t pressed_at,
                                              uint64_t now) {
    // A banner never presented lets no press through.
    if (seen == nullptr || !seen->shown) return 0;
    return made_a_guard_after(seen->shown_at, pressed_at, now) ? 1 : 0;
}

void toskavel_gameview_turn_presented(toskavel_gameview_turn_seen* seen, int32_t in_play, int32_t turn, int32_t side,
                                      uint64_t now) {
    if (seen == nullptr) return;
    // The reset comes first, so a present for a new turn that is already in play marks it shown in
    // the same call.
    if (seen->turn != turn || seen->side != side) *seen = toskavel_gameview_turn_seen{0, turn, side, 0};
    // While the banner is up (in_play 0), the turn stays unseen and its guard has not started.
    if (in_play && !seen->shown) {
        seen->shown = 1;
        seen->shown_at = now;
    }
}

int32_t toskavel_gameview_turn_press_counts(const toskavel_gameview_turn_seen* seen, int32_t turn, int32_t side,
                                            uint32_t pressed_at, uint64_t now) {
    // A press checked against a different turn or side than the one noted counts for nothing.
    if (seen == nullptr || !seen->shown || seen->turn != turn || seen->side != side) return 0;
    return made_a_guard_after(seen->shown_at, pressed_at, now) ? 1 : 0;
}
