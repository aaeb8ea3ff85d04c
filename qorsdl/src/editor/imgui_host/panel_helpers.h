#pragma once

// Small helpers every editor panel uses.

#include <imgui.h>

#include <string>

namespace qorsdl::editor {

// Shows text as the tooltip of the last item while it is hovered under the
// given flags; the text is shown as typed, percent signs included.
void hoverTooltip(const char* text, ImGuiHoveredFlags flags = ImGuiHoveredFlags_DelayNormal);

// The text with every byte through the C library's tolower (ASCII letters
// in the default locale), for filters that ignore case.
std::string toLower(std::string text);

} // namespace qorsdl::editor
