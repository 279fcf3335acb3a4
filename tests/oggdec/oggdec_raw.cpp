// The music tests' reference decoding where oggdec cannot run: the program
// writes what `oggdec -Q -R -o OUT IN` writes (every link in turn, 16-bit
// signed little-endian samples interleaved as stored; nothing for links of
// changing layout), decoded by the libvorbisfile of the machine the tests
// run on.
// Usage: toskavel-test-oggdec OUT IN
#include <vorbis/vorbisfile.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: toskavel-test-oggdec OUT IN\n");
        return 2;
    }
    OggVorbis_File vf;
    if (ov_fopen(argv[2], &vf) != 0) {
        std::fprintf(stderr, "toskavel-test-oggdec: %s: not an Ogg Vorbis file\n", argv[2]);
        return 1;
    }
    // Like oggdec it refuses a file whose links change layout, before writing.
    const vorbis_info* first = ov_info(&vf, 0);
    for (long i = 1; i < ov_streams(&vf); ++i) {
        const vorbis_info* link = ov_info(&vf, static_cast<int>(i));
        if (link->channels != first->channels || link->rate != first->rate) {
            std::fprintf(stderr, "toskavel-test-oggdec: %s: links with changing parameters\n", argv[2]);
            ov_clear(&vf);
            return 1;
        }
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        ov_clear(&vf);
        return 1;
    }
    char buf[4096];
    int link = 0;
    long got = 0;
    bool wrote = true;
    while ((got = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &link)) != 0) {
        // A hole in the data is skipped, as oggdec does.
        if (got < 0) continue;
        wrote = wrote && std::fwrite(buf, 1, static_cast<size_t>(got), out) == static_cast<size_t>(got);
    }
    ov_clear(&vf);
    wrote = std::fclose(out) == 0 && wrote;
    if (!wrote) std::fprintf(stderr, "toskavel-test-oggdec: %s: cannot write\n", argv[1]);
    return wrote ? 0 : 1;
}
