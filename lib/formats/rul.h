// Parser for the game's rules texts (".rul" files and the campaigns'
// "Rules%d.ini"): bracketed section headers and key=value lines whose values
// are integers, pairs, dice, On/Off switches or words. The grammar is strict:
// the first line it does not understand fails the whole text, so a broken
// rules file is reported and never half-applied.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/error.h"

// Value types, by the form of the value text.
enum : uint32_t {
    TOSKAVEL_RUL_INTEGER = 0,  // -12           a
    TOSKAVEL_RUL_PAIR = 1,     // 5,-3          a, b
    TOSKAVEL_RUL_DICE = 2,     // 2d6+1         a count, b sides, c modifier
    TOSKAVEL_RUL_ON_OFF = 3,   // On / Off      a = 1 / 0
    TOSKAVEL_RUL_WORD = 4,     // 1..63 letters word
};

struct toskavel_rul_numbers {
    int64_t a;
    int64_t b;
    int64_t c;
};

struct toskavel_rul_value {
    uint32_t type;
    union {
        toskavel_rul_numbers num;
        char word[64];
    };
};

struct toskavel_rul_entry {
    char key[64];
    toskavel_rul_value value;
};

struct toskavel_rul_section {
    char name[32];
    toskavel_rul_entry* entries;
    size_t count;
};

// A parsed text: sections in file order, each with its entries in file order.
// Repeated section names stay separate sections.
struct toskavel_rul {
    toskavel_rul_section* sections;
    size_t count;
};

// Parses length bytes of text (not necessarily NUL-terminated) into out,
// which is cleared first and left empty on failure. TOSKAVEL_INVALID for null text or out,
// or for the first line that breaks the grammar (its 1-based number goes to
// error_line when given); TOSKAVEL_NO_MEMORY when memory runs out (error_line stays 0).
toskavel_status toskavel_rul_parse(const char* text, size_t length, toskavel_rul* out, int32_t* error_line);

// Frees everything the document holds and empties it; null is ignored.
void toskavel_rul_free(toskavel_rul* rul);

// The value of the first entry named key in the sections named section, in
// file order; both compared ASCII case-insensitively. Null when not found or
// for any null argument.
const toskavel_rul_value* toskavel_rul_lookup(const toskavel_rul* rul, const char* section, const char* key);
