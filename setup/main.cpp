// Vestrani3-Setup: the graphical installer of the native port.
#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "setup/detect.h"
#include "setup/install.h"
#include "setup/process.h"
#include "setup/screens.h"
#include "setup/state.h"
#include "setup/window.h"
#include "setup/x11_errors.h"

namespace {

constexpr const char* kTitle = "Vestrani III: Ombrevels Ascent \xE2\x80\x94 Setup Wizard (toskavel v1.0.0)";
constexpr const char* kPlaceholder = "~/Downloads/setup_vestrani_iii_ombrevels_ascent_1.02_(28472).exe";

// A standard stream the wizard was started without (`>&-`) is given
// /dev/null before anything is opened: left closed, its number went to the
// first file or connection opened (SDL's to the X server), and the log lines
// echoed to standard output went into that. Without O_CLOEXEC, as the
// stream it stands for.
void open_closed_standard_streams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened < 0 || opened == fd) continue;
        dup2(opened, fd);
        close(opened);
    }
}

std::atomic<bool> g_quit_signal{false};
// Whether SDL's event queue exists for the signal thread to wake it.
std::mutex g_events_mutex;
bool g_events_up = false;

void set_events_up(bool up) {
    std::lock_guard<std::mutex> lock(g_events_mutex);
    g_events_up = up;
}

// SIGTERM, SIGINT and SIGHUP become a quit request, taken by a thread of
// their own: a handler could neither stop an install (that takes a lock)
// nor wake the window. SIGCHLD, on the same thread, reaps the orphans the
// wizard adopted. The signals are blocked before any other thread exists,
// so that no thread dies of them; the programs the wizard starts get them
// back.
class QuitSignals {
  public:
    explicit QuitSignals(std::function<void()> on_quit) : on_quit_(std::move(on_quit)) {
        thread_ = std::thread([this] { run(); });
    }
    ~QuitSignals() {
        stopping_ = true;
        pthread_kill(thread_.native_handle(), SIGHUP);
        thread_.join();
    }
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    static sigset_t set() {
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, SIGTERM);
        sigaddset(&s, SIGINT);
        sigaddset(&s, SIGHUP);
        sigaddset(&s, SIGCHLD);
        return s;
    }

  private:
    void run() {
        const sigset_t s = set();
        for (;;) {
            int sig = 0;
            if (sigwait(&s, &sig) != 0) continue;
            if (stopping_) return;
            if (sig == SIGCHLD) {
                reap_orphans();
            } else {
                on_quit_();
            }
        }
    }

    std::function<void()> on_quit_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

int run_window(WizardState& s, const std::string& screenshot) {
    // The quit signals are the wizard's own (see QuitSignals).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    install_x11_error_and_lost_connection_handlers();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return 1;
    }
    set_events_up(true);
    SDL_Window* window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth,
                                          kWindowHeight, SDL_WINDOW_SHOWN);
    if (!window) {
        std::fprintf(stderr, "SDL_CreateWindow failed: %s\n", SDL_GetError());
        set_events_up(false);
        SDL_Quit();
        return 1;
    }
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        std::fprintf(stderr, "Vestrani3-Setup: cannot draw in the window: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        set_events_up(false);
        SDL_Quit();
        return 1;
    }
    // From here on, whatever the install leaves behind is the wizard's; the
    // helpers SDL has started, or starts later, are not.
    adopt_orphans();
    watch_x11_window(window);
    const int status = wizard_frame_loop(r, s, screenshot, &g_quit_signal);
    unwatch_x11_window(window);
    const bool x_lost = x11_connection_lost();
    if (x11_window_gone())
        std::fprintf(stderr, "Vestrani3-Setup: %s: %s\n",
                     x_lost ? "the X connection was lost" : "the window was destroyed by another program",
                     s.cancel.requested() ? "the install is cancelled" : "ending");
    set_events_up(false);
    // Nothing more may be asked of a lost connection: SDL's video is left as
    // it stands for the process's end.
    if (x_lost) return status;
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}

}  // namespace

int main() {
    open_closed_standard_streams();
    // An ignored SIGCHLD (inherited) would reap every child unasked, and
    // their statuses with them.
    signal(SIGCHLD, SIG_DFL);
    // The install's mark is the last real-time signal ignored: inherited
    // ignored, it would mark every child of the wizard, and the orphans of
    // the install in its own process group would never be reaped.
    signal(SIGRTMAX, SIG_DFL);
    const sigset_t quit = QuitSignals::set();
    pthread_sigmask(SIG_BLOCK, &quit, nullptr);
    // A log line that standard output cannot take is dropped, not fatal.
    signal(SIGPIPE, SIG_IGN);
    WizardState state;
    scan_for_game_files(state);
    const char* shot = std::getenv("VESTRANI3_SETUP_SCREENSHOT");
    const std::string screenshot = shot ? shot : "";
    if (const char* step = std::getenv("VESTRANI3_SETUP_STEP")) {
        // Any number is taken; a step outside 0..4 shows the frame alone.
        const long value = std::strtol(step, nullptr, 10);
        state.step = static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
        if (state.source_path.empty()) {
            state.source_path = kPlaceholder;
            state.source_is_installer = true;
        }
    }
    if (std::getenv("VESTRANI3_SETUP_AUTORUN")) {
        QuitSignals signals([&state] { state.cancel.request(); });
        adopt_orphans();
        install_worker(state);
        end_stopped_install(state);
        return state.succeeded ? 0 : 1;
    }
    QuitSignals signals([] {
        g_quit_signal = true;
        // Wakes an idle window; before the window exists the flag alone
        // serves.
        std::lock_guard<std::mutex> lock(g_events_mutex);
        if (!g_events_up) return;
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    });
    const int status = run_window(state, screenshot);
    end_stopped_install(state);
    return status;
}
