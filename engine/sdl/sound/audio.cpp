/*
 * Runs one SDL output device whose callback builds each chunk in three layers: music is rendered
 * into the mix buffer, movie sound is added on top with saturation, and the mixer then renders its
 * effect voices over that. Main-thread calls wrap every access to the mixer, the music and the
 * movie ring in a scoped device lock. Starting music opens and decodes outside the lock, and a
 * replaced decoder is freed only after the lock is released. Open must succeed first; every other
 * call returns early while the device is 0.
 */
#include "engine/sdl/sound/audio.h"

#include <algorithm>
#include <cstring>

namespace {

// Holds the device lock for a scope.
class DeviceLock {
  public:
    // Locks on construction and unlocks on destruction; copying is deleted so one lock is never
    // released twice.
    explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) { SDL_LockAudioDevice(device_); }
    ~DeviceLock() { SDL_UnlockAudioDevice(device_); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

  private:
    SDL_AudioDeviceID device_;
};

// Clamps a sum to the 16-bit range, e.g. 30000 + 10000 = 40000 becomes 32767.
int16_t saturate(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// n is at most TOSKAVEL_AUDIO_CHUNK_FRAMES, so mix and movie_chunk hold it. Where music gave fewer
// frames than the movie, the movie sample is copied rather than added. E.g. m=100 and k=300:
// samples 0..199 are summed, samples 200..599 are copied, and m becomes 300.
void mix_chunk(toskavel_audio* a, int16_t* out, uint64_t n) {
    uint64_t m = 0;
    toskavel_music_render(&a->music, a->mix, n, &m);
    uint64_t k = 0;
    toskavel_movie_pcm_pop(&a->movie_pcm, a->movie_chunk, n, &k);
    if (k > 0) {
        for (uint64_t s = 0; s < 2 * k; ++s) {
            a->mix[s] = s < 2 * m ? saturate(int32_t{a->movie_chunk[s]} + a->mix[s]) : a->movie_chunk[s];
        }
        m = std::max(m, k);
    }
    // The mixer gets the m prepared frames as its base and writes all n output frames.
    toskavel_mixer_render(&a->mixer, a->mix, m, out, n);
}

}  // namespace

// SDL may call this with any byte length. Each frame is 4 bytes (two 16-bit channels), so 4096
// bytes are 1024 frames, mixed in pieces of at most one chunk.
void toskavel_audio_callback(void* userdata, uint8_t* stream, int length) {
    auto* a = static_cast<toskavel_audio*>(userdata);
    if (!stream || length <= 0) return;
    // Integer division drops a trailing partial frame.
    const uint64_t frames = static_cast<uint64_t>(length) / 4;
    if (!a) {
        // Without a record the device plays silence.
        std::memset(stream, 0, static_cast<size_t>(length));
        return;
    }
    auto* out = reinterpret_cast<int16_t*>(stream);
    for (uint64_t done = 0; done < frames;) {
        const uint64_t n = std::min(TOSKAVEL_AUDIO_CHUNK_FRAMES, frames - done);
        mix_chunk(a, out + 2 * done, n);
        done += n;
    }
}

// Any previous device is closed before the record is zeroed. Only 22050 is kept; any other rate
// asks for 44100.
toskavel_status toskavel_audio_open(toskavel_audio* audio, const toskavel_vfs* vfs, int32_t rate, int32_t voices) {
    if (!audio) return TOSKAVEL_INVALID;
    toskavel_audio_close(audio);
    *audio = {};
    audio->vfs = vfs;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return TOSKAVEL_IO;
    SDL_AudioSpec want{};
    want.freq = rate == 22050 ? 22050 : 44100;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    want.callback = toskavel_audio_callback;
    want.userdata = audio;
    SDL_AudioSpec have{};
    // Only the buffer size may differ from the request; SDL converts any other difference, so the
    // callback always sees signed 16-bit stereo.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device == 0) {
        // Balances the subsystem init when no device opens.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return TOSKAVEL_IO;
    }
    audio->spec = have;
    const auto obtained = static_cast<uint32_t>(have.freq);
    // The callback is not running yet: the device starts paused.
    toskavel_mixer_init(&audio->mixer, obtained, voices);
    toskavel_music_init(&audio->music, obtained);
    toskavel_movie_pcm_init(&audio->movie_pcm, obtained);
    audio->device = device;
    // Unpaused last, so the first callback finds the mixer, music, movie ring and device number
    // already set.
    SDL_PauseAudioDevice(device, 0);
    return TOSKAVEL_OK;
}

void toskavel_audio_close(toskavel_audio* audio) {
    if (!audio) return;
    if (audio->device != 0) {
        // After SDL_Quit the device is gone already; closing it again would
        // start SDL's audio bookkeeping anew.
        if (SDL_WasInit(SDL_INIT_AUDIO)) {
            SDL_CloseAudioDevice(audio->device);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        audio->device = 0;
    }
    toskavel_music_close(&audio->music);
    // Closing keeps the track in music; it is cleared here so a later open starts from no track.
    audio->music.track = 0;
}

// Returns -1 without a device, otherwise the mixer's result.
int32_t toskavel_audio_play_sound(toskavel_audio* audio, const toskavel_sample* sample, int32_t volume, int32_t loop) {
    if (!audio || audio->device == 0) return -1;
    DeviceLock lock(audio->device);
    return toskavel_mixer_play(&audio->mixer, sample, volume, loop);
}

toskavel_status toskavel_audio_open_music(const toskavel_vfs* vfs, int32_t track, int32_t loop,
                                          toskavel_music_stream** out) {
    if (!out) return TOSKAVEL_INVALID;
    *out = nullptr;
    if (!vfs) return TOSKAVEL_NOT_FOUND;
    toskavel_music_stream* stream = nullptr;
    toskavel_status st = toskavel_music_stream_open_track(vfs, track, loop, &stream);
    // The decoder thread starts only for a stream that opened.
    if (st == TOSKAVEL_OK) st = toskavel_music_stream_start(stream);
    if (st != TOSKAVEL_OK) {
        // Frees a partly opened stream, or does nothing when stream is still null.
        toskavel_music_stream_free(stream);
        return st;
    }
    *out = stream;
    return TOSKAVEL_OK;
}

// Takes ownership of stream in every case.
void toskavel_audio_attach_music(toskavel_audio* audio, toskavel_music_stream* stream, int32_t track, int32_t loop) {
    if (!audio || audio->device == 0) {
        toskavel_music_stream_free(stream);
        return;
    }
    toskavel_music_stream* old = nullptr;
    {
        DeviceLock lock(audio->device);
        old = toskavel_music_attach(&audio->music, stream, track, loop);
    }
    // Stopping the old decoder waits for its thread: never under the lock.
    toskavel_music_stream_free(old);
}

// Ties the "32 MiB" message below to the cap: changing the cap stops the build until the text is
// updated.
static_assert(TOSKAVEL_MUSIC_MAX_FILE == uint64_t{32} << 20, "the message names the cap");

const char* toskavel_audio_music_error(toskavel_status status) {
    switch (status) {
    case TOSKAVEL_NOT_FOUND: return "track not found";
    case TOSKAVEL_IO: return "track cannot be opened";
    case TOSKAVEL_OVERRUN: return "track larger than 32 MiB";
    case TOSKAVEL_INVALID: return "track is no Ogg Vorbis stream of one rate and layout";
    default: return toskavel_strerror(status);
    }
}

toskavel_status toskavel_audio_play_music(toskavel_audio* audio, int32_t track, int32_t loop) {
    if (!audio || !audio->vfs) return TOSKAVEL_NOT_FOUND;
    if (audio->device == 0) return TOSKAVEL_INVALID;
    toskavel_music_stream* stream = nullptr;
    const toskavel_status st = toskavel_audio_open_music(audio->vfs, track, loop, &stream);
    // Attached even on failure: a null stream stops the old music and records track and loop.
    toskavel_audio_attach_music(audio, stream, track, loop);
    return st;
}

void toskavel_audio_stop_music(toskavel_audio* audio) {
    if (!audio || audio->device == 0) return;
    // Keeps the loop flag and sets track 0.
    toskavel_audio_attach_music(audio, nullptr, 0, static_cast<int32_t>(audio->music.loop));
}

void toskavel_audio_set_volumes(toskavel_audio* audio, int32_t master, int32_t effects, int32_t music) {
    if (!audio || audio->device == 0) return;
    DeviceLock lock(audio->device);
    toskavel_mixer_set_master(&audio->mixer, master);
    toskavel_mixer_set_effects(&audio->mixer, effects);
    toskavel_mixer_set_music(&audio->mixer, music);
}

void toskavel_audio_set_paused(toskavel_audio* audio, int32_t paused) {
    if (!audio || audio->device == 0) return;
    {
        DeviceLock lock(audio->device);
        toskavel_mixer_set_paused(&audio->mixer, paused);
        toskavel_music_set_paused(&audio->music, paused);
    }
    // The flags change under the lock first, then the device itself stops or resumes calling back.
    SDL_PauseAudioDevice(audio->device, paused ? 1 : 0);
}

void toskavel_audio_push_movie_pcm(void* context, const int16_t* frames, uint64_t count, uint32_t rate,
                                   uint32_t channels) {
    auto* audio = static_cast<toskavel_audio*>(context);
    if (!audio || audio->device == 0) return;
    DeviceLock lock(audio->device);
    // The callback pops from this ring, so the push must hold the lock.
    toskavel_movie_pcm_push(&audio->movie_pcm, frames, count, rate, channels);
}

void toskavel_audio_reset_movie_pcm(toskavel_audio* audio) {
    if (!audio || audio->device == 0) return;
    DeviceLock lock(audio->device);
    toskavel_movie_pcm_clear(&audio->movie_pcm);
}

int32_t toskavel_audio_music_playing(toskavel_audio* audio) {
    if (!audio || audio->device == 0) return 0;
    DeviceLock lock(audio->device);
    return toskavel_music_playing(&audio->music);
}
