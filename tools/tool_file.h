// File reading and writing shared by the tools, and their messages about
// files and folders that do not open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The largest file a dump tool or viewer reads: far above any file of the
// game's data, far below what would exhaust memory.
inline constexpr uint64_t TOSKAVEL_TOOL_MAX_INPUT = uint64_t{64} << 20;

// Reads a whole regular file of at most max_size bytes into out, through the
// library's reader (nothing blocks on a pipe, nothing is allocated for a file
// above the limit). Anything else (a directory, a pipe, a larger file, a file
// that shrinks while read, a failed allocation) is a read failure. The
// buffer behind out is never empty, so its data pointer is never null.
// On failure *why (when given) holds the reason as messages show it ("not a
// regular file", "No such file or directory", "too large: N bytes, at most M").
bool toskavel_tool_read_whole(const char* path, uint64_t max_size, std::vector<uint8_t>& out,
                              std::string* why = nullptr);
bool toskavel_tool_read_whole(const char* path, uint64_t max_size, std::vector<char>& out, std::string* why = nullptr);

// A name (a path, an argument) as the tools' messages and reports show it:
// its control bytes escaped (toskavel_text::escaped); null shows as "".
std::string toskavel_tool_shown(const char* name);

struct toskavel_vfs;

// Opens an index on a data root (no overlay). On failure prints
// "PROG: cannot open data root 'ROOT': WHY" on standard error, WHY as the
// engine explains a data root that does not open (the system's reason, or the
// folder inside that could not be read and why), and gives null.
toskavel_vfs* toskavel_tool_open_root(const char* prog, const char* root);

struct toskavel_scenario;

// Opens a scenario folder. On failure prints "PROG: cannot open 'DIR': WHY"
// on standard error, WHY as the engine explains a scenario that does not
// open (the folder's own fault, a folder inside it, or the map file named
// with what is wrong with it), and gives null. The caller closes the
// scenario.
toskavel_scenario* toskavel_tool_open_scenario(const char* prog, const char* folder);

// Writes bytes to an output a person names (toskavel_file_write_output): a
// path naming one of the program's descriptors (/dev/stdout, /dev/fd/3, a
// link to one, the file standard output goes to) gets them into that
// descriptor where it stands, a regular file behind it ending where they end
// (TOSKAVEL_FILE_WRITE_ENDS_FILE; one opened for appending is never cut); a new or regular file (or the file a link
// names) is replaced whole through a temporary in its folder, flushed and
// renamed into place, keeping its permissions (0666 less the umask when new);
// a character device or a pipe (/dev/null, /dev/full, a terminal, a named
// pipe someone reads) is written into as it is; anything else (a folder, a
// socket, another process's descriptor in /proc that is a regular file) is
// refused. A file-size limit or a reader that leaves fails the write without
// ending the program. False when anything fails, with the errno that says why
// in *error_out (optional; toskavel_file_write_error_text words it); a
// temporary is removed then.
bool toskavel_tool_write_output(const char* path, const uint8_t* data, size_t size, int* error_out = nullptr);

// Whether an output a person names can be known before anything is made for
// it never to take the write toskavel_tool_write_output would make
// (toskavel_file_write_output_refusal); then says "PROG: cannot write
// 'PATH': WHY", the words of a write that fails. False for a null path.
bool toskavel_tool_output_refused(const char* prog, const char* path);

// Standard output as the tools print their reports to it: the stream is
// replaced by one over descriptor 1 that keeps the errno of the first write
// that failed, since the C library forgets it once the buffer is dropped.
// SIGPIPE is ignored from then on, so a reader that leaves is told like a
// full disk (toskavel_tool_end) and the run still writes the outputs it was
// asked for. Call first thing in main.
void toskavel_tool_watch_stdout();

// Flushes standard output. When anything printed to it could not be written
// (a full disk, a reader that left: "Broken pipe"),
// prints "PROG: cannot write the report to standard output: WHY" on standard
// error and gives 1 for a run that would have ended with 0; otherwise gives
// status unchanged.
int toskavel_tool_end(const char* prog, int status);
