#include "tests/sample/sample_root.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

#include "tests/support/files.h"

namespace toskavel_test {

namespace {

std::map<std::string, SampleWriterFn>& registry() {
    static std::map<std::string, SampleWriterFn> r;
    return r;
}

// Digest by the coreutils program, independent of the library's SHA-256.
std::string sha256sum_of(const std::filesystem::path& p) {
    std::string cmd = "sha256sum '" + p.string() + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    if (!pipe) throw std::runtime_error("cannot run sha256sum");
    char buf[65] = {};
    if (fread(buf, 1, 64, pipe.get()) != 64) throw std::runtime_error("sha256sum gave no digest");
    return std::string(buf, 64);
}

}  // namespace

SampleRegistrar::SampleRegistrar(const char* name, SampleWriterFn fn) { registry()[name] = fn; }

void SampleRoot::write(const std::string& rel, std::string_view bytes, const std::string& kind) {
    write_file(root_ / rel, bytes);
    listed_.push_back({rel, kind});
}

void SampleRoot::write(const std::string& rel, const std::vector<uint8_t>& bytes, const std::string& kind) {
    write(rel, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), kind);
}

void write_sample_root(const std::filesystem::path& root, const std::filesystem::path& manifest) {
    std::filesystem::create_directories(root);
    SampleRoot s(root);
    for (auto& [name, fn] : registry()) fn(s);

    std::ofstream m(manifest, std::ios::binary | std::ios::trunc);
    m << "# toskavel sample data root: every file with its SHA-256 digest\n";
    for (auto& e : s.listed()) m << sha256sum_of(root / e.rel) << ' ' << e.rel << "  " << e.kind << '\n';
    if (!m) throw std::runtime_error("cannot write manifest " + manifest.string());
}

}  // namespace toskavel_test
