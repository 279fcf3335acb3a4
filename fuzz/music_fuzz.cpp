// The music stream on arbitrary bytes: the search for the end of the last
// Ogg page reads them, then vorbisfile opens them through the decoder's own
// file callbacks, which end the file there (a memory file here), and up to
// 16 buffers of the track are decoded ahead, resampled and mixed. Sixteen
// buffers play a short track (the short seeds last a quarter of a second)
// to its end or round its loop at every device rate; each frame costs the
// same, so a longer play only slowed every input down. Inputs reach 128 KiB
// (music_fuzz.options): forged page headers overlapping one another fit
// whole behind a track only past a page's 64 KiB, and the search for the
// last page must still checksum at most four times the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/sound/mixer.h"
#include "engine/sdl/sound/music.h"

// libvorbisfile 1.3.7 leaks 8 bytes inside ov_open_callbacks on some
// chained files whose later link has broken headers (the open is refused);
// the leak is the library's. Blocks that libvorbisfile itself allocates
// are therefore not reported (its code keeps no frame pointers, so their
// stacks end inside it). A decoder, a file or a Vorbis set-up (allocated by
// libvorbis) that this module fails to free is still reported.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libvorbisfile.so\n";
}

extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_options() {
    return "print_suppressions=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static toskavel_music music;
    static toskavel_mixer mixer;
    static int16_t chunk[1024 * 2];
    static int16_t out[1024 * 2];
    if (size < 2) return 0;
    // The first byte picks the device rate and the loop flag.
    const uint32_t rates[4] = {22050, 44100, 48000, 8000};
    toskavel_music_init(&music, rates[data[0] & 3]);
    toskavel_mixer_init(&mixer, music.rate, 4);
    std::vector<uint8_t> copy(data + 1, data + size);
    FILE* file = fmemopen(copy.data(), copy.size(), "rb");
    if (!file) return 0;
    if (toskavel_music_open_file(&music, file, 1, data[0] & 4) != TOSKAVEL_OK) return 0;
    if (toskavel_music_stream_search_checked(music.stream) > 4 * copy.size()) std::abort();
    for (int i = 0; i < 16 && toskavel_music_playing(&music); ++i) {
        uint64_t got = 0;
        toskavel_music_decode(&music);
        toskavel_music_render(&music, chunk, 1024, &got);
        toskavel_mixer_render(&mixer, chunk, got, out, 1024);
    }
    toskavel_music_close(&music);
    return 0;
}
