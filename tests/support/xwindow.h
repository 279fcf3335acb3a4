// Window tests on a private Xvfb display: starting the server and the
// program under test, finding the program's shown window, grabbing it with
// xwd, driving it with xdotool, and telling what went on when a test fails.
// Plain POSIX and the X command-line tools; no SDL and no GoogleTest.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace toskavel_xwindow {

namespace fs = std::filesystem;
using Px = std::array<int, 3>;

// A started program whose output goes to files.
struct Child {
    pid_t pid = -1;
    std::string out_path, err_path;
};

// Starts argv[0] (a path) in folder cwd with extra environment entries:
// NAME=VALUE replaces NAME, "NAME" or "NAME=" removes it. Its standard
// output and error go to cwd/TAG.out and cwd/TAG.err, its input is
// /dev/null. SIGPIPE, SIGHUP, SIGINT and SIGTERM reach it as from a
// terminal's shell: not ignored, not blocked.
Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& cwd,
            const std::string& tag);
// The same with standard output and error going into descriptors out and
// err of this process (its paths stay empty).
Child spawn_into(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& cwd,
                 int out, int err);

// The exit status once the child has ended (-1 when killed by a signal), or
// nothing after the timeout.
std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds timeout);
// Kills the child if it still runs and reaps it.
void stop(const Child& c);

// Output of a shell command.
std::string capture(const std::string& cmd);
std::string read_text(const std::string& path);

// The first of these programs that is not on PATH, or "" when all are.
std::string missing_tool(std::initializer_list<const char*> tools);

// A screen grab as RGB rows, read from xwd's own format (TrueColor, any
// byte order, 24 or 32 bits a pixel).
struct Shot {
    int width = 0, height = 0;
    std::string rgb;
    // The pixel's three bytes, as a string or as numbers.
    std::string at(int x, int y) const { return rgb.substr(3 * (static_cast<size_t>(y) * width + x), 3); }
    Px px(int x, int y) const;
    // A binary PPM of the grab (for looking at a failure).
    bool save_ppm(const std::string& path) const;
};
std::optional<Shot> parse_xwd(const std::string& bytes);

// A grab as failure messages show it: its size and, when small, its pixels
// in hex.
std::string describe(const std::optional<Shot>& s);

// The X server's auto-repeat of a held key, as a desktop sets it: the
// first repeat delay_ms after the press, then one every interval_ms.
struct AutoRepeat {
    int delay_ms, interval_ms;
};

class Xvfb {
  public:
    // A private display of w x h x 24, its number chosen by the server
    // itself; its log goes to the file log. display() is empty when the
    // server did not start. With `repeat` the server repeats a held key at
    // that pace (-ardelay, -arinterval), else at its own.
    Xvfb(int w, int h, const fs::path& log, std::optional<AutoRepeat> repeat = std::nullopt);
    // Stops the window manager, if one was started, then the server (a
    // stopped one too).
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& display() const { return display_; }
    // Whether the server (and the window manager) still runs, and their
    // logs.
    std::string state() const;

    // Starts a window manager (openbox) on this display, as a desktop has,
    // and waits up to the timeout until it is ready: until it runs its
    // start-up command. A window shown before then may never be mapped, and
    // SDL waits for that without end. It reads the system's own settings,
    // not the user's, and writes its output beside the server's log. False
    // when it is missing or does not come up (state() tells why).
    bool manage(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Whether the window manager has taken this window in: it announces
    // itself on the root, and the window sits in its frame, not on the root.
    bool framed(const std::string& id) const;
    // Runs a shell command against this display; its output.
    std::string x(const std::string& cmd) const;
    // Sends the server a signal (SIGTERM ends it as a logout does, SIGKILL
    // kills it, SIGSTOP stops it); false when it is gone already.
    bool signal_server(int sig) const;

    // Id of the shown top-level window with this exact title, polled up to
    // the timeout ("" when none shows). A window with the title that is not
    // (yet) shown may be one that SDL replaces while it sets up the
    // renderer; its id would soon be dead. Under a window manager only a
    // window it has framed counts.
    std::string window(const std::string& title, std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;

    // Grabs a window by id, or the whole screen. xwd's complaint, if any, is
    // kept for xwd_err().
    std::optional<Shot> grab(const std::string& id) const;
    std::optional<Shot> grab_root() const;
    // Grabs the window with this title by the id the caller keeps: SDL may
    // replace the window it first showed while it sets up the renderer (the
    // busier the machine, the later), so a grab that fails looks the window
    // up again and keeps its new id in id.
    std::optional<Shot> grab_titled(const std::string& title, std::string& id) const;
    std::string xwd_err() const;

    // xdotool on a window: pointer moves (window coordinates), clicks,
    // wheel steps (button 4 up, 5 down) and keys (xdotool key names).
    void move(const std::string& id, int px, int py) const;
    void click(const std::string& id, int px, int py, int button = 1) const;
    void key(const std::string& id, const std::string& keys) const;
    // Holds a key down for `seconds` and lets it go, in one xdotool run
    // (XTest: the key goes to the window that has the focus), as a hand
    // does; the server repeats it meanwhile.
    void hold(const std::string& key, double seconds) const;

  private:
    std::string log_;
    pid_t pid_ = -1;
    std::string display_;
    Child wm_;
    std::string wm_note_;
    bool wm_ready_ = false;
};

// Polls grabs until want holds (a window draws on its own time), up to the
// timeout; the last grab either way.
std::optional<Shot> grab_until(const std::function<std::optional<Shot>()>& grab,
                               const std::function<bool(const Shot&)>& want,
                               std::chrono::milliseconds timeout = std::chrono::seconds(60));

// What the display and the program are doing, for failure messages: the
// server's state and log, the window tree, xwd's last complaint, where the
// program waits and its output.
std::string diagnose(const Xvfb& x, const Child& c);

// SDL's X11 and GL libraries keep allocations to the end and are unloaded
// before a leak check could name them: window runs go without it.
inline const std::string kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

}  // namespace toskavel_xwindow
