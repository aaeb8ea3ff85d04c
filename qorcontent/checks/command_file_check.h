#pragma once
// A rules file that is a command file: lines of the host's console that its
// execrul command runs one after another (a quest's start loads its first
// map this way). It is checked as the console runs it, not as rules.

#include "qorcontent/checks/text_check.h"
#include "qorcontent/gamefiles/game_files.h"

#include <filesystem>
#include <string_view>

namespace videotools::content {

// A text with no section header whose lines include a console command that
// is no rule (anything but set): rules readers would find nothing in it.
bool isCommandFile(std::string_view text);

// Every line the console would refuse (a word it has no command for, a
// command of the wrong number of words), cut or point nowhere (a map or a
// command file the game folder lacks), and every execrul that comes back
// to the file itself, directly or through the game folder's other command
// files, by line number. `file` is where the text lives (empty: nowhere
// yet); only a file of the game folder is one that execrul runs.
TextCheck checkCommandFile(std::string_view text, const GameFiles& files, const std::filesystem::path& file = {});

// The facts of a command file's check: how the text is read and how many
// commands it holds.
inline constexpr std::string_view kCommandFileReadAs =
    "console commands: the console's execrul runs its lines in order; a game reads only its set lines, as rules";

} // namespace videotools::content
