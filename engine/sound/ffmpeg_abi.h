// The few parts of FFmpeg 6's binary interface (libavutil 58, libavcodec 60,
// libavformat 60) the movie backend reads: error and enum values and the
// byte offsets of the struct members it needs. The loader accepts only
// these major versions, whose layouts do not change within a major.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace toskavel_ffabi {

constexpr int kErrorEagain = -11;
constexpr int kErrorEof = -static_cast<int>('E' | 'O' << 8 | 'F' << 16 | ' ' << 24);

constexpr int kMediaVideo = 0;
constexpr int kMediaAudio = 1;
constexpr int kCodecSmackVideo = 83;
constexpr int kCodecSmackAudio = 86039;

constexpr int kPixRgb24 = 2;
constexpr int kPixPal8 = 11;
constexpr int kSampleU8 = 0;
constexpr int kSampleS16 = 1;
constexpr int kSampleU8Planar = 5;
constexpr int kSampleS16Planar = 6;

// AVCodec: name, long_name, type, id.
constexpr size_t kCodecId = 20;
// AVFormatContext: class, iformat, oformat, priv_data, pb, ctx_flags, nb_streams, streams.
constexpr size_t kFormatStreamCount = 44;
constexpr size_t kFormatStreams = 48;
// AVStream: class, index, id, codecpar, priv_data, time_base.
constexpr size_t kStreamIndex = 8;
constexpr size_t kStreamParameters = 16;
constexpr size_t kStreamTimeBase = 32;
// AVCodecParameters.
constexpr size_t kParamsType = 0;
constexpr size_t kParamsCodec = 4;
constexpr size_t kParamsWidth = 56;
constexpr size_t kParamsHeight = 60;
constexpr size_t kParamsRate = 116;
constexpr size_t kParamsChannels = 148;  // ch_layout.nb_channels
// AVPacket: buf, pts, dts, data, size, stream_index.
constexpr size_t kPacketSize = 32;
constexpr size_t kPacketStream = 36;
// AVFrame.
constexpr size_t kFrameData = 0;       // uint8_t *data[8]
constexpr size_t kFrameLinesize = 64;  // int linesize[8]
constexpr size_t kFrameWidth = 104;
constexpr size_t kFrameHeight = 108;
constexpr size_t kFrameSamples = 112;
constexpr size_t kFrameFormat = 116;
constexpr size_t kFrameRate = 208;
constexpr size_t kFrameChannels = 452;  // ch_layout.nb_channels

template <class T>
T read(const void* base, size_t offset) {
    T v;
    std::memcpy(&v, static_cast<const uint8_t*>(base) + offset, sizeof v);
    return v;
}

}  // namespace toskavel_ffabi
