/*
 * Drives two outside programs through run_to_file. write_pil_sheets hands pil_sheets.py a list
 * file naming the sheets to write under root. netpbm_pcx_rgb has pcxtoppm turn a PCX file into a
 * binary PPM, then strips the header to leave raw RGB. The child's standard error always goes to
 * /dev/null.
 */
#include "tests/support/pil_sheets.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/files.h"

namespace toskavel_test {
namespace {

// Runs a program with its standard output into a file; its exit status.
int run_to_file(const std::vector<std::string>& argv, const std::filesystem::path& out) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // An empty out leaves the child's inherited standard output in place; otherwise the file
        // is created or truncated with mode 0600.
        const int fd = out.empty() ? -1 : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) dup2(fd, 1);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so argv[0] must be a full path.
        execv(args[0], args.data());
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    // A child killed by a signal counts as -1, the same as a failed fork.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace

void write_pil_sheets(const std::filesystem::path& root, const std::vector<PilSheet>& sheets) {
    std::filesystem::create_directories(root);
    const std::filesystem::path list = root / "sheets.txt";
    {
        std::ofstream f(list);
        for (const PilSheet& s : sheets)
            f << s.rel << ' ' << s.width << ' ' << s.height << ' ' << s.seed << ' ' << s.topleft << '\n';
    }
    const std::string script = std::string(TOSKAVEL_SOURCE_DIR) + "/tests/support/pil_sheets.py";
    if (run_to_file({"/usr/bin/python3", script, root.string(), list.string()}, {}) != 0)
        throw std::runtime_error("pil_sheets.py failed");
    std::filesystem::remove(list);
}

std::string netpbm_pcx_rgb(const std::filesystem::path& pcx, unsigned* width, unsigned* height) {
    const std::filesystem::path ppm = pcx.string() + ".ppm";
    if (run_to_file({"/usr/bin/pcxtoppm", pcx.string()}, ppm) != 0) return {};
    const std::string bytes = read_file(ppm);
    std::filesystem::remove(ppm);
    std::istringstream in(bytes);
    std::string magic;
    unsigned w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    if (magic != "P6" || max != 255) return {};
    // Skips the one whitespace byte that ends the PPM header after the maxval, so tellg then
    // points at the first pixel byte.
    in.get();
    const std::string rgb = bytes.substr(static_cast<size_t>(in.tellg()));
    // A pixel block of any other size than w*h*3 returns empty; width and height are written only
    // on success.
    if (rgb.size() != size_t(w) * h * 3) return {};
    *width = w;
    *height = h;
    return rgb;
}

}  // namespace toskavel_test
