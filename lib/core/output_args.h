// The outputs a command line names, found before the line is read: every
// word that the program's parser takes for an output's option, or that
// only looks like one (the option written with its value after "=", the
// beginning of its name, one dash, other letter case), gives its value as
// an output, so that the program's lines, a refusal of the line itself
// included, are kept out of each output's file whichever spelling the
// parser then takes or refuses. Nothing here allocates beyond one list of
// the line's length for the duration of a call; the caller owns argv.
#pragma once

#include <cstddef>
#include <cstdint>

// An option of `toskavel_output_option`: "-" as its value is standard
// output.
inline constexpr uint32_t TOSKAVEL_OUTPUT_DASH_IS_STDOUT = 1;
// An option of `toskavel_output_option`: the option without a value (the
// last word of the line) is standard output.
inline constexpr uint32_t TOSKAVEL_OUTPUT_BARE_IS_STDOUT = 2;

// One output option of a program: its name as the parser takes it, whole
// and with its dashes ("--save"), or null for an output that is the line's
// last word (a program's one positional output; no word: none, or standard
// output with TOSKAVEL_OUTPUT_BARE_IS_STDOUT); flags of the options above.
struct toskavel_output_option {
    const char* name;
    uint32_t flags;
};

// The outputs argv[1..argc-1] names for the options, in the order of the
// line ("/dev/stdout" where a value stands for standard output), into
// out[0..cap-1]; the number found (at most cap). A word counts for an
// option when, after its one or two leading dashes and up to an "=", it is
// a non-empty beginning of the option's name in any ASCII letter case; the
// value is what follows the "=", else (no "=", or nothing after it) the next
// word, and where that word is a lone "=" the word after it as well. An
// empty value is no output. Every word is looked at, also one that follows
// an option as its value, so that no way the parser pairs the words hides
// an output.
size_t toskavel_output_args_find(int argc, const char* const* argv, const toskavel_output_option* options,
                                 size_t option_count, const char** out, size_t cap);

// Finds the outputs and keeps the program's lines out of them
// (toskavel_file_write_keep_outputs_whole). Called first thing in main,
// before anything of the line is read or said.
void toskavel_output_args_keep_whole(int argc, const char* const* argv, const toskavel_output_option* options,
                                     size_t option_count);
