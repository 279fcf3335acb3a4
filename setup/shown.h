// Text from outside the wizard (a path built from HOME, a path from the
// environment, a library's error) as its messages on the terminal show it.
#pragma once

#include <string>
#include <string_view>

// The bytes a terminal acts on as C escapes, so that the text can neither
// recolour the terminal nor start a line that looks like the wizard's own:
// "\n", "\r", "\t", "\xHH" (lower-case hex) for every other byte below 32 and
// for 127; the C1 controls U+0080..U+009F written in UTF-8 as the escapes of
// both their bytes ("\xc2\x9b"), and a byte 0x80..0x9f that is no part of
// well-formed UTF-8 as its own escape. Everything else stays: printable
// ASCII, the backslash, every other UTF-8 character, stray bytes from 0xa0.
std::string shown_text(std::string_view text);
