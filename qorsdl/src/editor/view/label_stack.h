#pragma once

// Labels over the map that make way for each other: a label that would
// cover one placed before it rises above it, as the game's name plates do.

#include <imgui.h>

#include <utility>
#include <vector>

namespace qorsdl::editor {

// How far a label must rise to overlap none of those placed before it: it
// steps above each it meets, a bounded number of times (a crowd past that
// overlaps rather than climb out of the view).
float labelLift(ImVec2 min, ImVec2 max, const std::vector<std::pair<ImVec2, ImVec2>>& placed);

} // namespace qorsdl::editor
