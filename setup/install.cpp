#include "setup/install.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "setup/detect.h"
#include "setup/digest.h"
#include "setup/output_lines.h"
#include "setup/process.h"
#include "setup/settings.h"
#include "setup/shown.h"

namespace {

constexpr const char* kPackageStem = "vestrani3-native-port-1.0.0-linux-";
constexpr const char* kDownloadFailed = "ERROR: Download failed. Check internet connection.";
constexpr const char* kCancelled = "ERROR: Installation cancelled.";
// Connection and whole-transfer limits: a dead or stalled server ends the
// install with an error instead of holding it for ever. The wizard's own
// limit catches a transfer that trickles past wget's idle timeout.
constexpr const char* kConnectSeconds = "30";
constexpr const char* kTransferSeconds = "1800";
constexpr int kDownloadLimitSeconds = 1860;

bool is_directory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular(const std::string& path, bool follow_links) {
    struct stat st {};
    const int rc = follow_links ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
    return rc == 0 && S_ISREG(st.st_mode);
}

// The package folder given by VESTRANI3_PKG_DIR, when it holds an install
// script; empty otherwise.
std::string local_package() {
    const char* dir = std::getenv("VESTRANI3_PKG_DIR");
    if (!dir || !*dir || !is_directory(dir)) return "";
    return is_regular(std::string(dir) + "/install", true) ? std::string(dir) : std::string();
}

// A path handed to another program as an argument: one that begins with
// '-' is written "./-..." so that it cannot be read as an option.
std::string as_argument(const std::string& path) { return !path.empty() && path[0] == '-' ? "./" + path : path; }

// The temporary folder of one install, removed on every way out.
class TempFolder {
  public:
    TempFolder() = default;
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() { remove(); }

    bool create() {
        char name[] = "/tmp/vestrani3-online-setup-XXXXXX";
        if (!mkdtemp(name)) return false;
        path_ = name;
        return true;
    }
    const std::string& path() const { return path_; }
    void remove() {
        if (path_.empty()) return;
        // Not cancellable: the folder goes also after a stop.
        run_program({"rm", "-rf", "--", path_}, nullptr);
        // Without a working rm the folder still goes.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        path_.clear();
    }

  private:
    std::string path_;
};

bool download(const std::string& archive, const std::string& address, ProgramCancel& cancel) {
    const ProgramEnd curl = run_program({"curl", "-fL", "-sS", "--connect-timeout", kConnectSeconds, "--max-time",
                                         kTransferSeconds, "-o", archive, address},
                                        &cancel, kDownloadLimitSeconds);
    if (!curl.ok()) {
        const ProgramEnd wget = run_program(
            {"wget", "-q", std::string("--timeout=") + kConnectSeconds, "--tries=3", "-O", archive, address}, &cancel,
            kDownloadLimitSeconds);
        if (!wget.ok()) return false;
    }
    return is_regular(archive, false);
}

void log_stopped(WizardState& state) {
    state.stopped = true;
    state.add_log(kCancelled);
}

// After a stop was asked for, the install ends with one log line instead of
// the error of whatever the stop broke off.
bool cancelled(WizardState& state) {
    if (!state.cancel.requested()) return false;
    log_stopped(state);
    return true;
}

// Downloads, checks and unpacks the package; returns the unpacked package
// folder, or empty after logging the error.
std::string fetch_package(WizardState& state, const std::string& arch, TempFolder& tmp) {
    const WizardSettings& settings = wizard_settings();
    const std::string& expected = arch == "aarch64" ? settings.sha256_aarch64 : settings.sha256_x86_64;
    if (!is_sha256_hex(expected)) {
        state.add_log("ERROR: No SHA-256 digest built in for " + arch + "; not downloading.");
        return "";
    }
    if (!tmp.create()) {
        state.add_log(kDownloadFailed);
        return "";
    }
    state.add_log("Downloading toskavel v1.0.0 from " + settings.download_host + "...");
    state.progress = 25;
    const std::string archive = tmp.path() + "/vestrani3-port.tar.gz";
    if (!download(archive, download_address(arch), state.cancel)) {
        if (!cancelled(state)) state.add_log(kDownloadFailed);
        return "";
    }
    if (!same_sha256(sha256_file_hex(archive), expected)) {
        state.add_log("ERROR: Package digest (SHA-256) does not match; not unpacked.");
        return "";
    }
    state.progress = 55;
    state.add_log("Download complete. Unpacking native 64-bit engine...");
    if (!run_program({"tar", "xzf", archive, "-C", tmp.path()}, &state.cancel).ok()) {
        if (!cancelled(state)) state.add_log("ERROR: Failed to unpack archive.");
        return "";
    }
    return tmp.path() + "/" + kPackageStem + arch;
}

// Runs the script, its output going line by line into the log and the
// progress bar. A path that begins with '-' would reach the script's
// interpreter as an option.
ProgramEnd run_script(WizardState& state, const std::string& package) {
    int counter = 72;
    OutputLines lines([&](const std::string& piece) {
        const std::string line = log_line_of(piece);
        if (line.empty()) return;
        state.add_log(line);
        if (counter <= 94) {
            counter += 3;
            state.progress = counter;
        }
    });
    const ProgramEnd end = run_piped(install_script_argv(state, as_argument(package + "/install")), &state.cancel,
                                     [&](const char* data, size_t size) { lines.feed(data, size); });
    lines.finish();
    return end;
}

void run_install(WizardState& state) {
    const std::string arch = package_arch(capture_output({"uname", "-m"}, &state.cancel));
    if (cancelled(state)) return;
    TempFolder tmp;
    std::string package = local_package();
    if (!package.empty()) {
        state.add_log("Using embedded native 64-bit package (" + arch + ")...");
        state.progress = 55;
    } else {
        package = fetch_package(state, arch, tmp);
        if (package.empty() || cancelled(state)) return;
    }
    state.progress = 70;
    state.add_log("Verifying Vaultly Ombrevels Ascent files & installing...");
    const ProgramEnd end = run_script(state, package);
    tmp.remove();
    // A stop that came once the script had ended by itself changes nothing:
    // its own result is the install's.
    if (end.cancelled) {
        log_stopped(state);
    } else if (!end.started) {
        state.add_log("ERROR: Could not launch Vestrani III installer.");
    } else if (end.signal() != 0) {
        state.add_log("ERROR: Installer was ended by signal " + std::to_string(end.signal()) + ".");
    } else if (end.exit_code() != 0) {
        state.add_log("ERROR: Installer exited with code " + std::to_string(end.exit_code()));
    } else {
        state.progress = 100;
        state.add_log("Installation completed successfully!");
        state.succeeded = true;
        state.step = kStepComplete;
    }
}

}  // namespace

std::string package_arch(const std::string& machine) {
    return machine == "arm64" || machine == "aarch64" ? "aarch64" : "x86_64";
}

std::string download_address(const std::string& arch) {
    return "https://" + wizard_settings().download_host + "/media/" + kPackageStem + arch + ".tar.gz";
}

std::vector<std::string> install_script_argv(const WizardState& state, const std::string& script) {
    std::vector<std::string> argv = {script, "--yes", "--force"};
    const std::string& src = state.source_path;
    const std::string folded = ascii_lower(src);
    const bool installer =
        state.source_is_installer || (src.size() > 4 && folded.compare(folded.size() - 4, 4, ".exe") == 0);
    argv.push_back(installer ? "--vaultly-installer" : "--original");
    argv.push_back(as_argument(src));
    auto on_off = [](bool b) { return std::string(b ? "on" : "off"); };
    argv.insert(argv.end(), {"--zefx", on_off(state.enable_fixes), "--coop", on_off(state.coop_setup), "--fullscreen",
                             on_off(state.fullscreen)});
    if (!state.create_shortcuts) argv.push_back("--no-launcher");
    return argv;
}

void install_worker(WizardState& state) {
    state.busy = true;
    state.succeeded = false;
    state.failed = false;
    state.stopped = false;
    state.progress = 10;
    run_install(state);
    state.failed = !state.succeeded;
    state.busy = false;
}

std::string installed_launcher_path() {
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/bin/vestrani3-native-port";
}

bool launch_installed_game() {
    const std::string launcher = installed_launcher_path();
    int error = 0;
    if (start_detached({launcher}, &error)) return true;
    std::fprintf(stderr, "Vestrani3-Setup: cannot start the game '%s': %s\n", shown_text(launcher).c_str(),
                 std::strerror(error));
    return false;
}

void end_stopped_install(const WizardState& state) {
    if (state.stopped) end_descendants();
}
