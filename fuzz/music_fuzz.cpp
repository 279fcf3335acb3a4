// The music stream on arbitrary bytes: vorbisfile opens them through the
// decoder's own file callbacks (a memory file here), and up to 64 buffers of
// the looping track are decoded ahead, resampled and mixed.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/sound/mixer.h"
#include "engine/sdl/sound/music.h"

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
    for (int i = 0; i < 64 && toskavel_music_playing(&music); ++i) {
        uint64_t got = 0;
        toskavel_music_decode(&music);
        toskavel_music_render(&music, chunk, 1024, &got);
        toskavel_mixer_render(&mixer, chunk, got, out, 1024);
    }
    toskavel_music_close(&music);
    return 0;
}
