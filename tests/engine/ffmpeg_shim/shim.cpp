// Stand-ins for the three FFmpeg libraries, built once per variant under the
// real names (libavformat.so.60, libavcodec.so.60, libavutil.so.58) so the
// movie backend's loader and its refusals run without FFmpeg installed.
// Only what the loader calls does anything.
#include <cstdint>
#include <cstring>

namespace {

// Name, long name, media type and codec id, as the loader reads a codec.
struct Codec {
    const char* name;
    const char* long_name;
    int type;
    int id;
};

#ifndef SHIM_AUDIO_ID
#define SHIM_AUDIO_ID 86039
#endif

const Codec kVideo = {"smackvid", "Smacker video", 0, 83};
const Codec kAudio = {"smackaud", "Smacker audio", 1, SHIM_AUDIO_ID};
const int kInputFormat = 1;

}  // namespace

extern "C" {

#if defined(SHIM_AVFORMAT)
unsigned avformat_version() { return 60u << 16 | 3u << 8 | 100u; }
const void* av_find_input_format(const char* name) {
#if defined(SHIM_NO_SMK)
    (void)name;
    return nullptr;
#else
    return std::strcmp(name, "smk") == 0 ? &kInputFormat : nullptr;
#endif
}
void* avformat_alloc_context() { return nullptr; }
int avformat_open_input(void**, const char*, const void*, void**) { return -1; }
void avformat_close_input(void**) {}
int av_read_frame(void*, void*) { return -1; }
#endif

#if defined(SHIM_AVCODEC)
unsigned avcodec_version() { return 60u << 16 | 3u << 8 | 100u; }
const void* avcodec_find_decoder_by_name(const char* name) {
    if (std::strcmp(name, "smackvid") == 0) return &kVideo;
    if (std::strcmp(name, "smackaud") == 0) return &kAudio;
    return nullptr;
}
void* avcodec_alloc_context3(const void*) { return nullptr; }
int avcodec_parameters_to_context(void*, const void*) { return -1; }
int avcodec_open2(void*, const void*, void**) { return -1; }
void avcodec_free_context(void**) {}
int avcodec_send_packet(void*, const void*) { return -1; }
#if !defined(SHIM_NO_RECEIVE)
int avcodec_receive_frame(void*, void*) { return -1; }
#endif
void* av_packet_alloc() { return nullptr; }
void av_packet_free(void**) {}
void av_packet_unref(void*) {}
#endif

#if defined(SHIM_AVUTIL)
#ifndef SHIM_UTIL_MAJOR
#define SHIM_UTIL_MAJOR 58
#endif
unsigned avutil_version() { return static_cast<unsigned>(SHIM_UTIL_MAJOR) << 16 | 2u << 8 | 100u; }
void* av_frame_alloc() { return nullptr; }
void av_frame_free(void**) {}
void av_frame_unref(void*) {}
int av_dict_set(void**, const char*, const char*, int) { return 0; }
void av_dict_free(void**) {}
#endif
}
