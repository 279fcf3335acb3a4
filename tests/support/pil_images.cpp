/*
 * Runs pil_images.py under /usr/bin/python3 in a forked child, which writes the images into dir.
 * Then reads back list.txt, one line per image, along with the .rgb, .idx and .pal files beside
 * each one, into PilImage records.
 */
#include "tests/support/pil_images.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/files.h"

namespace toskavel_test {

std::vector<PilImage> write_pil_images(const std::filesystem::path& dir) {
    const std::string script = std::string(TOSKAVEL_SOURCE_DIR) + "/tests/support/pil_images.py";
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        execl("/usr/bin/python3", "python3", script.c_str(), dir.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails; the parent then sees status 127 and throws.
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) throw std::runtime_error("pil_images.py failed");

    std::vector<PilImage> images;
    std::ifstream list(dir / "list.txt");
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream in(line);
        PilImage img;
        int accepted = 0;
        in >> img.name >> img.width >> img.height >> accepted;
        img.accepted = accepted != 0;
        img.rgb = read_file(dir / (img.name + ".rgb"));
        // Only accepted images have index and palette files read; refused ones keep both strings
        // empty.
        if (img.accepted) {
            img.indices = read_file(dir / (img.name + ".idx"));
            img.palette = read_file(dir / (img.name + ".pal"));
        }
        images.push_back(img);
    }
    if (images.empty()) throw std::runtime_error("pil_images.py wrote no images");
    return images;
}

}  // namespace toskavel_test
