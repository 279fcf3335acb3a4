/*
 * Finds the user's copy of the game without asking. scan_for_game_files first looks through four
 * folders for a file that passes is_installer_name. If that finds nothing, it checks a fixed list
 * of folders with is_game_folder, each one directly and through its app subfolder. A find is
 * written to the wizard state as source_path, with source_is_installer telling which kind it is.
 * Names are compared after ascii_lower, so letter case never matters.
 */
#include "setup/detect.h"

#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <memory>

namespace {

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

std::string home_or(const char* fallback) {
    const char* home = std::getenv("HOME");
    return home ? std::string(home) : std::string(fallback);
}

// rfind starting at position 0 can only match there, so this is a prefix test.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Takes the first installer in dir, in the order the directory gives.
// Returns whether the directory could be read.
bool take_installer_from(const std::string& dir, WizardState& state) {
    DirHandle d(opendir(dir.c_str()));
    if (!d) return false;
    while (const dirent* e = readdir(d.get())) {
        if (is_installer_name(e->d_name)) {
            state.source_path = dir + "/" + e->d_name;
            state.source_is_installer = true;
            break;
        }
    }
    // True even when no installer matched; the caller checks source_path to tell.
    return true;
}

}  // namespace

std::string ascii_lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool is_installer_name(const std::string& name) {
    const std::string folded = ascii_lower(name);
    const bool named = starts_with(folded, "setup_vestrani_iii") || starts_with(folded, "setup_vestrani_3") ||
                       folded.find("vestrani_iii_ombrevels") != std::string::npos;
    // The name must also end in ".exe" after at least one more character.
    return named && folded.size() > 4 && folded.compare(folded.size() - 4, 4, ".exe") == 0;
}

bool is_game_folder(const std::string& path) {
    if (path.empty()) return false;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    DirHandle d(opendir(path.c_str()));
    if (!d) return false;
    while (const dirent* e = readdir(d.get())) {
        const std::string folded = ascii_lower(e->d_name);
        if (folded == "dirozode.rul" || folded == "ombrevel.rul") return true;
    }
    return false;
}

void scan_for_game_files(WizardState& state) {
    const std::string home = home_or(".");
    // Searched in this order. "." is the working folder, and home is "." itself when HOME is
    // unset.
    const std::array<std::string, 4> search = {home + "/Downloads", home + "/Desktop", ".", home};
    for (const std::string& dir : search) {
        const bool opened = take_installer_from(dir, state);
        // An earlier selection ends the scan after the first readable folder.
        if (opened && !state.source_path.empty()) return;
    }
    // Covers a source_path set before the scan began when none of the search folders could be
    // opened.
    if (!state.source_path.empty()) return;

    const std::array<std::string, 7> known = {
        home + "/Games/Vestrani3-Dirozode",
        home + "/Games/Vestrani III - Ombrevels Ascent",
        home + "/Vaultly Games/Vestrani III Ombrevels Ascent",
        home + "/Vaultly Games/Vestrani III - Ombrevels Ascent",
        home + "/Games/Vaultly/Vestrani III Ombrevels Ascent",
        home + "/vestrani3-data",
        "/mnt/sd/games/Vestrani3-Dirozode",
    };
    for (const std::string& folder : known) {
        if (is_game_folder(folder) || is_game_folder(folder + "/app")) {
            state.source_path = folder;
            state.source_is_installer = false;
            return;
        }
    }
}
