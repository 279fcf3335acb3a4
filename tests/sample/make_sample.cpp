// Writes the synthetic sample data root and its manifest:
//   toskavel-make-sample ROOT MANIFEST
#include <cstdio>
#include <exception>

#include "tests/sample/sample_root.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: toskavel-make-sample ROOT MANIFEST\n");
        return 1;
    }
    try {
        toskavel_test::write_sample_root(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "toskavel-make-sample: %s\n", e.what());
        return 1;
    }
    return 0;
}
