/*
 * Mixes up to TOSKAVEL_MIXER_MAX_VOICES sound-effect voices and a stereo music buffer into signed
 * 16-bit stereo output. toskavel_mixer_play copies a sample descriptor into a free voice, or the
 * oldest one, and sets its 16.16 step from the sample rate to the mixer rate.
 * toskavel_mixer_render sums voices and music block by block into 64-bit accumulators and
 * saturates each frame once. It then advances every active voice by the whole frame count. Sample
 * data stays with the caller and is read through the stored pointer for as long as the voice
 * plays.
 */
#include "engine/sound/mixer.h"

#include <algorithm>
#include <cstring>

namespace {

// Frames whose 16.16 position would not fit 64 bits are refused at play.
constexpr uint64_t kMaxSampleFrames = uint64_t{1} << 47;
// Voices are summed into 64-bit accumulators a block at a time, so a frame
// is saturated once, after every source has been added.
constexpr uint64_t kBlock = 1024;

// Volumes live in 0..256 with 256 as unity; for example 300 becomes 256 and -5 becomes 0.
int32_t clamp_volume(int32_t v) { return std::clamp(v, 0, TOSKAVEL_VOLUME_UNITY); }

int16_t saturate(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

template <bool Wide>
int64_t value_at(const void* data, uint64_t index) {
    if constexpr (Wide) {
        return static_cast<const int16_t*>(data)[index];
    } else {
        // 8-bit data is unsigned with 128 as silence. Centring and scaling by 256 maps it onto the
        // 16-bit range: 0 gives -32768, 128 gives 0 and 255 gives 32512.
        return (int64_t{static_cast<const uint8_t*>(data)[index]} - 128) * 256;
    }
}

// toskavel_sample_lerp for one sample layout, without its per-call checks:
// the voice loop below runs for every voice and every output frame.
template <bool Wide, int Channels>
int64_t lerp_at(const toskavel_sample& s, uint64_t p, int channel) {
    const uint64_t i = p >> 16;
    // The neighbour frame is clamped to the last frame, so the final frame blends with itself.
    // Example: p = 0x18000 is frame 1 plus a half; with a = 100 and b = 300 the result is 100 +
    // (32768 * 200 >> 16) = 200.
    const uint64_t j = i + 1 < s.frames ? i + 1 : s.frames - 1;
    const int64_t a = value_at<Wide>(s.data, i * Channels + channel);
    const int64_t b = value_at<Wide>(s.data, j * Channels + channel);
    return a + ((static_cast<int64_t>(p & 65535) * (b - a)) >> 16);
}

// Adds one voice's next n frames, starting j0 frames after its position.
template <bool Wide, int Channels>
void add_voice_as(const toskavel_voice& v, int64_t gain, uint64_t j0, uint64_t n, int64_t* acc) {
    const uint64_t length = v.sample.frames << 16;
    // Positions move only after a whole render, so the block's start is derived from j0 frames of
    // step. A looping voice is wrapped into the sample first.
    uint64_t p = v.position + j0 * v.step;
    if (v.loop) p %= length;
    for (uint64_t j = 0; j < n; ++j) {
        // A finished one-shot voice adds nothing for the rest of the block; render deactivates it
        // afterwards.
        if (!v.loop && p >= length) break;
        const int64_t l = lerp_at<Wide, Channels>(v.sample, p, 0);
        const int64_t r = Channels == 2 ? lerp_at<Wide, Channels>(v.sample, p, 1) : l;
        // At full volume gain is 256, so the shift by 8 leaves the sample value unchanged.
        acc[2 * j] += l * gain >> 8;
        acc[2 * j + 1] += r * gain >> 8;
        p += v.step;
        // When the step is shorter than the sample, one subtraction wraps p. A step longer than
        // the whole sample needs the modulo.
        if (v.loop && p >= length) p = v.step < length ? p - length : p % length;
    }
}

void add_voice(const toskavel_voice& v, int64_t gain, uint64_t j0, uint64_t n, int64_t* acc) {
    const bool stereo = v.sample.channels == 2;
    if (v.sample.bits == 16) {
        stereo ? add_voice_as<true, 2>(v, gain, j0, n, acc) : add_voice_as<true, 1>(v, gain, j0, n, acc);
    } else {
        stereo ? add_voice_as<false, 2>(v, gain, j0, n, acc) : add_voice_as<false, 1>(v, gain, j0, n, acc);
    }
}

}  // namespace

uint64_t toskavel_audio_step(uint32_t source_rate, uint32_t device_rate) {
    if (device_rate == 0) device_rate = TOSKAVEL_AUDIO_DEFAULT_RATE;
    // Example: a 22050 Hz sample on a 44100 Hz device gives (22050 << 16) / 44100 = 32768, half a
    // source frame per output frame. A step that rounds down to 0 is raised to 1 so the voice
    // still advances.
    const uint64_t step = (uint64_t{source_rate} << 16) / device_rate;
    return step ? step : 1;
}

void toskavel_mixer_init(toskavel_mixer* mixer, uint32_t rate, int32_t voices) {
    if (!mixer) return;
    *mixer = {};
    mixer->voice_count = voices >= 1 && voices <= TOSKAVEL_MIXER_MAX_VOICES ? voices : TOSKAVEL_MIXER_DEFAULT_VOICES;
    mixer->rate = rate ? rate : TOSKAVEL_AUDIO_DEFAULT_RATE;
    mixer->master = mixer->effects = mixer->music = TOSKAVEL_VOLUME_UNITY;
    // play stamps each voice with next_order and increments it, so the smallest order belongs to
    // the voice started earliest.
    mixer->next_order = 1;
}

void toskavel_mixer_set_master(toskavel_mixer* mixer, int32_t volume) {
    if (mixer) mixer->master = clamp_volume(volume);
}
void toskavel_mixer_set_effects(toskavel_mixer* mixer, int32_t volume) {
    if (mixer) mixer->effects = clamp_volume(volume);
}
void toskavel_mixer_set_music(toskavel_mixer* mixer, int32_t volume) {
    if (mixer) mixer->music = clamp_volume(volume);
}
void toskavel_mixer_set_paused(toskavel_mixer* mixer, int32_t paused) {
    if (mixer) mixer->paused = paused ? 1 : 0;
}

int32_t toskavel_mixer_play(toskavel_mixer* mixer, const toskavel_sample* sample, int32_t volume, int32_t loop) {
    if (!mixer || !sample || mixer->voice_count <= 0) return -1;
    if (!sample->data || sample->frames == 0 || sample->frames > kMaxSampleFrames || sample->rate == 0) return -1;
    // Only mono or stereo samples of 8 or 16 bits pass. That keeps every playing voice inside the
    // four layouts add_voice dispatches on.
    if ((sample->channels != 1 && sample->channels != 2) || (sample->bits != 8 && sample->bits != 16)) return -1;
    const int32_t count = std::min(mixer->voice_count, TOSKAVEL_MIXER_MAX_VOICES);
    int32_t pick = -1;
    for (int32_t i = 0; i < count && pick < 0; ++i) {
        if (!mixer->voices[i].active) pick = i;
    }
    // With no free slot, the voice with the smallest order is restarted with the new sample.
    if (pick < 0) {
        pick = 0;
        for (int32_t i = 1; i < count; ++i) {
            if (mixer->voices[i].order < mixer->voices[pick].order) pick = i;
        }
    }
    toskavel_voice& v = mixer->voices[pick];
    v.sample = *sample;
    v.position = 0;
    v.step = toskavel_audio_step(sample->rate, mixer->rate);
    v.volume = clamp_volume(volume);
    v.order = mixer->next_order++;
    v.active = 1;
    v.loop = loop ? 1 : 0;
    return pick;
}

void toskavel_mixer_stop(toskavel_mixer* mixer, int32_t voice) {
    if (!mixer || voice < 0 || voice >= std::min(mixer->voice_count, TOSKAVEL_MIXER_MAX_VOICES)) return;
    mixer->voices[voice].active = 0;
}

void toskavel_mixer_stop_all(toskavel_mixer* mixer) {
    if (!mixer) return;
    for (toskavel_voice& v : mixer->voices) v.active = 0;
}

int32_t toskavel_mixer_voice_active(const toskavel_mixer* mixer, int32_t voice) {
    if (!mixer || voice < 0 || voice >= std::min(mixer->voice_count, TOSKAVEL_MIXER_MAX_VOICES)) return 0;
    return mixer->voices[voice].active ? 1 : 0;
}

int32_t toskavel_mixer_active_count(const toskavel_mixer* mixer) {
    if (!mixer) return 0;
    int32_t n = 0;
    const int32_t count = std::clamp(mixer->voice_count, 0, TOSKAVEL_MIXER_MAX_VOICES);
    for (int32_t i = 0; i < count; ++i) n += mixer->voices[i].active ? 1 : 0;
    return n;
}

void toskavel_mixer_render(toskavel_mixer* mixer, const int16_t* music, uint64_t music_count, int16_t* out,
                           uint64_t frames) {
    if (!out) return;
    // The output is cleared before the null and pause checks. A paused or missing mixer therefore
    // yields silence, and the voices keep their positions.
    std::memset(out, 0, frames * 2 * sizeof(int16_t));
    if (!mixer || mixer->paused) return;
    if (!music) music_count = 0;
    const int32_t count = std::clamp(mixer->voice_count, 0, TOSKAVEL_MIXER_MAX_VOICES);
    // Each gain is the product of two 0..256 volumes shifted back to 0..256. Example: master 128
    // with effects 256 gives 128; a voice at volume 128 then gets 128 * 128 >> 8 = 64, so a sample
    // value of 1000 adds 250.
    const int64_t effects_gain = (int64_t{mixer->master} * mixer->effects) >> 8;
    const int64_t music_gain = (int64_t{mixer->master} * mixer->music) >> 8;
    int64_t acc[kBlock * 2];
    for (uint64_t j0 = 0; j0 < frames; j0 += kBlock) {
        const uint64_t n = std::min(kBlock, frames - j0);
        std::memset(acc, 0, sizeof acc);
        for (int32_t i = 0; i < count; ++i) {
            const toskavel_voice& v = mixer->voices[i];
            if (v.active) add_voice(v, effects_gain * v.volume >> 8, j0, n, acc);
        }
        // Music covers only its first music_count frames. For example, with 1500 music frames the
        // block at j0 = 1024 takes 476 of them and the rest of that block is voices only.
        const uint64_t m = music_count > j0 ? std::min(n, music_count - j0) : 0;
        for (uint64_t j = 0; j < 2 * m; ++j) acc[j] += music_gain * music[2 * j0 + j] >> 8;
        for (uint64_t j = 0; j < 2 * n; ++j) out[2 * j0 + j] = saturate(acc[j]);
    }
    for (int32_t i = 0; i < count; ++i) {
        toskavel_voice& v = mixer->voices[i];
        if (!v.active) continue;
        const uint64_t length = v.sample.frames << 16;
        // Positions advance once for the whole call, matching the j0 * step offsets used in each
        // block. Looping voices wrap, and one-shot voices stop once past the end.
        v.position += frames * v.step;
        if (v.loop) {
            v.position %= length;
        } else if (v.position >= length) {
            v.active = 0;
        }
    }
}

int32_t toskavel_sample_at(const toskavel_sample* s, uint64_t frame, uint32_t channel) {
    if (!s || !s->data || frame >= s->frames) return 0;
    // For mono every channel reads the single value. Null data and frames past the end read as 0.
    const uint64_t index = frame * (s->channels == 2 ? 2 : 1) + (s->channels == 2 && channel ? 1 : 0);
    if (s->bits == 8) return (int32_t{static_cast<const uint8_t*>(s->data)[index]} - 128) * 256;
    return static_cast<const int16_t*>(s->data)[index];
}

int32_t toskavel_sample_lerp(const toskavel_sample* s, uint64_t position, uint32_t channel) {
    if (!s || s->frames == 0) return 0;
    const uint64_t i = position >> 16;
    const int64_t a = toskavel_sample_at(s, i, channel);
    const int64_t b = toskavel_sample_at(s, std::min(i + 1, s->frames - 1), channel);
    return static_cast<int32_t>(a + ((static_cast<int64_t>(position & 65535) * (b - a)) >> 16));
}

toskavel_status toskavel_sample_from_pcm(const toskavel_pcm_desc* desc, toskavel_sample* out) {
    if (!desc || !out || !desc->data) return TOSKAVEL_INVALID;
    if ((desc->channels != 1 && desc->channels != 2) || (desc->bits_per_sample != 8 && desc->bits_per_sample != 16) ||
        desc->rate == 0) {
        return TOSKAVEL_UNSUPPORTED;
    }
    *out = {};
    out->data = desc->data;
    // Only whole frames count: 10 bytes of 16-bit stereo give 10 / 4 = 2 frames. The data pointer
    // is kept as given, and a count of 0 passes here but is refused by play.
    out->frames = desc->byte_size / (uint64_t{desc->bits_per_sample} / 8 * desc->channels);
    out->rate = desc->rate;
    out->channels = desc->channels;
    out->bits = desc->bits_per_sample;
    return TOSKAVEL_OK;
}
