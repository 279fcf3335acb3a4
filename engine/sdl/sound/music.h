// The music stream: one Ogg Vorbis track ("MUSIC/Track%02d.ogg" in the data
// root). A decoder (toskavel_music_stream) owns the file and the
// libvorbisfile handle and decodes ahead into a ring of source frames; the
// music record resamples that ring to the device rate in 16.16 fixed point.
// All file work (opening, decoding, the rewind of a looping track) happens on
// the thread that opens the decoder and afterwards on the decoder's helper
// thread, never in render, so render can run on the audio thread under the
// device lock. Needs libvorbisfile but not SDL.
#pragma once

#include <cstdint>
#include <cstdio>

#include "lib/core/error.h"

struct toskavel_vfs;

// Source frames decoded ahead: about 0.37 s at 44,100 Hz, far more than a
// rewind or a busy machine delays the helper thread, which refills the ring
// once half of it has been played.
inline constexpr uint64_t TOSKAVEL_MUSIC_RING_FRAMES = 16384;
// Largest music file opened. An open reads the file at most once, looking
// for the end of its last Ogg page, and checksums at most four times its
// bytes, so the cap bounds the time a long damaged tail can add before the
// first sound; 32 MiB still holds 20 minutes at 192 kbit/s or 9 at the
// highest quality, longer than any game's track.
inline constexpr uint64_t TOSKAVEL_MUSIC_MAX_FILE = uint64_t{32} << 20;

// The decoder: the open file, the libvorbisfile handle, the ring and, once
// started, the helper thread. Whoever opened it owns it and frees it with
// toskavel_music_stream_free, until it is attached to a music record, which
// then owns it.
struct toskavel_music_stream;

struct toskavel_music {
    uint32_t rate;  // device rate
    uint32_t loop;
    uint32_t paused;
    uint32_t playing;
    int32_t track;
    uint32_t source_rate;
    uint32_t source_channels;
    uint64_t position;              // 16.16 source frames since the track's first
    toskavel_music_stream* stream;  // owned, null when idle
};

// Opens the regular file at path (TOSKAVEL_IO when it cannot be opened, read
// or is no regular file, TOSKAVEL_OVERRUN above TOSKAVEL_MUSIC_MAX_FILE) and
// its Vorbis stream (TOSKAVEL_INVALID when it is none, or when a further
// link differs from the first in rate or channels), then fills the ring.
// Whatever follows the file's last whole Ogg page is ignored, and so is
// whatever follows a long run of forged page headers (overlapping ones that
// would cost more checksums than the bound). *out is written only on
// success.
toskavel_status toskavel_music_stream_open(const char* path, int32_t loop, toskavel_music_stream** out);
// As above on an already opened file, which the decoder owns from here on
// (closed on every path); the fuzz target feeds memory this way.
toskavel_status toskavel_music_stream_open_file(FILE* file, int32_t loop, toskavel_music_stream** out);
// Resolves "MUSIC/Track%02d.ogg" through the data-root index and opens it.
toskavel_status toskavel_music_stream_open_track(const toskavel_vfs* vfs, int32_t track, int32_t loop,
                                                 toskavel_music_stream** out);
// Decodes on the calling thread until the ring is full or the track ended.
// Does nothing once the helper thread runs: it alone decodes then.
void toskavel_music_stream_decode(toskavel_music_stream* stream);
// Starts the helper thread that keeps the ring full; TOSKAVEL_NO_MEMORY
// when no thread can be made.
toskavel_status toskavel_music_stream_start(toskavel_music_stream* stream);
// Vorbis reads made so far, reads, seeks and tells of the file, and the
// bytes read from it.
uint64_t toskavel_music_stream_decode_calls(const toskavel_music_stream* stream);
uint64_t toskavel_music_stream_file_calls(const toskavel_music_stream* stream);
uint64_t toskavel_music_stream_file_bytes(const toskavel_music_stream* stream);
// Bytes checksummed at the open while looking for the last whole page: at
// most four times the bytes the search had read when it stopped.
uint64_t toskavel_music_stream_search_checked(const toskavel_music_stream* stream);
// Stops the helper thread and closes the file. Accepts null.
void toskavel_music_stream_free(toskavel_music_stream* stream);

void toskavel_music_init(toskavel_music* music, uint32_t rate);
toskavel_status toskavel_music_track_path(int32_t track, char* buffer, uint64_t size);
// Makes stream (null: none) the music's, from its first frame, with track
// and loop, and returns the decoder it replaces for the caller to free. No
// file work and no waiting: safe under the device lock.
toskavel_music_stream* toskavel_music_attach(toskavel_music* music, toskavel_music_stream* stream, int32_t track,
                                             int32_t loop);
// Open, attach and free the replaced decoder, all on the calling thread.
// A failure leaves the music idle with track and loop stored.
toskavel_status toskavel_music_open(toskavel_music* music, const char* path, int32_t track, int32_t loop);
toskavel_status toskavel_music_open_file(toskavel_music* music, FILE* file, int32_t track, int32_t loop);
toskavel_status toskavel_music_play_track(toskavel_music* music, const toskavel_vfs* vfs, int32_t track, int32_t loop);
toskavel_status toskavel_music_next_track(toskavel_music* music, const toskavel_vfs* vfs);
// toskavel_music_stream_decode on the attached decoder.
void toskavel_music_decode(toskavel_music* music);
// Writes up to frames stereo frames from the ring; *produced says how many.
// Fewer than asked while the track still plays means the decoder is behind.
toskavel_status toskavel_music_render(toskavel_music* music, int16_t* out, uint64_t frames, uint64_t* produced);
void toskavel_music_close(toskavel_music* music);
void toskavel_music_reset(toskavel_music* music);
void toskavel_music_set_loop(toskavel_music* music, int32_t loop);
void toskavel_music_set_paused(toskavel_music* music, int32_t paused);
int32_t toskavel_music_playing(const toskavel_music* music);
int32_t toskavel_music_available(void);
