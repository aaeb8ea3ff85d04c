#pragma once
// A game mode's "mode.json" as the mode registry reads it: what the mode
// list shows of it, or why the mode is left out, and whether the scripts it
// names are in the mod's folder.

#include "qorcontent/checks/text_check.h"

#include <filesystem>
#include <string_view>

namespace videotools::content {

// `folder` is the folder the manifest lies in; empty: its scripts are not
// looked for.
TextCheck checkModeManifest(std::string_view text, const std::filesystem::path& folder);

} // namespace videotools::content
