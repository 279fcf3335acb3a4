/*
 * Keeps the browser's listing of one folder: open, enter and enter_parent each set path and then
 * call refresh, which rebuilds entries from the disk and resets scrolling to the top. Entry 0 is
 * always the parent row, followed by the visible subfolders and then, outside folder mode, the
 * visible regular files, each group sorted by byte value. Names starting with '.' and names that
 * stat cannot read are left out.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "setup/state.h"

namespace {

bool is_directory(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void WizardBrowser::open(const std::string& start, bool folder) {
    is_open = true;
    folder_mode = folder;
    if (is_directory(start)) {
        path = start;
    } else {
        const char* home = std::getenv("HOME");
        path = home ? home : "/";
    }
    refresh();
}

void WizardBrowser::refresh() {
    entries.clear();
    scroll = 0;
    // Added before the folder is opened, so an unreadable folder still lists the parent row and
    // the user can leave it.
    entries.push_back({".. (Parent Folder)", true});
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(path.c_str()), closedir);
    if (!d) return;
    std::vector<std::string> dirs, files;
    while (const dirent* e = readdir(d.get())) {
        const std::string name = e->d_name;
        if (name.empty() || name[0] == '.') continue;
        struct stat st {};
        if (stat((path + "/" + name).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            dirs.push_back(name);
        } else if (S_ISREG(st.st_mode) && !folder_mode) {
            files.push_back(name);
        }
    }
    // std::string compares bytes as unsigned values: upper case before lower.
    std::sort(dirs.begin(), dirs.end());
    std::sort(files.begin(), files.end());
    for (auto& n : dirs) entries.push_back({std::move(n), true});
    for (auto& n : files) entries.push_back({std::move(n), false});
}

void WizardBrowser::enter_parent() {
    const size_t slash = path.rfind('/');
    // Cuts the last component: "/a/b" becomes "/a", while "/a" or a path with no slash becomes
    // "/".
    path = (slash == std::string::npos || slash == 0) ? "/" : path.substr(0, slash);
    refresh();
}

void WizardBrowser::enter(const std::string& name) {
    path = path == "/" ? "/" + name : path + "/" + name;
    refresh();
}
