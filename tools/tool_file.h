// File reading shared by the dump and view tools.
#pragma once

#include <cstdint>
#include <vector>

// Reads a whole regular file into out. Anything else (a directory, a pipe,
// a file that shrinks while read, a failed allocation) is a read failure.
// The buffer behind out is never empty, so its data pointer is never null.
bool toskavel_tool_read_whole(const char* path, std::vector<uint8_t>& out);
bool toskavel_tool_read_whole(const char* path, std::vector<char>& out);
