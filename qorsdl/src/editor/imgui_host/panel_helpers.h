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

// The caption a thumbnail cell shows under a square of the given width:
// characters dropped from the end until it fits, the last one left made a
// "~" when more than two remain.
std::string cellCaption(const std::string& name, float width);

// A square thumbnail of cellSize pixels with its caption under it: the
// texture kept to its aspect ratio, or without one the name's first letters
// in letterColour. True when clicked.
bool thumbnailCell(const char* id, ImTextureID texture, const std::string& name, bool selected, ImU32 letterColour,
                   ImVec2 uv0, ImVec2 uv1, int textureWidth, int textureHeight, float cellSize);

} // namespace qorsdl::editor
