// The one atomic file writer of the project: the bytes go to a fresh
// temporary in the target's folder, are flushed to disk and renamed over the
// target, so the old file stays whole until the new one is complete (also
// when the target is the file the bytes were read from). A new file gets
// the usual permissions (0666 less the umask), a replaced one keeps its own.
// A path that is a symbolic link stays a link: the file it names is the one
// replaced; a link in /proc (a descriptor's) is never followed to the name
// /proc shows, since that may be another file or none. A file-size limit
// (SIGXFSZ) does not end the program: the write fails like any other.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/core/error.h"

// TOSKAVEL_INVALID for a null or empty path, null data with a size, or a
// target that is a device, a pipe or a link in /proc (TOSKAVEL_IO and
// TOSKAVEL_FILE_WRITE_OTHER_PROCESS for another process's descriptor);
// TOSKAVEL_NO_MEMORY; TOSKAVEL_IO for any other failure. error_out (optional) gets the errno that says why, or 0.
// The temporary is removed whenever the write fails. new_file_mode, when
// not 0, is the mode of a file that did not exist yet (a file that holds
// what only its user should read) instead of 0666 less the umask.
toskavel_status toskavel_file_write_atomic(const char* path, const uint8_t* data, size_t size, int* error_out = nullptr,
                                           uint32_t new_file_mode = 0);

// The name every temporary of the writer starts with, followed by six
// characters mkstemp chose: a leftover of a killed program can be told by it.
inline constexpr const char TOSKAVEL_FILE_WRITE_TEMP_PREFIX[] = ".toskavel-save-";

// Writes into the character device or pipe at path as it is (a terminal,
// /dev/null, a pipe someone reads), never replacing it: the same statuses
// as above, the errno in *error_out (optional; 0 on success). A pipe
// without a reader blocks until one comes; a reader that leaves (EPIPE) or
// a file-size limit (EFBIG) fails the write without ending the program.
toskavel_status toskavel_file_write_stream(const char* path, const uint8_t* data, size_t size,
                                           int* error_out = nullptr);

// What *error_out holds for a named descriptor that is open, but not for
// writing (no errno says that).
inline constexpr int TOSKAVEL_FILE_WRITE_NOT_WRITABLE = -1;
// What *error_out holds for a path in /proc that names a descriptor of
// another process: the file behind it is neither replaced nor written into.
inline constexpr int TOSKAVEL_FILE_WRITE_OTHER_PROCESS = -2;

// Notes which descriptors are open before the program opens any
// of its own: it runs by itself before main, so that a descriptor a shell
// left closed and a file the program opened later got the number of is
// never taken for the one the user named. Again only where a test opens
// descriptors of its own and names them: that starts the run anew, so the
// writes with TOSKAVEL_FILE_WRITE_REPLACE_PREVIOUS before it are forgotten
// (each test a clean start, also where a descriptor's number and inode come
// back in a later test).
void toskavel_file_write_note_descriptors();

// Whether descriptor fd is open and was open as the program started. A
// standard stream the program was started without is given /dev/null
// before main, so that what is printed there is dropped; a program that
// must say it could not print (a report on standard output) asks this.
bool toskavel_file_write_open_at_start(int fd);

// The process's own descriptor a path names: "/dev/stdin", "/dev/stdout",
// "/dev/stderr", "/dev/fd/N", "/proc/self/fd/N", "/proc/thread-self/fd/N",
// "/proc/<its pid>/fd/N" (or a task of it), a symbolic link to one of these
// (followed by name, link by link), or 1 for any path that is the same file
// as standard output (stat against fstat, never an open: a pipe of another
// user cannot be opened again by name); -1 for any other path, such as
// another name of a file opened on some other descriptor, which is a file
// like any other. Opened by name, these lead through /proc to the file
// behind the descriptor, which must not be replaced (a shell's ">>" or
// "2>>" log would lose its earlier lines), nor a file made from the name
// /proc shows for a removed one.
int toskavel_file_write_descriptor_of(const char* path);

// Writes into descriptor fd where it stands: after what a shell wrote there
// before, at the end of a file opened for appending, at the offset of one
// opened for reading and writing. EBADF for one closed at the start (or
// since), TOSKAVEL_FILE_WRITE_NOT_WRITABLE for one open only for reading; a
// reader that has gone (EPIPE) or a file-size limit (EFBIG) fails the write
// without ending the program. TOSKAVEL_IO for every failure, the errno in
// *error_out (optional; 0 on success).
toskavel_status toskavel_file_write_descriptor(int fd, const uint8_t* data, size_t size, int* error_out = nullptr);

// An option of toskavel_file_write_output: a named pipe is refused (EINVAL)
// rather than written into, for an output that must not wait for a reader
// who may never come.
inline constexpr uint32_t TOSKAVEL_FILE_WRITE_NO_FIFO = 1;
// An option of toskavel_file_write_output for a file that must hold one
// output only (a saved game written again and again): in one of the
// process's descriptors on a regular file, each write with it replaces
// what the earlier ones put there (the file is cut back to where the first
// began and written from there; bytes before that stay), and the file ends
// where the write ends, the first one's included (a file opened for
// appending is not cut behind a write: what another program appends after
// it stays until the next write with the option); a pipe or a socket,
// which cannot take bytes back, takes the first that went in whole only
// and refuses the next with TOSKAVEL_FILE_WRITE_TAKEN. Elsewhere nothing
// changes.
inline constexpr uint32_t TOSKAVEL_FILE_WRITE_REPLACE_PREVIOUS = 2;
// What *error_out holds for a pipe or socket that already took a write
// with TOSKAVEL_FILE_WRITE_REPLACE_PREVIOUS.
inline constexpr int TOSKAVEL_FILE_WRITE_TAKEN = -3;
// An option of toskavel_file_write_output for an output written once (a
// report, a picture): in one of the process's descriptors on a regular
// file, the file ends where the write ends, as a save's does (`1<> F` over
// a longer F holds the output alone, no old bytes behind it); what stood
// before the descriptor's place stays. A file opened for appending is
// never cut: the write lands at its end, so its earlier lines stay, and so
// does whatever another program appends after it. Elsewhere nothing
// changes.
inline constexpr uint32_t TOSKAVEL_FILE_WRITE_ENDS_FILE = 4;

// Where in its file a write into the descriptor a path names would go (the
// file's end for one opened for appending), for one of the process's
// descriptors (toskavel_file_write_descriptor_of) on a regular file; -1
// for any other path.
int64_t toskavel_file_write_descriptor_place(const char* path);

// Whether a write to the output path goes into standard output's file or
// pipe: a name of descriptor 1 (toskavel_file_write_descriptor_of), or of
// another of the process's descriptors on the same file or pipe.
bool toskavel_file_write_reaches_stdout(const char* path);

// The same for standard error's file or pipe: a name of descriptor 2, or of
// another of the process's descriptors on the same file or pipe.
bool toskavel_file_write_reaches_stderr(const char* path);

// Keeps the program's own lines out of every output a command line names
// (a null or empty path is no output): when an output reaches standard
// output, the reports printed there (stdout) go to standard error; when one
// reaches standard error, the messages (stderr, and what the libraries
// print there) go to standard output; a line whose only places are the
// outputs', or a closed standard output, is dropped. The lines move once,
// as for the outputs together. Only the C streams move: each output still
// goes into the descriptor it names. A path that is the regular file
// standard error is open on, by its own name, counts as standard error's: a
// run refused before it replaces that file leaves it whole. Called first
// thing (toskavel_output_args_keep_whole), before the line is read and
// anything about it is said, so that a refusal at the start leaves the
// files as they were; the exit status is what still tells a failure.
void toskavel_file_write_keep_outputs_whole(const char* const* paths, size_t count);

// Only tests set this: called, when set, after an output's path was looked
// at and before it is opened, to change what the path names in between.
inline void (*toskavel_file_write_between_look_and_open)(const char* path) = nullptr;

// Writes to an output a person names: a path naming one of the process's
// descriptors (toskavel_file_write_descriptor_of) into that descriptor, a
// new or regular file (or a link to one) through the atomic writer, a
// character device or pipe (a terminal, /dev/null, /dev/full, a pipe someone
// reads, another process's descriptor that is one) into it as it is,
// anything else (a folder, a socket, a block device, a regular file behind
// another process's descriptor in /proc) refused and left alone (EISDIR for
// a folder, TOSKAVEL_FILE_WRITE_OTHER_PROCESS for another process's
// descriptor, else EINVAL). What is opened decides, not what the path
// looked like before: a regular file found in place of a device or pipe is
// replaced whole, never written into. A descriptor that another program
// left non-blocking is waited on while it is full. `options`:
// TOSKAVEL_FILE_WRITE_NO_FIFO, TOSKAVEL_FILE_WRITE_REPLACE_PREVIOUS,
// TOSKAVEL_FILE_WRITE_ENDS_FILE or 0.
// TOSKAVEL_INVALID for EINVAL, TOSKAVEL_NO_MEMORY, else TOSKAVEL_IO, and
// *error_out as above.
toskavel_status toskavel_file_write_output(const char* path, const uint8_t* data, size_t size, int* error_out = nullptr,
                                           uint32_t options = 0);

const char* toskavel_file_write_error_text(int error_number);

// Why an output a person names can be known before anything is made for it
// to fail the write toskavel_file_write_output would make with these
// `options`, in the errno that write would give (toskavel_file_write_error_text
// words it): a named descriptor closed at the start (EBADF) or open only for
// reading (TOSKAVEL_FILE_WRITE_NOT_WRITABLE), a folder (EISDIR), a socket or
// block device (EINVAL, also a named pipe under TOSKAVEL_FILE_WRITE_NO_FIFO),
// a regular file behind another process's descriptor
// (TOSKAVEL_FILE_WRITE_OTHER_PROCESS), a link that cannot be followed, a
// name the system refuses, the temporary's in the file's folder included
// (ENAMETOOLONG), a file whose folder is not there (ENOENT, ENOTDIR), not
// the program's to write in (EACCES, EROFS) or marked immutable or
// append-only (EPERM), a file that cannot be replaced (EPERM: marked
// immutable or append-only, or another user's in a sticky folder that is
// not the program's, to a program without CAP_FOWNER), an empty name
// (ENOENT). 0 for anything else, a pipe whose reader may come later
// included, and whatever the system will not say (an access check that a
// system call filter answers EPERM or ENOSYS): what the write then finds
// is said when it fails. Called as a program starts, so that a run never
// ends by losing what it made.
int toskavel_file_write_output_refusal(const char* path, uint32_t options = 0);

// Removes from `folder` the writer's temporaries (TOSKAVEL_FILE_WRITE_TEMP_PREFIX
// and six characters) that a killed program left: regular files of this
// user, not links, last changed more than min_age seconds before `now`
// (seconds since the epoch), so that a write still going on is never
// touched. The number removed.
int32_t toskavel_file_write_sweep(const char* folder, int64_t now, int64_t min_age);
