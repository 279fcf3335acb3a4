// The art of the eight side colours, by colour (0 white, 1 yellow, 2
// orange, 3 red, 4 green, 5 blue, 6 cyan, 7 black): the name a side record
// spells the colour with, and the data-root paths of the colour's flag
// discs, its army sheet (what a side of the colour falls back to), and the
// base and crest painted into its cell of the shield sheet. The in-game art
// and the setup screen's art both read them from here.
#pragma once

#include <cstdint>

struct toskavel_colour_art {
    const char* name;
    const char* flag_discs;
    const char* army_sheet;
    const char* shield_base;
    const char* shield_crest;
};

inline constexpr int32_t TOSKAVEL_COLOURS = 8;

inline constexpr toskavel_colour_art TOSKAVEL_COLOUR_ART[TOSKAVEL_COLOURS] = {
    {"WHITE", "flags/whibdisc.pcx", "army/lightinf.pcx", "shield/bwhite.pcx", "shield/credlion.pcx"},
    {"YELLOW", "flags/yelldisc.pcx", "army/elfarch.pcx", "shield/byellow.pcx", "shield/cblaksun.pcx"},
    {"ORANGE", "flags/orngdisc.pcx", "army/heavyinf.pcx", "shield/borange.pcx", "shield/cblkeagl.pcx"},
    {"RED", "flags/reddisc.pcx", "army/giants.pcx", "shield/bred.pcx", "shield/cyellion.pcx"},
    {"GREEN", "flags/grndisc.pcx", "army/wolfrdr.pcx", "shield/bgreen.pcx", "shield/cwhibow.pcx"},
    {"BLUE", "flags/bluedisc.pcx", "army/heavycav.pcx", "shield/bblue.pcx", "shield/cwhilion.pcx"},
    {"CYAN", "flags/cyandisc.pcx", "army/griffons.pcx", "shield/bcyan.pcx", "shield/cship.pcx"},
    {"BLACK", "flags/blckdisc.pcx", "army/skeleton.pcx", "shield/bblack.pcx", "shield/cwhiskul.pcx"},
};
