#pragma once

// Small drawings of the Script Reference and Function Info: the priority
// star and documentation text with its gaps and bullets.

#include <imgui.h>

#include <string_view>

namespace qorsdl::editor {

// Ten points from straight above the centre, every 36 degrees; the odd
// ones at 0.42 of the radius. Filled, or a line 1.2 pixels thick.
void drawStar(ImDrawList* list, ImU32 colour, bool filled, ImVec2 centre, float radius);

// Lines of the text: an empty one a gap of 0.35 font sizes, "- " a bullet,
// any other wrapped text.
void drawDocText(std::string_view text);

} // namespace qorsdl::editor
