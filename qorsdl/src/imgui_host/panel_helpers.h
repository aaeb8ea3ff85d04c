#pragma once

// Small helpers every editor panel uses.

#include <imgui.h>

#include <cstddef>
#include <string>

namespace qorsdl::editor {

// Shows text as the tooltip of the last item while it is hovered under the
// given flags; the text is shown as typed, percent signs included.
void hoverTooltip(const char* text, ImGuiHoveredFlags flags = ImGuiHoveredFlags_DelayNormal);

// Widths of the next item, for laying a row of controls out in lines: a
// button, and a checkbox or radio button, with their labels' visible parts.
float buttonWidth(const char* label);
float checkWidth(const char* label);
// Puts the next item, that wide, on the line of the last one when it fits
// there within the region's width (after the gap, or the style's spacing
// when the gap is negative); else it starts a new line.
void sameLineIfFits(float width, float gap = -1.0f);

// One row of a form: the label aligned to the fields' frame padding, its
// help shown while the label is hovered (when there is any), then the next
// item placed at labelWidth on the same line, wide to the right edge.
void formRow(const char* label, const char* help, ImGuiHoveredFlags flags, float labelWidth);

// A one-line field bound to a string of at most `limit` bytes (at most
// 511): the field shows the string's first bytes that fit; true when it was
// edited, the string then holding the field's text.
bool inputString(const char* id, std::string& text, std::size_t limit, ImGuiInputTextFlags flags = 0);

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
