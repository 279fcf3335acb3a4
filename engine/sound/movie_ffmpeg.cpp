/*
 * Plays Smacker movies through FFmpeg libraries opened at run time, reading FFmpeg's structures at
 * fixed offsets from the toskavel_ffabi layout rather than through its headers. Loading checks
 * that every function, the expected major versions and the Smacker decoders and demuxer are
 * present. toskavel_ffmpeg_open builds one stream with its own library handles, a demuxer, a video
 * decoder, an optional audio decoder, and one packet and frame reused for everything. Each decode
 * call takes video frames, passes ready audio to the sound callback and reads packets until it has
 * one picture or both decoders are finished. close frees these objects and then unloads the
 * libraries.
 */
#include "engine/sound/movie_ffmpeg.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/sound/ffmpeg_abi.h"

namespace ab = toskavel_ffabi;

// One open movie. Callers get pointers into picture, palette and sound, so these hold only the
// latest picture and sound frame and are overwritten by the next decode.
struct toskavel_movie_stream {
    toskavel_ffmpeg ff;
    void* format;
    void* video;
    void* audio;
    void* packet;
    void* frame;
    // Stream numbers in the demuxer's list, -1 while none is chosen; audio_index stays -1 for a
    // movie without usable sound.
    int32_t video_index;
    int32_t audio_index;
    // Time base of the video stream (num/den seconds per unit), checked positive in check_streams
    // and used to give each picture its duration.
    int32_t time_num;
    int32_t time_den;
    // Leftover of num*1000 not yet turned into whole milliseconds, carried between pictures by
    // toskavel_ffmpeg_frame_ms.
    int64_t remainder_ms;
    // Set once the demuxer hits its end and null packets have been sent; after that an EAGAIN from
    // a decoder counts as its end, not a wait for input.
    uint32_t flushing;
    uint32_t video_done;
    uint32_t audio_done;
    // Room for the largest accepted picture (640x480 at 3 bytes per pixel); rows are packed with
    // no padding.
    uint8_t picture[640 * 480 * 3];
    uint8_t palette[768];
    // kMaxSoundFrames stereo frames, so convert_sound clamps its count to this.
    int16_t sound[65536 * 2];
};

namespace {

// Packets above 8 MiB are refused with TOSKAVEL_OVERRUN and not sent to a decoder.
constexpr int64_t kMaxPacket = 8388608;
constexpr int32_t kMaxSoundFrames = 65536;

// One entry of the symbol table: library indexes the handles array in resolve_all, and slot is the
// member the found address is stored into.
struct Symbol {
    int library;  // 0 libavformat, 1 libavcodec, 2 libavutil
    const char* name;
    void* toskavel_ffmpeg::*slot;
};

// Turns a pointer to any function-pointer member into one common member type so all entries fit in
// one table; resolve_all stores through it with memcpy.
template <class F>
void* toskavel_ffmpeg::*as_slot(F toskavel_ffmpeg::*member) {
    return reinterpret_cast<void * toskavel_ffmpeg::*>(member);
}

// Only these fixed names are ever opened; nothing from outside chooses a path.
constexpr const char* kLibraries[3] = {"libavformat.so.60", "libavcodec.so.60", "libavutil.so.58"};

// Looks up every name in its library and stops at the first missing one; the caller then unloads,
// which zeroes any slots already filled.
bool resolve_all(toskavel_ffmpeg* ff) {
    const Symbol symbols[] = {
        {0, "avformat_version", as_slot(&toskavel_ffmpeg::avformat_version)},
        {0, "av_find_input_format", as_slot(&toskavel_ffmpeg::av_find_input_format)},
        {0, "avformat_alloc_context", as_slot(&toskavel_ffmpeg::avformat_alloc_context)},
        {0, "avformat_open_input", as_slot(&toskavel_ffmpeg::avformat_open_input)},
        {0, "avformat_close_input", as_slot(&toskavel_ffmpeg::avformat_close_input)},
        {0, "av_read_frame", as_slot(&toskavel_ffmpeg::av_read_frame)},
        {1, "avcodec_version", as_slot(&toskavel_ffmpeg::avcodec_version)},
        {1, "avcodec_find_decoder_by_name", as_slot(&toskavel_ffmpeg::avcodec_find_decoder_by_name)},
        {1, "avcodec_alloc_context3", as_slot(&toskavel_ffmpeg::avcodec_alloc_context3)},
        {1, "avcodec_parameters_to_context", as_slot(&toskavel_ffmpeg::avcodec_parameters_to_context)},
        {1, "avcodec_open2", as_slot(&toskavel_ffmpeg::avcodec_open2)},
        {1, "avcodec_free_context", as_slot(&toskavel_ffmpeg::avcodec_free_context)},
        {1, "avcodec_send_packet", as_slot(&toskavel_ffmpeg::avcodec_send_packet)},
        {1, "avcodec_receive_frame", as_slot(&toskavel_ffmpeg::avcodec_receive_frame)},
        {1, "av_packet_alloc", as_slot(&toskavel_ffmpeg::av_packet_alloc)},
        {1, "av_packet_free", as_slot(&toskavel_ffmpeg::av_packet_free)},
        {1, "av_packet_unref", as_slot(&toskavel_ffmpeg::av_packet_unref)},
        {2, "avutil_version", as_slot(&toskavel_ffmpeg::avutil_version)},
        {2, "av_frame_alloc", as_slot(&toskavel_ffmpeg::av_frame_alloc)},
        {2, "av_frame_free", as_slot(&toskavel_ffmpeg::av_frame_free)},
        {2, "av_frame_unref", as_slot(&toskavel_ffmpeg::av_frame_unref)},
        {2, "av_dict_set", as_slot(&toskavel_ffmpeg::av_dict_set)},
        {2, "av_dict_free", as_slot(&toskavel_ffmpeg::av_dict_free)},
    };
    // Order matches the library codes 0, 1 and 2 used in the table.
    void* handles[3] = {ff->avformat, ff->avcodec, ff->avutil};
    for (const Symbol& s : symbols) {
        void* p = dlsym(handles[s.library], s.name);
        if (!p) return false;
        // The slot is a function pointer of the symbol's type.
        std::memcpy(&(ff->*s.slot), &p, sizeof p);
    }
    return true;
}

// Checks that the decoder found by name carries the expected codec id, read at its ABI offset.
bool decoder_is(const toskavel_ffmpeg* ff, const char* name, int id) {
    const void* codec = ff->avcodec_find_decoder_by_name(name);
    return codec && ab::read<int>(codec, ab::kCodecId) == id;
}

// A version value packs major<<16 | minor<<8 | micro, so 60.3.100 is 3933028 and shifts down to
// 60. The && order means the codec ids are read only once all three major versions match the
// layout.
bool versions_and_codecs(const toskavel_ffmpeg* ff) {
    return ff->avformat_version() >> 16 == 60 && ff->avcodec_version() >> 16 == 60 &&
           ff->avutil_version() >> 16 == 58 && decoder_is(ff, "smackvid", ab::kCodecSmackVideo) &&
           decoder_is(ff, "smackaud", ab::kCodecSmackAudio) && ff->av_find_input_format("smk") != nullptr;
}

// Works on a stream built to any step of open: each object is freed only if it exists, and the
// libraries are unloaded last because the free functions live in them.
void release(toskavel_movie_stream* s) {
    toskavel_ffmpeg& ff = s->ff;
    if (ff.av_packet_free && s->packet) ff.av_packet_free(&s->packet);
    if (ff.av_frame_free && s->frame) ff.av_frame_free(&s->frame);
    if (ff.avcodec_free_context) {
        if (s->video) ff.avcodec_free_context(&s->video);
        if (s->audio) ff.avcodec_free_context(&s->audio);
    }
    if (ff.avformat_close_input && s->format) ff.avformat_close_input(&s->format);
    toskavel_ffmpeg_unload(&ff);
    delete s;
}

// The caller keeps i below the stream count; a missing stream array gives null.
const void* stream_at(const toskavel_movie_stream* s, uint32_t i) {
    const auto* const* streams = ab::read<void* const*>(s->format, ab::kFormatStreams);
    return streams ? streams[i] : nullptr;
}

// Checks the streams: only Smacker video and audio, one video stream in
// the frame's size, a usable first audio stream.
toskavel_status check_streams(toskavel_movie_stream* s) {
    // The upper bound of 8 matches the max_streams option given in open_input.
    const auto count = ab::read<uint32_t>(s->format, ab::kFormatStreamCount);
    if (count < 1 || count > 8) return TOSKAVEL_INVALID;
    s->video_index = s->audio_index = -1;
    int videos = 0;
    const void* video = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        const void* st = stream_at(s, i);
        // A stream that does not know its own index means another layout.
        if (!st || ab::read<int>(st, ab::kStreamIndex) != static_cast<int>(i)) return TOSKAVEL_UNSUPPORTED;
        const void* par = ab::read<const void*>(st, ab::kStreamParameters);
        if (!par) return TOSKAVEL_UNSUPPORTED;
        const int type = ab::read<int>(par, ab::kParamsType);
        const int codec = ab::read<int>(par, ab::kParamsCodec);
        // Every Smacker video stream is counted and the last is kept, but more than one fails the
        // check after the loop.
        if (type == ab::kMediaVideo && codec == ab::kCodecSmackVideo) {
            const int w = ab::read<int>(par, ab::kParamsWidth);
            const int h = ab::read<int>(par, ab::kParamsHeight);
            if (w < 1 || w > 640 || h < 1 || h > 480) return TOSKAVEL_INVALID;
            ++videos;
            s->video_index = static_cast<int32_t>(i);
            video = st;
        } else if (type == ab::kMediaAudio && codec == ab::kCodecSmackAudio) {
            // Only the first Smacker audio stream is used; packets of later ones are dropped in
            // read_packet.
            if (s->audio_index >= 0) continue;
            const int rate = ab::read<int>(par, ab::kParamsRate);
            const int channels = ab::read<int>(par, ab::kParamsChannels);
            if (rate < 1 || rate > 192000 || channels < 1 || channels > 2) return TOSKAVEL_INVALID;
            s->audio_index = static_cast<int32_t>(i);
        } else {
            // Any other stream type or codec makes the whole movie unsupported.
            return TOSKAVEL_UNSUPPORTED;
        }
    }
    if (videos != 1 || !video) return TOSKAVEL_INVALID;
    // The time base is two ints, numerator then denominator, 4 bytes apart.
    s->time_num = ab::read<int>(video, ab::kStreamTimeBase);
    s->time_den = ab::read<int>(video, ab::kStreamTimeBase + 4);
    return s->time_num > 0 && s->time_den > 0 ? TOSKAVEL_OK : TOSKAVEL_INVALID;
}

// On failure *out may already hold a context; release frees it. The options cap decoding at one
// thread, 307200 pixels (640*480) and 131072 samples.
toskavel_status ffmpeg_open_decoder(toskavel_movie_stream* s, const char* name, int32_t index, void** out) {
    toskavel_ffmpeg& ff = s->ff;
    const void* codec = ff.avcodec_find_decoder_by_name(name);
    if (!codec) return TOSKAVEL_UNSUPPORTED;
    *out = ff.avcodec_alloc_context3(codec);
    if (!*out) return TOSKAVEL_NO_MEMORY;
    const void* st = stream_at(s, static_cast<uint32_t>(index));
    if (!st) return TOSKAVEL_INVALID;
    if (ff.avcodec_parameters_to_context(*out, ab::read<const void*>(st, ab::kStreamParameters)) < 0) {
        return TOSKAVEL_INVALID;
    }
    void* options = nullptr;
    ff.av_dict_set(&options, "threads", "1", 0);
    ff.av_dict_set(&options, "max_pixels", "307200", 0);
    ff.av_dict_set(&options, "max_samples", "131072", 0);
    const int r = ff.avcodec_open2(*out, codec, &options);
    ff.av_dict_free(&options);
    return r < 0 ? TOSKAVEL_INVALID : TOSKAVEL_OK;
}

// Opens the file with the smk demuxer forced, so no format probing happens, and with limits on
// protocol (plain files only), stream count, index memory and buffer size.
toskavel_status open_input(toskavel_movie_stream* s, const char* path) {
    toskavel_ffmpeg& ff = s->ff;
    s->format = ff.avformat_alloc_context();
    if (!s->format) return TOSKAVEL_NO_MEMORY;
    // The limits go in as the context's options, so no member is written.
    void* options = nullptr;
    ff.av_dict_set(&options, "protocol_whitelist", "file", 0);
    ff.av_dict_set(&options, "max_streams", "8", 0);
    ff.av_dict_set(&options, "indexmem", "1048576", 0);
    ff.av_dict_set(&options, "rtbufsize", "1228800", 0);
    // The options dictionary is freed right after; options the demuxer did not take are not
    // inspected.
    const int r = ff.avformat_open_input(&s->format, path, ff.av_find_input_format("smk"), &options);
    ff.av_dict_free(&options);
    if (r < 0) {
        s->format = nullptr;  // freed by avformat_open_input
        return TOSKAVEL_INVALID;
    }
    return TOSKAVEL_OK;
}

// Copies the decoded picture into s->picture with packed rows, dropping the source pitch padding.
// For a 320-wide PAL8 frame with pitch 352, row is 320 and size is 320*h. The frame is
// unreferenced on every path, and *got is set only on success.
toskavel_status take_picture(toskavel_movie_stream* s, toskavel_movie_frame* out, int32_t* got) {
    const void* f = s->frame;
    const int w = ab::read<int>(f, ab::kFrameWidth);
    const int h = ab::read<int>(f, ab::kFrameHeight);
    const auto* pixels = ab::read<const uint8_t*>(f, ab::kFrameData);
    const int format = ab::read<int>(f, ab::kFrameFormat);
    const int pitch = ab::read<int>(f, ab::kFrameLinesize);
    toskavel_status st = TOSKAVEL_OK;
    uint64_t bpp = 1;
    if (w < 1 || w > 640 || h < 1 || h > 480 || !pixels) {
        st = TOSKAVEL_INVALID;
    } else if (format == ab::kPixPal8) {
        // FFmpeg keeps the PAL8 palette in the second data plane as 256 native-endian 32-bit ARGB
        // words; each is turned into an R, G, B triple.
        const auto* argb = ab::read<const uint8_t*>(f, ab::kFrameData + sizeof(void*));
        if (!argb) st = TOSKAVEL_INVALID;
        for (int i = 0; argb && i < 256; ++i) {
            uint32_t v;
            std::memcpy(&v, argb + 4 * i, 4);
            s->palette[3 * i] = static_cast<uint8_t>(v >> 16);
            s->palette[3 * i + 1] = static_cast<uint8_t>(v >> 8);
            s->palette[3 * i + 2] = static_cast<uint8_t>(v);
        }
    } else if (format == ab::kPixRgb24) {
        bpp = 3;
    } else {
        st = TOSKAVEL_UNSUPPORTED;
    }
    const uint64_t row = static_cast<uint64_t>(w) * bpp;
    // A pitch shorter than one packed row would make the copy read past the end of each source
    // row.
    if (st == TOSKAVEL_OK && (pitch < 0 || static_cast<uint64_t>(pitch) < row)) st = TOSKAVEL_INVALID;
    if (st == TOSKAVEL_OK) {
        for (int y = 0; y < h; ++y) {
            std::memcpy(s->picture + static_cast<uint64_t>(y) * row, pixels + static_cast<int64_t>(y) * pitch, row);
        }
        *out = {};
        out->pixels = s->picture;
        out->size = row * static_cast<uint64_t>(h);
        out->stride = row;
        out->width = w;
        out->height = h;
        out->format = bpp == 3 ? TOSKAVEL_MOVIE_FORMAT_RGB24 : TOSKAVEL_MOVIE_FORMAT_INDEXED;
        out->palette = s->palette;
        // Each picture's duration is one time-base unit, with rounding carried between pictures.
        out->duration_ms = toskavel_ffmpeg_frame_ms(&s->remainder_ms, s->time_num, s->time_den);
        *got = 1;
    }
    s->ff.av_frame_unref(s->frame);
    return st;
}

// Interleaved 16-bit copy of one sound frame; a frame beyond the buffer is
// cut to it rather than ending the movie.
toskavel_status convert_sound(toskavel_movie_stream* s, int32_t* count, int32_t* rate, int32_t* channels) {
    // Takes packed or planar, 8-bit unsigned or 16-bit signed sound and writes it interleaved into
    // s->sound.
    const void* f = s->frame;
    *channels = ab::read<int>(f, ab::kFrameChannels);
    *rate = ab::read<int>(f, ab::kFrameRate);
    const int samples = ab::read<int>(f, ab::kFrameSamples);
    const int format = ab::read<int>(f, ab::kFrameFormat);
    const uint8_t* plane[2] = {ab::read<const uint8_t*>(f, ab::kFrameData),
                               ab::read<const uint8_t*>(f, ab::kFrameData + sizeof(void*))};
    if (*channels < 1 || *channels > 2 || samples < 0 || *rate < 1 || *rate > 192000 || !plane[0]) {
        return TOSKAVEL_INVALID;
    }
    const bool planar = format == ab::kSampleU8Planar || format == ab::kSampleS16Planar;
    const bool wide = format == ab::kSampleS16 || format == ab::kSampleS16Planar;
    if (!planar && !wide && format != ab::kSampleU8) return TOSKAVEL_UNSUPPORTED;
    if (planar && *channels == 2 && !plane[1]) return TOSKAVEL_INVALID;
    *count = std::min(samples, kMaxSoundFrames);
    for (int32_t i = 0; i < *count; ++i) {
        for (int32_t c = 0; c < *channels; ++c) {
            const uint8_t* src = planar ? plane[c] : plane[0];
            // Packed frames interleave the channels in plane 0, so stereo i=3, c=1 is sample 7
            // (bytes 14..15 for 16-bit); planar frames keep channel c in its own plane at index i.
            const int64_t at = planar ? i : int64_t{i} * *channels + c;
            int16_t v;
            if (wide) {
                std::memcpy(&v, src + 2 * at, 2);
            } else {
                // Unsigned 8-bit is centred on 128: 0 becomes -32768, 128 becomes 0 and 255
                // becomes 32512.
                v = static_cast<int16_t>(src[at] * 256 - 32768);
            }
            s->sound[i * *channels + c] = v;
        }
    }
    return TOSKAVEL_OK;
}

// Hands every audio frame the decoder has ready to the sound callback. EAGAIN before flushing
// means it needs more packets. The shared frame is free here because take_picture unreferences it
// before decode returns.
toskavel_status drain_audio(toskavel_movie_stream* s, toskavel_movie_sound_fn sound, void* context) {
    while (s->audio && !s->audio_done) {
        const int r = s->ff.avcodec_receive_frame(s->audio, s->frame);
        if (r == ab::kErrorEof || (r == ab::kErrorEagain && s->flushing)) {
            s->audio_done = 1;
        } else if (r == ab::kErrorEagain) {
            return TOSKAVEL_OK;
        } else if (r < 0) {
            return TOSKAVEL_INVALID;
        } else {
            int32_t count = 0;
            int32_t rate = 0;
            int32_t channels = 0;
            const toskavel_status st = convert_sound(s, &count, &rate, &channels);
            // The frame is released before the callback runs; the callback gets the copy in
            // s->sound.
            s->ff.av_frame_unref(s->frame);
            if (st != TOSKAVEL_OK) return st;
            if (sound && count > 0) {
                sound(context, s->sound, static_cast<uint64_t>(count), static_cast<uint32_t>(rate),
                      static_cast<uint32_t>(channels));
            }
        }
    }
    return TOSKAVEL_OK;
}

// Reads one packet and sends it to its decoder; packets of unused streams are only released. At
// the demuxer's end it sends null packets instead, putting both decoders into draining.
toskavel_status read_packet(toskavel_movie_stream* s) {
    toskavel_ffmpeg& ff = s->ff;
    const int r = ff.av_read_frame(s->format, s->packet);
    if (r == ab::kErrorEof) {
        if (ff.avcodec_send_packet(s->video, nullptr) < 0) return TOSKAVEL_INVALID;
        if (s->audio && ff.avcodec_send_packet(s->audio, nullptr) < 0) return TOSKAVEL_INVALID;
        s->flushing = 1;
        return TOSKAVEL_OK;
    }
    if (r < 0) return TOSKAVEL_INVALID;
    const int index = ab::read<int>(s->packet, ab::kPacketStream);
    const int size = ab::read<int>(s->packet, ab::kPacketSize);
    const auto count = ab::read<uint32_t>(s->format, ab::kFormatStreamCount);
    toskavel_status st = TOSKAVEL_OK;
    // The stream number is checked against the count so a bad packet cannot be taken for a known
    // stream.
    if (index < 0 || static_cast<uint32_t>(index) >= count || size < 0) {
        st = TOSKAVEL_INVALID;
    } else if (size > kMaxPacket) {
        st = TOSKAVEL_OVERRUN;
    } else if (index == s->video_index) {
        if (ff.avcodec_send_packet(s->video, s->packet) < 0) st = TOSKAVEL_INVALID;
    } else if (index == s->audio_index && s->audio) {
        if (ff.avcodec_send_packet(s->audio, s->packet) < 0) st = TOSKAVEL_INVALID;
    }
    ff.av_packet_unref(s->packet);
    return st;
}

}  // namespace

// Opens the libraries in order, each only if the one before it opened; RTLD_LOCAL keeps their
// symbols out of the global namespace. Any failure unloads what was opened and leaves *ff zeroed.
int32_t toskavel_ffmpeg_load(toskavel_ffmpeg* ff) {
    if (!ff) return 0;
    *ff = {};
    ff->avformat = dlopen(kLibraries[0], RTLD_NOW | RTLD_LOCAL);
    ff->avcodec = ff->avformat ? dlopen(kLibraries[1], RTLD_NOW | RTLD_LOCAL) : nullptr;
    ff->avutil = ff->avcodec ? dlopen(kLibraries[2], RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!ff->avutil || !resolve_all(ff) || !versions_and_codecs(ff)) {
        toskavel_ffmpeg_unload(ff);
        return 0;
    }
    return 1;
}

void toskavel_ffmpeg_unload(toskavel_ffmpeg* ff) {
    if (!ff) return;
    if (ff->avformat) dlclose(ff->avformat);
    if (ff->avcodec) dlclose(ff->avcodec);
    if (ff->avutil) dlclose(ff->avutil);
    *ff = {};
}

// Checks for the libraries by loading them into a local copy and unloading it again.
int32_t toskavel_ffmpeg_available(void*) {
    toskavel_ffmpeg ff;
    const int32_t ok = toskavel_ffmpeg_load(&ff);
    toskavel_ffmpeg_unload(&ff);
    return ok;
}

// Each step runs only if the one before it succeeded: input, stream check, video decoder, audio
// decoder if there is an audio stream, then packet and frame. A failure after loading goes through
// release.
toskavel_status toskavel_ffmpeg_open(void*, const char* path, toskavel_movie_stream** out) {
    if (!out || !path) return TOSKAVEL_INVALID;
    *out = nullptr;
    // The stream holds over 1 MB of buffers; value-initialising zeroes all pointers and flags so
    // release can tell what exists.
    auto* s = new (std::nothrow) toskavel_movie_stream{};
    if (!s) return TOSKAVEL_NO_MEMORY;
    s->video_index = s->audio_index = -1;
    if (!toskavel_ffmpeg_load(&s->ff)) {
        delete s;
        return TOSKAVEL_UNSUPPORTED;
    }
    toskavel_status st = open_input(s, path);
    if (st == TOSKAVEL_OK) st = check_streams(s);
    if (st == TOSKAVEL_OK) st = ffmpeg_open_decoder(s, "smackvid", s->video_index, &s->video);
    if (st == TOSKAVEL_OK && s->audio_index >= 0) st = ffmpeg_open_decoder(s, "smackaud", s->audio_index, &s->audio);
    if (st == TOSKAVEL_OK) {
        s->packet = s->ff.av_packet_alloc();
        s->frame = s->ff.av_frame_alloc();
        if (!s->packet || !s->frame) st = TOSKAVEL_NO_MEMORY;
    }
    if (st != TOSKAVEL_OK) {
        release(s);
        return st;
    }
    *out = s;
    return TOSKAVEL_OK;
}

// Loops until it has a picture (returned with *got = 1) or both decoders are finished (OK with
// *got = 0). Each round tries the video decoder, drains audio, then reads one more packet.
toskavel_status toskavel_ffmpeg_decode(toskavel_movie_stream* s, toskavel_movie_frame* out, int32_t* got,
                                       toskavel_movie_sound_fn sound, void* sound_context) {
    if (got) *got = 0;
    if (!s || !out || !got) return TOSKAVEL_INVALID;
    for (;;) {
        if (!s->video_done) {
            const int r = s->ff.avcodec_receive_frame(s->video, s->frame);
            // A picture already waiting is returned before audio is drained, so audio may follow
            // on the next call.
            if (r >= 0) return take_picture(s, out, got);
            if (r == ab::kErrorEof || (r == ab::kErrorEagain && s->flushing)) {
                s->video_done = 1;
            } else if (r != ab::kErrorEagain) {
                return TOSKAVEL_INVALID;
            }
        }
        const toskavel_status st = drain_audio(s, sound, sound_context);
        if (st != TOSKAVEL_OK) return st;
        // Without a sound stream the picture's end is the movie's end.
        if (s->video_done && (!s->audio || s->audio_done)) return TOSKAVEL_OK;
        // While flushing, no more packets are read; the loop only pulls the frames the decoders
        // still hold.
        if (s->flushing) continue;
        const toskavel_status read = read_packet(s);
        if (read != TOSKAVEL_OK) return read;
    }
}

void toskavel_ffmpeg_close(toskavel_movie_stream* stream) {
    if (stream) release(stream);
}

// Adds num*1000 to the remainder and divides by den. For num=1, den=15: 1000 gives 66 rest 10,
// 1010 gives 67 rest 5 and 1005 gives 67 rest 0, so three frames total exactly 200 ms.
uint32_t toskavel_ffmpeg_frame_ms(int64_t* remainder, int32_t num, int32_t den) {
    if (!remainder || num <= 0 || den <= 0) return 1;
    *remainder += int64_t{num} * 1000;
    const int64_t ms = *remainder / den;
    *remainder %= den;
    // A result of 0 ms becomes 1, and very large values are clamped to UINT32_MAX.
    return ms > 0 ? static_cast<uint32_t>(std::min<int64_t>(ms, UINT32_MAX)) : 1;
}

// One static table shared by every caller, in the order available, open, decode, close.
const toskavel_movie_backend* toskavel_movie_ffmpeg_backend(void) {
    static const toskavel_movie_backend backend = {toskavel_ffmpeg_available, toskavel_ffmpeg_open,
                                                   toskavel_ffmpeg_decode, toskavel_ffmpeg_close};
    return &backend;
}
