// The game's screens as a flat table built from a parsed TAMB UI resource:
// up to 144 screens sharing one pool of 16,384 widget nodes, each node with
// its absolute rectangle in the 640x480 space, that rectangle clamped to the
// space, an optional payload inside the resource buffer, a parent and a
// depth. Lookup by id, hit testing and payload labels; plus the small
// rectangle helpers of the 640x480 space. Never reads files, never draws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/error.h"
#include "lib/draw/ui_rect.h"
#include "lib/formats/tamb_res.h"

constexpr uint64_t TOSKAVEL_UI_MAX_SCREENS = 144;
constexpr int32_t TOSKAVEL_UI_MAX_NODES = 16384;

struct toskavel_ui_screen {
    uint64_t section;
    uint64_t blob_offset;
    uint64_t blob_size;
    int32_t x, y, w, h;
    int32_t first_node;
    int32_t node_count;
};

struct toskavel_ui_node {
    uint32_t fields[11];
    uint32_t node_class;
    uint32_t id;
    uint32_t font_id;
    uint32_t align;  // 0 left, 1 centre, 2 right (classes 18 and 19 only)
    toskavel_ui_rect rect;
    toskavel_ui_rect clip;
    uint64_t payload_offset;
    uint64_t payload_size;
    int32_t parent;
    int32_t depth;
};

// Length of the payload that follows a node record: the node, the bytes
// after the record and how many there are up to the end of the screen data.
using toskavel_ui_payload_fn = uint64_t (*)(const toskavel_ui_node* node, const uint8_t* after, uint64_t available,
                                            void* user);

struct toskavel_ui_payload_hook {
    toskavel_ui_payload_fn fn;
    void* user;
};

// Too large for a stack: allocate it on the heap.
struct toskavel_ui {
    const toskavel_tamb_res* res;
    toskavel_ui_screen screens[TOSKAVEL_UI_MAX_SCREENS];
    uint64_t screen_count;
    toskavel_ui_node nodes[TOSKAVEL_UI_MAX_NODES];
    int32_t node_count;
    int32_t truncated;
};

// 3 for a null table or resource; else clears the table, builds every
// screen and returns 0 (also when a capacity was reached: `truncated`).
// The resource and its buffer must outlive every use of the table.
toskavel_status toskavel_ui_build(toskavel_ui* ui, const toskavel_tamb_res* res, const toskavel_ui_payload_hook* hook);

const toskavel_ui_screen* toskavel_ui_find_section(const toskavel_ui* ui, uint64_t section);
const toskavel_ui_node* toskavel_ui_find_node(const toskavel_ui* ui, const toskavel_ui_screen* screen, uint32_t id);
// Pool index of the deepest node under the (clamped) point, the highest
// index among equally deep ones; -1 for none.
int32_t toskavel_ui_hit(const toskavel_ui* ui, const toskavel_ui_screen* screen, int32_t x, int32_t y);
// 3 for a null pointer or cap 0; else buf is "" first, then 0 with the
// label (first printable run of 3 or more ended by a NUL in the payload)
// cut to cap - 1, or 1 when there is none.
toskavel_status toskavel_ui_node_label(const toskavel_ui* ui, const toskavel_ui_node* node, char* buf, size_t cap);

toskavel_ui_rect toskavel_ui_clamp_rect(toskavel_ui_rect rect);
void toskavel_ui_clamp_point(int32_t* x, int32_t* y);
int32_t toskavel_ui_align_x(int32_t x, int32_t w, uint32_t align);
toskavel_ui_rect toskavel_ui_node_aligned_rect(const toskavel_ui_node* node, int32_t text_w);

// The payload lengths of the game's widget classes.
uint64_t toskavel_ui_s_m3_02b_payload(const toskavel_ui_node* node, const uint8_t* after, uint64_t available,
                                      void* user);
