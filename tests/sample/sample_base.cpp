// The sample data root's own files: a read-me and an empty file, spelled in
// mixed letter case as extracted copies of the game often are.
#include "tests/sample/sample_root.h"

namespace {

void write_base(toskavel_test::SampleRoot& s) {
    s.write("Data/ReadMe.TXT",
            "toskavel synthetic sample data root.\r\n"
            "Every file here was written by the test generator; none comes from the game.\r\n");
    s.write("Data/Empty.DAT", std::string_view());
}

const toskavel_test::SampleRegistrar reg("base", write_base);

}  // namespace
