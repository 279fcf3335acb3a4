// Names as messages should show them, decided independently of toskavel by
// /usr/bin/python3 (escape_model.py): Python's strict UTF-8 decoder finds the
// characters and the Unicode database the control characters, which are
// written as \n, \r, \t or \xHH per byte; bytes of no character from 0x80 to
// 0x9f as \xHH; everything else as it is.
#pragma once

#include <string>
#include <vector>

namespace toskavel_test {

// The names as shown, in order; throws when Python cannot be run.
std::vector<std::string> escaped_by_python(const std::vector<std::string>& names);

}  // namespace toskavel_test
