// Command-line words of toskavel-scn: whole decimal numbers, map
// coordinates, computer side lists and the options of the headless turn
// loop. Every number is range-checked; text that is no number is refused,
// never read as 0.
#pragma once

#include <cstdint>

// The whole text is a base-10 integer with an optional sign, without
// leading blanks and without overflow of 64 bits.
bool toskavel_scn_parse_long_full(const char* text, int64_t* out);
// A map coordinate: decimal digits only, at most 4294967295.
bool toskavel_scn_parse_coord(const char* text, uint32_t* out);
// Side ids 1..7 separated by single commas, no empty item; bit s of the
// mask is set for side s.
bool toskavel_scn_parse_side_list(const char* text, uint32_t* mask_out);

inline constexpr int32_t TOSKAVEL_SCN_MAX_SIDE = 7;
inline constexpr int32_t TOSKAVEL_SCN_MIN_DIFFICULTY = 1;
inline constexpr int32_t TOSKAVEL_SCN_MAX_DIFFICULTY = 3;

// What `toskavel-scn DIR --turns N [options]` asks for.
struct toskavel_scn_turn_options {
    const char* folder;
    int32_t turns;     // side-turns to run; a negative N is raised to 0
    uint32_t ai_mask;  // bit s: side s is played by the computer
    int32_t difficulty;
    int diplomacy;
    const char* load;  // each null when not given
    const char* save;
    const char* preset;
    const char* data;
    const char* rules;
};

// Reads argv[1] (the folder), argv[2] ("--turns"), N and the options.
// False on a usage error, after printing the option's own message (if it
// has one) to standard error; the caller then prints the usage.
bool toskavel_scn_parse_turn_options(int argc, char** argv, toskavel_scn_turn_options* out);
