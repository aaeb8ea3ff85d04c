#pragma once
// A window file (".wnd") as the game's toolkit reads it: how many windows it
// lays out, windows of a type the game doesn't make, labels the string table
// lacks.

#include "qorcontent/checks/text_check.h"
#include "qorcontent/gamefiles/game_files.h"

#include <string_view>

namespace videotools::content {

// Labels are checked only when the game's string table is loaded.
TextCheck checkWindowFile(std::string_view text, const GameFiles& files);

} // namespace videotools::content
