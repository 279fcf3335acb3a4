// The install worker: fetches and checks the engine package, unpacks it and
// runs its install script with the options chosen in the wizard.
#pragma once

#include <string>
#include <vector>

#include "setup/state.h"

// The package architecture for what "uname -m" printed.
std::string package_arch(const std::string& machine);

// Where the package of an architecture is downloaded from.
std::string download_address(const std::string& arch);

// The install script's command line for the state's choices.
std::vector<std::string> install_script_argv(const WizardState& state, const std::string& script);

// The thread body of an install; every result goes into the state, and busy
// is cleared as the last touch of it.
void install_worker(WizardState& state);

// After an install that a stop broke off, ends everything it started,
// wherever it moved; an install whose script ended by itself (a stop
// arriving later included) leaves the script's background work alone.
void end_stopped_install(const WizardState& state);

// The launcher command the install script puts into the user's home.
std::string installed_launcher_path();

// Starts the installed game in the background; false, with a message on
// standard error, when it cannot be started.
bool launch_installed_game();
