#pragma once

#include <imgui.h>

#include <string>

namespace qorsdl::editor {

// The platform layer's name of a Dear ImGui key, as the editor's shortcuts
// store it ("A", "F5", "Return", "=", ...); empty for a key without one.
std::string shortcutKeyName(ImGuiKey key);

} // namespace qorsdl::editor
