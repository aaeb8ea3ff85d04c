#pragma once

// The user's mods folder as the front end sees it: where it is (the
// command line's, else the one the user chose in the editor's settings,
// else "mods" beside the program), loading its mods and
// content packs once at start-up, reloading the mods on request, the result
// of the last load (the mode list shows the folders that failed), and
// opening the folder in the system's file browser.

#include "modes/loader/mode_loader.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qorsdl {

// The override; an empty path means the default folder.
void setModsDir(std::filesystem::path folder);
// The user's own choice, taken when there is no override; an empty path
// means "mods" beside the program.
void setModsDirSetting(std::filesystem::path folder);
std::filesystem::path modsDir();
// What chose modsDir().
enum class ModsDirFrom { CommandLine, Setting, BesideProgram };
ModsDirFrom modsDirFrom();
// "mods folder: " with the folder and what chose it, for the log.
std::string modsDirLine();
// The override from a command line: the word after each "--mods-dir" among
// the first to the next-to-last words (the last match wins). With
// `optionWords` (marked where a word is read as an option, not as another
// option's value) only those count.
void scanModsDir(int argc, const char* const* argv, const std::vector<bool>& optionWords = {});

// Loads the mods into the mode registry, then the content packs, each line
// of their reports logged; the packs and the map-script host log through
// sinks set here.
void loadModsAtStart();
// Retires the mods loaded before and loads the folder again (not the packs).
void reloadMods();
void reportModLoad();
const qor::modes::LoadReport& lastModLoad();

// "file://" and the folder's generic path, percent-encoded but for letters,
// digits and "-./:_~", with a root's "////" cut to "///".
std::string modsFolderUrl(const std::filesystem::path& folder);
// Makes the folder (failure ignored) and opens it; false (logged) when the
// system could not.
bool openModsFolder();

} // namespace qorsdl
