// The game as a shell runs it for a test without a display: on SDL's dummy
// drivers, its per-user folders in a folder of the test's, ended as soon as
// SDL has taken SIGTERM (which it turns into a quit, and the game saves as
// it ends). A watcher forked before the game replaces the script in the
// same process, so that the game keeps the shell's process number and
// descriptors.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace toskavel_test {

inline constexpr const char* kEndOnceStarted =
    "import os, signal, sys, time\n"
    "game = os.getpid()\n"
    "if os.fork() == 0:\n"
    "    os.closerange(0, 1024)\n"
    "    end = time.monotonic() + 60\n"
    "    while time.monotonic() < end:\n"
    "        try:\n"
    "            with open('/proc/%d/status' % game) as f:\n"
    "                caught = [int(l.split()[1], 16) for l in f if l.startswith('SigCgt:')][0]\n"
    "        except OSError:\n"
    "            os._exit(0)\n"
    "        if caught & (1 << (signal.SIGTERM - 1)):\n"
    "            os.kill(game, signal.SIGTERM)\n"
    "            os._exit(0)\n"
    "        time.sleep(0.02)\n"
    "    os._exit(0)\n"
    "env = dict(os.environ, SDL_VIDEODRIVER='dummy', SDL_RENDER_DRIVER='software', SDL_AUDIODRIVER='dummy')\n"
    "for k in ('DISPLAY', 'WAYLAND_DISPLAY'):\n"
    "    env.pop(k, None)\n"
    "for k in ('XDG_CACHE_HOME', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_STATE_HOME'):\n"
    "    env[k] = os.path.join(sys.argv[1], k)\n"
    "os.execve(sys.argv[2], sys.argv[2:], env)\n";

// The command line of the game with these arguments, so ended; `user` holds
// its per-user folders.
inline std::vector<std::string> game_ended_once_started(const std::filesystem::path& user,
                                                        const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", kEndOnceStarted, user.string(), tool_path("toskavel")};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

}  // namespace toskavel_test
