// Music of the sample data root: "MUSIC/Track01.ogg", three seconds of a
// simple stereo tune (a falling arpeggio on sines) encoded here with
// libvorbisenc, so the engine's music path has a track to play.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "tests/sample/sample_root.h"

namespace toskavel_test {

namespace {

constexpr int kRate = 22050;
constexpr int kSeconds = 3;

float tone(long i, int side) {
    static const double notes[] = {523.25, 392.0, 329.63, 261.63, 329.63, 392.0};
    const double t = static_cast<double>(i) / kRate;
    const int n = static_cast<int>(t * 2) % 6;
    const double f = notes[n] * (side ? 1.5 : 1.0);
    const double envelope = 1.0 - std::fmod(t * 2, 1.0) * 0.7;
    return static_cast<float>(0.3 * envelope * std::sin(2 * M_PI * f * t));
}

void append_page(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

// Drains whatever the encoder has ready into pages.
void drain(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& os, std::string& out) {
    ogg_packet packet;
    ogg_page page;
    // Each block the encoder has ready is analysed and passed through the bitrate manager before
    // its packets can be taken.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
            ogg_stream_packetin(&os, &packet);
            while (ogg_stream_pageout(&os, &page)) append_page(out, page);
        }
    }
}

std::string encode_tune() {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, kRate, 0.1f) != 0) throw std::runtime_error("vorbis encoder set-up failed");
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state os;
    ogg_stream_init(&os, 20261215);  // fixed serial: the same bytes every time
    ogg_packet header[3];
    // The three header packets must come before any audio, and the flush below puts them on pages
    // of their own.
    vorbis_analysis_headerout(&dsp, &comment, &header[0], &header[1], &header[2]);
    std::string out;
    ogg_page page;
    for (ogg_packet& p : header) ogg_stream_packetin(&os, &p);
    while (ogg_stream_flush(&os, &page)) append_page(out, page);
    const long total = static_cast<long>(kRate) * kSeconds;
    for (long done = 0; done < total;) {
        // Samples are fed in chunks of up to 1024. For example, 66150 samples per channel is 64
        // full chunks and a last one of 610.
        const int n = static_cast<int>(std::min(1024L, total - done));
        float** buffer = vorbis_analysis_buffer(&dsp, n);
        for (int i = 0; i < n; ++i) {
            buffer[0][i] = tone(done + i, 0);
            buffer[1][i] = tone(done + i, 1);
        }
        vorbis_analysis_wrote(&dsp, n);
        drain(dsp, block, os, out);
        done += n;
    }
    // Writing zero samples ends the stream, so the encoder sends out its last blocks. The flush
    // below then emits the final partial page.
    vorbis_analysis_wrote(&dsp, 0);
    drain(dsp, block, os, out);
    while (ogg_stream_flush(&os, &page)) append_page(out, page);
    ogg_stream_clear(&os);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

void write_music(SampleRoot& s) { s.write("MUSIC/Track01.ogg", encode_tune()); }

// The registrar is given "music" and write_music when this object is initialised.
const SampleRegistrar reg("music", write_music);

}  // namespace

}  // namespace toskavel_test
