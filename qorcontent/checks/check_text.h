#pragma once
// One call for the text editor: the check of a game text file's kind over
// the text as it is being edited.

#include "qorcontent/checks/text_check.h"
#include "qorcontent/gamefiles/game_files.h"

#include <filesystem>
#include <string_view>

namespace videotools::content {

// `file` is where the text lives or will be saved; only a mode manifest's
// check uses it (for its folder). Plain text, and any other kind, gives an
// empty result. Throws nothing for any text.
TextCheck checkText(TextKind kind, std::string_view text, const GameFiles& files, const std::filesystem::path& file);

} // namespace videotools::content
