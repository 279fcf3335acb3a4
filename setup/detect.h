// Finding the user's copy of the game: the store's offline installer or an
// already extracted game folder.
#pragma once

#include <string>

#include "setup/state.h"

// True when path names a directory holding the game's main rules file.
bool is_game_folder(const std::string& path);

// True when a file name (any letter case) looks like the store's installer.
bool is_installer_name(const std::string& name);

// Looks in the usual places and, on a find, sets source_path and
// source_is_installer.
void scan_for_game_files(WizardState& state);

// ASCII lower case; the wizard never sets a locale.
std::string ascii_lower(std::string text);
