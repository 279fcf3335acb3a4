// File reading and writing shared by the tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Reads a whole regular file into out. Anything else (a directory, a pipe,
// a file that shrinks while read, a failed allocation) is a read failure.
// The buffer behind out is never empty, so its data pointer is never null.
bool toskavel_tool_read_whole(const char* path, std::vector<uint8_t>& out);
bool toskavel_tool_read_whole(const char* path, std::vector<char>& out);

// Writes bytes to a file through a fresh temporary file in the same folder
// that is flushed to disk and then renamed over the path, so the old file
// stays whole until the new one is complete (also when the path is the file
// the bytes were read from). A new file gets the usual permissions (0666
// less the umask), a replaced one keeps its own. False when anything fails;
// the temporary is removed then.
bool toskavel_tool_write_atomic(const char* path, const uint8_t* data, size_t size);
