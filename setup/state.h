// The wizard's shared state: written by the window and by the install
// worker, which runs on a thread of its own.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "setup/process.h"

struct BrowserEntry {
    std::string name;
    bool is_dir = false;
};

// The built-in file browser of the Game Files step.
struct WizardBrowser {
    bool is_open = false;
    bool folder_mode = false;  // true chooses a folder, false an installer file
    std::string path;          // the directory listed
    std::vector<BrowserEntry> entries;
    int scroll = 0;  // index of the first visible entry

    void open(const std::string& start, bool folder_mode);
    void refresh();
    // Moves to the parent folder (entry 0) or into a listed folder.
    void enter_parent();
    void enter(const std::string& name);
};

inline constexpr int kStepWelcome = 0;
inline constexpr int kStepGameFiles = 1;
inline constexpr int kStepOptions = 2;
inline constexpr int kStepInstalling = 3;
inline constexpr int kStepComplete = 4;
inline constexpr size_t kMaxLogLines = 12;

struct WizardState {
    std::atomic<int> step{kStepWelcome};
    std::string source_path;
    bool source_is_installer = false;
    bool enable_fixes = true;
    bool coop_setup = true;
    bool fullscreen = true;
    bool create_shortcuts = true;
    bool launch_now = true;
    std::atomic<int> progress{0};
    std::atomic<bool> busy{false};
    std::atomic<bool> succeeded{false};
    std::atomic<bool> failed{false};   // the last install ended without success
    std::atomic<bool> stopped{false};  // a stop broke the last install off
    ProgramCancel cancel;              // stops a running install
    std::mutex log_mutex;              // guards log_lines and status
    std::vector<std::string> log_lines;
    std::string status = "Ready to install.";
    WizardBrowser browser;

    // Keeps the newest lines for the Installing screen and echoes each one
    // to standard output for whoever runs the wizard from a terminal, the
    // bytes a terminal acts on escaped as shown_text does (the window draws
    // every byte outside printable ASCII as '?' of its own accord). The
    // echo is written outside the lock and never waits: a line that
    // standard output cannot take at once (a full pipe nobody reads, a
    // closed one) is dropped.
    void add_log(const std::string& line);
};
