#pragma once

// Small drawing helpers of the property panel. Texts from maps and packs
// are drawn as text, never passed as Dear ImGui labels, where "##" would
// hide the rest or share an id.

#include <imgui.h>

#include <cstdint>
#include <string>

namespace qorsdl::props {

// Upper-case hexadecimal without a prefix.
std::string hex(std::uint64_t value);
void disabledText(const std::string& text);
void colouredText(const ImVec4& colour, const std::string& text);
// The hover tooltip after the normal delay, also over a disabled item.
void tooltip(const std::string& text);
// The resize callback of a text box over a std::string (its user data):
// the buffer follows the text, so nothing typed is cut unseen.
int growString(ImGuiInputTextCallbackData* data);
// A button with the hidden id `id` showing `text` as it stands.
bool textButton(const char* id, const std::string& text, bool small);

} // namespace qorsdl::props
