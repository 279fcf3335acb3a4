/*
 * Starts test programs and a virtual X server and looks at what they draw. `spawn` and
 * `spawn_into` fork a child with a merged environment and redirected output; `wait_exit` and
 * `stop` poll for it or kill it. `Xvfb` starts the server, learns its display number through a
 * pipe, and can start openbox, then wait for its startup marker. `window` finds a window by title,
 * `grab` runs xwd, `parse_xwd` decodes the dump into an RGB `Shot`, and `grab_until` repeats a
 * grab until a test's predicate holds. `diagnose` gathers the server's state, the window tree and
 * the child's output into one text.
 */
#include "tests/support/xwindow.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace toskavel_xwindow {

namespace {

// Everything before the first '='; an entry without '=' is its name whole.
std::string env_name(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// One word of a command line that is split the way a shell splits it.
std::string quoted(const std::string& s) {
    // Wraps the text in single quotes, and each quote inside becomes '\'' (close, escaped quote,
    // reopen): it's becomes 'it'\''s'.
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The line of a tool's report that starts with key (after its indent).
std::string line_of(const std::string& report, const std::string& key) {
    // The key is matched anywhere, not only at a line start. The result runs to the next line end,
    // or to the report's end when no line end follows. It is empty when the key is absent.
    const size_t at = report.find(key);
    if (at == std::string::npos) return "";
    return report.substr(at, report.find('\n', at) - at);
}

}  // namespace

namespace {

// The child's standard output and error: the descriptors given, or its
// TAG.out and TAG.err files (out < 0).
Child spawn_with(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& cwd,
                 const std::string& tag, int out, int err) {
    Child c;
    if (out < 0) {
        c.out_path = (cwd / (tag + ".out")).string();
        c.err_path = (cwd / (tag + ".err")).string();
        // Emptied before the child runs: a caller that waits on what the
        // child writes must not read what a child of the same tag wrote
        // before this one opened the files.
        for (const std::string& path : {c.out_path, c.err_path}) std::ofstream(path, std::ios::trunc);
    }
    // An entry of `env` drops every inherited variable of the same name. Only entries with a value
    // after '=' are added back, so "NAME" or "NAME=" just removes NAME from the child's
    // environment.
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        bool replaced = false;
        for (const std::string& x : env) replaced |= env_name(x) == env_name(s);
        if (!replaced) envs.push_back(s);
    }
    for (const std::string& x : env) {
        const size_t eq = x.find('=');
        if (eq != std::string::npos && eq + 1 < x.size()) envs.push_back(x);
    }
    // Flushed before the fork, so output still buffered in this process is not written a second
    // time by the child.
    std::fflush(nullptr);
    c.pid = fork();
    if (c.pid == 0) {
        // Status 126 means the child could not be set up; 127 (below) means execve failed.
        if (chdir(cwd.c_str()) != 0) _exit(126);
        if (!freopen("/dev/null", "r", stdin)) _exit(126);
        if (out < 0 ? !freopen(c.out_path.c_str(), "w", stdout) || !freopen(c.err_path.c_str(), "w", stderr)
                    : dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(126);
        // The program meets a reader that left, and the quit signals, as a
        // terminal's shell hands them over, whatever the test run was
        // started with.
        for (const int sig : {SIGPIPE, SIGHUP, SIGINT, SIGTERM}) signal(sig, SIG_DFL);
        // A signal mask survives execve, so quit signals blocked in the test run would otherwise
        // stay blocked in the program.
        sigset_t quit;
        sigemptyset(&quit);
        for (const int sig : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&quit, sig);
        sigprocmask(SIG_UNBLOCK, &quit, nullptr);
        std::vector<char*> a, e;
        for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        for (const std::string& s : envs) e.push_back(const_cast<char*>(s.c_str()));
        e.push_back(nullptr);
        // execve does not search PATH, so argv[0] must be a path to the program.
        execve(a[0], a.data(), e.data());
        _exit(127);
    }
    return c;
}

}  // namespace

Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& cwd,
            const std::string& tag) {
    return spawn_with(argv, env, cwd, tag, -1, -1);
}

Child spawn_into(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& cwd,
                 int out, int err) {
    return spawn_with(argv, env, cwd, "", out, err);
}

// Polls every 20 ms without blocking. Returns the exit status, -1 for a child ended by a signal,
// and nullopt once the timeout passes. A zero timeout checks once.
std::optional<int> wait_exit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int ws = 0;
        if (waitpid(pid, &ws, WNOHANG) == pid) return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void stop(const Child& c) {
    // A child that has already exited is only reaped here; a running one is killed and then waited
    // for, so none is left behind.
    if (c.pid > 0 && !wait_exit(c.pid, std::chrono::milliseconds(0))) {
        kill(c.pid, SIGKILL);
        waitpid(c.pid, nullptr, 0);
    }
}

// Runs the command through the shell and returns its standard output only. The result is empty
// when popen fails.
std::string capture(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::string read_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Returns the first tool the shell cannot find, or an empty string when all are found.
std::string missing_tool(std::initializer_list<const char*> tools) {
    for (const char* t : tools)
        if (std::system((std::string("command -v ") + t + " >/dev/null 2>&1").c_str()) != 0) return t;
    return "";
}

Px Shot::px(int x, int y) const {
    const std::string p = at(x, y);
    return {static_cast<uint8_t>(p[0]), static_cast<uint8_t>(p[1]), static_cast<uint8_t>(p[2])};
}

// A binary PPM: a P6 header with width, height and 255, then the RGB bytes. True when the stream
// is still good after writing.
bool Shot::save_ppm(const std::string& path) const {
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << width << " " << height << "\n255\n";
    f.write(rgb.data(), static_cast<std::streamsize>(rgb.size()));
    return static_cast<bool>(f);
}

// Reads the dump's big-endian 32-bit header words by index: 0 header size, 4 width, 5 height, 7
// byte order, 11 bits per pixel, 12 bytes per line, 14 to 16 the colour masks, 19 the colour
// count. The pixels start after the header and 12 bytes per colour entry.
std::optional<Shot> parse_xwd(const std::string& d) {
    auto be32 = [&](size_t i) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<uint8_t>(d[4 * i + k]);
        return v;
    };
    // Words 0 to 19 take the first 80 bytes; shorter data is refused before any of them is read.
    if (d.size() < 100) return std::nullopt;
    const uint32_t header = be32(0), width = be32(4), height = be32(5), byte_order = be32(7), bpp = be32(11),
                   line = be32(12), rmask = be32(14), gmask = be32(15), bmask = be32(16), ncolors = be32(19);
    const uint64_t start = uint64_t{header} + 12ull * ncolors;
    // Only 24 and 32 bits per pixel are decoded, and every line up to `height` must lie inside the
    // data.
    if ((bpp != 24 && bpp != 32) || start + uint64_t{line} * height > d.size()) return std::nullopt;
    // Shifts the mask down to its lowest set bit and takes 8 bits from there. With mask 0xff0000,
    // the shift is 16 and 0x00336699 gives 0x33.
    auto channel = [](uint32_t v, uint32_t mask) {
        int shift = 0;
        while (mask && !(mask & 1)) mask >>= 1, ++shift;
        return static_cast<char>((v >> shift) & 0xff);
    };
    Shot s;
    s.width = static_cast<int>(width);
    s.height = static_cast<int>(height);
    s.rgb.reserve(3ull * width * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // With a 100-byte header, no colours and 32 bits per pixel, pixel (2, 1) starts at 100
            // + line + 8.
            const size_t at = start + static_cast<size_t>(y) * line + x * (bpp / 8);
            uint32_t v = 0;
            for (uint32_t k = 0; k < bpp / 8; ++k) {
                const uint32_t b = static_cast<uint8_t>(d[at + k]);
                // Byte order 0 puts the first byte lowest; any other value puts it highest.
                v |= byte_order == 0 ? b << (8 * k) : b << (8 * (bpp / 8 - 1 - k));
            }
            s.rgb += channel(v, rmask);
            s.rgb += channel(v, gmask);
            s.rgb += channel(v, bmask);
        }
    }
    return s;
}

std::string describe(const std::optional<Shot>& s) {
    if (!s) return "no grab (xwd failed or gave no picture)";
    std::string d = "grab of " + std::to_string(s->width) + "x" + std::to_string(s->height);
    // Only grabs of at most 64 pixels list their pixels, each as " rrggbb".
    if (s->rgb.size() > 3 * 64) return d;
    d += ":";
    char hex[8];
    for (size_t i = 0; i + 2 < s->rgb.size(); i += 3) {
        std::snprintf(hex, sizeof hex, " %02x%02x%02x", static_cast<uint8_t>(s->rgb[i]),
                      static_cast<uint8_t>(s->rgb[i + 1]), static_cast<uint8_t>(s->rgb[i + 2]));
        d += hex;
    }
    return d;
}

// -displayfd has the server pick a free display and write its number to the pipe. If the pipe
// fails or nothing is read, `display_` stays empty, and `manage` refuses on that.
Xvfb::Xvfb(int w, int h, const fs::path& log, std::optional<AutoRepeat> repeat) : log_(log.string()) {
    int fds[2];
    if (pipe(fds) != 0) return;
    // -noreset: probes come and go; a server that reset whenever its last
    // client left would refuse the program under test in between.
    const std::string screen = std::to_string(w) + "x" + std::to_string(h) + "x24";
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset"};
    args.insert(args.end(), {"-screen", "0", screen, "-nolisten", "tcp"});
    if (repeat) {
        args.insert(args.end(), {"-ardelay", std::to_string(repeat->delay_ms)});
        args.insert(args.end(), {"-arinterval", std::to_string(repeat->interval_ms)});
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // Each side closes the end it does not use, so the parent's read ends when the server
        // exits without writing.
        close(fds[0]);
        if (!freopen(log_.c_str(), "w", stderr)) _exit(126);
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    close(fds[1]);
    // The server writes the number and the line end separately, and dies if
    // the line end finds the pipe closed: read the whole line.
    std::string number;
    char ch;
    while (read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
}

Xvfb::~Xvfb() {
    // A server a test stopped would hold up the window manager's end.
    if (pid_ > 0) kill(pid_, SIGCONT);
    // The window manager gets 10 seconds to end on SIGTERM before it is killed, and it is ended
    // before the server is.
    if (wm_.pid > 0) {
        kill(wm_.pid, SIGTERM);
        if (!wait_exit(wm_.pid, std::chrono::seconds(10))) stop(wm_);
    }
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

bool Xvfb::signal_server(int sig) const { return pid_ > 0 && kill(pid_, sig) == 0; }

std::string Xvfb::state() const {
    std::string s = std::string(pid_ > 0 && kill(pid_, 0) == 0 ? "server running" : "server gone") + ", its log:\n" +
                    read_text(log_);
    if (!wm_note_.empty()) s += wm_note_ + "\n";
    if (!wm_.err_path.empty())
        s += std::string(wm_.pid > 0 ? "window manager started" : "window manager gone") + ", its output:\n" +
             read_text(wm_.out_path) + read_text(wm_.err_path);
    return s;
}

bool Xvfb::manage(std::chrono::milliseconds timeout) {
    if (display_.empty()) return false;
    // A window manager that was already started is not started again; the outcome of its first
    // start is returned.
    if (wm_.pid > 0) return wm_ready_;
    std::string openbox = capture("command -v openbox 2>/dev/null");
    while (!openbox.empty() && openbox.back() == '\n') openbox.pop_back();
    if (openbox.empty()) {
        wm_note_ = "openbox is not installed";
        return false;
    }
    // Settings folders of its own, left empty: it reads the system's.
    const fs::path home = log_ + ".wm";
    const fs::path up = log_ + ".wm-up";
    std::error_code ec;
    fs::create_directories(home, ec);
    // The marker is removed first, so one left by an earlier run is not taken as this start's
    // signal.
    fs::remove(up, ec);
    // The --startup command touches the marker once openbox is up. The bare "SESSION_MANAGER"
    // removes that variable from its environment.
    wm_ = spawn(
        {openbox, "--startup", "touch " + quoted(up.string())},
        {"DISPLAY=" + display_, "XDG_CONFIG_HOME=" + (home / "config").string(),
         "XDG_CACHE_HOME=" + (home / "cache").string(), "XDG_DATA_HOME=" + (home / "data").string(), "SESSION_MANAGER"},
        fs::path(log_).parent_path(), fs::path(log_).filename().string() + ".wm");
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!fs::exists(up, ec)) {
        // The 20 ms wait also serves as the poll interval of this loop.
        if (const std::optional<int> status = wait_exit(wm_.pid, std::chrono::milliseconds(20))) {
            wm_note_ = "openbox ended with status " + std::to_string(*status) + " before it was ready";
            wm_.pid = -1;
            return false;
        }
        if (std::chrono::steady_clock::now() >= end) {
            wm_note_ = "openbox was not ready after " + std::to_string(timeout.count()) + " ms";
            return false;
        }
    }
    wm_ready_ = true;
    return true;
}

bool Xvfb::framed(const std::string& id) const {
    // A window counts as framed only while a manager advertises itself on the root window and the
    // window's parent is some window other than the root.
    if (x("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos) return false;
    const std::string parent = line_of(x("xwininfo -children -id " + id), "Parent window id: ");
    return !parent.empty() && parent.find("(the root window)") == std::string::npos;
}

std::string Xvfb::x(const std::string& cmd) const {
    return capture("export DISPLAY=" + display_ + "; " + cmd + " 2>/dev/null");
}

std::string Xvfb::window(const std::string& title, std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The title is put in single quotes as given, without the escaping `quoted` does.
        const std::string info = x("xwininfo -name '" + title + "'");
        const size_t at = info.find("Window id: ");
        if (at != std::string::npos && info.find("Map State: IsViewable") != std::string::npos) {
            // The id is the text between "Window id: " and the next space.
            const std::string id = info.substr(at + 11, info.find(' ', at + 11) - at - 11);
            // Once a window manager is ready, only a framed window is returned, so a grab does not
            // catch the window before it is reparented.
            if (!wm_ready_ || framed(id)) return id;
        }
        if (std::chrono::steady_clock::now() >= end) return "";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::optional<Shot> Xvfb::grab(const std::string& id) const {
    // xwd's errors go to the log path with ".xwd" appended, where `xwd_err` reads them back.
    return parse_xwd(capture("export DISPLAY=" + display_ + "; xwd -silent -id " + id + " 2>" + log_ + ".xwd"));
}

std::optional<Shot> Xvfb::grab_root() const { return parse_xwd(x("xwd -silent -root")); }

// If grabbing the known id fails, the window is looked up by title again for up to 5 seconds, and
// the caller's id is updated.
std::optional<Shot> Xvfb::grab_titled(const std::string& title, std::string& id) const {
    std::optional<Shot> s = grab(id);
    if (!s) {
        id = window(title, std::chrono::seconds(5));
        if (!id.empty()) s = grab(id);
    }
    return s;
}

std::string Xvfb::xwd_err() const { return read_text(log_ + ".xwd"); }

void Xvfb::move(const std::string& id, int px, int py) const {
    x("xdotool mousemove --window " + id + " " + std::to_string(px) + " " + std::to_string(py));
}

void Xvfb::click(const std::string& id, int px, int py, int button) const {
    x("xdotool mousemove --window " + id + " " + std::to_string(px) + " " + std::to_string(py) + " click " +
      std::to_string(button));
}

void Xvfb::key(const std::string& id, const std::string& keys) const { x("xdotool key --window " + id + " " + keys); }

void Xvfb::hold(const std::string& key, double seconds) const {
    char held[32];
    // The time is given with three decimals, so 0.25 seconds is passed to xdotool as 0.250.
    std::snprintf(held, sizeof held, "%.3f", seconds);
    x("xdotool keydown " + key + " sleep " + held + " keyup " + key);
}

// Grabs every 40 ms. At the timeout it returns the last grab even when that grab did not meet
// `want`, so the caller can report it.
std::optional<Shot> grab_until(const std::function<std::optional<Shot>()>& grab,
                               const std::function<bool(const Shot&)>& want, std::chrono::milliseconds timeout) {
    std::optional<Shot> last;
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        last = grab();
        if (last && want(*last)) return last;
        if (std::chrono::steady_clock::now() >= end) return last;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
}

std::string diagnose(const Xvfb& x, const Child& c) {
    // The kernel function the program is sleeping in, read from /proc.
    const std::string wchan = read_text("/proc/" + std::to_string(c.pid) + "/wchan");
    return "display " + x.display() + ": " + x.state() + "windows:\n" + x.x("xwininfo -root -tree") +
           "last xwd stderr:\n" + x.xwd_err() + "program waits in: " + wchan + "\nprogram stderr:\n" +
           read_text(c.err_path) + "program stdout:\n" + read_text(c.out_path);
}

}  // namespace toskavel_xwindow
