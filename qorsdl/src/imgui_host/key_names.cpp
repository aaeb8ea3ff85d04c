#include "qorsdl/src/imgui_host/key_names.h"

namespace qorsdl::editor {

std::string shortcutKeyName(ImGuiKey key) {
    if (key >= ImGuiKey_A && key <= ImGuiKey_Z)
        return std::string(1, static_cast<char>('A' + (key - ImGuiKey_A)));
    if (key >= ImGuiKey_0 && key <= ImGuiKey_9)
        return std::string(1, static_cast<char>('0' + (key - ImGuiKey_0)));
    if (key >= ImGuiKey_F1 && key <= ImGuiKey_F24)
        return "F" + std::to_string(1 + (key - ImGuiKey_F1));
    switch (key) {
        case ImGuiKey_Enter:
            return "Return";
        case ImGuiKey_LeftArrow:
            return "Left";
        case ImGuiKey_RightArrow:
            return "Right";
        case ImGuiKey_UpArrow:
            return "Up";
        case ImGuiKey_DownArrow:
            return "Down";
        case ImGuiKey_Equal:
            return "=";
        case ImGuiKey_Minus:
            return "-";
        case ImGuiKey_Comma:
            return ",";
        case ImGuiKey_Period:
            return ".";
        case ImGuiKey_Slash:
            return "/";
        case ImGuiKey_Semicolon:
            return ";";
        case ImGuiKey_Apostrophe:
            return "'";
        case ImGuiKey_LeftBracket:
            return "[";
        case ImGuiKey_RightBracket:
            return "]";
        case ImGuiKey_Backslash:
            return "\\";
        case ImGuiKey_GraveAccent:
            return "`";
        default:
            break;
    }
    const char* name = ImGui::GetKeyName(key);
    return name ? name : "";
}

} // namespace qorsdl::editor
