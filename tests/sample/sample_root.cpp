/*
 * Collects file writers by name through static SampleRegistrar objects. write_sample_root runs
 * them in name order against one SampleRoot, which writes each file and remembers its relative
 * path and kind word. It then writes a manifest that pairs each listed file with a SHA-256 digest
 * from the system's sha256sum. shared_sample_root does all of this once per process, into a
 * temporary folder.
 */
#include "tests/sample/sample_root.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

#include "tests/support/files.h"

namespace toskavel_test {

namespace {

// A function-local static is built on first call, so registrars in other files can add to it
// during static initialisation in whatever order those globals run; a repeated name replaces the
// earlier writer.
std::map<std::string, SampleWriterFn>& registry() {
    static std::map<std::string, SampleWriterFn> r;
    return r;
}

// Digests by the coreutils program, independent of the library's SHA-256:
// one run for all files (a process per file costs more than the digests),
// its lines in the order of the arguments.
std::vector<std::string> sha256sum_of(const std::filesystem::path& root, const std::vector<SampleRoot::Listed>& files) {
    std::vector<std::string> out;
    // At most 64 paths per sha256sum run keeps each command line bounded; each path is
    // single-quoted.
    const size_t batch = 64;
    for (size_t from = 0; from < files.size(); from += batch) {
        std::string cmd = "sha256sum --";
        const size_t to = std::min(files.size(), from + batch);
        for (size_t i = from; i < to; ++i) cmd += " '" + (root / files[i].rel).string() + "'";
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
        if (!pipe) throw std::runtime_error("cannot run sha256sum");
        char line[4096];
        for (size_t i = from; i < to; ++i) {
            // Each output line needs at least 64 characters, the first 64 being the digest; lines
            // come in argument order, and a short or missing line throws.
            if (!fgets(line, sizeof line, pipe.get()) || std::strlen(line) < 64)
                throw std::runtime_error("sha256sum gave no digest");
            out.emplace_back(line, 64);
        }
    }
    return out;
}

}  // namespace

SampleRegistrar::SampleRegistrar(const char* name, SampleWriterFn fn) { registry()[name] = fn; }

void SampleRoot::write(const std::string& rel, std::string_view bytes, const std::string& kind) {
    write_file(root_ / rel, bytes);
    // Listed after writing, so the manifest follows the order of write calls.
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
    const std::vector<std::string> digests = sha256sum_of(root, s.listed());
    for (size_t i = 0; i < s.listed().size(); ++i) {
        const SampleRoot::Listed& e = s.listed()[i];
        // A manifest line: digest, one space, relative path, two spaces, kind word.
        m << digests[i] << ' ' << e.rel << "  " << e.kind << '\n';
    }
    if (!m) throw std::runtime_error("cannot write manifest " + manifest.string());
}

const std::filesystem::path& shared_sample_root() {
    static const TempDir dir;
    // The lambda runs only on the first call; dir is constructed first, so it is destroyed after
    // root.
    static const std::filesystem::path root = [] {
        write_sample_root(dir / "root", dir / "manifest");
        return dir / "root";
    }();
    return root;
}

}  // namespace toskavel_test
