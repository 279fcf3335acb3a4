// The toskavel engine. Until the game can be played in a window it reports
// that nothing is playable and points at the roadmap.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("toskavel 0.1.0\n");
        return 0;
    }
    std::fprintf(stderr, "toskavel: nothing is playable yet; see docs/ROADMAP.md for what is built\n");
    return 1;
}
