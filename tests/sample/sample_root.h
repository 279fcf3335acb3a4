// The synthetic sample data root: a tree of game files in mixed letter case,
// written byte by byte from the documented layouts, with its manifest.
//
// Each topic (images, scenarios, records, ...) adds its files from its own
// source file in tests/support/ through a SampleRegistrar, so topics never
// have to edit a shared list. Writers run in name order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace toskavel_test {

class SampleRoot {
  public:
    explicit SampleRoot(std::filesystem::path root) : root_(std::move(root)) {}
    // Writes a file below the root (rel uses '/', any letter case) and lists
    // it in the manifest with the given kind word.
    void write(const std::string& rel, std::string_view bytes, const std::string& kind = "base");
    void write(const std::string& rel, const std::vector<uint8_t>& bytes, const std::string& kind = "base");
    const std::filesystem::path& root() const { return root_; }
    struct Listed {
        std::string rel;
        std::string kind;
    };
    const std::vector<Listed>& listed() const { return listed_; }

  private:
    std::filesystem::path root_;
    std::vector<Listed> listed_;
};

using SampleWriterFn = void (*)(SampleRoot&);

struct SampleRegistrar {
    SampleRegistrar(const char* name, SampleWriterFn fn);
};

// Writes the whole sample root and a manifest of every file in it. The
// digests come from the system's sha256sum, not from the library.
void write_sample_root(const std::filesystem::path& root, const std::filesystem::path& manifest);

// The sample root written once per program, when first asked for, into a
// temporary folder removed when the program ends (its manifest beside it).
const std::filesystem::path& shared_sample_root();

}  // namespace toskavel_test
